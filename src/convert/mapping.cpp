#include "convert/mapping.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

// libimagequant's OpenMP runtime: on a picture of the screen's size, starting its threads costs
// more than they save.
extern "C" void omp_set_num_threads(int threads);

namespace {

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

bool IsTransparent(const Rgba& c) {
  return c.a < 128;
}

IndexedPicture MapOntoPalette(const Picture& picture, const Palette256& palette, bool dither,
                              int transparent) {
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.palette = palette;
  const auto w = static_cast<std::size_t>(picture.width);
  const auto h = static_cast<std::size_t>(picture.height);
  out.pixels.resize(w * h);

  std::array<bool, 256> keep{};
  if (!picture.indexes.empty()) {
    for (std::size_t i = 0; i < picture.palette.size() && i < 256; ++i) {
      const Rgba& c = picture.palette[i];
      keep[i] = PackColor(Level6(c.r), Level6(c.g), Level6(c.b)) == palette[i];
    }
  }
  NearestColour nearest(palette);
  // The error still to be spread, per channel, for this row and the next (one cell of margin
  // at either end).
  std::vector<int> err(dither ? 2 * 3 * (w + 2) : 0, 0);
  for (std::size_t y = 0; y < h; ++y) {
    int* here = dither ? err.data() + (y % 2) * 3 * (w + 2) : nullptr;
    int* below = dither ? err.data() + ((y + 1) % 2) * 3 * (w + 2) : nullptr;
    if (dither) std::fill(below, below + 3 * (w + 2), 0);
    for (std::size_t x = 0; x < w; ++x) {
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
      if (!dither) {
        out.pixels[i] = static_cast<std::uint8_t>(nearest(Level6(c.r), Level6(c.g), Level6(c.b)));
        continue;
      }
      const std::size_t at = 3 * (x + 1);
      int want[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; ++k) want[k] = std::clamp(want[k] + here[at + k] / 16, 0, 255);
      const int k6 = nearest(Level6(want[0]), Level6(want[1]), Level6(want[2]));
      out.pixels[i] = static_cast<std::uint8_t>(k6);
      const ColorLevels got = SplitColor(palette[static_cast<std::size_t>(k6)]);
      const int gotLevels[3] = {Level8(got.red), Level8(got.green), Level8(got.blue)};
      for (int k = 0; k < 3; ++k) {
        const int e = want[k] - gotLevels[k];
        here[at + 3 + k] += 7 * e;
        below[at - 3 + k] += 3 * e;
        below[at + k] += 5 * e;
        below[at + 3 + k] += e;
      }
    }
  }
  return out;
}

IndexedPicture NewPalette(const Picture& picture, int colours, bool dither, int transparent) {
  const auto count =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  const bool anyTransparent =
      std::any_of(picture.pixels.begin(), picture.pixels.end(), IsTransparent);
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  if (!picture.indexes.empty() && !anyTransparent &&
      picture.palette.size() <= static_cast<std::size_t>(colours)) {
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      const Rgba& c = picture.palette[i];
      out.palette[i] = PackColor(Level6(c.r), Level6(c.g), Level6(c.b));
    }
    out.pixels = picture.indexes;
    return out;
  }

  // Opaque pixels quantized as opaque; the transparent ones get an entry of their own, which
  // becomes the transparent index.
  std::vector<Rgba> rgba(picture.pixels);
  for (Rgba& c : rgba) c = IsTransparent(c) ? Rgba{0, 0, 0, 0} : Rgba{c.r, c.g, c.b, 255};
  omp_set_num_threads(1);
  LiqPtr<liq_attr> attr(liq_attr_create());
  if (!attr) Fail("out of memory");
  liq_set_max_colors(attr.get(), colours);
  liq_set_speed(attr.get(), 8);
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
  // pixels.
  std::array<std::uint8_t, 256> slot{};
  int next = 0;
  for (unsigned k = 0; k < pal->count; ++k) {
    const liq_color& c = pal->entries[k];
    if (c.a < 128 && anyTransparent) {
      slot[k] = static_cast<std::uint8_t>(transparent);
      continue;
    }
    if (anyTransparent && next == transparent) ++next;
    slot[k] = static_cast<std::uint8_t>(next);
    out.palette[static_cast<std::size_t>(next)] = PackColor(Level6(c.r), Level6(c.g), Level6(c.b));
    ++next;
  }
  out.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) out.pixels[i] = slot[mapped[i]];
  return out;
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
  for (int row = y; row < y + h; ++row) {
    const auto from = static_cast<std::ptrdiff_t>(row) * picture.width + x;
    out.pixels.insert(out.pixels.end(), picture.pixels.begin() + from,
                      picture.pixels.begin() + from + w);
    if (!picture.indexes.empty()) {
      out.indexes.insert(out.indexes.end(), picture.indexes.begin() + from,
                         picture.indexes.begin() + from + w);
    }
  }
  return out;
}

Picture Fit(const Picture& picture, int width, int height) {
  if (picture.width <= width && picture.height <= height) return picture;
  const double f = std::min(static_cast<double>(width) / picture.width,
                            static_cast<double>(height) / picture.height);
  Picture out;
  out.width = std::clamp(static_cast<int>(std::floor(picture.width * f)), 1, width);
  out.height = std::clamp(static_cast<int>(std::floor(picture.height * f)), 1, height);
  out.palette = picture.palette;
  out.transparentIndex = picture.transparentIndex;
  for (int y = 0; y < out.height; ++y) {
    const auto sy = static_cast<std::size_t>((2 * y + 1) * picture.height / (2 * out.height));
    for (int x = 0; x < out.width; ++x) {
      const auto sx = static_cast<std::size_t>((2 * x + 1) * picture.width / (2 * out.width));
      const std::size_t at = sy * static_cast<std::size_t>(picture.width) + sx;
      out.pixels.push_back(picture.pixels[at]);
      if (!picture.indexes.empty()) out.indexes.push_back(picture.indexes[at]);
    }
  }
  return out;
}
