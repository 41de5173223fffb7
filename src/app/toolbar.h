#pragma once

#include <array>

#include "program/program.h"

struct ToolButton {
  bool leftColumn;
  int yAbove, yBelow;  // exclusive bounds
  int seedX, seedY;
  void (*operation)(Program&);
  bool startsHeld = false;  // a tool that does not wait for the release of its button
};

// The sixteen buttons in the order the main loop tests them.
extern const std::array<ToolButton, 16> Toolbar;
