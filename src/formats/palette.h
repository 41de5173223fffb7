#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvin {

// red + 256 * green + 65536 * blue, each 0..63; -1 leaves a register alone.
using PackedColor = std::int32_t;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;  // 6-bit levels
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard VGA 256-colour default palette, loaded when the graphics mode is entered.
const std::array<Rgb, 256>& DefaultPalette();

struct ColourLevels {
  int red = 0, green = 0, blue = 0;
};
ColourLevels SplitColour(PackedColor value);
PackedColor PackColour(int red, int green, int blue);

// Palette files: 256 slots of 128 bytes, the first four of slot i the PackedColor of register
// i. A file written from scratch ends right after the last entry.
inline constexpr std::size_t PaletteSlotBytes = 128;
inline constexpr std::size_t PaletteEntryBytes = 4;
inline constexpr std::size_t PaletteFileBytes = 255 * PaletteSlotBytes + PaletteEntryBytes;

// Entry i of a palette file's bytes; bytes past the end count as 0, also inside an entry cut by
// the end.
PackedColor PaletteEntryAt(std::span<const std::uint8_t> bytes, int index);
// All 256 entries.
void ReadPaletteSlots(std::span<const std::uint8_t> bytes, std::span<PackedColor, 256> table);
// The entries written into a file's bytes: a shorter file grows to a whole palette file, a
// longer one keeps its length and every byte outside the entries.
void WritePaletteSlots(std::vector<std::uint8_t>& bytes, std::span<const PackedColor, 256> table);

// A palette's components, with its entries in the order of their red levels (equal reds in
// index order), for the nearest-colour search.
struct PaletteLevels {
  explicit PaletteLevels(std::span<const PackedColor, 256> palette);
  std::array<std::int32_t, 256> red{}, green{}, blue{};
  std::array<std::uint8_t, 256> byRed{};
};

// The lowest index of the palette whose largest component difference to the colour is the
// smallest, when that difference is at most `tolerance`; -1 otherwise.
int NearestEntry(const ColourLevels& colour, const PaletteLevels& palette, int tolerance);
// The same when every entry not among `candidates` (ascending indexes) is known to lie farther
// from the colour than the nearest of them.
int NearestEntry(const ColourLevels& colour, const PaletteLevels& palette, int tolerance,
                 std::span<const std::uint8_t> candidates);

// Six-bit levels to eight and back, so that a round trip from six bits is exact.
constexpr int Level8(int level6) {  // round(v * 255 / 63)
  return (level6 * 255 * 2 + 63) / (2 * 63);
}
constexpr int Level6(int level8) {  // round(v * 63 / 255)
  return (level8 * 63 * 2 + 255) / (2 * 255);
}

}  // namespace morvin
