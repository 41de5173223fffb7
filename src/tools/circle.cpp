#include <cstdlib>

#include "frame/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// Centred on the press point; the radius is the larger of the two distances to the pointer.
void CircleShape(Program& p, const Stroke& s) {
  const int dx = std::abs(s.end.x - s.start.x);
  const int dy = std::abs(s.end.y - s.start.y);
  const int r = dx > dy ? dx : dy;
  p.screen().DrawCircle(s.start.x, s.start.y, r, p.state.foreColor);
}

}  // namespace

void CircleTool(Program& p) {
  RunShapeTool(p, CircleShape);
}

}  // namespace morvin
