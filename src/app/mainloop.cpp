#include <array>
#include <optional>

#include "app/app.h"
#include "app/tooltable.h"
#include "colour/colorbar.h"
#include "program/input.h"
#include "program/pointer.h"
#include "program/toolbar.h"

namespace morvin {

namespace {

// From the restart point until Quit is confirmed.
void RunMainLoop(Program& p) {
  p.screen().ClearClip();
  {
    const PointerHidden hidden(p.machine);
    RepaintButtons(p);
  }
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
    if (InToolColumns(m.x)) {
      for (const ToolButton& b : Toolbar) {
        // Tested again for each button: an operation may have left a click on the canvas in
        // MouseState, and that must start nothing.
        if (!InButton(b.place, m.x, m.y)) continue;
        // Also after an operation of this pass, which may have set the canvas clip again.
        p.screen().ClearClip();
        HighlightButton(p, ButtonSeed(b.place));
        b.operation(p);
        if (b.start == Start::WhileHeld && InButton(b.place, m.x, m.y) && m.buttons != 0) {
          heldChoice = m;
        }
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

}  // namespace morvin
