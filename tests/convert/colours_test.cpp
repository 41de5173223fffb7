// How morvin-convert gives a picture its colours, in-process: pictures that keep their numbers,
// exact colours when few, levels times 4, the perceptual match onto a palette and its error
// diffusion, and the GIF writer's colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "convert/encode_test_util.h"
#include "convert/mapping.h"
#include "formats/palette.h"

namespace morvin {

namespace {

std::uint32_t Next(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// An indexed picture of `w` x `h` over `palette`, the indexes given.
Picture Indexed(int w, int h, const std::vector<Rgba>& palette, std::vector<std::uint8_t> indexes) {
  Picture pic;
  pic.width = w;
  pic.height = h;
  pic.palette = palette;
  pic.indexes = std::move(indexes);
  for (std::uint8_t k : pic.indexes) pic.pixels.push_back(palette[k]);
  return pic;
}

std::vector<Rgba> RandomColours(std::size_t n, std::uint32_t seed) {
  std::vector<Rgba> out;
  while (out.size() < n) {
    const std::uint32_t v = Next(seed);
    const Rgba c{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), 255};
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

PackedColor Rounded(const Rgba& c) {
  return PackColour(Level6(c.r), Level6(c.g), Level6(c.b));
}

TEST(NewPalette, PalettePicturesKeepTheirNumbersWithTransparencyToo) {
  // As Pillow's quantize(64) with transparency=0 writes it: entry 0 transparent, and a GIF's
  // way: entry 5 transparent while an opaque pixel uses entry 0.
  std::vector<Rgba> palette = RandomColours(64, 3);
  palette[0].a = 0;
  std::vector<std::uint8_t> indexes;
  std::uint32_t seed = 11;
  for (int i = 0; i < 40 * 30; ++i) indexes.push_back(static_cast<std::uint8_t>(Next(seed) % 64));
  const Picture rose = Indexed(40, 30, palette, indexes);

  const IndexedPicture kept = NewPalette(rose, 256, false, 0);
  EXPECT_EQ(kept.pixels, indexes);
  EXPECT_EQ(kept.palette[0], 0);
  for (std::size_t k = 1; k < 64; ++k) EXPECT_EQ(kept.palette[k], Rounded(palette[k])) << k;
  // Another transparent index that no opaque pixel uses: only the transparent pixels move.
  const IndexedPicture seven = NewPalette(rose, 64, false, 70);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    ASSERT_EQ(seven.pixels[i], indexes[i] == 0 ? 70 : indexes[i]);
  }

  std::vector<Rgba> gif = palette;
  gif[0].a = 255;
  gif[5].a = 0;
  const IndexedPicture swapped = NewPalette(Indexed(40, 30, gif, indexes), 256, false, 0);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const std::uint8_t k = indexes[i];
    ASSERT_EQ(swapped.pixels[i], k == 5 ? 0 : k == 0 ? 5 : k) << i;
  }
  EXPECT_EQ(swapped.palette[5], Rounded(gif[0]));
  EXPECT_EQ(swapped.palette[0], 0);
}

TEST(NewPalette, PalettePicturesThatDoNotFitTakeTheirColoursAnew) {
  std::vector<Rgba> palette = RandomColours(32, 5);
  // Entries 20 and 30 used: more than --colours 16 holds, but 2 colours fit it exactly.
  const Picture high = Indexed(4, 1, palette, {20, 30, 30, 20});
  const IndexedPicture a = NewPalette(high, 16, false, 0);
  EXPECT_EQ(a.pixels, (std::vector<std::uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(a.palette[0], Rounded(palette[20]));
  EXPECT_EQ(a.palette[1], Rounded(palette[30]));
  // Two transparent entries while an opaque pixel uses entry 0: the colours come exactly, the
  // transparent pixels as 0.
  palette[3].a = palette[4].a = 0;
  const IndexedPicture b = NewPalette(Indexed(4, 1, palette, {3, 0, 4, 9}), 256, false, 0);
  EXPECT_EQ(b.pixels, (std::vector<std::uint8_t>{0, 1, 0, 2}));
  EXPECT_EQ(b.palette[1], Rounded(palette[0]));
  EXPECT_EQ(b.palette[2], Rounded(palette[9]));
}

TEST(NewPalette, FewColoursAreTakenExactlyAndMoreAreQuantized) {
  const std::vector<Rgba> colours = RandomColours(16, 9);
  Picture pic;
  pic.width = 32;
  pic.height = 8;
  std::uint32_t seed = 4;
  for (int i = 0; i < 32 * 8; ++i) pic.pixels.push_back(colours[Next(seed) % 16]);
  for (int transparentAt : {-1, 7}) {
    Picture p = pic;
    if (transparentAt >= 0) p.pixels[static_cast<std::size_t>(transparentAt)].a = 0;
    // 16 colours and one transparent entry need 17.
    const IndexedPicture out = NewPalette(p, transparentAt >= 0 ? 17 : 16, true, 0);
    std::set<std::uint8_t> used;
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
      if (static_cast<int>(i) == transparentAt) {
        EXPECT_EQ(out.pixels[i], 0);
        continue;
      }
      ASSERT_EQ(out.palette[out.pixels[i]], Rounded(p.pixels[i])) << i;
      used.insert(out.pixels[i]);
    }
    EXPECT_EQ(used.size(), 16u);
    EXPECT_EQ(used.count(0), transparentAt >= 0 ? 0u : 1u);
  }
  // 300 colours into 8: quantized, 8 entries at most.
  Picture many;
  many.width = 300;
  many.height = 1;
  many.pixels = RandomColours(300, 2);
  const IndexedPicture q = NewPalette(many, 8, false, 0);
  EXPECT_LE(std::set<std::uint8_t>(q.pixels.begin(), q.pixels.end()).size(), 8u);
  EXPECT_LT(*std::max_element(q.pixels.begin(), q.pixels.end()), 8);
}

TEST(NewPalette, ASixteenBitGreyRampTakesTheNearestLevelOfEachGrey) {
  // 100 greys from 0 to 65535 in a 16-bit PNG; the error in 8-bit units against the 16-bit
  // level, which rounding to 6 bits keeps within half a 6-bit step.
  encode::Bytes image;
  std::vector<double> want;
  for (int i = 0; i < 100; ++i) {
    const auto v = static_cast<std::uint16_t>((i * 65535 * 2 + 99) / (2 * 99));
    image.resize(image.size() + 2);
    std::memcpy(image.data() + image.size() - 2, &v, 2);  // libspng takes the host's order
    want.push_back(v / 257.0);
  }
  const Picture ramp =
      ReadPicture(encode::Png(100, 1, SPNG_COLOR_TYPE_GRAYSCALE, 16, image), PictureKind::Png);
  const IndexedPicture out = NewPalette(ramp, 256, false, 0);
  double sum = 0, worst = 0;
  for (std::size_t i = 0; i < 100; ++i) {
    const ColourLevels c = SplitColour(out.palette[out.pixels[i]]);
    ASSERT_EQ(c.red, c.green);
    ASSERT_EQ(c.red, c.blue);
    const double e = std::abs(Level8(c.red) - want[i]);
    sum += e;
    worst = std::max(worst, e);
  }
  EXPECT_LT(sum / 100, 1.01);
  EXPECT_LT(worst, 255.0 / 63 / 2 + 0.01);
}

TEST(NewPalette, LevelsTimesFourAreReadAsTheSixBitLevelsTheyHold) {
  // A palette picture and a truecolour one whose every level is a multiple of 4.
  const std::vector<Rgba> vga = {{252, 0, 128, 255}, {168, 84, 0, 255}, {4, 8, 12, 255}};
  const Picture indexed = Indexed(3, 1, vga, {0, 1, 2});
  Picture truecolour = indexed;
  truecolour.indexes.clear();
  truecolour.palette.clear();
  for (const Picture& pic : {indexed, truecolour}) {
    const IndexedPicture out = NewPalette(pic, 256, false, 0);
    EXPECT_EQ(out.palette[out.pixels[0]], PackColour(63, 0, 32));
    EXPECT_EQ(out.palette[out.pixels[1]], PackColour(42, 21, 0));
    EXPECT_EQ(out.palette[out.pixels[2]], PackColour(1, 2, 3));
  }
  // Onto a palette holding those very colours the indexes stay.
  Palette256 game{};
  game[0] = PackColour(63, 0, 32);
  game[1] = PackColour(42, 21, 0);
  game[2] = PackColour(1, 2, 3);
  EXPECT_EQ(MapOntoPalette(indexed, game, true, 9).pixels, (std::vector<std::uint8_t>{0, 1, 2}));
  // One level off the multiples of 4 and all of them round: 252 is level 62.
  Picture off = truecolour;
  off.pixels[2].b = 13;
  EXPECT_EQ(NewPalette(off, 256, false, 0).palette[0], PackColour(62, 0, 32));
}

std::vector<Palette256> Palettes() {
  std::vector<Palette256> out;
  std::uint32_t seed = 17;
  const auto below = [&seed](std::uint32_t n) { return static_cast<int>(Next(seed) % n); };
  Palette256 spread{}, clustered{}, few{}, vga{};
  for (std::size_t i = 0; i < 256; ++i) {
    spread[i] = PackColour(below(64), below(64), below(64));
    clustered[i] = PackColour(20 + below(8), 30 + below(6), below(64));
    few[i] = i < 5 ? PackColour(below(64), below(64), below(64)) : few[i % 5];
    vga[i] = PackColour(DefaultPalette()[i].r, DefaultPalette()[i].g, DefaultPalette()[i].b);
  }
  for (std::size_t i = 0; i < 256; i += 9) spread[i] = spread[255 - i];  // duplicates
  return {spread, clustered, few, vga};
}

// The perceptual rule written out plainly: every entry, the first of the smallest.
int PlainPerceptual(int r, int g, int b, const Palette256& pal) {
  int best = -1, index = -1;
  for (int j = 0; j < 256; ++j) {
    const ColourLevels e = SplitColour(pal[static_cast<std::size_t>(j)]);
    const int dr = Level8(e.red) - r, dg = Level8(e.green) - g, db = Level8(e.blue) - b;
    const int d = 3 * dr * dr + 4 * dg * dg + 3 * db * db;
    if (best < 0 || d < best) {
      best = d;
      index = j;
    }
  }
  return index;
}

TEST(PerceptualColour, AgreesWithThePlainRuleForColoursAllOver) {
  for (const Palette256& pal : Palettes()) {
    PerceptualColour nearest(pal);
    for (int r = 0; r < 256; r += 5) {
      for (int g = (r / 5) % 3; g < 256; g += 7) {
        for (int b = (r + g) % 11; b < 256; b += 11) {
          ASSERT_EQ(nearest(r, g, b), PlainPerceptual(r, g, b, pal)) << r << " " << g << " " << b;
        }
      }
    }
  }
}

// A smooth picture of every hue and lightness.
Picture Plasma(int w, int h) {
  Picture pic;
  pic.width = w;
  pic.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      pic.pixels.push_back({static_cast<std::uint8_t>(x * 255 / (w - 1)),
                            static_cast<std::uint8_t>(y * 255 / (h - 1)),
                            static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2)), 255});
    }
  }
  return pic;
}

