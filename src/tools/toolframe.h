#pragma once

#include <functional>
#include <string_view>

#include "program/input.h"
#include "program/program.h"

// The loop skeleton every drawing tool runs in.

// The standard may-draw test: the canvas in the normal view, anywhere in the full-screen view.
bool MayDraw(const Program& p);
// The may-draw test of a tool that acts wherever the pointer is.
bool Everywhere(const Program& p);

// The readout of the pointer's canvas position, and the view switch on Escape or the middle
// button alone.
void ShowPointerPos(Program& p);

// Captures the canvas into the ImageBuffer and writes it to the named work file.
void SnapshotCanvas(Program& p, std::string_view fileName);
// Entry after the tool's own wait: UNDO2.BSV (and BLOCK.TMP when asked), the clip, the pointer.
void ToolEntry(Program& p, bool writeBlockTmp);

// The background of the current view: the canvas at (51,1) in the normal view, the whole screen
// at (0,0) in the full-screen view. The caller hides the pointer around these.
void CaptureBackground(Program& p);
void RestoreBackground(Program& p);

// The exit test: normal view, x < 39, any button down.
bool ExitTest(const Program& p);
// Leaves a tool: ResetToolbar, pointer hidden, clip cleared.
void ToolExit(Program& p);

// What a tool adds to the frame's pass.
struct ToolPass {
  std::function<bool(const Program&)> mayDraw = MayDraw;
  std::function<void(Program&)> action;  // run when mayDraw holds
  bool colorBar = true;                  // ColorBarClick after the action
  // Whether the action has ended the tool its own way (a save made): the loop then stops at once,
  // without the exit.
  std::function<bool()> ended = nullptr;
};
// Passes until the exit test holds, then ToolExit.
void RunToolLoop(Program& p, const ToolPass& pass);

// The start of a stroke or selection at the pointer: the start point and the previous position
// set to it, the background of the current view captured with the pointer hidden.
void BeginStroke(Program& p);
// Reads the mouse until the pointer has left the previous position.
void WaitForMovement(Program& p);

// The rubber-band stroke from a left press: background captured, the shape redrawn over it on
// every drag step, the stroke ended by the first movement with anything but the left button.
void RubberBandStroke(Program& p, const std::function<void(Program&)>& drawShape);

// Where a tool's take-back works in one view: x >= left and y < below.
struct TakeBackBounds {
  int left = 0;
  int below = Screen::Height;
};
inline constexpr TakeBackBounds AnywhereInView{};
// The right button alone restores the captured background, the last stroke taken back, when the
// pointer is within the bounds of the current view.
void TakeBack(Program& p, TakeBackBounds normalView, TakeBackBounds fullScreenView);
