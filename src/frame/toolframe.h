#pragma once

#include <functional>

#include "machine/backend.h"
#include "program/input.h"
#include "program/program.h"

namespace morvin {

// The loop skeleton every drawing tool runs in.

// The standard may-draw test: the canvas in the normal view, anywhere in the full-screen view.
bool MayDraw(const Program& p);
// The may-draw test of a tool that acts wherever the pointer is.
bool MayDrawAnywhere(const Program& p);

// The readout of the pointer's canvas position, and the view switch on Escape or the middle
// button alone.
void ShowPointerPos(Program& p);

// The undo snapshot: the canvas captured into the ImageBuffer and written to UNDO2.BSV.
void SnapshotCanvas(Program& p);
// Whether a tool's entry also writes the canvas to BLOCK.TMP (the shape tools, fill, block, flip
// and zoom do).
enum class WriteBlockFile { No, Yes };
// Entry after the tool's own wait: UNDO2.BSV (and BLOCK.TMP when asked), the clip, the pointer.
void ToolEntry(Program& p, WriteBlockFile writeBlockFile);

// The background of the current view: the canvas at (51,1) in the normal view, the whole screen
// at (0,0) in the full-screen view. The caller hides the pointer around these.
void CaptureBackground(Program& p);
void RestoreBackground(Program& p);

// The exit test: normal view, any button down left of the canvas's side of the toolbar.
bool ExitTest(const Program& p);
// Leaves a tool: ResetToolbar, pointer hidden, clip cleared.
void ToolExit(Program& p);

// How a pass of a tool's loop ended: on to the next pass, or the tool left its own way (a save
// made, which has put the toolbar back itself) and the loop stops without the exit.
enum class PassEnd { Continue, ToolDone };

// What a tool adds to the frame's pass.
struct ToolPass {
  std::function<bool(const Program&)> mayDraw = MayDraw;
  std::function<PassEnd(Program&)> action;  // run when mayDraw holds
  bool colorBar = true;                     // ColorBarClick after the action
};
// A pass action that never ends the tool itself.
template <typename Action>
std::function<PassEnd(Program&)> EveryPass(Action action) {
  return [action](Program& p) {
    action(p);
    return PassEnd::Continue;
  };
}
// Passes until the exit test holds, then ToolExit.
void RunToolLoop(Program& p, const ToolPass& pass);

// A stroke of a shape tool: the press point, the pointer now, and where it was at the last
// drawing.
struct Stroke {
  Point start, end, prev;
};
// Draws one shape tool's shape for the stroke.
using ShapeDrawer = void (*)(Program&, const Stroke&);

// The start of a stroke or selection at the pointer, all three points there; the background of
// the current view captured with the pointer hidden.
Stroke BeginStroke(Program& p);
// Reads the mouse until the pointer has left the point.
void WaitForMovement(Program& p, Point from);

// The rubber-band stroke from a left press: background captured, the shape redrawn over it on
// every drag step, the stroke ended by the first movement with anything but the left button.
void RubberBandStroke(Program& p, ShapeDrawer drawShape);
// The loop the shape tools share once their entry wait is done: a left press where drawing is
// allowed rubber-bands the shape, the right button takes the last stroke back.
void RunShapeTool(Program& p, ShapeDrawer drawShape);

// The whole of spray and eraser from the release of their button. They choose the pointer
// shape themselves, so each pass runs everywhere: the tool's own pointer with its hot spot where
// drawing is allowed, the cross-hair elsewhere; the left button puts one dab at the pointer.
void RunDabTool(Program& p, const PointerMasks& pointer, Point hotSpot, void (*dab)(Program&));

// Where a tool's take-back works in one view: x >= left and y < below.
struct TakeBackBounds {
  int left = 0;
  int below = Screen::Height;
};
inline constexpr TakeBackBounds AnywhereInView{};
// The right button alone restores the captured background, the last stroke taken back, when the
// pointer is within the bounds of the current view.
void TakeBack(Program& p, TakeBackBounds normalView, TakeBackBounds fullScreenView);

}  // namespace morvin
