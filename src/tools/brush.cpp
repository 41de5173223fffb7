#include <cstdlib>

#include "frame/toolframe.h"
#include "program/pointer.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// What the editor's preview box shows is drawn in white.
constexpr int PreviewColour = 15;

// Concentric circles up to the brush size, plus a box that fills the gaps the circles leave.
void RoundDab(Program& p, int px, int py) {
  Screen& sc = p.screen();
  const int s = p.state.brush.brushSize;
  const int colour = p.state.foreColor;
  for (int r = 0; r <= s; ++r) sc.DrawCircle(px, py, r, colour);
  if (s >= 7) {
    sc.FillBox(px - 5, py - 4, px + 5, py + 4, colour);
  } else if (s >= 5) {
    sc.FillBox(px - 3, py - 3, px + 3, py + 3, colour);
  } else if (s >= 2) {
    sc.FillBox(px - 1, py - 1, px + 1, py + 1, colour);
  }
}

// A bundle of 2s + 1 parallel lines from (x1,y1) to (x2,y2), so a fast stroke stays solid:
// shallow moves (45 degrees included) are thickened vertically, steep ones horizontally.
void RoundJoin(Program& p) {
  Screen& sc = p.screen();
  const int x1 = p.state.x1, y1 = p.state.y1, x2 = p.state.x2, y2 = p.state.y2;
  const int colour = p.state.foreColor;
  // -1 <= (y1 - y2) / (x1 - x2) <= 1, without the division.
  const bool shallow = x1 != x2 && std::abs(y1 - y2) <= std::abs(x1 - x2);
  for (int k = 0; k <= p.state.brush.brushSize; ++k) {
    if (shallow) {
      sc.DrawLine(x1, y1 - k, x2, y2 - k, colour);
      sc.DrawLine(x1, y1 + k, x2, y2 + k, colour);
    } else {
      sc.DrawLine(x1 - k, y1, x2 - k, y2, colour);
      sc.DrawLine(x1 + k, y1, x2 + k, y2, colour);
    }
  }
}

// Every other pixel of the square of half side c: those whose x + y is even.
void CheckerDab(Screen& sc, int px, int py, int c, int colour) {
  for (int v = py - c; v <= py + c; ++v) {
    for (int u = px - c; u <= px + c; ++u) {
      if ((u + v) % 2 == 0) sc.SetPixel(u, v, colour);
    }
  }
}

// Runs while the left button alone is held. It draws only when the pointer has moved, and it
// keeps the pointer hidden throughout; each step's hide and show nest inside.
void RoundStroke(Program& p) {
  p.machine.MouseVisible(0);
  RoundDab(p, p.state.mouse.x, p.state.mouse.y);
  p.state.x1 = p.state.mouse.x;
  p.state.y1 = p.state.mouse.y;
  do {
    p.machine.MouseVisible(0);
    ReadMouse(p);
    ShowPointerPos(p);
    p.state.x2 = p.state.mouse.x;
    p.state.y2 = p.state.mouse.y;
    if (p.state.x2 != p.state.x1 || p.state.y2 != p.state.y1) {
      RoundDab(p, p.state.x2, p.state.y2);
      RoundJoin(p);
    }
    p.machine.MouseVisible(1);
    p.state.x1 = p.state.x2;
    p.state.y1 = p.state.y2;
  } while (p.state.mouse.buttons == 1);
  p.machine.MouseVisible(1);
}

void BrushPass(Program& p) {
  if (p.state.mouse.buttons != 1) return;
  if (p.state.brush.brushKind == 0) {
    RoundStroke(p);
  } else {
    const PointerHidden hidden(p.machine);
    CheckerDab(p.screen(), p.state.mouse.x, p.state.mouse.y, p.state.brush.checkerSize,
               p.state.foreColor);
  }
}

void ClearPreview(Screen& sc) {
  const Screen::Rect& a = BrushPreviewArea;
  sc.FillBox(a.x1, a.y1, a.x2, a.y2, 0);
}

// Chooses the brush: the pointer's distance to the preview's centre sets the size of the current
// kind, the right button toggles the kind, a left click anywhere ends. Runs without a clip and
// returns with the pointer hidden.
void BrushEditor(Program& p) {
  Screen& sc = p.screen();
  sc.CaptureBlock(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2, p.image);
  const Screen::Rect& box = BrushPreviewBox;
  sc.DrawBox(box.x1, box.y1, box.x2, box.y2, PreviewColour);
  sc.SetPixel(BrushPreviewCentre.x, BrushPreviewCentre.y, PreviewColour);
  p.machine.MouseVisible(1);
  do {
    ReadMouse(p);
    const int dx = std::abs(p.state.mouse.x - BrushPreviewCentre.x);
    const int dy = std::abs(p.state.mouse.y - BrushPreviewCentre.y);
    const bool sizing = dx <= BrushPreviewReach && dy <= BrushPreviewReach;
    if (sizing && p.state.brush.brushKind == 0) {
      const PointerHidden hidden(p.machine);
      ClearPreview(sc);
      sc.SetPixel(BrushPreviewCentre.x, BrushPreviewCentre.y, PreviewColour);
      const int r = dx > dy ? dx : dy;
      sc.DrawCircle(BrushPreviewCentre.x, BrushPreviewCentre.y, r, PreviewColour);
      p.state.brush.brushSize = static_cast<std::int16_t>(r);
    }
    if (p.state.mouse.buttons == 2) {
      p.machine.WaitButtonsUp();
      p.state.brush.brushKind = p.state.brush.brushKind == 1 ? 0 : 1;
    }
    if (sizing && p.state.brush.brushKind == 1) {
      p.state.brush.checkerSize = static_cast<std::int16_t>(dy < dx ? dx : dy);
      const PointerHidden hidden(p.machine);
      ClearPreview(sc);
      CheckerDab(sc, BrushPreviewCentre.x, BrushPreviewCentre.y, p.state.brush.checkerSize,
                 PreviewColour);
    }
  } while (p.state.mouse.buttons != 1);
  p.machine.WaitButtonsUp();
  p.machine.MouseVisible(0);
  // The box's left and top edges lie on the white canvas frame, so this removes it all.
  sc.PutBlock(CanvasRect.x1, CanvasRect.y1, p.image, PutAction::Pset);
}

}  // namespace

void BrushTool(Program& p) {
  p.machine.WaitButtonsUp();
  if (p.state.mouse.buttons == 2) BrushEditor(p);
  ToolEntry(p, WriteBlockFile::No);
  RunToolLoop(p, ToolPass{.action = EveryPass(BrushPass)});
}

}  // namespace morvin
