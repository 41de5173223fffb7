#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/toolframe.h"
#include "program/answer.h"
#include "tools/tools.h"

namespace morvin {

namespace {

// In the normal view a flip starts only inside its mode's bounds, the canvas without its top
// row and, for a vertical flip, without its right column; anywhere in the full screen.
bool FlipMayDraw(const Program& p, bool horizontal) {
  if (InFullScreen(p)) return true;
  const int x = p.state.mouse.x;
  const int y = p.state.mouse.y;
  const int right = horizontal ? CanvasRect.x2 : CanvasRect.x2 - 1;
  return CanvasRect.x1 <= x && x <= right && CanvasRect.y1 < y && y <= CanvasRect.y2;
}

// An exchange block for one column of h pixels: n 16-bit cells, n = h / 2 + 4, halves rounded
// to even.
std::vector<std::uint8_t> ColumnBlock(int h) {
  const double cells = std::nearbyint(h / 2.0 + 4);
  return std::vector<std::uint8_t>(static_cast<std::size_t>(cells) * 2);
}

// An exchange block for one row of w pixels: w + 2 16-bit cells.
std::vector<std::uint8_t> RowBlock(int w) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(w + 2) * 2);
}

// Whether a block put with its bottom-right pixel at (x, y) is accepted: inside the clip, or on
// the screen when there is none.
bool CornerDrawable(const Screen& screen, int x, int y) {
  if (const auto clip = screen.clip()) {
    return clip->x1 <= x && x <= clip->x2 && clip->y1 <= y && y <= clip->y2;
  }
  return 0 <= x && x < Screen::Width && 0 <= y && y < Screen::Height;
}

// Drags out the outline; the end is the position of the reading that ended the selection.
void SelectFlip(Program& p, bool horizontal) {
  DrawState& s = p.state;
  const MouseState& m = s.mouse;
  p.machine.MouseVisible(0);
  s.x1 = s.prevX = m.x;
  s.y1 = s.prevY = m.y;
  CaptureBackground(p);
  if (horizontal) p.machine.MouseVisible(1);
  while (m.buttons == 1) {
    ReadMouse(p);
    if (!horizontal) ShowPointerPos(p);
    if (s.x1 < m.x && s.y1 < m.y) {
      if (horizontal) {
        ShowPointerPos(p);
        p.machine.MouseVisible(0);
      }
      p.screen().DrawBox(s.x1, s.y1, m.x, m.y, 15);
      // The outline stays up while the pointer rests.
      WaitForMovement(p, {s.prevX, s.prevY});
      RestoreBackground(p);
      if (horizontal) p.machine.MouseVisible(1);
    }
    s.prevX = m.x;
    s.prevY = m.y;
  }
  s.x2 = s.prevX;
  s.y2 = s.prevY;
}

// Mirrors the selected rectangle in place, one pair of columns or rows at a time.
void ExchangePairs(Program& p, bool horizontal) {
  const DrawState& s = p.state;
  Screen& screen = p.screen();
  // A rectangle the exchange cannot put back whole is refused before anything changes.
  if (!CornerDrawable(screen, s.x2, s.y2)) RaiseError(err::IllegalFunctionCall);
  if (horizontal) {
    const int h = s.y2 - s.y1 + 1;
    for (int c = s.x1; c <= s.x1 + (s.x2 - s.x1) / 2; ++c) {
      const int mirror = s.x1 + s.x2 - c;
      std::vector<std::uint8_t> first = ColumnBlock(h);
      std::vector<std::uint8_t> second = ColumnBlock(h);
      screen.CaptureBlock(c, s.y1, c, s.y2, first);
      screen.CaptureBlock(mirror, s.y1, mirror, s.y2, second);
      screen.PutBlock(c, s.y1, second, PutAction::Pset);
      screen.PutBlock(mirror, s.y1, first, PutAction::Pset);
    }
  } else {
    const int w = s.x2 - s.x1 + 1;
    for (int r = s.y1; r <= s.y1 + (s.y2 - s.y1) / 2; ++r) {
      const int mirror = s.y1 + s.y2 - r;
      std::vector<std::uint8_t> first = RowBlock(w);
      std::vector<std::uint8_t> second = RowBlock(w);
      screen.CaptureBlock(s.x1, r, s.x2, r, first);
      screen.CaptureBlock(s.x1, mirror, s.x2, mirror, second);
      screen.PutBlock(s.x1, mirror, first, PutAction::Pset);
      screen.PutBlock(s.x1, r, second, PutAction::Pset);
    }
  }
}

void Flip(Program& p, bool horizontal) {
  SelectFlip(p, horizontal);
  if (horizontal) p.machine.MouseVisible(0);
  // A release left of or above the start describes no rectangle: nothing is flipped.
  if (p.state.x2 >= p.state.x1 && p.state.y2 >= p.state.y1) ExchangePairs(p, horizontal);
  p.machine.MouseVisible(1);
}

void FlipPass(Program& p, bool horizontal) {
  if (p.state.mouse.buttons == 1) Flip(p, horizontal);
  // The ImageBuffer holds the picture from before the last flip.
  TakeBack(p, AnywhereInView, AnywhereInView);
}

}  // namespace

void FlipTool(Program& p) {
  if (p.state.mouse.buttons == 2) {
    p.state.flipAxis = p.machine.InputLine("(V)ertical or (H)orizontal? ");
    p.screen().ClearMessages();
  }
  p.machine.WaitButtonsUp();
  const bool horizontal = AnswerIs(p.state.flipAxis, "H");
  ToolEntry(p, WriteBlockFile::Yes);
  RunToolLoop(p, {.mayDraw = [horizontal](const Program& q) { return FlipMayDraw(q, horizontal); },
                  .action = EveryPass([horizontal](Program& q) { FlipPass(q, horizontal); })});
}

}  // namespace morvin
