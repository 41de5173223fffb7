#include <array>

#include "platform/mouse.h"
#include "tools/toolframe.h"
#include "tools/tools.h"

namespace {

struct Offset {
  int dx, dy;
};

// One puff, in the order it is set; the same nine dots the spray pointer shows.
constexpr std::array<Offset, 9> SprayPattern{
    {{0, 0}, {3, 6}, {-7, -5}, {5, -8}, {-5, 5}, {0, 4}, {0, -3}, {6, 0}, {-6, 0}}};

// Spray and eraser decide the pointer shape themselves on every pass, on and off the canvas,
// so their loops run the pass everywhere and test the drawing area inside it.
bool Everywhere(const Program&) {
  return true;
}

void SprayPass(Program& p) {
  if (!MayDraw(p)) {
    p.m.MouseShape(CrossPointer, 14, 7);
    return;
  }
  p.m.MouseShape(SprayPointer, 14, 8);
  if (p.s.mouse.buttons != 1) return;
  p.m.MouseVisible(0);
  for (const Offset o : SprayPattern) {
    p.screen().SetPixel(p.s.mouse.x + o.dx, p.s.mouse.y + o.dy, p.s.foreColor);
  }
  p.m.MouseVisible(1);
}

void EraserPass(Program& p) {
  if (!MayDraw(p)) {
    p.m.MouseShape(CrossPointer, 14, 7);
    return;
  }
  p.m.MouseShape(EraserPointer, 0, 0);
  if (p.s.mouse.buttons != 1) return;
  p.m.MouseVisible(0);
  // Right and down from the hot spot, the square the pointer outlines.
  p.screen().FillBox(p.s.mouse.x, p.s.mouse.y, p.s.mouse.x + 4, p.s.mouse.y + 4, 0);
  p.m.MouseVisible(1);
}

// The top canvas row is never a seed.
bool MayFill(const Program& p) {
  return FullScreen(p) || (OnCanvas(p.s.mouse.x, p.s.mouse.y) && p.s.mouse.y > 1);
}

void FillPass(Program& p) {
  if (p.s.mouse.buttons != 1) return;
  p.m.MouseVisible(0);
  p.screen().FloodFill(p.s.mouse.x, p.s.mouse.y, p.s.foreColor, p.s.backColor);
  p.m.MouseVisible(1);
}

}  // namespace

void SprayTool(Program& p) {
  p.m.WaitButtonsUp();
  ToolEntry(p, false);
  RunToolLoop(p, ToolPass{.mayDraw = Everywhere, .action = SprayPass});
}

// No wait on entry: the tool restarts while its button is held.
void FillTool(Program& p) {
  ToolEntry(p, true);
  RunToolLoop(p, ToolPass{.mayDraw = MayFill, .action = FillPass});
}

void EraserTool(Program& p) {
  p.m.WaitButtonsUp();
  ToolEntry(p, false);
  RunToolLoop(p, ToolPass{.mayDraw = Everywhere, .action = EraserPass});
}
