#include <string>

#include "colour/colorbar.h"
#include "frame/toolframe.h"
#include "program/pointer.h"
#include "tools/tools.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// Where the picker outline's top-left may lie: the zoom area stays inside the canvas in the
// normal view, on the screen in the full-screen view.
bool InPickerBounds(const Program& p) {
  const int x = p.state.mouse.x;
  const int y = p.state.mouse.y;
  if (InFullScreen(p)) return x < ZoomPickerLimit.x && y < ZoomPickerLimit.y;
  const Screen::Rect& b = ZoomPickerBounds;
  return b.x1 <= x && x <= b.x2 && b.y1 <= y && y <= b.y2;
}

bool OnEndTarget(int buttons, int x, int y) {
  return buttons == 1 && StrictlyInside(ZoomEndTarget, x, y);
}

// The preview magnified: 6 by 6 boxes, each overwriting its neighbours' shared column and row,
// so every cell shows 5 by 5; the last ones reach under the grid frame.
void DrawGrid(Screen& screen) {
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 20; ++j) {
      const int c = screen.GetPixel(ZoomPreview.x1 + i, ZoomPreview.y1 + j);
      const int x = ZoomGrid.x + ZoomCell * i;
      const int y = ZoomGrid.y + ZoomCell * j;
      screen.FillBox(x, y, x + ZoomCell, y + ZoomCell, c);
    }
  }
}

// Paints cell and preview pixel while a button is held, until the end target is clicked.
void EditCells(Program& p) {
  const MouseState& m = p.state.mouse;
  Screen& screen = p.screen();
  for (;;) {
    p.machine.MouseVisible(1);
    ReadMouse(p);
    const int x = m.x;
    const int y = m.y;
    const int buttons = m.buttons;
    if (buttons != 0 && StrictlyInside(ZoomEditArea, x, y)) {
      const int cx = ZoomGrid.x + ZoomCell * ((x - ZoomGrid.x) / ZoomCell);
      const int cy = ZoomGrid.y + ZoomCell * ((y - ZoomGrid.y) / ZoomCell);
      const int px = (cx - ZoomGrid.x) / ZoomCell + ZoomPreview.x1;
      const int py = (cy - ZoomGrid.y) / ZoomCell + ZoomPreview.y1;
      const PointerHidden hidden(p.machine);
      if (buttons == 1 || buttons == 2) {
        const int colour = buttons == 1 ? p.state.foreColor : 0;
        screen.FillBox(cx, cy, cx + ZoomCell - 1, cy + ZoomCell - 1, colour);
        screen.SetPixel(px, py, colour);
      }
    }
    ColorBarClick(p);
    if (OnEndTarget(buttons, x, y)) return;
  }
}

// The edited area goes back through the full-screen view, so that the whole picture gets it.
void PutBack(Program& p, int px, int py) {
  p.machine.MouseVisible(0);
  CaptureToFile(p, ZoomPreview, ZoomFile);
  PutFromFile(p, BlockFile, CanvasRect.x1, CanvasRect.y1);
  SwitchView(p);
  PutFromFile(p, ZoomFile, px + 1, py + 1);
  SwitchView(p);
  CaptureToFile(p, CanvasRect, BlockFile);
  SetCanvasClip(p.screen());
}

// Edits the 30 by 20 area inside the outline at (px, py). Always ends in the normal view, with
// the pointer hidden.
void ZoomEdit(Program& p, int px, int py) {
  Screen& screen = p.screen();
  p.machine.MouseVisible(0);
  CaptureToFile(p, {px + 1, py + 1, px + 30, py + 20}, ZoomFile);
  if (InFullScreen(p)) {
    SwitchView(p);
    SetCanvasClip(p.screen());
  }
  // Only now: in the full-screen view the message rows are part of the picture.
  screen.ClearMessages();
  CaptureToFile(p, CanvasRect, BlockFile);
  PutFromFile(p, ZoomFile, ZoomPreview.x1, ZoomPreview.y1);
  DrawGrid(screen);
  // Under the clip, their parts on the canvas frame are left to the frame itself.
  for (const Screen::Rect& f : {ZoomPreviewFrame, ZoomGridFrame})
    screen.DrawBox(f.x1, f.y1, f.x2, f.y2, 15);
  p.machine.MouseVisible(1);
  // The picking click would otherwise paint the cell under it, or end the edit at once.
  p.machine.WaitButtonsUp();
  EditCells(p);
  PutBack(p, px, py);
  // Nor may the ending click pick again where it was made.
  p.machine.WaitButtonsUp();
}

struct Picker {
  bool capturedView;
  bool pointerHidden = false;  // hidden by the picker for the pointer's stay inside its bounds
};

void PickerPass(Program& p, Picker& picker) {
  DrawState& s = p.state;
  if (s.fullScreen != picker.capturedView) {
    {
      const PointerHidden hidden(p.machine);
      CaptureBackground(p);
    }
    SaveWorkFile(p, BlockFile);
    picker.capturedView = s.fullScreen;
    // A view switch ends a stay inside the normal view's bounds.
    if (InFullScreen(p) && picker.pointerHidden) {
      p.machine.MouseVisible(1);
      picker.pointerHidden = false;
    }
  }
  const bool inside = InPickerBounds(p);
  if (!InFullScreen(p) && inside != picker.pointerHidden) {
    p.machine.MouseVisible(inside ? 0 : 1);
    picker.pointerHidden = inside;
  }
  if (!inside) return;
  const int px = s.mouse.x;
  const int py = s.mouse.y;
  // The outline is on the screen only until the restore and leaves no trace; the window is
  // shown that moment.
  p.screen().DrawBox(px, py, px + 31, py + 21, 15);
  p.machine.ShowTransient();
  RestoreBackground(p);
  if (s.mouse.buttons == 1) {
    ZoomEdit(p, px, py);
    picker.pointerHidden = true;
  }
}

}  // namespace

void ZoomEditor(Program& p) {
  p.machine.WaitButtonsUp();
  ToolEntry(p, WriteBlockFile::Yes);
  Picker picker{p.state.fullScreen};
  RunToolLoop(p, {.mayDraw = MayDrawAnywhere,
                  .action = EveryPass([&picker](Program& q) { PickerPass(q, picker); })});
}

}  // namespace morvin
