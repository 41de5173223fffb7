#include "machine/mouse.h"
#include "tools/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// Right and down from the hot spot, the square the pointer outlines.
void EraserDab(Program& p) {
  const MouseState& m = p.state.mouse;
  p.screen().FillBox(m.x, m.y, m.x + 4, m.y + 4, 0);
}

}  // namespace

void EraserTool(Program& p) {
  RunDabTool(p, EraserPointer, {0, 0}, EraserDab);
}

}  // namespace morvin
