#include <cstdint>
#include <span>
#include <string>

#include "imagefiles/imagefiles.h"
#include "shell/shell.h"
#include "shell/toolframe.h"
#include "workfiles/workfiles.h"

namespace {

void AppendPset(std::string& text, int x, int y, int c) {
  text += "PSET(" + NumberText(x) + "," + NumberText(y) + ")," + NumberText(c) + "\r\n";
}

void AppendLine(std::string& text, int xa, int xb, int y, int c) {
  text += "LINE (" + NumberText(xa) + "," + NumberText(y) + ")-(" + NumberText(xb) + "," +
          NumberText(y) + ")," + NumberText(c) + "\r\n";
}

// One statement per run of same-coloured pixels, row by row. The pixel right of the box is
// read only to end each row's last run.
std::string ScanBox(const Program& p) {
  const DrawState& s = p.s;
  const Screen& scr = p.m.screen;
  const bool dropBlack = DosDir::Upper(s.removeBlack) == "Y";
  std::string text;
  for (int y = s.y1; y <= s.y2; ++y) {
    int c = scr.GetPixel(s.x1, y);
    int run = 1;
    int x = s.x1 + 1;
    for (; x <= s.x2 + 1; ++x) {
      const int pixel = scr.GetPixel(x, y);
      if (pixel != c) {
        if (!(dropBlack && c == 0)) {
          if (run == 1) AppendPset(text, x - 1, y, c);
          if (run > 1) AppendLine(text, x - run, x - 1, y, c);
        }
        run = 0;
      }
      ++run;
      c = pixel;
    }
    if (run > 1 && !(dropBlack && c == 0)) AppendLine(text, x - run, x - 1, y, c);
  }
  return text;
}

}  // namespace

void MrgExport(Program& p) {
  DrawState& s = p.s;
  Screen& scr = p.screen();
  p.m.MouseVisible(0);
  const std::string text = ScanBox(p);
  p.dir.WriteAll(MergeFile,
                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!AskSaveName(p, "Save:MRG:Name? ")) return;
  const std::string target = WithExtension(s.fileName, ".MRG");
  RefuseOwnFile(p, target);
  // In one step: an earlier file of that name is there until the new one takes its place.
  p.dir.MoveOver(MergeFile, target);
  scr.ClearClip();
  ResetToolbar(p);
}
