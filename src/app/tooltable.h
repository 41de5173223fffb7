#pragma once

#include <span>

#include "program/layout.h"
#include "program/program.h"

namespace morvin {

// Whether an operation waits for the release of the button that chose it. One that starts while
// it is held leaves at once while the button stays down and the main loop starts it again, so it
// runs with the options of the choosing button.
enum class Start { AfterRelease, WhileHeld };

struct ToolButton {
  ButtonPlace place;
  void (*operation)(Program&);
  Start start = Start::AfterRelease;
};

// The buttons in the order the main loop tests them: the left column, then the right one, each
// top down.
extern const std::span<const ToolButton> Toolbar;

}  // namespace morvin
