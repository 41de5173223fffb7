#include "colour/paletteconvert.h"

#include <cstdint>

#include "formats/palette.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// An old colour with no new one this close on all three components keeps its remap entry.
constexpr int ConvertTolerance = 15;

}  // namespace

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

}  // namespace morvin
