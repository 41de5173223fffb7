#pragma once

#include <cstdint>

#include "machine/backend.h"

namespace morvin {

// screen x = rawX / 2 rounded to nearest, ties to even.
std::int16_t HalveX(std::int16_t rawX);

// The mouse driver's own state: presence, the show/hide counter, shape and hot spot, and the
// last device reading.
class MouseDriver {
 public:
  void setPresent(bool present) { present_ = present; }
  std::int16_t Reset();  // nonzero (FFFFh) when present; hides the pointer and centres it
  void Visible(int flag);
  bool shown() const { return level_ == 0; }
  void Shape(const PointerMasks& masks, int hotX, int hotY);
  const PointerMasks& masks() const { return masks_; }
  int hotX() const { return hotX_; }
  int hotY() const { return hotY_; }
  void setDevice(int rawX, int y, int buttons);
  int rawX() const { return rawX_; }
  int y() const { return y_; }
  int buttons() const { return buttons_; }
  // Asked when a reading shows the middle button down: true once for each press of it, the
  // first time asked since the press.
  bool TakeMiddlePress();

 private:
  bool present_ = true;
  int level_ = -1;  // 0 visible, below 0 hidden
  PointerMasks masks_{};
  int hotX_ = 0, hotY_ = 0;
  int rawX_ = 320, y_ = 100, buttons_ = 0;
  bool middlePressed_ = false;  // pressed since last taken
};

}  // namespace morvin
