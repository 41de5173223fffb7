#pragma once

#include "machine/screen.h"
#include "program/program.h"

namespace morvin {

// The colour strip below the canvas: the bank arrows, sixteen swatches of the current bank.
void DrawColorBar(Program& p);
// Serves a click on the strip: the colours chosen, the palette editor opened, the bank stepped.
void ColorBarClick(Program& p);

// An up and a down arrow in a divided box 11 pixels wide from x = left, rows 144..182: the
// colour strip's bank arrows and the palette editor's level arrows.
void DrawArrowPair(Screen& screen, int left);

}  // namespace morvin
