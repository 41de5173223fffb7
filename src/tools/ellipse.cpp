#include <cstdlib>

#include "frame/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// Inscribed in the rectangle centred on the press point with the pointer at a corner. A flat
// rectangle or a square gives nothing.
void EllipseShape(Program& p, const Stroke& s) {
  const int dx = std::abs(s.end.x - s.start.x);
  const int dy = std::abs(s.end.y - s.start.y);
  if (dx == 0 || dy == 0 || dx == dy) return;
  const double aspect = static_cast<double>(dy) / dx;
  p.screen().DrawCircle(s.start.x, s.start.y, dy < dx ? dx : dy, p.state.foreColor, aspect);
}

}  // namespace

void EllipseTool(Program& p) {
  RunShapeTool(p, EllipseShape);
}

}  // namespace morvin
