/*
 * Runs a drawing tool as a polling loop: ToolEntry snapshots the canvas, then each pass of
 * RunToolLoop reads the mouse, handles the view switch, runs the tool's action and tests for the
 * exit. A stroke inside an action first captures the background into p.image, and both redrawing
 * and take-back restore from there. The snapshots use that same buffer, so a new capture replaces
 * what could be restored before. The stroke's start, end and previous points are kept in p.state,
 * where drawShape finds them.
 */
#include "tools/toolframe.h"

#include "program/toolbar.h"
#include "colour/colorbar.h"
#include "workfiles/workfiles.h"

bool MayDraw(const Program& p) {
  return FullScreen(p) || OnCanvas(p.state.mouse.x, p.state.mouse.y);
}

bool Everywhere(const Program&) {
  return true;
}

void ShowPointerPos(Program& p) {
  const MouseState& m = p.state.mouse;
  Screen& scr = p.screen();
  if (!FullScreen(p)) {
    if (OnCanvas(m.x, m.y)) {
      scr.MoveCursor(24, 1);
      // Counted from the canvas corner: a pointer at (60, 11) reads as 9 and 10.
      scr.PrintNumber(m.x - 51, false);
      scr.PrintNumber(m.y - 1, false);
    } else {
      scr.ClearMessages();
    }
  }
  const std::string key = p.machine.PollKey();
  // The middle button switches on its press only: a held button would switch on every pass.
  const bool middlePress = m.buttons == 4 && p.machine.TakeMiddlePress();
  if (key == "\x1b" || middlePress) {
    SwitchView(p);
    if (!FullScreen(p)) SetCanvasClip(p.screen());
  }
}

void SnapshotCanvas(Program& p, std::string_view fileName) {
  p.screen().CaptureBlock(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2, p.image);
  SaveWorkFile(p, fileName);
}

void ToolEntry(Program& p, bool writeBlockTmp) {
  SnapshotCanvas(p, Undo2File);
  // Relies on the snapshot just taken: p.image still holds the canvas, so both files get the same
  // picture.
  if (writeBlockTmp) SaveWorkFile(p, BlockFile);
  SetCanvasClip(p.screen());
  p.machine.MouseVisible(1);
}

void CaptureBackground(Program& p) {
  if (FullScreen(p)) {
    p.screen().CaptureBlock(0, 0, Screen::Width - 1, Screen::Height - 1, p.image);
  } else {
    p.screen().CaptureBlock(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2, p.image);
  }
}

void RestoreBackground(Program& p) {
  if (FullScreen(p)) {
    p.screen().PutBlock(0, 0, p.image, PutAction::Pset);
  } else {
    p.screen().PutBlock(CanvasRect.x1, CanvasRect.y1, p.image, PutAction::Pset);
  }
}

bool ExitTest(const Program& p) {
  const MouseState& m = p.state.mouse;
  return !FullScreen(p) && m.x < 39 && m.buttons != 0;
}

void ToolExit(Program& p) {
  ResetToolbar(p);
  p.machine.MouseVisible(0);
  p.screen().ClearClip();
}

void RunToolLoop(Program& p, const ToolPass& pass) {
  for (;;) {
    ReadMouse(p);
    ShowPointerPos(p);
    if (pass.mayDraw(p) && pass.action) pass.action(p);
    if (pass.ended && pass.ended()) return;
    if (pass.colorBar) ColorBarClick(p);
    if (ExitTest(p)) {
      ToolExit(p);
      return;
    }
  }
}

void BeginStroke(Program& p) {
  DrawState& s = p.state;
  s.x1 = s.prevX = s.mouse.x;
  s.y1 = s.prevY = s.mouse.y;
  p.machine.MouseVisible(0);
  CaptureBackground(p);
  p.machine.MouseVisible(1);
}

void WaitForMovement(Program& p) {
  const DrawState& s = p.state;
  do {
    ReadMouse(p);
  } while (s.mouse.x == s.prevX && s.mouse.y == s.prevY);
}

void RubberBandStroke(Program& p, const std::function<void(Program&)>& drawShape) {
  DrawState& s = p.state;
  const MouseState& m = s.mouse;
  BeginStroke(p);
  do {
    ReadMouse(p);
    ShowPointerPos(p);
    p.machine.MouseVisible(0);
    // Wipes the shape drawn by the previous step, so that only the latest one remains.
    RestoreBackground(p);
    s.x2 = m.x;
    s.y2 = m.y;
    drawShape(p);
    p.machine.MouseVisible(1);
    // The shape stays up while the pointer rests, and a release is acted on only at the next
    // movement. That last position is not drawn: the shape keeps the end point from the step
    // before.
    WaitForMovement(p);
    s.prevX = m.x;
    s.prevY = m.y;
  } while (m.buttons == 1);
}

void TakeBack(Program& p, TakeBackBounds normalView, TakeBackBounds fullScreenView) {
  const MouseState& m = p.state.mouse;
  const TakeBackBounds& bounds = FullScreen(p) ? fullScreenView : normalView;
  if (m.buttons != 2 || m.x < bounds.left || m.y >= bounds.below) return;
  p.machine.MouseVisible(0);
  RestoreBackground(p);
  p.machine.MouseVisible(1);
}
