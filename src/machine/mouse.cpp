#include "machine/mouse.h"

#include <climits>

namespace morvin {

std::int16_t HalveX(std::int16_t rawX) {
  // Floor division, so negative readings round the same way.
  int half = rawX >= 0 ? rawX / 2 : -((1 - rawX) / 2);
  if ((rawX & 1) != 0 && (half & 1) != 0) ++half;  // a tie goes to the even neighbour
  return static_cast<std::int16_t>(half);
}

std::int16_t MouseDriver::Reset() {
  if (!present_) return 0;
  level_ = -1;
  rawX_ = 320;
  y_ = 100;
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

void MouseDriver::setDevice(int rawX, int y, int buttons) {
  if ((buttons & 4) != 0 && (buttons_ & 4) == 0) middlePressed_ = true;
  rawX_ = rawX;
  y_ = y;
  buttons_ = buttons;
}

bool MouseDriver::TakeMiddlePress() {
  const bool pressed = middlePressed_;
  middlePressed_ = false;
  return pressed;
}

}  // namespace morvin
