#include "formats/palette.h"

#include <algorithm>
#include <cstdlib>

const std::array<Rgb, 256>& DefaultPalette() {
  static const std::array<Rgb, 256> kDefault = {{
#include "default_palette.inc"
  }};
  return kDefault;
}

ColorLevels SplitColor(PackedColor value) {
  const int blue = value / 65536;
  const int green = (value - 65536 * blue) / 256;
  const int red = value - 65536 * blue - 256 * green;
  return {red, green, blue};
}

PackedColor PackColor(int red, int green, int blue) {
  return red + 256 * green + 65536 * blue;
}

PackedColor PaletteEntryAt(std::span<const std::uint8_t> bytes, int index) {
  const std::size_t at = PaletteSlotBytes * static_cast<std::size_t>(index);
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < PaletteEntryBytes; ++k) {
    if (at + k < bytes.size()) value |= std::uint32_t{bytes[at + k]} << (8 * k);
  }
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

int NearestEntry(const ColorLevels& colour, std::span<const ColorLevels, 256> palette,
                 int tolerance) {
  int best = tolerance + 1;
  int bestIndex = -1;
  for (int j = 0; j < 256; ++j) {
    const ColorLevels& c = palette[static_cast<std::size_t>(j)];
    const int d = std::max({std::abs(c.red - colour.red), std::abs(c.green - colour.green),
                            std::abs(c.blue - colour.blue)});
    if (d < best) {
      best = d;
      bestIndex = j;
      if (d == 0) break;
    }
  }
  return bestIndex;
}

int Level8(int level6) {
  return (level6 * 255 * 2 + 63) / (2 * 63);
}

int Level6(int level8) {
  return (level8 * 63 * 2 + 255) / (2 * 255);
}
