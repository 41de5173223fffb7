/*
 * Plays the script back one poll at a time. A step begins in the first poll of a kind it accepts,
 * its position and buttons repeat from last_ until its mouse reads are used up, and its keys queue
 * in typing_. Mouse reads count the step down and tick the clock, while waiting for a typed line
 * cuts the step short. ScriptEnded unwinds the program when nothing is left to play.
 */
#include "harness/script_backend.h"

#include <algorithm>

namespace morvin {

void ScriptBackend::present(const Frame& frame) {
  ++presents_;
  std::copy(frame.pixels.begin(), frame.pixels.end(), shownPixels_.begin());
}

DeviceInput ScriptBackend::poll(PollKind kind, bool) {
  DeviceInput in = last_;
  in.keys = TypeNextKey();
  // A mouse read goes on even with a key in hand, so that it still counts against the step.
  if (!in.keys.empty() && kind != PollKind::MouseRead) {
    keyChecksInRow_ = 0;
    return in;
  }
  if (kind == PollKind::LineInput && readsLeft_ >= 0) {
    skippedReads_ += static_cast<std::uint64_t>(readsLeft_);
    ++current_;
    readsLeft_ = -1;
  }
  if (kind == PollKind::LineInput && current_ >= steps_.size()) throw ScriptEnded{};
  if (current_ < steps_.size() && readsLeft_ < 0 && steps_[current_].beginsAt &&
      *steps_[current_].beginsAt != kind && ++pollsWaited_ > WaitLimit) {
    throw ScriptEnded{};  // the program never polls that way here
  }
  if (current_ < steps_.size() && readsLeft_ < 0 &&
      (!steps_[current_].beginsAt || *steps_[current_].beginsAt == kind)) {
    pollsWaited_ = 0;
    const Step& step = steps_[current_];
    readsLeft_ = step.reads;
    in.rawX = step.rawX;
    in.y = step.y;
    in.buttons = step.buttons;
    in.earlier = step.before;
    typing_ += step.keys;
    // A key left from an earlier step goes out first; the new step's keys wait behind it.
    if (in.keys.empty()) in.keys = TypeNextKey();
    if (step.clock) clock_ = *step.clock;
    if (step.onBegin) step.onBegin();
  }
  if (kind != PollKind::MouseRead) {
    if (in.keys.empty() && ++keyChecksInRow_ > KeyCheckLimit) throw ScriptEnded{};
    last_ = in;
    last_.keys.clear();
    last_.earlier.clear();
    return in;
  }
  keyChecksInRow_ = 0;
  if (current_ >= steps_.size()) throw ScriptEnded{};
  ++mouseReads_;
  clock_ += ClockTick;
  if (clock_ >= 86400.0) clock_ -= 86400.0;
  // A step that waits for another kind of poll to begin has no reads counted yet.
  if (readsLeft_ >= 0 && --readsLeft_ <= 0) {
    ++current_;
    readsLeft_ = -1;
  }
  last_ = in;
  last_.keys.clear();
  last_.earlier.clear();
  return in;
}

std::string ScriptBackend::TypeNextKey() {
  if (typing_.empty()) return {};
  // A NUL takes the byte after it along, so "\0\x48" leaves as one key.
  const std::size_t length = typing_.front() == '\0' && typing_.size() > 1 ? 2 : 1;
  std::string key = typing_.substr(0, length);
  typing_.erase(0, length);
  return key;
}

}  // namespace morvin
