#include <cstdint>
#include <optional>
#include <vector>

#include "shell/shell.h"
#include "workfiles/workfiles.h"

namespace {

std::string ErrorMessage(const Program& p, int number) {
  switch (number) {
    case err::FileNotFound:
      return "File " + DosDir::Upper(p.s.fileName) + " not found.";
    case err::BadFileName:
      return DosDir::Upper(p.s.fileName) + " is an illegal filename.";
    case err::GifRawLimit:
    case err::GifDataLimit:
    case err::GifRawDataLimit:
      return "GIF File size exceeds limits";
    default:
      return "Error Number" + NumberText(number) + "- Command Cancelled.";
  }
}

// The first pixel row of the message rows.
constexpr int MessageTop = 184;

void Report(Program& p, int number) {
  // A tool's coordinates readout leaves the cursor inside row 24; the message starts a row of
  // its own rather than wrapping past the readout's end.
  if (p.screen().cursorColumn() != 1) p.screen().PrintText("", true);
  WaitForKeyOrLeft(p, ErrorMessage(p, number));
  p.screen().ClearMessages();
}

// Back to the normal view. While the switch cannot write its files for want of room, the
// full-screen view stays and says so until the user has made room: giving up would lose the
// picture outside the canvas. A directory that refuses the files altogether would never let
// the switch succeed: the view goes back without them, and the failure is reported once.
void BackToNormalView(Program& p, int number) {
  while (p.s.fullScreen == "Y") {
    try {
      SwitchView(p);
    } catch (const NumberedError& e) {
      if (e.number() == err::DiskFull) {
        ReportKeepingPicture(p, e.number());
        continue;
      }
      LeaveFullScreenUnstored(p);
      if (e.number() != number) Report(p, e.number());
    }
  }
}

}  // namespace

void ReportKeepingPicture(Program& p, int number) {
  Screen& scr = p.screen();
  std::vector<std::uint8_t> rows(4 + Screen::Width * (Screen::Height - MessageTop));
  const std::optional<Screen::Rect> clip = scr.clip();
  // The operation goes on with the reading it had: the answer is no input of its own.
  const MouseState reading = p.s.mouse;
  p.m.MouseVisible(0);
  scr.ClearClip();
  scr.CaptureBlock(0, MessageTop, Screen::Width - 1, Screen::Height - 1, rows);
  p.m.MouseVisible(1);
  Report(p, number);
  // The answering click must not act on what comes after.
  p.m.WaitButtonsUp();
  p.m.MouseVisible(0);
  scr.PutBlock(0, MessageTop, rows, PutAction::Pset);
  if (clip) scr.SetClip(clip->x1, clip->y1, clip->x2, clip->y2);
  p.m.MouseVisible(1);
  p.s.mouse = reading;
}

void WaitForKeyOrLeft(Program& p, std::string_view message) {
  p.screen().PrintText(message, true);
  // A button still held from what led here (the click that said yes) must not end the wait
  // before the message is seen.
  p.m.WaitButtonsUp();
  MouseState& m = p.s.mouse;
  for (;;) {
    p.m.MouseRead(m.rawX, m.y, m.buttons);
    if (!p.m.PollKey().empty() || m.buttons == 1) return;
  }
}

void ErrorHandler(Program& p, int number) {
  // The GIF errors arise only while the import shows the full-screen view; every error is
  // reported in the normal view.
  BackToNormalView(p, number);
  Report(p, number);
  // The failed operation may have hidden the pointer more than once; it must not stay hidden.
  while (!p.m.mouse().shown()) p.m.MouseVisible(1);
}
