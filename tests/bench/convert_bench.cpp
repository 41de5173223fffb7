#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/encode_test_util.h"
#include "convert/mapping.h"
#include "convert/picture.h"
#include "formats/bsv.h"

namespace morvin {

// morvin-convert's work on a 320x200 photo-like PNG (smooth colour fields with grain, so that
// most 6-bit colours differ): to a BSV with a new 256-colour palette, and onto an existing one;
// a camera's 4000x3000 JPEG fitted to the screen, and a 24-megapixel one (6000x4000), which is
// decoded at the reduced scale it is fitted from.

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& PhotoPng() {
  static const Bytes png =
      encode::Png(320, 200, SPNG_COLOR_TYPE_TRUECOLOR, 8, encode::PhotoRgb(320, 200, 1));
  return png;
}

void PngToBsvWithANewPalette(benchmark::State& state) {
  for (auto _ : state) {
    const Picture pic = ReadPicture(PhotoPng(), PictureKind::Png);
    const IndexedPicture out = NewPalette(pic, 256, false, 0);
    const Bytes block = MakeBlock(out.width, out.height, out.pixels);
    Bytes bsv = BsvFile(block, block.size());
    Bytes pal = WritePalette(out.palette, PaletteKind::Morvin);
    benchmark::DoNotOptimize(bsv.data());
    benchmark::DoNotOptimize(pal.data());
  }
}
BENCHMARK(PngToBsvWithANewPalette)->Unit(benchmark::kMillisecond);

void PngToBsvOntoAnExistingPalette(benchmark::State& state) {
  const IndexedPicture made = NewPalette(ReadPicture(PhotoPng(), PictureKind::Png), 256, false, 0);
  for (auto _ : state) {
    const Picture pic = ReadPicture(PhotoPng(), PictureKind::Png);
    const IndexedPicture out = MapOntoPalette(pic, made.palette, state.range(0) != 0, 0,
                                              static_cast<MatchRule>(state.range(1)));
    const Bytes block = MakeBlock(out.width, out.height, out.pixels);
    Bytes bsv = BsvFile(block, block.size());
    benchmark::DoNotOptimize(bsv.data());
  }
}
// Arguments: dithered, and the rule (0 perceptual, 1 MORVIN's largest channel difference).
BENCHMARK(PngToBsvOntoAnExistingPalette)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// A camera's photo of 4000x3000 at quality 90, its colour at full resolution (the slower kind
// to decode).
const Bytes& CameraJpeg() {
  static const Bytes jpeg = encode::Jpeg(4000, 3000, encode::PhotoRgb(4000, 3000, 10), false, 90);
  return jpeg;
}

const Bytes& TwentyFourMegapixelJpeg() {
  static const Bytes jpeg = encode::Jpeg(6000, 4000, encode::PhotoRgb(6000, 4000, 15), false, 90);
  return jpeg;
}

// Arguments: 0 the 4000x3000 photo, 1 the 6000x4000 one.
void CameraJpegFittedToABsv(benchmark::State& state) {
  const Bytes& jpeg = state.range(0) == 0 ? CameraJpeg() : TwentyFourMegapixelJpeg();
  for (auto _ : state) {
    const Picture pic = Fit(ReadPicture(jpeg, PictureKind::Jpeg, FitSize{320, 200}), 320, 200);
    const IndexedPicture out = NewPalette(pic, 256, false, 0);
    const Bytes block = MakeBlock(out.width, out.height, out.pixels);
    Bytes bsv = BsvFile(block, block.size());
    benchmark::DoNotOptimize(bsv.data());
  }
}
BENCHMARK(CameraJpegFittedToABsv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace morvin
