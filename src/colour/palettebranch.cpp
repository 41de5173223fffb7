#include "colour/palettebranch.h"

#include <cstdint>
#include <string>
#include <vector>

#include "colour/paletteconvert.h"
#include "colour/palettefile.h"
#include "program/answer.h"
#include "program/input.h"

namespace morvin {

BranchEnd PaletteLoad(Program& p) {
  DrawState& s = p.state;
  Screen& scr = p.screen();
  s.paletteFile.paletteName = p.machine.InputLine("Load:Palette? ");
  if (s.paletteFile.paletteName.empty()) {
    scr.ClearMessages();
    return BranchEnd::OwnEnd;
  }
  const std::string name = PaletteFileName(s.paletteFile.paletteName);
  // Opened for reading and writing, so a read-only file is refused. A missing file and an
  // empty one are reported alike, and neither is made nor removed.
  const bool present = p.dir.Exists(name);
  if (present) p.dir.CheckWritable(name);
  if (!present || p.dir.Length(name) == 0) {
    WaitForKeyOrLeft(p, DosDir::Upper(s.paletteFile.paletteName) + ".PAL does not exist.");
    return BranchEnd::OwnEnd;
  }
  const std::vector<std::uint8_t> bytes = p.dir.ReadPrefix(name, PaletteFileBytes);
  s.paletteFile.convertAnswer = p.machine.InputLine("Palette:Convert(Y/N)? ");
  if (!AnswerIs(s.paletteFile.convertAnswer, "Y")) {
    // The table keeps what was read even when the palette refuses it.
    ReadPaletteSlots(bytes, p.palette.current.cells());
    scr.SetPalette(p.palette.current.cells());
    return BranchEnd::CommonEnd;
  }
  ReadPaletteSlots(bytes, p.palette.loading.cells());
  scr.ClearMessages();
  ConvertPicture(p);
  return BranchEnd::CommonEnd;
}

BranchEnd PaletteSave(Program& p) {
  DrawState& s = p.state;
  Screen& scr = p.screen();
  s.paletteFile.paletteName = p.machine.InputLine("Save: Palette Name? ");
  if (s.paletteFile.paletteName.empty()) return BranchEnd::OwnEnd;
  const std::string name = PaletteFileName(s.paletteFile.paletteName);
  const std::string typed = DosDir::Upper(s.paletteFile.paletteName);
  if (typed == "DEFAULT.PAL" || typed == "DEFAULT") {
    scr.PrintText("Can't save over the Default palette.", true);
    WaitFor(p, WaitEnd::KeyOrAnyButton);
    scr.ClearMessages();
    return BranchEnd::OwnEnd;
  }
  WritePaletteFile(p, name, p.palette.current);
  return BranchEnd::CommonEnd;
}

}  // namespace morvin
