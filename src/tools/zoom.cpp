#include <string>

#include "colour/colorbar.h"
#include "program/pointer.h"
#include "tools/toolframe.h"
#include "tools/tools.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The preview: the zoom area at its true size over the canvas's top-left corner.
constexpr Screen::Rect Preview{51, 1, 80, 20};
constexpr int CellSize = 5;
constexpr int GridLeft = 51;
constexpr int GridTop = 35;

// Where the picker outline's top-left may lie: the zoom area stays inside the canvas in the
// normal view, on the screen in the full-screen view.
bool InPickerBounds(const Program& p) {
  const int x = p.state.mouse.x;
  const int y = p.state.mouse.y;
  if (InFullScreen(p)) return x < 290 && y < 180;
  return 50 <= x && x <= 288 && 0 <= y && y <= 114;
}

bool OnEndTarget(int buttons, int x, int y) {
  return buttons == 1 && 51 < x && x < 81 && 1 < y && y < 20;
}

// The preview magnified: 6 by 6 boxes, each overwriting its neighbours' shared column and row,
// so every cell shows 5 by 5; the last ones reach under the grid frame.
void DrawGrid(Screen& screen) {
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 20; ++j) {
      const int c = screen.GetPixel(Preview.x1 + i, Preview.y1 + j);
      const int x = GridLeft + CellSize * i;
      const int y = GridTop + CellSize * j;
      screen.FillBox(x, y, x + CellSize, y + CellSize, c);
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
    if (buttons != 0 && 51 < x && x < 200 && 34 < y && y < 135) {
      const int cx = GridLeft + CellSize * ((x - GridLeft) / CellSize);
      const int cy = GridTop + CellSize * ((y - GridTop) / CellSize);
      const int px = (cx - GridLeft) / CellSize + Preview.x1;
      const int py = (cy - GridTop) / CellSize + Preview.y1;
      const PointerHidden hidden(p.machine);
      if (buttons == 1 || buttons == 2) {
        const int colour = buttons == 1 ? p.state.foreColor : 0;
        screen.FillBox(cx, cy, cx + CellSize - 1, cy + CellSize - 1, colour);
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
  CaptureToFile(p, Preview, ZoomFile);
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
  PutFromFile(p, ZoomFile, Preview.x1, Preview.y1);
  DrawGrid(screen);
  // Under the clip, their parts on the canvas frame are left to the frame itself.
  screen.DrawBox(50, 0, 81, 21, 15);
  screen.DrawBox(50, 34, 201, 135, 15);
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
