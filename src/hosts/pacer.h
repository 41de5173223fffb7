#pragma once

#include <chrono>

namespace morvin {

// Paces window updates to the display: at most one per refresh interval, and a frame held back
// goes out no later than one interval after the update before it. Nothing here waits.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(Clock::duration interval) : interval_(interval) {}

  // Whether an update may go out now.
  bool Due(Clock::time_point now) const { return now - last_ >= interval_; }
  void Shown(Clock::time_point now) { last_ = now; }
  // How long an idle wait may last: `longest`, or less while a frame is held back for its
  // refresh.
  Clock::duration WaitFor(Clock::time_point now, Clock::duration longest, bool holding) const;

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
};

}  // namespace morvin
