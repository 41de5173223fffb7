#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/toolframe.h"
#include "program/answer.h"
#include "tools/tools.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The raster action a paste letter names; any other answer pastes nothing.
std::optional<PutAction> PasteAction(const std::string& answer) {
  if (AnswerIs(answer, "P")) return PutAction::Pset;
  if (AnswerIs(answer, "X")) return PutAction::Xor;
  if (AnswerIs(answer, "A")) return PutAction::And;
  if (AnswerIs(answer, "R")) return PutAction::Preset;
  if (AnswerIs(answer, "O")) return PutAction::Or;
  return std::nullopt;
}

// The moving block's array as BASIC dimensions it: n 32-bit cells with n = ((w * h + 4) / 4) + 4,
// halves rounded to even.
std::vector<std::uint8_t> AllocateClipBlock(int w, int h) {
  const double cells = std::nearbyint((static_cast<double>(w) * h + 4) / 4) + 4;
  return std::vector<std::uint8_t>(static_cast<std::size_t>(cells) * 4);
}

// Whether the selected block, put with its top-left corner at (x, y), lies wholly inside the
// drawing area of the current view.
bool BlockFits(const Program& p, int x, int y) {
  const int dx = p.state.x2 - p.state.x1;
  const int dy = p.state.y2 - p.state.y1;
  if (InFullScreen(p)) return x < Screen::Width - dx && y < Screen::Height - dy;
  return CanvasRect.x1 <= x && x + dx <= CanvasRect.x2 && CanvasRect.y1 <= y &&
         y + dy <= CanvasRect.y2;
}

void SaveBlockFile(Program& p) {
  SaveWorkFile(p, BlockFile);
}

// Drags out the selection outline from the press point. Returns false when the button was
// released before any outline was drawn: there is no corner, so there is no selection.
// Otherwise the outline is gone and the pointer is left hidden for the move.
bool SelectBlock(Program& p) {
  DrawState& s = p.state;
  const MouseState& m = s.mouse;
  const Point start = BeginStroke(p).start;
  s.x1 = s.prevX = static_cast<std::int16_t>(start.x);
  s.y1 = s.prevY = static_cast<std::int16_t>(start.y);
  SaveBlockFile(p);
  bool outlined = false;
  while (m.buttons == 1) {
    ReadMouse(p);
    ShowPointerPos(p);
    p.machine.MouseVisible(0);
    RestoreBackground(p);
    // x = 320, the driver's last position, lies off the screen.
    if (s.x1 < m.x && s.y1 < m.y && m.x < Screen::Width) {
      s.x2 = m.x;
      s.y2 = m.y;
      outlined = true;
      p.screen().DrawBox(s.x1, s.y1, s.x2, s.y2, 15);
    }
    p.machine.MouseVisible(1);
    WaitForMovement(p, {s.prevX, s.prevY});
    if (outlined) {
      s.prevX = s.x2;
      s.prevY = s.y2;
    }
  }
  if (!outlined) return false;
  p.machine.MouseVisible(0);
  RestoreBackground(p);
  return true;
}

// One use of the block: select, capture (and cut), move with no button down, place or drop.
void BlockCycle(Program& p) {
  DrawState& s = p.state;
  const MouseState& m = s.mouse;
  if (!SelectBlock(p)) return;

  Screen& screen = p.screen();
  std::vector<std::uint8_t> clipBlock = AllocateClipBlock(s.x2 - s.x1 + 1, s.y2 - s.y1 + 1);
  screen.CaptureBlock(s.x1, s.y1, s.x2, s.y2, clipBlock);
  if (AnswerIs(s.block.blockMode, "C")) screen.FillBox(s.x1, s.y1, s.x2, s.y2, 0);
  CaptureBackground(p);
  bool capturedView = s.fullScreen;

  // The block is on the screen only between its put and the background restore: it follows
  // the pointer and leaves no trace. The window is shown that moment.
  do {
    ReadMouse(p);
    ShowPointerPos(p);
    if (s.fullScreen != capturedView) {
      CaptureBackground(p);
      SaveBlockFile(p);
      capturedView = s.fullScreen;
    }
    if (BlockFits(p, m.x, m.y)) {
      screen.PutBlock(m.x, m.y, clipBlock, PutAction::Pset);
      p.machine.ShowTransient();
    }
    RestoreBackground(p);
  } while (m.buttons == 0);

  if (BlockFits(p, m.x, m.y) && m.buttons == 1) {
    p.machine.WaitButtonsUp();
    if (const std::optional<PutAction> action = PasteAction(s.block.putAction)) {
      // The picture just before the paste is what the right button brings back.
      CaptureBackground(p);
      screen.PutBlock(m.x, m.y, clipBlock, *action);
    }
  }
  p.machine.MouseVisible(1);
}

void BlockPass(Program& p) {
  const MouseState& m = p.state.mouse;
  if (m.buttons == 1) BlockCycle(p);
  TakeBack(p, {.left = BlockTakeBackLeft, .below = BlockTakeBackBelow}, AnywhereInView);
}

}  // namespace

void BlockTool(Program& p) {
  if (p.state.mouse.buttons == 2) {
    p.machine.WaitButtonsUp();
    p.state.block.putAction = p.machine.InputLine("(P)SET, (X)OR, (A)ND, P(R)ESET, (O)R? ");
    p.screen().ClearMessages();
    p.state.block.blockMode = p.machine.InputLine("(C)ut or Co(P)y? ");
    p.screen().ClearMessages();
  }
  p.machine.WaitButtonsUp();
  ToolEntry(p, WriteBlockFile::Yes);
  RunToolLoop(p, {.mayDraw = MayDraw, .action = EveryPass(BlockPass), .colorBar = false});
}

}  // namespace morvin
