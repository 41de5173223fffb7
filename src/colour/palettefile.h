#pragma once

#include <string_view>

#include "formats/palette.h"
#include "program/program.h"

namespace morvin {

// Palette files: 256 slots of 128 bytes, the first four of slot i the PackedColor of register i.
void ReadPaletteFile(Program& p, std::string_view name, Table<PackedColor, 256>& table);
PackedColor ReadPaletteEntry(Program& p, std::string_view name, int index);
void WritePaletteFile(Program& p, std::string_view name, const Table<PackedColor, 256>& table);

// The name rule: a name with a point is used as typed, else ".PAL" is appended.
std::string PaletteFileName(std::string_view typed);

// DEFAULT.PAL into the palette and onto the screen.
void StartUpPaletteLoad(Program& p);

}  // namespace morvin
