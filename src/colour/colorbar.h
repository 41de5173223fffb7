#pragma once

#include "program/program.h"

// The colour strip below the canvas: the bank arrows, sixteen swatches of the current bank.
void DrawColorBar(Program& p);
// Serves a click on the strip: the colours chosen, the palette editor opened, the bank stepped.
void ColorBarClick(Program& p);
