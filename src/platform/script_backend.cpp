/*
 * Plays a list of steps as device input. The first poll to reach a step takes its input and clock
 * and runs its hook; mouse reads then use up its count and advance the clock.
 */
#include "platform/script_backend.h"

#include <algorithm>

void ScriptBackend::present(const Frame& frame) {
  ++presents_;
  std::copy(frame.pixels.begin(), frame.pixels.end(), shownPixels_.begin());
}

DeviceInput ScriptBackend::poll(PollKind kind, bool) {
  DeviceInput in = last_;
  in.keys.clear();
  // A typed line drops what is left of a step already begun, so its keys come from the next one.
  if (kind == PollKind::LineInput && readsLeft_ >= 0) {
    skippedReads_ += static_cast<std::uint64_t>(readsLeft_);
    ++current_;
    readsLeft_ = -1;
  }
  if (kind == PollKind::LineInput && current_ >= steps_.size()) throw ScriptEnded{};
  if (current_ < steps_.size() && readsLeft_ < 0) {
    const Step& step = steps_[current_];
    readsLeft_ = step.reads;
    in.rawX = step.rawX;
    in.y = step.y;
    in.buttons = step.buttons;
    in.keys = step.keys;
    if (step.clock) clock_ = *step.clock;
    if (step.onBegin) step.onBegin();
  }
  if (kind != PollKind::MouseRead) {
    if (in.keys.empty() && ++keyChecksInRow_ > KeyCheckLimit) throw ScriptEnded{};
    last_ = in;
    last_.keys.clear();
    return in;
  }
  keyChecksInRow_ = 0;
  if (current_ >= steps_.size()) throw ScriptEnded{};
  ++mouseReads_;
  clock_ += ClockTick;
  if (clock_ >= 86400.0) clock_ -= 86400.0;
  // A count of 0 or 1 ends here; -1 marks the next step as not begun.
  if (--readsLeft_ <= 0) {
    ++current_;
    readsLeft_ = -1;
  }
  last_ = in;
  last_.keys.clear();
  return in;
}
