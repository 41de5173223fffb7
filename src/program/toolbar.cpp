#include "program/toolbar.h"

#include "program/pointer.h"

namespace morvin {

void RepaintButtons(Program& p) {
  // The left column top down, then the right one: with a TOOLS.ICO whose buttons are not
  // closed, the order decides where the fills reach.
  for (const ToolColumn column : {ToolColumn::Left, ToolColumn::Right}) {
    for (int row = 0; row < static_cast<int>(RepaintSeedRows.size()); ++row) {
      const Point seed = RepaintSeed({column, row});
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