// The mean difference per channel of the picture and its mapping, over blocks of `block` x
// `block` pixels (1: pixel by pixel; larger: as the eye sees a dithered picture).
double MeanError(const Picture& pic, const IndexedPicture& out, int block) {
  double sum = 0;
  int count = 0;
  for (int by = 0; by + block <= pic.height; by += block) {
    for (int bx = 0; bx + block <= pic.width; bx += block) {
      int want[3] = {}, got[3] = {};
      for (int y = by; y < by + block; ++y) {
        for (int x = bx; x < bx + block; ++x) {
          const auto i = static_cast<std::size_t>(y * pic.width + x);
          const ColourLevels c = SplitColour(out.palette[out.pixels[i]]);
          const Rgba& p = pic.pixels[i];
          want[0] += p.r, want[1] += p.g, want[2] += p.b;
          got[0] += Level8(c.red), got[1] += Level8(c.green), got[2] += Level8(c.blue);
        }
      }
      for (int k = 0; k < 3; ++k) sum += std::abs(want[k] - got[k]) / double(block * block);
      count += 3;
    }
  }
  return sum / count;
}

TEST(MapOntoPalette, ThePerceptualMatchIsCloserThanTheLargestChannelRule) {
  const Picture plasma = Plasma(160, 100);
  Palette256 vga{};
  for (std::size_t i = 0; i < 256; ++i) {
    vga[i] = PackColour(DefaultPalette()[i].r, DefaultPalette()[i].g, DefaultPalette()[i].b);
  }
  const IndexedPicture byEye = MapOntoPalette(plasma, vga, false, 0);
  const IndexedPicture byChannel = MapOntoPalette(plasma, vga, false, 0, MatchRule::MaxChannel);
  EXPECT_LT(MeanError(plasma, byEye, 1), 0.9 * MeanError(plasma, byChannel, 1));
  // MORVIN's own rule is its palette conversion's, colour by colour.
  NearestColour nearest(vga);
  for (std::size_t i = 0; i < plasma.pixels.size(); ++i) {
    const Rgba& c = plasma.pixels[i];
    ASSERT_EQ(byChannel.pixels[i], nearest(Level6(c.r), Level6(c.g), Level6(c.b))) << i;
  }
}

