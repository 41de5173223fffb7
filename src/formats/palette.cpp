/*
 * Converts colours between packed numbers, separate levels and palette file slots, and finds the
 * palette entry nearest to a colour. A search needs a PaletteLevels, which splits the 256 packed
 * entries once and sorts their indexes by red so that the full search can stop early. Distance is
 * the largest of the three component differences, not their sum.
 */
#include "formats/palette.h"

#include <algorithm>
#include <cstdlib>

namespace morvin {

const std::array<Rgb, 256>& DefaultPalette() {
  static const std::array<Rgb, 256> kDefault = {{
#include "default_palette.inc"
  }};
  return kDefault;
}

// Takes the levels off from the top: 197121 gives blue 3, green 2, red 1. Division truncates
// toward zero, so -1 comes out as red -1 with green and blue 0.
ColourLevels SplitColour(PackedColor value) {
  const int blue = value / 65536;
  const int green = (value - 65536 * blue) / 256;
  const int red = value - 65536 * blue - 256 * green;
  return {red, green, blue};
}

PackedColor PackColour(int red, int green, int blue) {
  return red + 256 * green + 65536 * blue;
}

PackedColor PaletteEntryAt(std::span<const std::uint8_t> bytes, int index) {
  const std::size_t at = PaletteSlotBytes * static_cast<std::size_t>(index);
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < PaletteEntryBytes; ++k) {
    if (at + k < bytes.size()) value |= std::uint32_t{bytes[at + k]} << (8 * k);
  }
  // The low byte comes first in the file, and four FF bytes come back as -1.
  return static_cast<PackedColor>(value);
}

void ReadPaletteSlots(std::span<const std::uint8_t> bytes, std::span<PackedColor, 256> table) {
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = PaletteEntryAt(bytes, i);
}

void WritePaletteSlots(std::vector<std::uint8_t>& bytes, std::span<const PackedColor, 256> table) {
  if (bytes.size() < PaletteFileBytes) bytes.resize(PaletteFileBytes, 0);
  for (std::size_t i = 0; i < 256; ++i) {
    const auto value = static_cast<std::uint32_t>(table[i]);
    for (std::size_t k = 0; k < PaletteEntryBytes; ++k) {
      bytes[PaletteSlotBytes * i + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
  }
}

PaletteLevels::PaletteLevels(std::span<const PackedColor, 256> palette) {
  for (std::size_t j = 0; j < 256; ++j) {
    const ColourLevels c = SplitColour(palette[j]);
    red[j] = c.red;
    green[j] = c.green;
    blue[j] = c.blue;
    byRed[j] = static_cast<std::uint8_t>(j);
  }
  std::stable_sort(byRed.begin(), byRed.end(),
                   [this](std::uint8_t a, std::uint8_t b) { return red[a] < red[b]; });
}

namespace {

int LargestDifference(const ColourLevels& colour, const PaletteLevels& palette, std::size_t j) {
  return std::max({std::abs(palette.red[j] - colour.red), std::abs(palette.green[j] - colour.green),
                   std::abs(palette.blue[j] - colour.blue)});
}

}  // namespace

int NearestEntry(const ColourLevels& colour, const PaletteLevels& palette, int tolerance) {
  // The largest difference is at least the red one, so the entries are visited outward from
  // the colour's red level, nearest red first, until no red lies close enough any more to beat
  // or tie the best found.
  int best = tolerance + 1;
  int bestIndex = -1;
  auto consider = [&](std::size_t j) {
    const int d = LargestDifference(colour, palette, j);
    // Entries are not visited in index order, so a tie must compare indexes. It counts only once
    // something is found: before that, best is tolerance + 1, which is already too far.
    if (d < best || (bestIndex >= 0 && d == best && static_cast<int>(j) < bestIndex)) {
      best = d;
      bestIndex = static_cast<int>(j);
    }
  };
  const auto& order = palette.byRed;
  auto redAt = [&](std::ptrdiff_t k) { return palette.red[order[static_cast<std::size_t>(k)]]; };
  // The first entry whose red is not below the colour's; it is 256 when all are below, and lo is
  // then 255.
  std::ptrdiff_t hi =
      std::partition_point(order.begin(), order.end(),
                           [&](std::uint8_t j) { return palette.red[j] < colour.red; }) -
      order.begin();
  std::ptrdiff_t lo = hi - 1;
  // Larger than any difference of two 32-bit levels, so a used-up side is not picked while the
  // other has entries, and the loop ends when both are used up.
  constexpr std::int64_t Far = std::int64_t{1} << 40;
  for (;;) {
    const std::int64_t up = hi < 256 ? static_cast<std::int64_t>(redAt(hi)) - colour.red : Far;
    const std::int64_t down = lo >= 0 ? static_cast<std::int64_t>(colour.red) - redAt(lo) : Far;
    // Strictly greater, because an entry whose red difference equals best may still tie at a lower
    // index. With red 20 and best 4, reds 16 and 24 are still visited.
    if (std::min(up, down) > best) break;
    if (up <= down) {
      consider(order[static_cast<std::size_t>(hi++)]);
    } else {
      consider(order[static_cast<std::size_t>(lo--)]);
    }
  }
  return bestIndex;
}

int NearestEntry(const ColourLevels& colour, const PaletteLevels& palette, int tolerance,
                 std::span<const std::uint8_t> candidates) {
  int best = tolerance + 1;
  int bestIndex = -1;
  for (std::uint8_t j : candidates) {
    const int d = LargestDifference(colour, palette, j);
    // Candidates ascend, so a strict comparison keeps the lowest index among equals.
    if (d < best) {
      best = d;
      bestIndex = j;
    }
  }
  return bestIndex;
}

}  // namespace morvin
