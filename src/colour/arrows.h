#pragma once

#include "machine/screen.h"

// An up and a down arrow in a divided box 11 pixels wide from x = left, rows 144..182: the
// colour strip's bank arrows and the palette editor's level arrows.
void DrawArrowPair(Screen& screen, int left);
