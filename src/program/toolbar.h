#pragma once

#include "program/program.h"

// The toolbar's look: every button back to black, or one lit in colour 7 from its seed.
void RepaintButtons(Program& p);
void HighlightButton(Program& p, int seedX, int seedY);
// Ends an operation: the highlight removed with the pointer hidden, then the canvas clip.
void ResetToolbar(Program& p);
