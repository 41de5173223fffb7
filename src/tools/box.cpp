#include "frame/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

void BoxShape(Program& p, const Stroke& s) {
  if (p.state.boxFill == BoxFill::Filled) {
    p.screen().FillBox(s.start.x, s.start.y, s.end.x, s.end.y, p.state.foreColor);
  } else {
    p.screen().DrawBox(s.start.x, s.start.y, s.end.x, s.end.y, p.state.foreColor);
  }
}

}  // namespace

// No wait on entry: while the choosing button is held the tool restarts, and every restart
// reads the same button, so the filled mode holds.
void BoxTool(Program& p) {
  p.state.boxFill = p.state.mouse.buttons == 2 ? BoxFill::Filled : BoxFill::Outline;
  RunShapeTool(p, BoxShape);
}

}  // namespace morvin
