/*
 * Runs the passes of a drawing tool over shared state. Each pass reads the mouse, shows its
 * position and lets the tool act, then tries the colour bar and the exit test on whatever
 * p.state.mouse holds by then, since an action such as a rubber-band stroke reads the mouse
 * itself. Strokes and take-back share the one background in p.image: BeginStroke captures it, and
 * the drawing steps and TakeBack put it back. ToolEntry has to come before the loop, which ends
 * through ToolExit unless the action reports ToolDone.
 */
#include "frame/toolframe.h"

#include "colour/colorbar.h"
#include "program/pointer.h"
#include "program/toolbar.h"
#include "workfiles/workfiles.h"

namespace morvin {

bool MayDraw(const Program& p) {
  return InFullScreen(p) || OnCanvas(p.state.mouse.x, p.state.mouse.y);
}

bool MayDrawAnywhere(const Program&) {
  return true;
}

void ShowPointerPos(Program& p) {
  const MouseState& m = p.state.mouse;
  Screen& scr = p.screen();
  if (!InFullScreen(p)) {
    if (OnCanvas(m.x, m.y)) {
      scr.MoveCursor(MessageRow, 1);
      // Positions count from the canvas corner: with the canvas at (51,1), a pointer at (60,11)
      // reads 9 and 10.
      scr.PrintNumber(m.x - CanvasRect.x1, false);
      scr.PrintNumber(m.y - CanvasRect.y1, false);
    } else {
      scr.ClearMessages();
    }
  }
  const std::string key = p.machine.PollKey();
  // The middle button switches on its press only: a held button would switch on every pass.
  const bool middlePress = m.buttons == 4 && p.machine.TakeMiddlePress();
  if (key == "\x1b" || middlePress) {
    SwitchView(p);
    // Asked after the switch, so the clip is set again only when the view is now the normal one.
    if (!InFullScreen(p)) SetCanvasClip(p.screen());
  }
}

void SnapshotCanvas(Program& p) {
  CaptureToFile(p, CanvasRect, Undo2File);
}

void ToolEntry(Program& p, WriteBlockFile writeBlockFile) {
  SnapshotCanvas(p);
  if (writeBlockFile == WriteBlockFile::Yes) SaveWorkFile(p, BlockFile);
  SetCanvasClip(p.screen());
  p.machine.MouseVisible(1);
}

void CaptureBackground(Program& p) {
  if (InFullScreen(p)) {
    // The corners are inclusive, hence the - 1.
    p.screen().CaptureBlock(0, 0, Screen::Width - 1, Screen::Height - 1, p.image);
  } else {
    p.screen().CaptureBlock(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2, p.image);
  }
}

void RestoreBackground(Program& p) {
  if (InFullScreen(p)) {
    p.screen().PutBlock(0, 0, p.image, PutAction::Pset);
  } else {
    p.screen().PutBlock(CanvasRect.x1, CanvasRect.y1, p.image, PutAction::Pset);
  }
}

bool ExitTest(const Program& p) {
  const MouseState& m = p.state.mouse;
  return !InFullScreen(p) && m.x < ToolbarEnd && m.buttons != 0;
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
    // ToolDone returns at once, skipping the colour bar, the exit test and ToolExit, because such
    // a tool has already put the toolbar back.
    if (pass.mayDraw(p) && pass.action && pass.action(p) == PassEnd::ToolDone) return;
    if (pass.colorBar) ColorBarClick(p);
    if (ExitTest(p)) {
      ToolExit(p);
      return;
    }
  }
}

Stroke BeginStroke(Program& p) {
  const Point at{p.state.mouse.x, p.state.mouse.y};
  {
    // Hidden for the capture only; otherwise the pointer's image would become part of the
    // background and come back with every restore.
    const PointerHidden hidden(p.machine);
    CaptureBackground(p);
  }
  return {.start = at, .end = at, .prev = at};
}

void WaitForMovement(Program& p, Point from) {
  // A reference, so the loop test sees what ReadMouse has just stored.
  const MouseState& m = p.state.mouse;
  do {
    ReadMouse(p);
  } while (m.x == from.x && m.y == from.y);
}

void RubberBandStroke(Program& p, ShapeDrawer drawShape) {
  const MouseState& m = p.state.mouse;
  Stroke stroke = BeginStroke(p);
  do {
    ReadMouse(p);
    ShowPointerPos(p);
    {
      const PointerHidden hidden(p.machine);
      RestoreBackground(p);
      stroke.end = {m.x, m.y};
      drawShape(p, stroke);
    }
    // Waits from the position the last wait ended at, not from stroke.end. Press at (10,10) and
    // draw at (12,10): the wait ends on its first reading there, and prev becomes (12,10).
    WaitForMovement(p, stroke.prev);
    stroke.prev = {m.x, m.y};
  } while (m.buttons == 1);
}

void RunShapeTool(Program& p, ShapeDrawer drawShape) {
  ToolEntry(p, WriteBlockFile::Yes);
  RunToolLoop(p, ToolPass{.action = EveryPass([drawShape](Program& q) {
                            if (q.state.mouse.buttons == 1) RubberBandStroke(q, drawShape);
                            // In the full-screen view only where the normal view has neither
                            // the toolbar nor the strip.
                            TakeBack(q, AnywhereInView,
                                     {.left = ToolbarEnd + 1, .below = StripTop});
                          })});
}

void RunDabTool(Program& p, const PointerMasks& pointer, Point hotSpot, void (*dab)(Program&)) {
  // Without this wait, the press still held on entry could already put down a dab.
  p.machine.WaitButtonsUp();
  ToolEntry(p, WriteBlockFile::No);
  // MayDrawAnywhere lets the action run off the canvas too, where it has to change the pointer.
  // Capturing by reference works because RunToolLoop returns before the parameters go out of
  // scope.
  RunToolLoop(p, ToolPass{.mayDraw = MayDrawAnywhere, .action = EveryPass([&](Program& q) {
                                                        if (!MayDraw(q)) {
                                                          ShowCrossPointer(q.machine);
                                                          return;
                                                        }
                                                        q.machine.MouseShape(pointer, hotSpot.x,
                                                                             hotSpot.y);
                                                        if (q.state.mouse.buttons != 1) return;
                                                        const PointerHidden hidden(q.machine);
                                                        dab(q);
                                                      })});
}

void TakeBack(Program& p, TakeBackBounds normalView, TakeBackBounds fullScreenView) {
  const MouseState& m = p.state.mouse;
  const TakeBackBounds& bounds = InFullScreen(p) ? fullScreenView : normalView;
  if (m.buttons != 2 || m.x < bounds.left || m.y >= bounds.below) return;
  const PointerHidden hidden(p.machine);
  RestoreBackground(p);
}

}  // namespace morvin
