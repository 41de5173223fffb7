#include "loadsave/loadsave.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/colorbar.h"
#include "colour/palettebranch.h"
#include "colour/palettefile.h"
#include "frame/toolframe.h"
#include "loadsave/gif.h"
#include "program/answer.h"
#include "program/pointer.h"
#include "program/toolbar.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// Load's BSV branch: a block file put on the screen, over the picture or mixed with it.
BranchEnd BsvLoad(Program& p) {
  DrawState& s = p.state;
  Screen& scr = p.screen();
  SnapshotCanvas(p);
  SetCanvasClip(p.screen());
  s.fileName = p.machine.InputLine("Load:BSV? ");
  if (s.fileName.empty()) {
    scr.ClearMessages();
    scr.ClearClip();
    return BranchEnd::OwnEnd;
  }
  s.load.appendAnswer = p.machine.InputLine("Load:BSV Append?");
  s.load.inBoxAnswer = p.machine.InputLine("Load:BSV In Box?");
  SwitchView(p);
  LoadImageFile(p.dir, WithExtension(s.fileName, ".BSV"), p.image);
  const bool inBox = AnswerIs(s.load.inBoxAnswer, "Y");
  const PutAction action = AnswerIs(s.load.appendAnswer, "Y") ? PutAction::Xor : PutAction::Pset;
  scr.PutBlock(inBox ? CanvasRect.x1 : 0, inBox ? CanvasRect.y1 : 0, p.image, action);
  SwitchView(p);
  return BranchEnd::CommonEnd;
}

// SaveTool's "B": the selected box as a block file a BASIC program can BLOAD and PUT.
void BsvSave(Program& p, const Screen::Rect& box) {
  DrawState& s = p.state;
  Screen& scr = p.screen();
  const long w = box.x2 - box.x1 + 1;
  const long h = box.y2 - box.y1 + 1;
  // Sized in 16-bit words as BASIC dimensions the array: (w*h + 4) / 2 + 1, halves to even.
  const auto words =
      static_cast<std::size_t>(std::nearbyint(static_cast<double>(w * h + 4) / 2 + 1));
  std::vector<std::uint8_t> block(2 * words);
  {
    const PointerHidden hidden(p.machine);
    scr.CaptureBlock(box.x1, box.y1, box.x2, box.y2, block);
  }
  if (!AskSaveName(p, "Save:BSV:Name? ")) return;
  const long length = (8 * (box.x2 - box.x1) + 15) / 8 * h + 4;
  const std::string name = WithExtension(s.fileName, ".BSV");
  RefuseOwnFile(p, name);
  SaveImageFile(p.dir, name, block, static_cast<std::size_t>(length));
  scr.ClearClip();
  p.machine.MouseVisible(0);
  ResetToolbar(p);
}

// Left of and above the canvas's bottom-right corner: the test a corner of the box meets in the
// normal view (its other side is the start point, which may lie anywhere when the view switched
// during the drag).
bool InsideCanvasCorner(int x, int y) {
  return x <= CanvasRect.x2 && y <= CanvasRect.y2;
}

// The driver's last position halves to x = 320, one column off the screen: a box reaching it
// would make a file no screen can show.
bool BoxCornerAllowed(const Program& p, Point start, int x, int y) {
  return x > start.x && y > start.y && x < Screen::Width &&
         (InFullScreen(p) || InsideCanvasCorner(x, y));
}

// The rubber box from a left press: the outline follows the pointer right of and below the
// start point and is taken off again before the next reading. The box, when one was drawn.
std::optional<Screen::Rect> SelectBox(Program& p) {
  const MouseState& m = p.state.mouse;
  const Point start = BeginStroke(p).start;
  Point last = start;
  std::optional<Screen::Rect> box;
  for (;;) {
    ReadMouse(p);
    ShowPointerPos(p);
    if (BoxCornerAllowed(p, start, m.x, m.y)) {
      box = Screen::Rect{start.x, start.y, m.x, m.y};
      p.machine.MouseVisible(0);
      p.screen().DrawBox(box->x1, box->y1, box->x2, box->y2, 15);
      // Unlike the frame's wait for movement, a release ends this wait too.
      do {
        ReadMouse(p);
      } while (m.x == last.x && m.y == last.y && m.buttons != 0);
      last = {m.x, m.y};
      RestoreBackground(p);
      p.machine.MouseVisible(1);
    }
    if (m.buttons == 1) continue;
    // A press released before any box was drawn selects nothing.
    if (!box) return std::nullopt;
    if (InFullScreen(p) || InsideCanvasCorner(box->x2, box->y2)) return box;
  }
}

}  // namespace

bool AskSaveName(Program& p, std::string_view prompt) {
  if (InFullScreen(p)) SwitchView(p);
  p.screen().ClearMessages();
  p.state.fileName = p.machine.InputLine(prompt);
  if (!p.state.fileName.empty()) return true;
  p.screen().ClearMessages();
  return false;
}

void LoadTool(Program& p) {
  DrawState& s = p.state;
  p.machine.WaitButtonsUp();
  s.load.loadKind = p.machine.InputLine("Load (B)SV, (G)IF, or (P)alette? ");
  if (AnswerIs(s.load.loadKind, "B") && BsvLoad(p) == BranchEnd::OwnEnd) return;
  if (AnswerIs(s.load.loadKind, "P") && PaletteLoad(p) == BranchEnd::OwnEnd) return;
  if (AnswerIs(s.load.loadKind, "G")) LoadGif(p);
  p.screen().ClearMessages();
  p.screen().ClearClip();
  ResetToolbar(p);
}

void SaveTool(Program& p) {
  DrawState& s = p.state;
  if (s.mouse.buttons == 2) {
    s.save.saveKind = p.machine.InputLine("(B)SV, (M)RG, (P)AL? ");
    if (AnswerIs(s.save.saveKind, "M"))
      s.save.removeBlack = p.machine.InputLine("MRG Remove Black? ");
    p.screen().ClearMessages();
  }
  p.machine.WaitButtonsUp();
  if (AnswerIs(s.save.saveKind, "P")) {
    if (PaletteSave(p) == BranchEnd::OwnEnd) return;
    p.screen().ClearClip();
    ResetToolbar(p);
    return;
  }
  // No undo snapshot: saving leaves the picture as it is.
  SetCanvasClip(p.screen());
  p.machine.MouseVisible(1);
  RunToolLoop(p, {.action = [](Program& q) {
                const DrawState& st = q.state;
                if (st.mouse.buttons != 1) return PassEnd::Continue;
                const std::optional<Screen::Rect> box = SelectBox(q);
                if (!box) return PassEnd::Continue;
                if (AnswerIs(st.save.saveKind, "B")) {
                  BsvSave(q, *box);
                  return PassEnd::ToolDone;
                }
                if (AnswerIs(st.save.saveKind, "M")) {
                  MrgExport(q, *box);
                  return PassEnd::ToolDone;
                }
                return PassEnd::Continue;
              }});
}

}  // namespace morvin
