#pragma once

#include <exception>

#include "machine/machine.h"
#include "program/layout.h"

namespace morvin {

// The program's pointer, wherever no tool shows its own: a cross hair of one-pixel arms through
// pixel (7, 7), its centre and last row and column transparent. The hot spot is in driver units
// (two per column), so CrossHotSpot is that centre pixel. Words 0..15 are the screen mask, 16..31
// the cursor mask, one word per pointer row.
inline constexpr PointerMasks CrossPointer = {
    0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0x0101,  // screen rows 0..7
    0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFEFF, 0xFFFF,  // screen rows 8..15
    0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0xFEFE,  // cursor rows 0..7
    0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0000,  // cursor rows 8..15
};
inline constexpr Point CrossHotSpot{14, 7};

inline void ShowCrossPointer(Machine& machine) {
  machine.MouseShape(CrossPointer, CrossHotSpot.x, CrossHotSpot.y);
}

// Hides the pointer for a drawing and shows it again when the drawing's scope ends. Not when an
// error leaves the scope: the error handler and the main loop's restart put the pointer right,
// as they did when the drawing hid it by hand.
class PointerHidden {
 public:
  explicit PointerHidden(Machine& machine)
      : machine_(machine), errorsInFlight_(std::uncaught_exceptions()) {
    machine_.MouseVisible(0);
  }
  ~PointerHidden() {
    if (std::uncaught_exceptions() == errorsInFlight_) machine_.MouseVisible(1);
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  Machine& machine_;
  int errorsInFlight_;
};

}  // namespace morvin
