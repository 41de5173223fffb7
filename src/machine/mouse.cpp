/*
 * Turns the device states the host delivers into readings that the program takes one at a time.
 * Deliver updates the device at once and queues what is new; Read makes the oldest queued state
 * current and notes a fresh middle press, which TakeMiddlePress reports and clears.
 */
#include "machine/mouse.h"

#include <climits>

namespace morvin {

std::int16_t HalveX(std::int16_t rawX) {
  // Floor division, so negative readings round the same way.
  int half = rawX >= 0 ? rawX / 2 : -((1 - rawX) / 2);
  // Raw 3 halves to 1 and goes up to 2; raw 5 halves to 2 and stays; raw -1 floors to -1 and
  // becomes 0.
  if ((rawX & 1) != 0 && (half & 1) != 0) ++half;  // a tie goes to the even neighbour
  return static_cast<std::int16_t>(half);
}

std::int16_t MouseDriver::Reset() {
  if (!present_) return 0;
  level_ = -1;
  waiting_.clear();
  device_ = reading_ = {DriverWidth / 2, DriverHeight / 2, device_.buttons};
  return -1;  // FFFFh
}

void MouseDriver::Visible(int flag) {
  if (flag != 0) {
    if (level_ < 0) ++level_;
  } else if (level_ > INT_MIN) {
    --level_;
  }
}

void MouseDriver::Shape(const PointerMasks& masks, int hotX, int hotY) {
  masks_ = masks;
  hotX_ = hotX;
  hotY_ = hotY;
}

void MouseDriver::Deliver(const MouseReading& state) {
  device_ = state;
  // The newest queued state counts here, not the one last read, so a quick press and release both
  // get queued.
  const MouseReading& last = waiting_.empty() ? reading_ : waiting_.back().state;
  if (state == last) return;
  const bool movement = state.buttons == last.buttons;
  if (movement && !waiting_.empty() && waiting_.back().movement) {
    waiting_.back().state = state;
    return;
  }
  waiting_.push_back({state, movement});
}

void MouseDriver::Read() {
  if (waiting_.empty()) return;
  const int before = reading_.buttons;
  reading_ = waiting_.front().state;
  waiting_.pop_front();
  if ((reading_.buttons & 4) != 0 && (before & 4) == 0) middlePressed_ = true;
}

bool MouseDriver::TakeMiddlePress() {
  const bool pressed = middlePressed_;
  middlePressed_ = false;
  return pressed;
}

}  // namespace morvin
