#pragma once

#include <exception>

#include "machine/machine.h"

namespace morvin {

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
