/*
 * Times single drawing operations on a bare Screen, with no program around it. Each benchmark
 * prepares its screen before the timed loop and hands version() to DoNotOptimize to keep the
 * result in use. The screen carries over between iterations, so each pass meets what the last one
 * drew.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/screen.h"

namespace morvin {

namespace {

Screen CanvasScreen() {
  Screen s;
  s.SetGraphicsMode();
  s.SetClip(51, 1, 318, 134);
  return s;
}

// The whole canvas, empty, filled in a new colour each time.
void BM_FloodFillCanvas(benchmark::State& state) {
  Screen s = CanvasScreen();
  int paint = 1;
  for (auto _ : state) {
    s.FloodFill(184, 67, paint, 15);
    // 3 - 1 = 2 and 3 - 2 = 1, so a fill never starts on its own colour.
    paint = 3 - paint;
    benchmark::DoNotOptimize(s.version());
  }
  state.SetItemsProcessed(state.iterations() * 268 * 134);
}
BENCHMARK(BM_FloodFillCanvas);

void BM_PutBlockWholeScreen(benchmark::State& state) {
  const auto action = static_cast<PutAction>(state.range(0));
  Screen s;
  s.SetGraphicsMode();
  for (int y = 0; y < Screen::Height; ++y)
    for (int x = 0; x < Screen::Width; ++x) s.SetPixel(x, y, x ^ y);
  // 320 x 200 pixels take 64,000 bytes; the other four are for the block's header.
  std::vector<std::uint8_t> block(64004);
  s.CaptureBlock(0, 0, 319, 199, block);
  for (auto _ : state) {
    // Xor over the captured pixels gives 0 and the next put restores them, so the passes
    // alternate.
    s.PutBlock(0, 0, block, action);
    benchmark::DoNotOptimize(s.version());
  }
  state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PutBlockWholeScreen)
    ->Arg(static_cast<int>(PutAction::Pset))
    ->Arg(static_cast<int>(PutAction::Xor));

void BM_DrawCircle100(benchmark::State& state) {
  Screen s = CanvasScreen();
  int colour = 1;
  for (auto _ : state) {
    // The radius reaches past rows 1 and 134, so clipping is timed too.
    s.DrawCircle(184, 67, 100.0, colour);
    colour = 3 - colour;
    benchmark::DoNotOptimize(s.version());
  }
}
BENCHMARK(BM_DrawCircle100);

// 64,000 SetPixel and 64,000 GetPixel calls: a whole-screen read and rewrite.
void BM_SetGetPixelWholeScreen(benchmark::State& state) {
  Screen s;
  s.SetGraphicsMode();
  for (auto _ : state) {
    for (int y = 0; y < Screen::Height; ++y)
      for (int x = 0; x < Screen::Width; ++x) s.SetPixel(x, y, s.GetPixel(x, y) + 1);
    benchmark::DoNotOptimize(s.version());
  }
  state.SetItemsProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_SetGetPixelWholeScreen);

}  // namespace

}  // namespace morvin
