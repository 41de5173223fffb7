#include "program/toolbar.h"

#include "program/pointer.h"

namespace morvin {

void RepaintButtons(Program& p) {
  for (int row = 0; row < ButtonRows; ++row) {
    for (const ToolColumn column : {ToolColumn::Left, ToolColumn::Right}) {
      const Point seed = ButtonSeed({column, row});
      p.screen().FloodFill(seed.x, seed.y, 0, 15);
    }
  }
}

void HighlightButton(Program& p, Point seed) {
  p.screen().FloodFill(seed.x, seed.y, 7, 15);
}

void ResetToolbar(Program& p) {
  p.screen().ClearClip();
  {
    const PointerHidden hidden(p.machine);
    RepaintButtons(p);
  }
  SetCanvasClip(p.screen());
}

}  // namespace morvin
