#include "colour/palettefile.h"

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ownfiles.h"
#include "program/answer.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The slot bytes of a palette file for reading alone, a missing file being created empty.
std::vector<std::uint8_t> ReadSlots(const Program& p, std::string_view name) {
  p.dir.Touch(name);
  return p.dir.ReadPrefix(name, PaletteFileBytes);
}

}  // namespace

void ReadPaletteFile(Program& p, std::string_view name, Table<PackedColor, 256>& table) {
  ReadPaletteSlots(ReadSlots(p, name), table.cells());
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

}  // namespace morvin
