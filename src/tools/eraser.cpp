#include "frame/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// Right and down from the hot spot, the square the pointer outlines.
void EraserDab(Program& p) {
  const MouseState& m = p.state.mouse;
  p.screen().FillBox(m.x, m.y, m.x + 4, m.y + 4, 0);
}

}  // namespace

// Words 0..15 are the screen mask, 16..31 the cursor mask, one word per pointer row.
const PointerMasks EraserPointer = {
    0x07FF, 0x77FF, 0x77FF, 0x77FF, 0x07FF, 0xFFFF, 0xFFFF, 0xFFFF,  // screen rows 0..7
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,  // screen rows 8..15
    0xF800, 0x8800, 0x8800, 0x8800, 0xF800, 0x0000, 0x0000, 0x0000,  // cursor rows 0..7
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // cursor rows 8..15
};

void EraserTool(Program& p) {
  RunDabTool(p, EraserPointer, EraserHotSpot, EraserDab);
}

}  // namespace morvin
