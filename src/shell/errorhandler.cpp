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

}  // namespace

void WaitForKeyOrLeft(Program& p, std::string_view message) {
  p.screen().PrintText(message, true);
  MouseState& m = p.s.mouse;
  for (;;) {
    p.m.MouseRead(m.rawX, m.y, m.buttons);
    if (!p.m.PollKey().empty() || m.buttons == 1) return;
  }
}

void ErrorHandler(Program& p, int number) {
  // The GIF errors arise only while the import shows the full-screen view; every error is
  // reported in the normal view.
  if (p.s.fullScreen == "Y") SwitchView(p);
  // A tool's coordinates readout leaves the cursor inside row 24; the message starts a row of
  // its own rather than wrapping past the readout's end.
  if (p.screen().cursorColumn() != 1) p.screen().PrintText("", true);
  WaitForKeyOrLeft(p, ErrorMessage(p, number));
  p.screen().ClearMessages();
  // The failed operation may have hidden the pointer more than once; it must not stay hidden.
  while (!p.m.mouse().shown()) p.m.MouseVisible(1);
}
