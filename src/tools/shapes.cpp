#include <cstdlib>
#include <functional>

#include "tools/toolframe.h"
#include "tools/tools.h"

namespace {

// The loop all four shape tools share once their entry wait is done: a left press where drawing
// is allowed rubber-bands the shape, the right button takes the last stroke back.
void RunShapeTool(Program& p, const std::function<void(Program&)>& drawShape) {
  ToolEntry(p, true);
  RunToolLoop(p, ToolPass{.action = [&drawShape](Program& q) {
                if (q.state.mouse.buttons == 1) RubberBandStroke(q, drawShape);
                TakeBack(q, AnywhereInView, {.left = 40, .below = 144});
              }});
}

void LineShape(Program& p) {
  p.screen().DrawLine(p.state.x1, p.state.y1, p.state.x2, p.state.y2, p.state.foreColor);
}

void BoxShape(Program& p) {
  if (p.state.boxFilled == "Y") {
    p.screen().FillBox(p.state.x1, p.state.y1, p.state.x2, p.state.y2, p.state.foreColor);
  } else {
    p.screen().DrawBox(p.state.x1, p.state.y1, p.state.x2, p.state.y2, p.state.foreColor);
  }
}

// Centred on the press point; the radius is the larger of the two distances to the pointer.
void CircleShape(Program& p) {
  const int dx = std::abs(p.state.x2 - p.state.x1);
  const int dy = std::abs(p.state.y2 - p.state.y1);
  const int r = dx > dy ? dx : dy;
  p.screen().DrawCircle(p.state.x1, p.state.y1, r, p.state.foreColor);
}

// Inscribed in the rectangle centred on the press point with the pointer at a corner. A flat
// rectangle or a square gives nothing.
void EllipseShape(Program& p) {
  const int dx = std::abs(p.state.x2 - p.state.x1);
  const int dy = std::abs(p.state.y2 - p.state.y1);
  if (dx == 0 || dy == 0 || dx == dy) return;
  const double aspect = static_cast<double>(dy) / dx;
  p.screen().DrawCircle(p.state.x1, p.state.y1, dy < dx ? dx : dy, p.state.foreColor, aspect);
}

}  // namespace

void LineTool(Program& p) {
  p.machine.WaitButtonsUp();
  RunShapeTool(p, LineShape);
}

// No wait on entry: while the choosing button is held the tool restarts, and every restart
// reads the same button, so the filled mode holds.
void BoxTool(Program& p) {
  p.state.boxFilled = p.state.mouse.buttons == 2 ? "Y" : "N";
  RunShapeTool(p, BoxShape);
}

void CircleTool(Program& p) {
  RunShapeTool(p, CircleShape);
}

void EllipseTool(Program& p) {
  RunShapeTool(p, EllipseShape);
}
