#include "convert/mapping.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

extern "C" void omp_set_num_threads(int threads) __attribute__((weak));

namespace morvin {

namespace {

// One thread for libimagequant's OpenMP runtime: on a picture of the screen's size, starting its
// threads costs more than they save. The runtime comes with libimagequant, which links it; the
// converter uses nothing else of it, so the call is a weak reference that the runtime, loaded
// with libimagequant, fills in (and that stays empty where libimagequant has no OpenMP).
void OneQuantizerThread() {
  if (omp_set_num_threads != nullptr) omp_set_num_threads(1);
}

[[noreturn]] void Fail(const std::string& reason) {
  throw ConvertError(reason);
}

constexpr std::size_t CacheCells = 64 * 64 * 64;
constexpr int CellLevels = 8;
constexpr int CellsPerSide = 64 / CellLevels;
constexpr std::size_t CellCount = CellsPerSide * CellsPerSide * CellsPerSide;

// The quantizer's objects, destroyed on every path.
struct LiqFree {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqFree>;

}  // namespace

NearestColour::NearestColour(const Palette256& palette)
    : levels_(palette), cache_(CacheCells, -1), cells_(CellCount) {}

const std::vector<std::uint8_t>& NearestColour::Candidates(int red6, int green6, int blue6) {
  const int r = red6 / CellLevels, g = green6 / CellLevels, b = blue6 / CellLevels;
  std::vector<std::uint8_t>& cell =
      cells_[static_cast<std::size_t>((r * CellsPerSide + g) * CellsPerSide + b)];
  if (!cell.empty()) return cell;
  // An entry can be nearest to a colour of the cell only if its difference to the cell (0 on a
  // side where it lies within) is no more than the smallest difference any entry has to every
  // colour of the cell.
  const int lowR = r * CellLevels, lowG = g * CellLevels, lowB = b * CellLevels;
  const int span = CellLevels - 1;
  std::array<int, 256> nearest{};
  std::array<int, 256> farthest{};
  for (std::size_t j = 0; j < 256; ++j) {
    const int dr = levels_.red[j] - lowR, dg = levels_.green[j] - lowG, db = levels_.blue[j] - lowB;
    nearest[j] = std::max({0, -dr, dr - span, -dg, dg - span, -db, db - span});
    farthest[j] = std::max({std::abs(dr), std::abs(dr - span), std::abs(dg), std::abs(dg - span),
                            std::abs(db), std::abs(db - span)});
  }
  const int bound = *std::min_element(farthest.begin(), farthest.end());
  for (std::size_t j = 0; j < 256; ++j) {
    if (nearest[j] <= bound) cell.push_back(static_cast<std::uint8_t>(j));
  }
  return cell;
}

int NearestColour::operator()(int red6, int green6, int blue6) {
  std::int16_t& cached = cache_[static_cast<std::size_t>(red6 << 12 | green6 << 6 | blue6)];
  if (cached < 0) {
    cached = static_cast<std::int16_t>(
        NearestEntry({red6, green6, blue6}, levels_, 63, Candidates(red6, green6, blue6)));
  }
  return cached;
}

// Weighted RGB: green, to which the eye is most sensitive, counts most.
constexpr int Weight[3] = {3, 4, 3};
// Candidate lists for cubes of 32 levels a side, and within them for cubes of 16.
constexpr int CoarseShift = 5, FineShift = 4;
constexpr int CoarseSide = 256 >> CoarseShift, FineSide = 256 >> FineShift;

PerceptualColour::PerceptualColour(const Palette256& palette)
    : coarse_(CoarseSide * CoarseSide * CoarseSide), fine_(FineSide * FineSide * FineSide) {
  for (std::size_t j = 0; j < 256; ++j) {
    const ColourLevels c = SplitColour(palette[j]);
    entries_[j] = {Level8(c.red), Level8(c.green), Level8(c.blue)};
  }
  coarseReach_ = ReachOf(CoarseShift);
  fineReach_ = ReachOf(FineShift);
}

PerceptualColour::Reach PerceptualColour::ReachOf(int shift) const {
  const int side = 1 << shift, cells = 256 >> shift;
  Reach reach;
  reach.inside.resize(3 * static_cast<std::size_t>(cells) * 256);
  reach.outside.resize(reach.inside.size());
  for (std::size_t k = 0; k < 3; ++k) {
    for (int cell = 0; cell < cells; ++cell) {
      const int low = cell * side, high = low + side - 1;
      for (std::size_t j = 0; j < 256; ++j) {
        const int e = entries_[j][k];
        const int inside = e < low ? low - e : e > high ? e - high : 0;
        const int outside = std::max(std::abs(e - low), std::abs(e - high));
        const std::size_t at = (k * static_cast<std::size_t>(cells) + cell) * 256 + j;
        reach.inside[at] = Weight[k] * inside * inside;
        reach.outside[at] = Weight[k] * outside * outside;
      }
    }
  }
  return reach;
}

PerceptualColour::Span PerceptualColour::Filter(std::span<const std::uint8_t> from,
                                                const Reach& reach, int shift, int red8, int green8,
                                                int blue8) {
  // An entry can be nearest to a colour of the cube only if its distance to the cube is no more
  // than the smallest distance any entry has to the cube's farthest colour from it.
  const auto cells = static_cast<std::size_t>(256 >> shift);
  const std::size_t row[3] = {static_cast<std::size_t>(red8 >> shift) * 256,
                              (cells + static_cast<std::size_t>(green8 >> shift)) * 256,
                              (2 * cells + static_cast<std::size_t>(blue8 >> shift)) * 256};
  const int* in[3] = {&reach.inside[row[0]], &reach.inside[row[1]], &reach.inside[row[2]]};
  const int* out[3] = {&reach.outside[row[0]], &reach.outside[row[1]], &reach.outside[row[2]]};
  int bound = std::numeric_limits<int>::max();
  for (std::uint8_t j : from) bound = std::min(bound, out[0][j] + out[1][j] + out[2][j]);
  const auto first = static_cast<std::uint32_t>(index_.size());
  for (std::uint8_t j : from) {
    if (in[0][j] + in[1][j] + in[2][j] > bound) continue;
    index_.push_back(j);
    red_.push_back(entries_[j][0]);
    green_.push_back(entries_[j][1]);
    blue_.push_back(entries_[j][2]);
  }
  return {first, static_cast<std::uint32_t>(index_.size()) - first};
}

int PerceptualColour::operator()(int red8, int green8, int blue8) {
  auto at = [&](int shift) {
    const int side = 256 >> shift;
    return static_cast<std::size_t>(((red8 >> shift) * side + (green8 >> shift)) * side +
                                    (blue8 >> shift));
  };
  Span& fine = fine_[at(FineShift)];
  if (fine.count == 0) {
    Span& coarse = coarse_[at(CoarseShift)];
    if (coarse.count == 0) {
      std::array<std::uint8_t, 256> all{};
      for (std::size_t j = 0; j < 256; ++j) all[j] = static_cast<std::uint8_t>(j);
      coarse = Filter(all, coarseReach_, CoarseShift, red8, green8, blue8);
    }
    // The coarse list copied out first: the lists may move as the fine one is added.
    std::array<std::uint8_t, 256> from{};
    std::copy_n(index_.begin() + coarse.first, coarse.count, from.begin());
    fine = Filter(std::span(from).first(coarse.count), fineReach_, FineShift, red8, green8, blue8);
  }
  // The lists hold ascending indexes: the first of the smallest is the lowest among equals.
  int best = std::numeric_limits<int>::max(), index = 0;
  for (std::uint32_t i = fine.first; i < fine.first + fine.count; ++i) {
    const int dr = red_[i] - red8, dg = green_[i] - green8, db = blue_[i] - blue8;
    const int d = Weight[0] * dr * dr + Weight[1] * dg * dg + Weight[2] * db * db;
    if (d < best) {
      best = d;
      index = index_[i];
    }
  }
  return index;
}

namespace {

// The 8-bit level each 8-bit level of the picture stands for: a VGA palette written times 4 is
// read as the 6-bit levels it holds.
std::array<std::uint8_t, 256> Intended(LevelScale scale) {
  std::array<std::uint8_t, 256> out{};
  for (int v = 0; v < 256; ++v) {
    out[static_cast<std::size_t>(v)] =
        static_cast<std::uint8_t>(scale == LevelScale::Times4 ? Level8(v / 4) : v);
  }
  return out;
}

LevelScale PictureScale(const Picture& picture) {
  return ScaleOf(picture.indexes.empty() ? std::span<const Rgba>(picture.pixels)
                                         : std::span<const Rgba>(picture.palette));
}

// Every pixel through `match` (8-bit levels to an index of `palette`), the error diffused in
// alternate directions row by row when `dither` is set.
template <typename Match>
IndexedPicture MapWith(const Picture& picture, const Palette256& palette, bool dither,
                       int transparent, Match match) {
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.palette = palette;
  const auto w = static_cast<std::size_t>(picture.width);
  const auto h = static_cast<std::size_t>(picture.height);
  out.pixels.resize(w * h);

  const LevelScale scale = PictureScale(picture);
  const std::array<std::uint8_t, 256> level = Intended(scale);
  std::array<bool, 256> keep{};
  if (!picture.indexes.empty()) {
    for (std::size_t i = 0; i < picture.palette.size() && i < 256; ++i) {
      keep[i] = Colour6(picture.palette[i], scale) == palette[i];
    }
  }
  std::array<std::array<int, 3>, 256> colours{};
  for (std::size_t j = 0; j < 256; ++j) {
    const ColourLevels c = SplitColour(palette[j]);
    colours[j] = {Level8(c.red), Level8(c.green), Level8(c.blue)};
  }
  // The error still to be spread, per channel in sixteenths, for this row and the next (one cell
  // of margin at either end).
  std::vector<int> err(dither ? 2 * 3 * (w + 2) : 0, 0);
  for (std::size_t y = 0; y < h; ++y) {
    int* here = dither ? err.data() + (y % 2) * 3 * (w + 2) : nullptr;
    int* below = dither ? err.data() + ((y + 1) % 2) * 3 * (w + 2) : nullptr;
    if (dither) std::fill(below, below + 3 * (w + 2), 0);
    const bool backwards = dither && y % 2 == 1;
    for (std::size_t step = 0; step < w; ++step) {
      const std::size_t x = backwards ? w - 1 - step : step;
      const std::size_t i = y * w + x;
      const Rgba& c = picture.pixels[i];
      if (IsTransparent(c)) {
        out.pixels[i] = static_cast<std::uint8_t>(transparent);
        continue;
      }
      if (!picture.indexes.empty() && keep[picture.indexes[i]]) {
        out.pixels[i] = picture.indexes[i];
        continue;
      }
      int want[3] = {level[c.r], level[c.g], level[c.b]};
      if (!dither) {
        out.pixels[i] = static_cast<std::uint8_t>(match(want[0], want[1], want[2]));
        continue;
      }
      const std::size_t at = 3 * (x + 1);
      const std::size_t ahead = backwards ? at - 3 : at + 3;
      const std::size_t behind = backwards ? at + 3 : at - 3;
      for (std::size_t k = 0; k < 3; ++k) {
        const int spread = here[at + k];  // rounded to whole levels
        want[k] = std::clamp(want[k] + (spread >= 0 ? spread + 8 : spread - 8) / 16, 0, 255);
      }
      const int index = match(want[0], want[1], want[2]);
      out.pixels[i] = static_cast<std::uint8_t>(index);
      for (std::size_t k = 0; k < 3; ++k) {
        const int e = want[k] - colours[static_cast<std::size_t>(index)][k];
        here[ahead + k] += 7 * e;
        below[behind + k] += 3 * e;
        below[at + k] += 5 * e;
        below[ahead + k] += e;
      }
    }
  }
  return out;
}

// An indexed picture in its own numbers, when its opaque pixels use only entries below
// `colours`; see NewPalette.
std::optional<IndexedPicture> KeepIndexes(const Picture& picture, int colours, int transparent,
                                          LevelScale scale) {
  std::array<bool, 256> opaqueUse{}, clearUse{};
  for (std::size_t i = 0; i < picture.indexes.size(); ++i) {
    (IsTransparent(picture.pixels[i]) ? clearUse : opaqueUse)[picture.indexes[i]] = true;
  }
  for (std::size_t k = static_cast<std::size_t>(colours); k < 256; ++k) {
    if (opaqueUse[k]) return std::nullopt;
  }
  const auto t = static_cast<std::size_t>(transparent);
  const auto clearCount = std::count(clearUse.begin(), clearUse.end(), true);
  // The one entry of the transparent pixels, which changes places with `transparent`.
  std::optional<std::size_t> swap;
  if (clearCount > 0 && opaqueUse[t]) {
    const auto one = static_cast<std::size_t>(std::find(clearUse.begin(), clearUse.end(), true) -
                                              clearUse.begin());
    if (clearCount != 1 || one >= static_cast<std::size_t>(colours)) return std::nullopt;
    swap = one;
  }
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  for (std::size_t k = 0; k < picture.palette.size() && k < static_cast<std::size_t>(colours);
       ++k) {
    out.palette[k] = Colour6(picture.palette[k], scale);
  }
  if (swap) out.palette[*swap] = out.palette[t];
  if (clearCount > 0) out.palette[t] = 0;
  out.pixels.resize(picture.indexes.size());
  for (std::size_t i = 0; i < picture.indexes.size(); ++i) {
    const std::uint8_t k = picture.indexes[i];
    if (IsTransparent(picture.pixels[i])) {
      out.pixels[i] = static_cast<std::uint8_t>(transparent);
    } else {
      out.pixels[i] = swap && k == t ? static_cast<std::uint8_t>(*swap) : k;
    }
  }
  return out;
}

// A picture with at most this many colours more than the palette holds has its closest colours
// merged and the rest kept exact; one with more is quantized.
int NearPaletteExtra(int room) {
  return std::max(4, room / 4);
}

// The 6-bit colours of a picture's opaque pixels, in the order they first appear.
struct ColourCount {
  PackedColor colour = 0;
  std::uint32_t pixels = 0;
};

// Merges the closest of the colours, by the least growth of the squared error (Ward's rule, in
// the weighted RGB of the perceptual match), until `room` are left; each merged colour is the
// mean of its pixels. Returns, per colour, the index of the colour it became, and the colours
// left, each distinct.
std::vector<std::uint8_t> MergeColours(const std::vector<ColourCount>& colours, int room,
                                       std::vector<PackedColor>& left) {
  struct Cluster {
    double sum[3] = {0, 0, 0};
    double pixels = 0;
    bool alive = true;
    std::size_t best = 0;
    double cost = 0;
  };
  const std::size_t n = colours.size();
  std::vector<Cluster> c(n);
  std::vector<std::size_t> root(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ColourLevels l = SplitColour(colours[i].colour);
    const double p = colours[i].pixels;
    c[i].sum[0] = l.red * p;
    c[i].sum[1] = l.green * p;
    c[i].sum[2] = l.blue * p;
    c[i].pixels = p;
    root[i] = i;
  }
  auto cost = [&](std::size_t i, std::size_t j) {
    double d = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const double e = c[i].sum[k] / c[i].pixels - c[j].sum[k] / c[j].pixels;
      d += Weight[k] * e * e;
    }
    return c[i].pixels * c[j].pixels / (c[i].pixels + c[j].pixels) * d;
  };
  auto findBest = [&](std::size_t i) {
    c[i].cost = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || !c[j].alive) continue;
      const double d = cost(i, j);
      if (d < c[i].cost) {
        c[i].cost = d;
        c[i].best = j;
      }
    }
  };
  for (std::size_t i = 0; i < n; ++i) findBest(i);
  for (std::size_t count = n; count > static_cast<std::size_t>(room); --count) {
    std::size_t i = n;
    for (std::size_t k = 0; k < n; ++k) {
      if (c[k].alive && (i == n || c[k].cost < c[i].cost)) i = k;
    }
    // The later colour goes into the earlier, which keeps its place.
    std::size_t j = c[i].best;
    if (j < i) std::swap(i, j);
    for (std::size_t k = 0; k < 3; ++k) c[i].sum[k] += c[j].sum[k];
    c[i].pixels += c[j].pixels;
    c[j].alive = false;
    for (std::size_t& r : root) {
      if (r == j) r = i;
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (!c[k].alive) continue;
      if (k == i || c[k].best == i || c[k].best == j) {
        findBest(k);
      } else if (const double d = cost(k, i); d < c[k].cost) {
        c[k].cost = d;
        c[k].best = i;
      }
    }
  }
  // Each cluster's mean; two that round to the same colour share its entry.
  std::vector<std::uint8_t> entryOf(n);
  std::vector<std::uint8_t> clusterEntry(n);
  left.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!c[i].alive) continue;
    auto mean = [&](std::size_t k) {
      return static_cast<int>(std::lround(c[i].sum[k] / c[i].pixels));
    };
    const PackedColor v = PackColour(mean(0), mean(1), mean(2));
    const auto same = std::find(left.begin(), left.end(), v);
    clusterEntry[i] = static_cast<std::uint8_t>(same - left.begin());
    if (same == left.end()) left.push_back(v);
  }
  for (std::size_t i = 0; i < n; ++i) entryOf[i] = clusterEntry[root[i]];
  return entryOf;
}

