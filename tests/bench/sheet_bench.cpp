#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/mapping.h"
#include "convert/picture.h"
#include "convert/sheet.h"
#include "formats/bsv.h"

namespace morvin {

// The first N tiles of 16x16 of a 3000x2000 sheet of noise to a BSV with a new palette: only
// the tiles taken are matched, so one tile costs next to nothing however large the sheet.

namespace {

const Picture& Sheet() {
  static const Picture sheet = [] {
    Picture p;
    p.width = 3000;
    p.height = 2000;
    std::uint32_t seed = 1;
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (Rgba& c : p.pixels) {
      seed = seed * 1103515245u + 12345u;
      c = {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
           static_cast<std::uint8_t>(seed >> 8), 255};
    }
    return p;
  }();
  return sheet;
}

void FirstTilesOfALargeSheetToABsv(benchmark::State& state) {
  const Picture& sheet = Sheet();
  for (auto _ : state) {
    const TileStrip strip = CutTiles(sheet, 16, 16, 0, static_cast<int>(state.range(0)));
    const IndexedPicture mapped = NewPalette(strip.tiles, 256, false, 0);
    const std::vector<bool> transparent(strip.tiles.pixels.size(), false);
    const SpriteBlocks blocks = Blocks(mapped, transparent, false, 16);
    const BlockArray array = PackBlocks(blocks.blocks);
    benchmark::DoNotOptimize(array.bytes.data());
  }
}
BENCHMARK(FirstTilesOfALargeSheetToABsv)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace morvin
