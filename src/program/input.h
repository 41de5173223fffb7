#pragma once

#include <string_view>

#include "program/program.h"

namespace morvin {

// Takes the driver's reading into MouseState.
void ReadMouse(Program& p);

// What ends a wait for the user.
enum class WaitEnd {
  AnyButton,       // any button down
  KeyOrLeft,       // a key (taken) or the left button alone
  KeyOrAnyButton,  // a key (taken) or any button down
};
// Reads the mouse until the wait ends; the reading that ended it stays in MouseState.
void WaitFor(Program& p, WaitEnd end);

// Prints the message with a line end, then waits for a key or the left button alone.
void WaitForKeyOrLeft(Program& p, std::string_view message);

}  // namespace morvin
