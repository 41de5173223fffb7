#include "program/report.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/basicnumber.h"
#include "program/input.h"
#include "program/pointer.h"

namespace {

std::string ErrorMessage(const Program& p, int number) {
  switch (number) {
    case err::FileNotFound:
      return "File " + DosDir::Upper(p.state.fileName) + " not found.";
    case err::BadFileName:
      return DosDir::Upper(p.state.fileName) + " is an illegal filename.";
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

}  // namespace

void ReportError(Program& p, int number) {
  // A tool's coordinates readout leaves the cursor inside row 24; the message starts a row of
  // its own rather than wrapping past the readout's end.
  if (p.screen().cursorColumn() != 1) p.screen().PrintText("", true);
  WaitForKeyOrLeft(p, ErrorMessage(p, number));
  p.screen().ClearMessages();
}

void ReportKeepingPicture(Program& p, int number) {
  Screen& scr = p.screen();
  std::vector<std::uint8_t> rows(4 + Screen::Width * (Screen::Height - MessageTop));
  const std::optional<Screen::Rect> clip = scr.clip();
  // The operation goes on with the reading it had: the answer is no input of its own.
  const MouseState reading = p.state.mouse;
  {
    const PointerHidden hidden(p.machine);
    scr.ClearClip();
    scr.CaptureBlock(0, MessageTop, Screen::Width - 1, Screen::Height - 1, rows);
  }
  ReportError(p, number);
  // The answering click must not act on what comes after.
  p.machine.WaitButtonsUp();
  {
    const PointerHidden hidden(p.machine);
    scr.PutBlock(0, MessageTop, rows, PutAction::Pset);
    if (clip) scr.SetClip(clip->x1, clip->y1, clip->x2, clip->y2);
  }
  p.state.mouse = reading;
}
