#include <array>

#include "machine/mouse.h"
#include "tools/toolframe.h"
#include "tools/tools.h"

namespace {

struct Offset {
  int dx, dy;
};

// One puff, in the order it is set; the same nine dots the spray pointer shows.
constexpr std::array<Offset, 9> SprayPattern{
    {{0, 0}, {3, 6}, {-7, -5}, {5, -8}, {-5, 5}, {0, 4}, {0, -3}, {6, 0}, {-6, 0}}};

// The pass of spray and eraser: their own pointer on the drawing area, the cross-hair off it;
// the left button puts one dab at the pointer.
void DabPass(Program& p, const PointerMasks& pointer, int hotX, int hotY, void (*dab)(Program&)) {
  if (!MayDraw(p)) {
    p.machine.MouseShape(CrossPointer, 14, 7);
    return;
  }
  p.machine.MouseShape(pointer, hotX, hotY);
  if (p.state.mouse.buttons != 1) return;
  p.machine.MouseVisible(0);
  dab(p);
  p.machine.MouseVisible(1);
}

void SprayDab(Program& p) {
  for (const Offset o : SprayPattern) {
    p.screen().SetPixel(p.state.mouse.x + o.dx, p.state.mouse.y + o.dy, p.state.foreColor);
  }
}

// Right and down from the hot spot, the square the pointer outlines.
void EraserDab(Program& p) {
  const MouseState& m = p.state.mouse;
  p.screen().FillBox(m.x, m.y, m.x + 4, m.y + 4, 0);
}

// The top canvas row is never a seed.
bool MayFill(const Program& p) {
  return FullScreen(p) || (OnCanvas(p.state.mouse.x, p.state.mouse.y) && p.state.mouse.y > 1);
}

void FillPass(Program& p) {
  if (p.state.mouse.buttons != 1) return;
  p.machine.MouseVisible(0);
  p.screen().FloodFill(p.state.mouse.x, p.state.mouse.y, p.state.foreColor, p.state.backColor);
  p.machine.MouseVisible(1);
}

}  // namespace

void SprayTool(Program& p) {
  p.machine.WaitButtonsUp();
  ToolEntry(p, false);
  // Spray and eraser decide the pointer shape themselves on every pass, on and off the canvas,
  // so their loops run the pass everywhere and test the drawing area inside it.
  RunToolLoop(p, ToolPass{.mayDraw = Everywhere,
                          .action = [](Program& q) { DabPass(q, SprayPointer, 14, 8, SprayDab); }});
}

// No wait on entry: the tool restarts while its button is held.
void FillTool(Program& p) {
  ToolEntry(p, true);
  RunToolLoop(p, ToolPass{.mayDraw = MayFill, .action = FillPass});
}

void EraserTool(Program& p) {
  p.machine.WaitButtonsUp();
  ToolEntry(p, false);
  RunToolLoop(p, ToolPass{.mayDraw = Everywhere, .action = [](Program& q) {
                            DabPass(q, EraserPointer, 0, 0, EraserDab);
                          }});
}
