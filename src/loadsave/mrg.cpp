#include "formats/mrg.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "loadsave/loadsave.h"
#include "program/answer.h"
#include "program/toolbar.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The box's pixels as the scan reads them, with the one right of each row; -1 off the clip.
std::vector<int> BoxPixels(const Program& p, const Screen::Rect& box) {
  const Screen& scr = p.machine.screen;
  std::vector<int> pixels;
  pixels.reserve(static_cast<std::size_t>(box.x2 - box.x1 + 2) *
                 static_cast<std::size_t>(box.y2 - box.y1 + 1));
  for (int y = box.y1; y <= box.y2; ++y) {
    for (int x = box.x1; x <= box.x2 + 1; ++x) pixels.push_back(scr.GetPixel(x, y));
  }
  return pixels;
}

}  // namespace

void MrgExport(Program& p, const Screen::Rect& box) {
  DrawState& s = p.state;
  Screen& scr = p.screen();
  p.machine.MouseVisible(0);
  const std::string text =
      MrgText(box.x1, box.y1, box.x2, box.y2, BoxPixels(p, box), AnswerIs(s.save.removeBlack, "Y"));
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

}  // namespace morvin
