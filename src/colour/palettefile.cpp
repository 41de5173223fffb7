#include "colour/palettefile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "program/answer.h"
#include "program/input.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// An old colour with no new one this close on all three components keeps its remap entry.
constexpr int ConvertTolerance = 15;

// The slot bytes of a palette file for reading alone, a missing file being created empty.
std::vector<std::uint8_t> ReadSlots(const Program& p, std::string_view name) {
  p.dir.Touch(name);
  return p.dir.ReadPrefix(name, PaletteFileBytes);
}

void FillTable(Table<PackedColor, 256>& table, std::span<const std::uint8_t> bytes) {
  ReadPaletteSlots(bytes, table.cells());
}

// Repaints the whole picture with the nearest colours of the palette being loaded, then
// makes that palette the current one.
void ConvertPicture(Program& p) {
  PaletteTables& pal = p.palette;
  Screen& scr = p.screen();
  const PaletteLevels fresh(pal.loading.cells());
  for (int c = 0; c < 256; ++c) {
    scr.MoveCursor(MessageRow, 1);
    scr.PrintText("Working...", false);
    scr.PrintNumber(c * 100 / 255, false);
    scr.PrintText("%", true);
    const int nearest = NearestEntry(SplitColour(pal.current[c]), fresh, ConvertTolerance);
    if (nearest >= 0) pal.remap[c] = static_cast<std::int16_t>(nearest);
  }
  SwitchView(p);
  for (int y = 0; y < Screen::Height; ++y) {
    for (int x = 0; x < Screen::Width; ++x) scr.SetPixel(x, y, pal.remap[scr.GetPixel(x, y)]);
  }
  scr.SetPalette(pal.loading.cells());
  pal.current.cells() = pal.loading.cells();
  SwitchView(p);
}

}  // namespace

void ReadPaletteFile(Program& p, std::string_view name, Table<PackedColor, 256>& table) {
  FillTable(table, ReadSlots(p, name));
}

PackedColor ReadPaletteEntry(Program& p, std::string_view name, int index) {
  if (index < 0 || index > 255) RaiseError(err::SubscriptOutOfRange);
  return PaletteEntryAt(ReadSlots(p, name), index);
}

void WritePaletteFile(Program& p, std::string_view name, const Table<PackedColor, 256>& table) {
  RefuseOwnFile(p, name);
  // Only the entries change: a longer file keeps its length and every other byte. The whole
  // file is replaced at once, so a failed write leaves the old one as it was, and a read-only
  // one is refused.
  std::vector<std::uint8_t> bytes =
      p.dir.Exists(name) ? p.dir.ReadPrefix(name, PaletteFileBytes) : std::vector<std::uint8_t>{};
  WritePaletteSlots(bytes, table.cells());
  p.dir.WriteKeepingTail(name, bytes);
}

std::string PaletteFileName(std::string_view typed) {
  return WithExtension(typed, ".PAL");
}

void StartUpPaletteLoad(Program& p) {
  ReadPaletteFile(p, DefaultPaletteFile, p.palette.current);
  p.screen().SetPalette(p.palette.current.cells());
}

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
    FillTable(p.palette.current, bytes);
    scr.SetPalette(p.palette.current.cells());
    return BranchEnd::CommonEnd;
  }
  FillTable(p.palette.loading, bytes);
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