// The picture in exactly its 6-bit colours when there are few enough, with its closest colours
// merged when there are a few more; see NewPalette.
std::optional<IndexedPicture> ExactColours(const Picture& picture, int colours, int transparent,
                                           LevelScale scale) {
  const bool anyClear = std::any_of(picture.pixels.begin(), picture.pixels.end(), IsTransparent);
  const int room = colours - (anyClear ? 1 : 0);
  const auto most = static_cast<std::size_t>(room + NearPaletteExtra(room));
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  // Per 6-bit colour, its number among those found.
  std::vector<std::int16_t> slot(CacheCells, -1);
  auto slotOf = [&](const Rgba& c) -> std::int16_t& {
    const PackedColor v = Colour6(c, scale);
    return slot[static_cast<std::size_t>((v & 63) | (v >> 8 & 63) << 6 | (v >> 16 & 63) << 12)];
  };
  std::vector<ColourCount> list;
  for (const Rgba& c : picture.pixels) {
    if (IsTransparent(c)) continue;
    std::int16_t& s = slotOf(c);
    if (s < 0) {
      if (list.size() == most) return std::nullopt;
      s = static_cast<std::int16_t>(list.size());
      list.push_back({Colour6(c, scale), 0});
    }
    ++list[static_cast<std::size_t>(s)].pixels;
  }
  std::vector<std::uint8_t> entryOf(list.size());
  std::vector<PackedColor> entries;
  if (list.size() > static_cast<std::size_t>(room)) {
    if (room < 1) return std::nullopt;
    entryOf = MergeColours(list, room, entries);
  } else {
    for (std::size_t k = 0; k < list.size(); ++k) {
      entryOf[k] = static_cast<std::uint8_t>(k);
      entries.push_back(list[k].colour);
    }
  }
  // The entries in order, the transparent index left out for the transparent pixels.
  std::array<std::uint8_t, 256> index{};
  int next = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (anyClear && next == transparent) ++next;
    index[k] = static_cast<std::uint8_t>(next);
    out.palette[static_cast<std::size_t>(next)] = entries[k];
    ++next;
  }
  out.pixels.resize(picture.pixels.size());
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const Rgba& c = picture.pixels[i];
    out.pixels[i] = IsTransparent(c) ? static_cast<std::uint8_t>(transparent)
                                     : index[entryOf[static_cast<std::size_t>(slotOf(c))]];
  }
  return out;
}

