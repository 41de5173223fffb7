// --fit's area downscale on pictures of any size, odd ones above all, into any box: the result
// has the fitted size, each of its pixels lies within the levels of the pixels it covers, and an
// opaque picture keeps its total of every channel to within the rounding of each pixel.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "convert/mapping.h"
#include "convert/picture.h"

namespace morvin {

namespace {

// The first and last pixels of a side of `from` that pixel `o` of a side of `to` covers.
std::pair<int, int> Covered(int o, int from, int to) {
  const std::int64_t low = std::int64_t{o} * from, high = low + from;
  return {static_cast<int>(low / to), static_cast<int>((high + to - 1) / to - 1)};
}

std::uint8_t Channel(const Rgba& c, int k) {
  return k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  Picture pic;
  pic.width = 1 + (data[0] | data[1] << 8) % 400;
  pic.height = 1 + (data[2] | data[3] << 8) % 300;
  const int intoWidth = 1 + (data[4] | data[5] << 8) % 320, intoHeight = 1 + data[6] % 200;
  const std::span<const std::uint8_t> levels(data + 7, size - 7);
  const auto count = static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height);
  pic.pixels.resize(count);
  for (std::size_t i = 0; i < count && !levels.empty(); ++i) {
    auto at = [&](std::size_t k) { return levels[(4 * i + k) % levels.size()]; };
    pic.pixels[i] = {at(0), at(1), at(2), at(3)};
  }

  const Picture out = Fit(pic, intoWidth, intoHeight);
  const FitSize fitted = FittedSize(pic.width, pic.height, intoWidth, intoHeight);
  if (out.width != fitted.width || out.height != fitted.height) std::abort();
  if (out.width < 1 || out.width > intoWidth || out.height < 1 || out.height > intoHeight) {
    std::abort();
  }
  const auto outCount = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
  if (out.pixels.size() != outCount) std::abort();

  bool opaque = true;
  std::int64_t inTotal[3] = {}, outTotal[3] = {};
  for (const Rgba& c : pic.pixels) {
    opaque = opaque && c.a == 255;
    for (int k = 0; k < 3; ++k) inTotal[k] += Channel(c, k);
  }
  for (int oy = 0; oy < out.height; ++oy) {
    const auto [top, bottom] = Covered(oy, pic.height, out.height);
    for (int ox = 0; ox < out.width; ++ox) {
      const auto [left, right] = Covered(ox, pic.width, out.width);
      int low[4] = {255, 255, 255, 255}, high[4] = {};
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          const Rgba& c = pic.pixels[static_cast<std::size_t>(y) * pic.width + x];
          // Alpha from every pixel covered; colours only from those that show.
          for (int k = c.a == 0 ? 3 : 0; k < 4; ++k) {
            low[k] = std::min<int>(low[k], Channel(c, k));
            high[k] = std::max<int>(high[k], Channel(c, k));
          }
        }
      }
      const Rgba& got = out.pixels[static_cast<std::size_t>(oy) * out.width + ox];
      for (int k = high[3] == 0 ? 3 : 0; k < 4; ++k) {
        if (Channel(got, k) < low[k] || Channel(got, k) > high[k]) std::abort();
      }
      for (int k = 0; k < 3; ++k) outTotal[k] += Channel(got, k);
    }
  }
  // Each pixel of the result is its part's mean rounded: off by half a level at most.
  if (opaque) {
    const std::int64_t in = static_cast<std::int64_t>(count),
                       o = static_cast<std::int64_t>(outCount);
    for (int k = 0; k < 3; ++k) {
      if (std::llabs(2 * (outTotal[k] * in - inTotal[k] * o)) > o * in) std::abort();
    }
  }
  return 0;
}

}  // namespace morvin
