/*
 * Rubber-bands a straight line in the foreground colour, once the mouse buttons are up on entry.
 */
#include "frame/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

void LineShape(Program& p, const Stroke& s) {
  p.screen().DrawLine(s.start.x, s.start.y, s.end.x, s.end.y, p.state.foreColor);
}

}  // namespace

void LineTool(Program& p) {
  p.machine.WaitButtonsUp();
  RunShapeTool(p, LineShape);
}

}  // namespace morvin