IndexedPicture Quantize(const Picture& picture, int colours, bool dither, int transparent,
                        LevelScale scale) {
  const auto count =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  const bool anyTransparent =
      std::any_of(picture.pixels.begin(), picture.pixels.end(), IsTransparent);
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  // Opaque pixels quantized as opaque; the transparent ones get an entry of their own, which
  // becomes the transparent index.
  const std::array<std::uint8_t, 256> level = Intended(scale);
  std::vector<Rgba> rgba(picture.pixels);
  for (Rgba& c : rgba) {
    c = IsTransparent(c) ? Rgba{0, 0, 0, 0} : Rgba{level[c.r], level[c.g], level[c.b], 255};
  }
  OneQuantizerThread();
  LiqPtr<liq_attr> attr(liq_attr_create());
  if (!attr) Fail("out of memory");
  liq_set_max_colors(attr.get(), colours);
  liq_set_speed(attr.get(), 8);
  // The palette in the VGA's 6-bit levels (the two low bits of 8 posterized away), so that no two
  // entries become one colour on the screen.
  liq_set_min_posterization(attr.get(), 2);
  LiqPtr<liq_image> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
  if (!image) Fail("cannot quantize the picture");
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
    Fail("cannot quantize the picture");
  }
  LiqPtr<liq_result> result(raw);
  liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
  std::vector<std::uint8_t> mapped(count);
  if (liq_write_remapped_image(result.get(), image.get(), mapped.data(), mapped.size()) != LIQ_OK) {
    Fail("cannot quantize the picture");
  }
  const liq_palette* pal = liq_get_palette(result.get());
  // The entries in the quantizer's order, the transparent index left out for the transparent
  // pixels; an entry no pixel took is dropped, and one of the same 6-bit colour as an earlier
  // entry is that entry, so that every entry is a colour of its own that pixels show.
  std::array<bool, 256> used{};
  for (std::uint8_t k : mapped) used[k] = true;
  std::array<std::uint8_t, 256> slot{};
  int next = 0;
  for (unsigned k = 0; k < pal->count; ++k) {
    if (!used[k]) continue;
    const liq_color& c = pal->entries[k];
    if (c.a < 128 && anyTransparent) {
      slot[k] = static_cast<std::uint8_t>(transparent);
      continue;
    }
    const PackedColor v = PackColour(Level6(c.r), Level6(c.g), Level6(c.b));
    int same = 0;
    while (same < next && (out.palette[static_cast<std::size_t>(same)] != v ||
                           (anyTransparent && same == transparent))) {
      ++same;
    }
    if (same < next) {
      slot[k] = static_cast<std::uint8_t>(same);
      continue;
    }
    if (anyTransparent && next == transparent) ++next;
    slot[k] = static_cast<std::uint8_t>(next);
    out.palette[static_cast<std::size_t>(next)] = v;
    ++next;
  }
  out.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) out.pixels[i] = slot[mapped[i]];
  return out;
}

}  // namespace

