/*
 * Checks the colour mapping in two ways. The fast lookups are compared with a plain search over
 * all 256 entries, on pseudo-random palettes full of repeats, where picking the wrong one of two
 * equal entries would show. Whole pictures are then mapped onto black and white with and without
 * dithering.
 */
#include "convert/mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "formats/palette.h"

namespace morvin {

namespace {

// The rule written out plainly: every entry, the first of the smallest.
int Plain(const ColourLevels& c, const Palette256& pal, int tolerance) {
  // Starting one above the tolerance lets a distance equal to it still count, and -1 remains if no
  // entry is that near. The strict comparison below keeps the lowest index among equals.
  int best = tolerance + 1, index = -1;
  for (int j = 0; j < 256; ++j) {
    const ColourLevels e = SplitColour(pal[static_cast<std::size_t>(j)]);
    const int d =
        std::max({std::abs(e.red - c.red), std::abs(e.green - c.green), std::abs(e.blue - c.blue)});
    if (d < best) {
      best = d;
      index = j;
    }
  }
  return index;
}

std::vector<Palette256> Palettes() {
  std::vector<Palette256> out;
  std::uint32_t seed = 17;
  auto next = [&](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  Palette256 spread{}, clustered{}, few{};
  for (std::size_t i = 0; i < 256; ++i) {
    spread[i] = PackColour(next(64), next(64), next(64));
    clustered[i] = PackColour(20 + next(8), 30 + next(6), next(64));
    few[i] = i < 5 ? PackColour(next(64), next(64), next(64)) : few[i % 5];  // many repeats
  }
  for (std::size_t i = 0; i < 256; ++i) {
    // Entry 0 copies 255 and entry 252 copies 3, so the copy is now the lower index, now the
    // higher. A source is never itself overwritten, since 255 - i leaves 3 when divided by 9.
    if (i % 9 == 0) spread[i] = spread[255 - i];  // duplicates at either index order
  }
  return {spread, clustered, few};
}

TEST(NearestColour, AgreesWithThePlainRuleForEveryColour) {
  for (const Palette256& pal : Palettes()) {
    NearestColour nearest(pal);
    const PaletteLevels levels(pal);
    for (int r = 0; r < 64; ++r) {
      for (int g = 0; g < 64; ++g) {
        // Tries about a seventh of the blues; the shifting start gives neighbouring rows different
        // ones.
        for (int b = (r + g) % 7; b < 64; b += 7) {
          const int expected = Plain({r, g, b}, pal, 63);
          ASSERT_EQ(nearest(r, g, b), expected) << r << " " << g << " " << b;
          ASSERT_EQ(NearestEntry({r, g, b}, levels, 63), expected);
          // With so small a tolerance many colours have no entry, so the -1 must agree too.
          ASSERT_EQ(NearestEntry({r, g, b}, levels, 4), Plain({r, g, b}, pal, 4));
        }
      }
    }
  }
}

TEST(NearestColour, DitherKeepsExactColoursAndSpreadsTheRest) {
  Palette256 pal{};
  pal[1] = PackColour(63, 63, 63);  // black at 0 and white at 1
  Picture grey;
  grey.width = 64;
  grey.height = 64;
  grey.pixels.assign(64 * 64, Rgba{128, 128, 128, 255});
  const IndexedPicture plain = MapOntoPalette(grey, pal, false, 0);
  const IndexedPicture dithered = MapOntoPalette(grey, pal, true, 0);
  EXPECT_TRUE(std::all_of(plain.pixels.begin(), plain.pixels.end(),
                          [&](std::uint8_t v) { return v == plain.pixels[0]; }));
  const auto white = std::count(dithered.pixels.begin(), dithered.pixels.end(), 1);
  EXPECT_GT(white, 64 * 64 * 45 / 100);  // about half and half
  EXPECT_LT(white, 64 * 64 * 55 / 100);
  Picture black = grey;
  black.pixels.assign(64 * 64, Rgba{0, 0, 0, 255});
  const IndexedPicture none = MapOntoPalette(black, pal, true, 0);
  EXPECT_EQ(std::count(none.pixels.begin(), none.pixels.end(), 0), 64 * 64);
}

}  // namespace

}  // namespace morvin