TEST(MapOntoPalette, ErrorDiffusionKeepsTheColourOfEveryPartOfThePicture) {
  // Sixteen greys: a ramp falls between them almost everywhere.
  Palette256 greys{};
  for (std::size_t i = 0; i < 16; ++i) {
    const int v = static_cast<int>(i) * 63 / 15;
    greys[i] = PackColour(v, v, v);
  }
  Picture ramp;
  ramp.width = 256;
  ramp.height = 64;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 256; ++x) {
      const auto v = static_cast<std::uint8_t>(x);
      ramp.pixels.push_back({v, v, v, 255});
    }
  }
  for (MatchRule rule : {MatchRule::Perceptual, MatchRule::MaxChannel}) {
    const IndexedPicture plain = MapOntoPalette(ramp, greys, false, 0, rule);
    const IndexedPicture dithered = MapOntoPalette(ramp, greys, true, 0, rule);
    // Seen in blocks of 8 x 8 the dithered ramp is within half a level, a tenth of the plain
    // one's error (the greys lie 17 levels apart).
    EXPECT_GT(MeanError(ramp, plain, 8), 2.0);
    EXPECT_LT(MeanError(ramp, dithered, 8), 0.5);
    EXPECT_LT(MeanError(ramp, dithered, 8), MeanError(ramp, plain, 8) / 10);
    // Rows dithered leftwards as rightwards: no drift between the two halves of a row pair.
    for (int y : {10, 11}) {
      int sum = 0;
      for (int x = 0; x < 256; ++x) {
        const auto i = static_cast<std::size_t>(y * 256 + x);
        sum += Level8(SplitColour(greys[dithered.pixels[i]]).red) - x;
      }
      EXPECT_LT(std::abs(sum) / 256.0, 1.0) << y;
    }
  }
}

