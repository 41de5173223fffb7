#include <span>

#include "frame/toolframe.h"
#include "program/pointer.h"
#include "program/toolbar.h"
#include "tools/tools.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// Reads the mouse until a button is down; exactly the left button is yes. The answering click
// stays in MouseState for the rest of the main loop's pass.
bool AskSure(Program& p) {
  WaitFor(p, WaitEnd::AnyButton);
  return p.state.mouse.buttons == 1;
}

// Reads an undo file and checks that it holds a whole block that fits on the screen at (x, y):
// a damaged one is refused before anything on the screen changes.
void CheckUndoFile(Program& p, const char* file, int x, int y) {
  const std::size_t length = LoadImageFile(p.dir, file, p.image);
  if (length < 4) RaiseError(err::BadFileMode);
  const std::span<const std::uint8_t> block(p.image.data(), length);
  const long w = BlockWidth(block);
  const long h = BlockHeight(block);
  if (w < 1 || h < 1 || length < static_cast<std::size_t>(4 + w * h) || x + w > Screen::Width ||
      y + h > Screen::Height) {
    RaiseError(err::BadFileMode);
  }
}

}  // namespace

void UndoCommand(Program& p) {
  Screen& scr = p.screen();
  p.machine.WaitButtonsUp();
  scr.PrintText("Undo: Sure(L=Yes)?", true);
  p.machine.MouseVisible(1);
  if (AskSure(p)) {
    // Both undo files must be sound before the screen is touched: a missing or damaged one
    // would otherwise leave the screen cleared and the picture on it lost.
    CheckUndoFile(p, UndoFile, 0, 0);
    CheckUndoFile(p, Undo2File, CanvasRect.x1, CanvasRect.y1);
    scr.ClearClip();
    p.machine.MouseVisible(0);
    // The surroundings for the switch back, down into the first message row.
    CaptureToFile(p, UndoSurroundings, IconFile);
    scr.ClearDrawArea();
    PutFromFile(p, UndoFile, 0, 0);
    PutFromFile(p, Undo2File, CanvasRect.x1, CanvasRect.y1);
    p.state.fullScreen = true;
    SwitchView(p);
    p.machine.MouseVisible(1);
  }
  p.machine.WaitButtonsUp();
  p.machine.MouseVisible(0);
  scr.ClearMessages();
  ResetToolbar(p);
}

void EraseScreen(Program& p) {
  Screen& scr = p.screen();
  p.machine.WaitButtonsUp();
  SnapshotCanvas(p);
  scr.PrintText("Erase Screen: Sure(L=Yes)?", true);
  p.machine.MouseVisible(1);
  if (AskSure(p)) {
    const PointerHidden hidden(p.machine);
    SwitchView(p);
    scr.ClearDrawArea();
    SwitchView(p);
  }
  p.machine.WaitButtonsUp();
  scr.ClearMessages();
  ResetToolbar(p);
  p.machine.MouseVisible(0);
  scr.ClearClip();
}

}  // namespace morvin
