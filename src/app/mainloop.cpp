#include <array>
#include <optional>

#include "app/app.h"
#include "app/toolbar.h"
#include "program/input.h"
#include "program/toolbar.h"
#include "colour/colorbar.h"
#include "loadsave/imagefiles.h"
#include "tools/tools.h"

// In the order the main loop tests them.
const std::array<ToolButton, 16> Toolbar{{
    {true, 0, 19, 1, 1, ConfirmQuit},
    {true, 19, 38, 1, 20, EllipseTool, true},
    {true, 38, 57, 1, 39, BoxTool, true},
    {true, 57, 76, 1, 58, EraseScreen},
    {true, 76, 95, 1, 77, LoadTool},
    {true, 95, 113, 1, 96, UndoCommand},
    {true, 113, 131, 1, 114, SprayTool},
    {true, 131, 149, 1, 132, FlipTool},
    {false, 0, 19, 20, 1, BrushTool},
    {false, 19, 38, 20, 20, CircleTool, true},
    {false, 38, 57, 20, 39, LineTool},
    {false, 57, 76, 20, 58, FillTool, true},
    {false, 76, 95, 20, 77, SaveTool},
    {false, 95, 113, 20, 96, EraserTool},
    {false, 113, 131, 20, 114, BlockTool},
    {false, 131, 149, 20, 132, ZoomEditor},
}};

namespace {

// Each test includes the tool column: an operation may have left a click on the canvas in
// MouseState, and that must start nothing.
bool InToolColumn(int x) {
  return 0 < x && x < 39;
}

bool Hits(const ToolButton& b, int x, int y) {
  const bool column = b.leftColumn ? x < 19 : x > 19;
  return InToolColumn(x) && column && b.yAbove < y && y < b.yBelow;
}

// From the restart point until Quit is confirmed.
void RunMainLoop(Program& p) {
  p.screen().ClearClip();
  p.machine.MouseVisible(0);
  RepaintButtons(p);
  p.machine.MouseVisible(1);
  MouseState& m = p.state.mouse;
  // A tool that does not wait for the release leaves at once while the button that chose it is
  // held, and each pass starts it again. Which read then sees the release is chance: when the
  // tool's own read sees it, the tool runs on; when this loop's read sees it, the pass is made
  // once more on the last held reading, as if the release had come one read later. So the tool
  // runs after every click, with its entry files and the options of the choosing button.
  std::optional<MouseState> heldChoice;
  while (!p.state.quitRequested) {
    ReadMouse(p);
    if (m.buttons == 0 && heldChoice) m = *heldChoice;
    heldChoice.reset();
    if (m.buttons == 0) continue;
    p.machine.MouseVisible(0);
    if (InToolColumn(m.x)) {
      for (const ToolButton& b : Toolbar) {
        if (!Hits(b, m.x, m.y)) continue;
        // Also after an operation of this pass, which may have set the canvas clip again.
        p.screen().ClearClip();
        HighlightButton(p, b.seedX, b.seedY);
        b.operation(p);
        if (b.startsHeld && Hits(b, m.x, m.y) && m.buttons != 0) heldChoice = m;
      }
      SetCanvasClip(p.screen());
    }
    p.machine.MouseVisible(1);
    ColorBarClick(p);
  }
  ExitProgram(p);
}

}  // namespace

void MainLoop(Program& p) {
  for (;;) {
    try {
      RunMainLoop(p);
      return;
    } catch (const NumberedError& e) {
      ErrorHandler(p, e);
    }
  }
}

void ConfirmQuit(Program& p) {
  p.machine.WaitButtonsUp();
  p.screen().PrintText("Quit: Sure(L=Yes)?", true);
  MouseState& m = p.state.mouse;
  WaitFor(p, WaitEnd::AnyButton);
  if (m.buttons == 1) p.state.quitRequested = true;
  m.x = 0;
  m.y = 0;
  ResetToolbar(p);
}
