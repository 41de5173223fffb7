#include "colour/palettefile.h"

// Not built yet.
ColorLevels SplitColor(PackedColor) { return {}; }
PackedColor PackColor(int r, int g, int b) { return r + 256 * g + 65536 * b; }
void ReadPaletteFile(Program&, std::string_view, Table<PackedColor, 256>&) {}
PackedColor ReadPaletteEntry(Program&, std::string_view, int) { return 0; }
void WritePaletteFile(Program&, std::string_view, const Table<PackedColor, 256>&) {}
std::string PaletteFileName(std::string_view typed) { return std::string(typed); }
void StartUpPaletteLoad(Program&) {}
bool PaletteLoad(Program&) { return true; }
bool PaletteSave(Program&) { return true; }
