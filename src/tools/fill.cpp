#include "frame/toolframe.h"
#include "program/pointer.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// The top canvas row is never a seed.
bool MayFill(const Program& p) {
  return InFullScreen(p) || (OnCanvas(p.state.mouse.x, p.state.mouse.y) && p.state.mouse.y > 1);
}

void FillPass(Program& p) {
  if (p.state.mouse.buttons != 1) return;
  const PointerHidden hidden(p.machine);
  p.screen().FloodFill(p.state.mouse.x, p.state.mouse.y, p.state.foreColor, p.state.backColor);
}

}  // namespace

// No wait on entry: the tool restarts while its button is held.
void FillTool(Program& p) {
  ToolEntry(p, WriteBlockFile::Yes);
  RunToolLoop(p, ToolPass{.mayDraw = MayFill, .action = EveryPass(FillPass)});
}

}  // namespace morvin
