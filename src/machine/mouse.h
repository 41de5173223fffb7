#pragma once

#include <cstdint>
#include <deque>

#include "machine/backend.h"

namespace morvin {

// screen x = rawX / 2 rounded to nearest, ties to even.
std::int16_t HalveX(std::int16_t rawX);

// The mouse driver's own state: presence, the show/hide counter, shape and hot spot, the device
// as the host last reported it, and the readings waiting for the program.
//
// The host hands over every state the device went through; the driver keeps them as readings
// until the program reads the mouse, one reading per read, so every press and release is read
// once, in order and where it happened, whatever else the program polled or did meanwhile. A
// movement is a reading of its own only before a press or release (the drag's last step is
// then read with the button still down); movements in a row are one reading, at the last place.
class MouseDriver {
 public:
  void setPresent(bool present) { present_ = present; }
  // Nonzero (FFFFh) when present; hides the pointer, centres it and forgets what came before.
  std::int16_t Reset();
  void Visible(int flag);
  bool shown() const { return level_ == 0; }
  void Shape(const PointerMasks& masks, int hotX, int hotY);
  const PointerMasks& masks() const { return masks_; }
  int hotX() const { return hotX_; }
  int hotY() const { return hotY_; }

  // A state of the device as the host reports it, oldest first.
  void Deliver(const MouseReading& state);
  // The device as last reported: where the pointer is drawn.
  const MouseReading& device() const { return device_; }
  // Whether readings wait that the program has not read yet.
  bool pending() const { return !waiting_.empty(); }
  // Takes the next reading: the oldest waiting one, else the last one again.
  void Read();
  int rawX() const { return reading_.rawX; }
  int y() const { return reading_.y; }
  int buttons() const { return reading_.buttons; }
  // Asked when a reading shows the middle button down: true once for each press of it, the
  // first time asked since the reading that pressed it.
  bool TakeMiddlePress();

 private:
  struct Waiting {
    MouseReading state;
    bool movement;  // the buttons as in the reading before it: later movements join it
  };

  bool present_ = true;
  int level_ = -1;  // 0 visible, below 0 hidden
  PointerMasks masks_{};
  int hotX_ = 0, hotY_ = 0;
  MouseReading device_{DriverWidth / 2, DriverHeight / 2, 0};
  MouseReading reading_ = device_;
  std::deque<Waiting> waiting_;
  bool middlePressed_ = false;  // pressed since last taken
};

}  // namespace morvin