IndexedPicture MapOntoPalette(const Picture& picture, const Palette256& palette, bool dither,
                              int transparent, MatchRule rule) {
  if (rule == MatchRule::MaxChannel) {
    NearestColour nearest(palette);
    return MapWith(picture, palette, dither, transparent,
                   [&](int r, int g, int b) { return nearest(Level6(r), Level6(g), Level6(b)); });
  }
  PerceptualColour nearest(palette);
  return MapWith(picture, palette, dither, transparent,
                 [&](int r, int g, int b) { return nearest(r, g, b); });
}

IndexedPicture NewPalette(const Picture& picture, int colours, bool dither, int transparent) {
  const LevelScale scale = PictureScale(picture);
  if (!picture.indexes.empty()) {
    if (auto kept = KeepIndexes(picture, colours, transparent, scale)) return std::move(*kept);
  }
  if (auto exact = ExactColours(picture, colours, transparent, scale)) return std::move(*exact);
  return Quantize(picture, colours, dither, transparent, scale);
}

Picture Crop(const Picture& picture, int x, int y, int w, int h) {
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > picture.width - w || y > picture.height - h) {
    Fail("the crop " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
         std::to_string(h) + " does not lie inside the " + std::to_string(picture.width) + "x" +
         std::to_string(picture.height) + " picture");
  }
  Picture out;
  out.width = w;
  out.height = h;
  out.palette = picture.palette;
  out.transparentIndex = picture.transparentIndex;
  AppendRegion(picture, x, y, w, h, out);
  return out;
}

