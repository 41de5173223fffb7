/*
 * Works out once, for each output column and row, which one or two source pixels it shows and in
 * what mix, then applies those taps to rectangles of the picture. Resize has to come first, since
 * Affected and Scale both read its taps. Affected turns a changed source rectangle into the output
 * rectangle it touches, and Scale paints that one, mixing across within source rows first and then
 * between two of the resulting rows.
 */
#include "hosts/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morvin {

namespace {

// Red and blue share one multiplication, 8 spare bits above each. The weights sum to 256, so the
// largest sum is 0xFF00FF00 and still fits 32 bits.
std::uint32_t Mix(std::uint32_t p, std::uint32_t q, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t rb = (((p & 0xFF00FFu) * keep + (q & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((p & 0x00FF00u) * keep + (q & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace

// Source 2 shown at 3 gives factor 2 and a sharp copy of 4: the centres fall at 0.17, 1.5 and
// 2.83, so the outputs are pixel 0, an even mix (weight 128) of 0 and 1, and pixel 1.
std::vector<PictureScaler::Tap> PictureScaler::MakeTaps(int source, int out) {
  // The sharp copy: each source pixel repeated `factor` times, at least as big as the output.
  const int factor = std::max(1, (out + source - 1) / source);
  const int upscaled = source * factor;
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  for (int i = 0; i < out; ++i) {
    // Linear sampling of the sharp copy at the output pixel's centre, edges clamped.
    const double u =
        std::clamp((i + 0.5) * upscaled / out - 0.5, 0.0, static_cast<double>(upscaled - 1));
    const int u0 = static_cast<int>(std::floor(u));
    const int u1 = std::min(u0 + 1, upscaled - 1);
    Tap t{u0 / factor, u1 / factor, static_cast<std::uint32_t>(std::lround((u - u0) * 256))};
    // A fraction that rounds up to 256 means b alone. Such taps end as a == b with weight 0, which
    // Scale and ScaledRow take as a plain copy.
    if (t.weight >= 256) t.a = t.b;
    if (t.a == t.b || t.weight == 0 || t.weight >= 256) {
      t.b = t.a;
      t.weight = 0;
    }
    taps[static_cast<std::size_t>(i)] = t;
  }
  return taps;
}

void PictureScaler::Resize(int sourceW, int sourceH, int outW, int outH) {
  if (sourceW == sourceW_ && sourceH == sourceH_ && outW == outWidth() && outH == outHeight()) {
    return;
  }
  sourceW_ = sourceW;
  sourceH_ = sourceH;
  columns_ = MakeTaps(sourceW, outW);
  rows_ = MakeTaps(sourceH, outH);
  for (auto& row : cache_) row.assign(static_cast<std::size_t>(outW), 0);
  cachedRow_[0] = cachedRow_[1] = -1;
}

// Relies on a and b never decreasing along the taps. A source pixel that no tap reads leaves last
// below first: with 10 shown at 2 the taps read pixels 2 and 7, so pixel 4 gives first 1, last 0.
void PictureScaler::Span(const std::vector<Tap>& taps, int source0, int source1, int& first,
                         int& last) {
  first = 0;
  while (first < static_cast<int>(taps.size()) && taps[static_cast<std::size_t>(first)].b < source0)
    ++first;
  last = static_cast<int>(taps.size()) - 1;
  while (last >= 0 && taps[static_cast<std::size_t>(last)].a > source1) --last;
}

PictureScaler::Rect PictureScaler::Affected(const Rect& source) const {
  if (source.w <= 0 || source.h <= 0) return {};
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  Span(columns_, source.x, source.x + source.w - 1, x0, x1);
  Span(rows_, source.y, source.y + source.h - 1, y0, y1);
  if (x1 < x0 || y1 < y0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

const std::uint32_t* PictureScaler::ScaledRow(const std::uint32_t* source, int sourcePitch, int row,
                                              const Rect& out) {
  for (int i = 0; i < 2; ++i) {
    if (cachedRow_[i] == row) {
      next_ = i ^ 1;  // the row asked for next must not take this one's place
      return cache_[i].data();
    }
  }
  // The slot not used last is overwritten, so the row Scale holds as `a` survives its request for
  // `b`. Going from rows 0 and 1 to rows 1 and 2, row 1 is found and row 2 replaces row 0.
  const int slot = next_;
  next_ ^= 1;
  cachedRow_[slot] = row;
  const std::uint32_t* line = source + static_cast<std::ptrdiff_t>(row) * sourcePitch;
  std::uint32_t* dest = cache_[slot].data();
  for (int x = out.x; x < out.x + out.w; ++x) {
    const Tap& t = columns_[static_cast<std::size_t>(x)];
    dest[x] = t.weight == 0 ? line[t.a] : Mix(line[t.a], line[t.b], t.weight);
  }
  return dest;
}

void PictureScaler::Scale(const std::uint32_t* source, int sourcePitch, const Rect& out,
                          std::uint32_t* dest, int destPitch) {
  if (out.w <= 0 || out.h <= 0) return;
  // The cached rows hold only this call's columns.
  cachedRow_[0] = cachedRow_[1] = -1;
  for (int y = out.y; y < out.y + out.h; ++y) {
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* line = dest + static_cast<std::ptrdiff_t>(y) * destPitch;
    const std::uint32_t* a = ScaledRow(source, sourcePitch, t.a, out);
    if (t.weight == 0) {
      std::memcpy(line + out.x, a + out.x, static_cast<std::size_t>(out.w) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = ScaledRow(source, sourcePitch, t.b, out);
    for (int x = out.x; x < out.x + out.w; ++x) line[x] = Mix(a[x], b[x], t.weight);
  }
}

}  // namespace morvin
