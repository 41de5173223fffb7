#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/backend.h"

namespace morvin {

// Thrown by a poll once the script is used up; the program never catches it.
struct ScriptEnded {};

// A headless, deterministic host: device states held for a number of mouse reads each. A step's
// keys are typed from when it begins, one key per poll, as a person types no faster than the
// program polls. While the program waits for a typed line it reads no mouse, so once the keys
// typed so far are taken the script moves on to its next step at once and that step's keys are
// typed.
class ScriptBackend : public Backend {
 public:
  struct Step {
    int rawX = 320;
    int y = 100;
    int buttons = 0;
    int reads = 8;                  // mouse reads this state is held for
    std::string keys;               // typed from when the step begins, one key per poll
    std::optional<double> clock;    // sets the clock when the step begins
    std::function<void()> onBegin;  // runs when the step begins (tests change files here)
    // States the device passed through before this one, all handed over in the poll the step
    // begins in; and the kind of poll it waits for to begin (any when not given).
    std::vector<MouseReading> before;
    std::optional<PollKind> beginsAt;
  };

  // Seconds the clock advances on every mouse read.
  static constexpr double ClockTick = 0.01;
  // Key checks in a row without a mouse read after which the program counts as waiting for a
  // key the script never gives.
  static constexpr std::uint64_t KeyCheckLimit = 1'000'000;
  // Polls of other kinds a step waiting for one kind lets pass before the script counts as
  // used up.
  static constexpr std::uint64_t WaitLimit = 100'000;

  void add(const Step& step) { steps_.push_back(step); }
  std::vector<Step>& steps() { return steps_; }

  void present(const Frame& frame) override;
  DeviceInput poll(PollKind kind, bool mayWait) override;
  double secondsSinceMidnight() override { return clock_; }

  std::uint64_t mouseReads() const { return mouseReads_; }
  // Reads of steps cut short while the program waited for a typed line.
  std::uint64_t skippedReads() const { return skippedReads_; }
  std::uint64_t presents() const { return presents_; }
  // The pixels of the last frame presented: what a window would show.
  const std::array<std::uint8_t, Screen::Width * Screen::Height>& shownPixels() const {
    return shownPixels_;
  }

 private:
  std::string TypeNextKey();  // the next key typed, NUL and scan code for a key without one

  std::vector<Step> steps_;
  std::string typing_;  // keys of the steps begun, not typed yet
  std::size_t current_ = 0;
  int readsLeft_ = -1;  // -1: the current step has not begun
  double clock_ = 12 * 3600.0;
  std::uint64_t mouseReads_ = 0;
  std::uint64_t skippedReads_ = 0;
  std::uint64_t keyChecksInRow_ = 0;
  std::uint64_t pollsWaited_ = 0;
  std::uint64_t presents_ = 0;
  std::array<std::uint8_t, Screen::Width * Screen::Height> shownPixels_{};
  DeviceInput last_;
};

}  // namespace morvin
