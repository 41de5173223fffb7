#include "program/toolbar.h"

void RepaintButtons(Program& p) {
  for (int y : {1, 20, 39, 58, 77, 96, 115, 134}) {
    p.screen().FloodFill(1, y, 0, 15);
    p.screen().FloodFill(20, y, 0, 15);
  }
}

void HighlightButton(Program& p, int seedX, int seedY) {
  p.screen().FloodFill(seedX, seedY, 7, 15);
}

void ResetToolbar(Program& p) {
  p.screen().ClearClip();
  p.machine.MouseVisible(0);
  RepaintButtons(p);
  p.machine.MouseVisible(1);
  SetCanvasClip(p.screen());
}