namespace {

// The pixels of a side of `from` that each pixel of a side of `to` covers, and the share of
// each in units of 1/`to` of a pixel: the shares of one pixel of the result add up to `from`.
struct Cover {
  std::size_t first = 0;
  std::vector<std::uint32_t> share;
};

std::vector<Cover> Covers(int from, int to) {
  std::vector<Cover> out(static_cast<std::size_t>(to));
  for (int o = 0; o < to; ++o) {
    const std::int64_t low = std::int64_t{o} * from, high = low + from;
    const std::int64_t first = low / to, last = (high - 1) / to;
    Cover& c = out[static_cast<std::size_t>(o)];
    c.first = static_cast<std::size_t>(first);
    for (std::int64_t s = first; s <= last; ++s) {
      c.share.push_back(
          static_cast<std::uint32_t>(std::min(high, (s + 1) * to) - std::max(low, s * to)));
    }
  }
  return out;
}

}  // namespace

Picture Fit(const Picture& picture, int width, int height) {
  const FitSize size = FittedSize(picture.width, picture.height, width, height);
  if (size.width == picture.width && size.height == picture.height) return picture;
  Picture out;
  out.width = size.width;
  out.height = size.height;
  const std::vector<Cover> columns = Covers(picture.width, out.width);
  const std::vector<Cover> rows = Covers(picture.height, out.height);
  const auto w = static_cast<std::size_t>(picture.width);
  const auto ow = static_cast<std::size_t>(out.width);
  // Per pixel of the result: red, green and blue times alpha, and alpha, each times its share.
  std::vector<std::uint64_t> line(4 * ow), sum(4 * ow);
  const std::uint64_t whole = std::uint64_t(picture.width) * std::uint64_t(picture.height);
  out.pixels.reserve(ow * static_cast<std::size_t>(out.height));
  for (const Cover& rowCover : rows) {
    std::fill(sum.begin(), sum.end(), 0);
    for (std::size_t k = 0; k < rowCover.share.size(); ++k) {
      const Rgba* row = picture.pixels.data() + (rowCover.first + k) * w;
      for (std::size_t x = 0; x < ow; ++x) {
        const Cover& c = columns[x];
        std::uint64_t r = 0, g = 0, b = 0, a = 0;
        for (std::size_t j = 0; j < c.share.size(); ++j) {
          const Rgba& p = row[c.first + j];
          const std::uint64_t weight = std::uint64_t{p.a} * c.share[j];
          r += weight * p.r;
          g += weight * p.g;
          b += weight * p.b;
          a += weight;
        }
        line[4 * x] = r;
        line[4 * x + 1] = g;
        line[4 * x + 2] = b;
        line[4 * x + 3] = a;
      }
      const std::uint64_t share = rowCover.share[k];
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += line[i] * share;
    }
    for (std::size_t x = 0; x < ow; ++x) {
      const std::uint64_t a = sum[4 * x + 3];
      auto level = [a](std::uint64_t v) {
        return static_cast<std::uint8_t>(a == 0 ? 0 : (2 * v + a) / (2 * a));
      };
      out.pixels.push_back({level(sum[4 * x]), level(sum[4 * x + 1]), level(sum[4 * x + 2]),
                            static_cast<std::uint8_t>((2 * a + whole) / (2 * whole))});
    }
  }
  return out;
}

}  // namespace morvin
