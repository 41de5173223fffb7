/*
 * Writes a box of pixels as BASIC drawing statements by run-length coding each row on its own. A
 * run is written when the colour changes: PSET for one pixel, LINE for more.
 */
#include "formats/mrg.h"

#include "formats/basicnumber.h"
#include "formats/errors.h"

namespace morvin {

namespace {

void AppendPset(std::string& text, int x, int y, int c) {
  text += "PSET(" + NumberText(x) + "," + NumberText(y) + ")," + NumberText(c) + "\r\n";
}

void AppendLine(std::string& text, int xa, int xb, int y, int c) {
  text += "LINE (" + NumberText(xa) + "," + NumberText(y) + ")-(" + NumberText(xb) + "," +
          NumberText(y) + ")," + NumberText(c) + "\r\n";
}

}  // namespace

std::string MrgText(int x1, int y1, int x2, int y2, std::span<const int> pixels, bool removeBlack) {
  const std::size_t stride = static_cast<std::size_t>(x2 - x1 + 2);
  if (x2 < x1 || y2 < y1 || pixels.size() < stride * static_cast<std::size_t>(y2 - y1 + 1)) {
    RaiseError(err::IllegalFunctionCall);
  }
  std::string text;
  for (int y = y1; y <= y2; ++y) {
    const int* row = pixels.data() + stride * static_cast<std::size_t>(y - y1);
    int c = row[0];
    int run = 1;
    int x = x1 + 1;
    // With x1 = 10 and the row 3, 3, 5, -1, x = 12 writes a LINE from 10 to 11 and x = 13 a PSET
    // at 12.
    for (; x <= x2 + 1; ++x) {
      const int pixel = row[x - x1];
      if (pixel != c) {
        if (!(removeBlack && c == 0)) {
          if (run == 1) AppendPset(text, x - 1, y, c);
          if (run > 1) AppendLine(text, x - run, x - 1, y, c);
        }
        // Zero, since the increment below counts the current pixel as the new run's first.
        run = 0;
      }
      ++run;
      c = pixel;
    }
    // A run of 1 here is just the extra pixel, so it is not written.
    if (run > 1 && !(removeBlack && c == 0)) AppendLine(text, x - run, x - 1, y, c);
  }
  return text;
}

}  // namespace morvin
