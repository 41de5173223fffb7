#pragma once

#include <vector>

#include "machine/backend.h"

namespace morvin {

// The mouse events a window system delivers, in the order they came, as the states the device
// went through: each press and each release at its own position, each movement. A poll hands
// them all to the program's mouse driver, which keeps them as readings until the program reads
// the mouse, so nothing depends on which poll takes them.
class MouseEvents {
 public:
  // Until the device moves, it stands where the driver's reset puts it.
  MouseEvents() : now_{DriverWidth / 2, DriverHeight / 2, 0} {}

  void Motion(int rawX, int y);
  void Button(int rawX, int y, int bit, bool down);
  // The device left the surface (a finger lifted, a pen out of range) after its release: one
  // more state a pixel aside, so that a stroke that waits for a movement after the release ends
  // at once instead of at the next touch.
  void Lifted();
  // Nothing came since the last report.
  bool empty() const { return !fresh_; }
  int buttons() const { return now_.buttons; }
  // The device now, and the states it passed through since the last report.
  void Report(DeviceInput& in);

 private:
  void Add(const MouseReading& state);

  MouseReading now_;
  std::vector<MouseReading> passed_;
  bool fresh_ = false;
};

}  // namespace morvin
