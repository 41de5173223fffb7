// Palette files as the Load tool reads them: the table from the file, then set as the palette.
#include <cstdint>
#include <cstdlib>

#include "colour/palettefile.h"
#include "formats/errors.h"
#include "fuzz/fuzz_dir.h"
#include "harness/script_backend.h"
#include "program/program.h"

namespace morvin {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  static ScriptBackend backend;
  static Program p(backend, dir.path());

  dir.write("IN.PAL", data, size);
  p.screen().SetGraphicsMode();
  Table<PackedColor, 256> table;
  try {
    ReadPaletteFile(p, "in.pal", table);
  } catch (const NumberedError&) {
    return 0;
  }
  try {
    p.screen().SetPalette(table.cells());
  } catch (const NumberedError&) {
    return 0;
  }
  // Taken: every register holds its entry's levels, or kept its colour for an entry of -1.
  for (int i = 0; i < 256; ++i) {
    const PackedColor c = table[i];
    if (c == -1) continue;
    const Rgb got = p.screen().palette()[static_cast<std::size_t>(i)];
    if (got.r != (c & 0x3F) || got.g != (c >> 8 & 0x3F) || got.b != (c >> 16 & 0x3F)) std::abort();
  }
  return 0;
}

}  // namespace morvin
