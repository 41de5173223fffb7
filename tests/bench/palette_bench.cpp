#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "colour/palettebranch.h"
#include "colour/palettefile.h"
#include "frame/toolframe.h"
#include "harness/scenario.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The palette load with conversion as a whole: the remap table with its progress line, the
// view switch, the repaint of all 64,000 pixels, the palette and the switch back.
void PaletteLoadWithConversion(benchmark::State& state) {
  Scenario s;
  Program& p = s.program();
  Screen& scr = p.screen();
  scr.SetGraphicsMode();
  StartUpPaletteLoad(p);
  scr.SetMessageArea(24, 25);
  SetUpWorkFiles(p);
  for (int y = 1; y <= 134; ++y) {
    for (int x = 51; x <= 318; ++x) scr.SetPixel(x, y, (x + 3 * y) % 256);
  }
  // The default palette moved by a few levels, so every colour has a near but inexact match.
  std::vector<std::uint8_t> shifted(32644, 0);
  for (int i = 0; i < 256; ++i) {
    const ColourLevels c = SplitColour(p.palette.current[i]);
    const auto at = static_cast<std::size_t>(128 * i);
    shifted[at] = static_cast<std::uint8_t>((c.red + 5) % 64);
    shifted[at + 1] = static_cast<std::uint8_t>(c.green / 2);
    shifted[at + 2] = static_cast<std::uint8_t>(63 - c.blue);
  }
  s.writeFile("SHIFTED.PAL", shifted);
  const auto original = p.palette.current.cells();
  for (auto _ : state) {
    state.PauseTiming();
    p.palette.current.cells() = original;
    s.type("SHIFTED\rY\r");
    ReadMouse(p);  // the keys reach the type-ahead at a mouse read
    state.ResumeTiming();
    benchmark::DoNotOptimize(PaletteLoad(p));
  }
}
BENCHMARK(PaletteLoadWithConversion)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace morvin
