#include "program/report.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/basicnumber.h"
#include "program/input.h"
#include "program/pointer.h"

namespace morvin {

namespace {

// The file a message names: the name typed at the last prompt when the error is about that
// file (shown as typed, without the extension the program added), else the file the error is
// about.
std::string ShownName(const Program& p, const NumberedError& error) {
  const std::string& typed = p.state.fileName;
  const std::string& file = error.file();
  const std::string_view stem = std::string_view(file).substr(0, file.rfind('.'));
  const bool typedFile = file.empty() || DosDir::SameName(file, typed) ||
                         (typed.find('.') == std::string::npos && DosDir::SameName(stem, typed));
  return DosDir::Upper(typedFile ? typed : file);
}

}  // namespace

std::string ErrorMessage(const Program& p, const NumberedError& error) {
  const int number = error.number();
  switch (number) {
    case err::FileNotFound:
      return "File " + ShownName(p, error) + " not found.";
    case err::BadFileName:
      return ShownName(p, error) + " is an illegal filename.";
    case err::GifRawLimit:
    case err::GifDataLimit:
    case err::GifRawDataLimit:
      return "GIF File size exceeds limits";
    default:
      return "Error Number" + NumberText(number) + "- Command Cancelled.";
  }
}

void ReportMessage(Program& p, const std::string& message) {
  // A tool's coordinates readout leaves the cursor inside row 24; the message starts a row of
  // its own rather than wrapping past the readout's end.
  if (p.screen().cursorColumn() != 1) p.screen().PrintText("", true);
  WaitForKeyOrLeft(p, message);
  p.screen().ClearMessages();
}

void ReportError(Program& p, const NumberedError& error) {
  ReportMessage(p, ErrorMessage(p, error));
}

void ReportKeepingPicture(Program& p, const std::string& message) {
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
  ReportMessage(p, message);
  // The answering click must not act on what comes after.
  p.machine.WaitButtonsUp();
  {
    const PointerHidden hidden(p.machine);
    scr.PutBlock(0, MessageTop, rows, PutAction::Pset);
    if (clip) scr.SetClip(clip->x1, clip->y1, clip->x2, clip->y2);
  }
  p.state.mouse = reading;
}

}  // namespace morvin
