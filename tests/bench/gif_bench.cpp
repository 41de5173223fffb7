#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "loadsave/gif.h"
#include "machine/backend.h"
#include "program/program.h"

namespace morvin {

// Decoding a 32,000-byte GIF87a file of a 320x200 picture in 256 colours: the import's header
// half and image half onto the screen, side by side with giflib reading the same bytes.

namespace {

using Bytes = std::vector<std::uint8_t>;

// A host that has nothing to report: the decoder's key checks find no key.
struct QuietHost : Backend {
  void present(const Frame&) override {}
  DeviceInput poll(PollKind, bool) override { return {}; }
  double secondsSinceMidnight() override { return 0; }
};

int WriteBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// giflib's encoder writes a 320x200 picture whose rows below `noisyRows` are bands and whose
// rows above it are noise, so the amount of noise sets the file size.
Bytes EncodeWithGiflib(int noisyRows) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteBytes, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen");
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    map->Colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                      static_cast<GifByteType>(i * 7)};
  }
  EGifPutScreenDesc(gif, 320, 200, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, 320, 200, false, nullptr);
  std::uint32_t seed = 99;
  std::vector<GifPixelType> row(320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      seed = seed * 1103515245u + 12345u;
      row[static_cast<std::size_t>(x)] = y < noisyRows
                                             ? static_cast<GifPixelType>(seed >> 24)
                                             : static_cast<GifPixelType>((x / 16 + y / 8) % 256);
    }
    EGifPutLine(gif, row.data(), 320);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The file with the most noise that still fits 32,000 bytes, padded to exactly that after its
// trailer.
const Bytes& BenchFile() {
  static const Bytes file = [] {
    int rows = 0;
    while (rows < 200 && EncodeWithGiflib(rows + 1).size() <= GifFileLimit) ++rows;
    Bytes f = EncodeWithGiflib(rows);
    f.resize(GifFileLimit, 0);
    return f;
  }();
  return file;
}

void GifDecodeMorvin(benchmark::State& state) {
  QuietHost host;
  Program p(host, std::filesystem::temp_directory_path());
  p.screen().SetGraphicsMode();
  const Bytes& file = BenchFile();
  for (auto _ : state) {
    // Every pixel lands on a screen that does not show it yet, as in an import.
    state.PauseTiming();
    p.screen().ClearDrawArea();
    state.ResumeTiming();
    GifRawStore raw(GifRawCells, 0);
    std::copy(file.begin(), file.end(), raw.begin());
    InitGifDecoder(p.gif);
    if (!ReadGifHeader(p.gif, raw)) state.SkipWithError("no GIF87a");
    ReadGifImage(p, raw);
    benchmark::DoNotOptimize(p.screen().pixels()[64000 - 1]);
  }
  if (p.gif.pixelY != 200) state.SkipWithError("the picture did not come whole");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * GifFileLimit);
}
BENCHMARK(GifDecodeMorvin)->Unit(benchmark::kMicrosecond);

void GifDecodeGiflib(benchmark::State& state) {
  struct Source {
    const Bytes* bytes;
    std::size_t at;
  };
  auto read = [](GifFileType* gif, GifByteType* buf, int n) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t k = std::min(s->bytes->size() - s->at, static_cast<std::size_t>(n));
    std::copy_n(s->bytes->begin() + static_cast<std::ptrdiff_t>(s->at), k, buf);
    s->at += k;
    return static_cast<int>(k);
  };
  const Bytes& file = BenchFile();
  for (auto _ : state) {
    Source src{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, read, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[64000 - 1]);
    DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * GifFileLimit);
}
BENCHMARK(GifDecodeGiflib)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace morvin
