#pragma once

#include "program/program.h"

namespace morvin {

// The toolbar's look: every button back to black, or one lit in colour 7 from its seed.
void RepaintButtons(Program& p);
void HighlightButton(Program& p, Point seed);
// Ends an operation: the highlight removed with the pointer hidden, then the canvas clip.
void ResetToolbar(Program& p);

// How a branch of a command ended: through the command's common end (the messages cleared, the
// toolbar put back), or on its own, having put back already what it changed (a prompt answered
// with nothing, a file refused).
enum class BranchEnd { CommonEnd, OwnEnd };

}  // namespace morvin