TEST(WriteGif, TheColourTableIsTheSmallestThatHoldsEveryIndex) {
  Palette256 pal{};
  for (std::size_t i = 0; i < 256; ++i) {
    pal[i] = PackColour(static_cast<int>(i % 64), static_cast<int>(i / 4),
                        63 - static_cast<int>(i % 64));
  }
  for (const auto& [top, entries] : {std::pair{0, 2},
                                     {1, 2},
                                     {2, 4},
                                     {3, 4},
                                     {15, 16},
                                     {16, 32},
                                     {127, 128},
                                     {128, 256},
                                     {255, 256}}) {
    IndexedPicture pic;
    pic.width = 20;
    pic.height = 10;
    pic.palette = pal;
    for (int i = 0; i < 200; ++i) pic.pixels.push_back(static_cast<std::uint8_t>(i % (top + 1)));
    const std::vector<std::uint8_t> gif = WriteGif(pic);
    SCOPED_TRACE(top);
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    EXPECT_EQ(2 << (gif[10] & 7), entries);
    const Picture back = ReadPicture(gif, PictureKind::Gif);
    ASSERT_EQ(back.palette.size(), static_cast<std::size_t>(entries));
    EXPECT_EQ(back.indexes, pic.pixels);
    for (std::size_t k = 0; k < back.palette.size(); ++k) {
      EXPECT_EQ(Rounded(back.palette[k]), pal[k]) << k;
    }
  }
}

}  // namespace

}  // namespace morvin
