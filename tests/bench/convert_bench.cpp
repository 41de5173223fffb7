#include <benchmark/benchmark.h>
#include <spng.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>
// jpeglib.h after the standard headers: it needs their types.
#include <jpeglib.h>

#include "convert/mapping.h"
#include "convert/picture.h"
#include "formats/bsv.h"

// morvin-convert's work on a 320x200 photo-like PNG (smooth colour fields with grain, so that
// most 6-bit colours differ): to a BSV with a new 256-colour palette, and onto an existing one;
// and a camera's 4000x3000 JPEG fitted to the screen.

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& PhotoPng() {
  static const Bytes png = [] {
    Bytes rgb;
    std::uint32_t seed = 7;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int grain = static_cast<int>(seed >> 28) - 8;
        auto level = [&](double v) {
          return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + grain, 0, 255));
        };
        rgb.push_back(level(128 + 120 * std::sin(x / 37.0 + y / 53.0)));
        rgb.push_back(level(128 + 110 * std::cos(x / 23.0 - y / 31.0)));
        rgb.push_back(level(40 + 200.0 * y / 199));
      }
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = 320;
    ihdr.height = 200;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    if (spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
      throw std::runtime_error("spng_encode_image");
    }
    std::size_t size = 0;
    int error = 0;
    auto* out = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    Bytes bytes(out, out + size);
    std::free(out);
    spng_ctx_free(ctx);
    return bytes;
  }();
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

// A photo of 4000x3000 at quality 90, as a camera writes it.
const Bytes& CameraJpeg() {
  static const Bytes jpeg = [] {
    constexpr int W = 4000, H = 3000;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = W;
    info.image_height = H;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(3 * W);
    std::uint32_t seed = 3;
    while (info.next_scanline < info.image_height) {
      const double y = info.next_scanline;
      for (int x = 0; x < W; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int grain = static_cast<int>(seed >> 28) - 8;
        auto level = [&](double v) {
          return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + grain, 0, 255));
        };
        row[3 * x] = level(128 + 120 * std::sin(x / 370.0 + y / 530.0));
        row[3 * x + 1] = level(128 + 110 * std::cos(x / 230.0 - y / 310.0));
        row[3 * x + 2] = level(40 + 200.0 * y / (H - 1));
      }
      JSAMPROW line = row.data();
      jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
  }();
  return jpeg;
}

void CameraJpegFittedToABsv(benchmark::State& state) {
  const Bytes& jpeg = CameraJpeg();
  for (auto _ : state) {
    const Picture pic = Fit(ReadPicture(jpeg, PictureKind::Jpeg), 320, 200);
    const IndexedPicture out = NewPalette(pic, 256, false, 0);
    const Bytes block = MakeBlock(out.width, out.height, out.pixels);
    Bytes bsv = BsvFile(block, block.size());
    benchmark::DoNotOptimize(bsv.data());
  }
}
BENCHMARK(CameraJpegFittedToABsv)->Unit(benchmark::kMillisecond);

}  // namespace
