// Sprite sheets and masks: the tiles PUT with AND and then OR, by the tests' own PUT, draw the
// sheet over any background.
#include <gtest/gtest.h>

#include "convert/basic_checker.h"
#include "convert/convert_run.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

constexpr int ScreenW = 320, ScreenH = 200;
using Screen = std::vector<std::uint8_t>;

enum class Op { And, Or };

// PUT (x, y), array(element), op: the block whose first byte is element's first.
void Put(Screen& screen, const Bytes& array, std::size_t element, int x, int y, Op op) {
  const std::size_t at = 2 * element;
  ASSERT_LE(at + 4, array.size());
  const int w = (array[at] | array[at + 1] << 8) / 8;
  const int h = array[at + 2] | array[at + 3] << 8;
  ASSERT_LE(x + w, ScreenW);
  ASSERT_LE(y + h, ScreenH);
  ASSERT_LE(at + 4 + static_cast<std::size_t>(w * h), array.size());
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      std::uint8_t& p = screen[static_cast<std::size_t>((y + j) * ScreenW + x + i)];
      const std::uint8_t v = array[at + 4 + static_cast<std::size_t>(j * w + i)];
      p = op == Op::And ? p & v : p | v;
    }
  }
}

Screen Pattern() {
  Screen s(ScreenW * ScreenH);
  for (int y = 0; y < ScreenH; ++y) {
    for (int x = 0; x < ScreenW; ++x) {
      s[static_cast<std::size_t>(y * ScreenW + x)] = static_cast<std::uint8_t>(x * 3 + y * 5 + 1);
    }
  }
  return s;
}

std::string Text(const Bytes& b) {
  return {b.begin(), b.end()};
}

TEST(SpriteSheet, TilesThroughTheirMasksDrawTheSheetOverAPattern) {
  // Tiles of 11 x 9 (odd blocks, each padded to an element), 2 pixels apart, 4 x 3 of them;
  // the last two empty, the sixth empty too but before a tile with pixels.
  constexpr int TW = 11, TH = 9, Gap = 2, Cols = 4, Rows = 3;
  constexpr int SW = Cols * TW + (Cols - 1) * Gap, SH = Rows * TH + (Rows - 1) * Gap;
  const auto pal = DistinctPalette();
  std::vector<Rgba> px(SW * SH, Rgba{0, 0, 0, 0});
  std::vector<int> index(SW * SH, -1);  // the colour number, -1 where transparent
  std::uint32_t seed = 11;
  for (int k = 0; k < 10; ++k) {
    if (k == 5) continue;
    const int x0 = (k % Cols) * (TW + Gap), y0 = (k / Cols) * (TH + Gap);
    for (int y = 0; y < TH; ++y) {
      for (int x = 0; x < TW; ++x) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 29) == 0) continue;  // an eighth transparent
        const int c = (seed >> 8) % 4 == 0 ? 0 : static_cast<int>(seed >> 24);  // black too
        const std::size_t at = static_cast<std::size_t>((y0 + y) * SW + x0 + x);
        px[at] = Colour8(pal[static_cast<std::size_t>(c)]);
        index[at] = c;
      }
    }
  }
  Scratch dir;
  Write("GAME.PAL", PalFile(pal));
  Write("sheet.png", RgbaPng(SW, SH, px));
  const Result r = Convert({"sheet.png", "SPR.BSV", "--tiles", "11x9", "--gap=2", "--mask",
                            "--palette", "GAME.PAL", "--basic"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes sprites = BsvData(Read("SPR.BSV"));
  const Bytes masks = BsvData(Read("SPR.MSK"));
  constexpr std::size_t Padded = 4 + TW * TH + 1;
  ASSERT_EQ(sprites.size(), 10 * Padded);  // the empty tiles at the end left out
  ASSERT_EQ(masks.size(), sprites.size());

  // The program: the table of starts and places, and AND then OR.
  const BasicCheck check = CheckBasic(Text(Read("SPR.BAS")));
  std::string faults;
  for (const std::string& f : check.faults) faults += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults;
  EXPECT_EQ(check.loaded, (std::vector<std::string>{"SPR.BSV", "SPR.MSK"}));
  ASSERT_EQ(check.puts.size(), 2u);
  EXPECT_EQ(check.puts[0].array + " " + check.puts[0].action, "msk AND");
  EXPECT_EQ(check.puts[1].array + " " + check.puts[1].action, "pic OR");
  ASSERT_EQ(check.data.size(), 3u * 10);
  std::vector<std::size_t> starts;
  for (std::size_t k = 0; k < 10; ++k) {
    starts.push_back(static_cast<std::size_t>(check.data[3 * k]));
    EXPECT_EQ(starts.back(), k * Padded / 2);
    // Where the program shows it: on the screen, apart from the others on its page.
    const long x = check.data[3 * k + 1], y = check.data[3 * k + 2];
    EXPECT_LE(x + TW, ScreenW);
    EXPECT_LE(y + TH, ScreenH);
  }

  // The same as one program of DATA lines: colours, tiles, masks and the table, all READ.
  ASSERT_EQ(Convert({"sheet.png", "SPRD.BAS", "--tiles", "11x9", "--gap", "2", "--mask",
                     "--palette", "GAME.PAL", "--data"})
                .status,
            0);
  const BasicCheck inData = CheckBasic(Text(Read("SPRD.BAS")));
  EXPECT_TRUE(inData.faults.empty());
  EXPECT_TRUE(inData.loaded.empty());
  EXPECT_EQ(inData.data.size(), 768 + 2 * (sprites.size() / 2) + 3 * 10);
  EXPECT_EQ(std::vector<long>(inData.data.end() - 30, inData.data.end()), check.data);

  // Each tile at its place in the sheet, by the tests' own PUT, over a pattern.
  Screen drawn = Pattern();
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const int x = static_cast<int>(k % Cols) * (TW + Gap),
              y = static_cast<int>(k / Cols) * (TH + Gap);
    Put(drawn, masks, starts[k], x, y, Op::And);
    Put(drawn, sprites, starts[k], x, y, Op::Or);
  }
  Screen expected = Pattern();
  for (int y = 0; y < SH; ++y) {
    for (int x = 0; x < SW; ++x) {
      const int c = index[static_cast<std::size_t>(y * SW + x)];
      if (c >= 0)
        expected[static_cast<std::size_t>(y * ScreenW + x)] = static_cast<std::uint8_t>(c);
    }
  }
  EXPECT_EQ(drawn, expected);

  // Without masks the empty tiles at the end are left out all the same, and transparent pixels
  // take the colour given.
  ASSERT_EQ(Convert({"sheet.png", "PLAIN.BSV", "--tiles", "11x9", "--gap", "2", "--palette",
                     "GAME.PAL", "--transparent", "9"})
                .status,
            0);
  const Bytes plain = BsvData(Read("PLAIN.BSV"));
  ASSERT_EQ(plain.size(), sprites.size());
  for (std::size_t k = 0; k < 10; ++k) {
    const int x0 = static_cast<int>(k % Cols) * (TW + Gap),
              y0 = static_cast<int>(k / Cols) * (TH + Gap);
    for (int y = 0; y < TH; ++y) {
      for (int x = 0; x < TW; ++x) {
        const int c = index[static_cast<std::size_t>((y0 + y) * SW + x0 + x)];
        EXPECT_EQ(plain[k * Padded + 4 + static_cast<std::size_t>(y * TW + x)], c < 0 ? 9 : c);
      }
    }
  }

  // The first N tiles, empty ones included; more than the sheet holds is refused.
  ASSERT_EQ(
      Convert({"sheet.png", "ALL.BSV", "--tiles", "11x9,12", "--gap", "2", "--palette", "GAME.PAL"})
          .status,
      0);
  EXPECT_EQ(BsvData(Read("ALL.BSV")).size(), 12 * Padded);
  const Result more =
      Convert({"sheet.png", "X.BSV", "--tiles", "11x9,13", "--gap", "2", "--palette", "GAME.PAL"});
  EXPECT_EQ(more.status, 1);
  EXPECT_NE(more.err.find("holds 12 tiles of 11x9, not 13"), std::string::npos) << more.err;
  EXPECT_FALSE(fs::exists("X.BSV"));
}

TEST(SpriteSheet, ASingleMaskedPictureAndSheetsTooLargeForABsv) {
  Scratch dir;
  const auto pal = DistinctPalette();
  Write("GAME.PAL", PalFile(pal));
  std::vector<Rgba> px(5 * 3, Rgba{0, 0, 0, 0});
  px[0] = Colour8(pal[7]);
  px[7] = Colour8(pal[0]);
  Write("one.png", RgbaPng(5, 3, px));
  ASSERT_EQ(Convert({"one.png", "ONE.BSV", "--mask", "--palette", "GAME.PAL", "--basic", "--at",
                     "315,197"})
                .status,
            0);
  // One block as GET makes it, unpadded; its mask beside it.
  const Bytes sprite = BsvData(Read("ONE.BSV"));
  const Bytes mask = BsvData(Read("ONE.MSK"));
  ASSERT_EQ(sprite.size(), 4u + 15);
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(sprite[4 + i], i == 0 ? 7 : 0) << i;
    EXPECT_EQ(mask[4 + i], i == 0 || i == 7 ? 0 : 255) << i;
  }
  const BasicCheck check = CheckBasic(Text(Read("ONE.BAS")));
  EXPECT_TRUE(check.faults.empty());
  ASSERT_EQ(check.puts.size(), 2u);
  EXPECT_EQ(check.puts[0].x + "," + check.puts[0].y + " " + check.puts[0].action, "315,197 AND");
  EXPECT_TRUE(check.statements.count("GOSUB"));  // the pattern first

  // 300 tiles of 16 x 16 need 78,000 bytes.
  std::vector<Rgba> big(320 * 240, Colour8(pal[3]));
  Write("big.png", RgbaPng(320, 240, big));
  const Result r = Convert({"big.png", "BIG.BSV", "--tiles", "16x16", "--palette", "GAME.PAL"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("more than the 65,535 a BSV file holds (take fewer with --tiles WxH,N)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Convert({"big.png", "BIG.BSV", "--tiles", "16x16,100", "--palette", "GAME.PAL"}).status,
            0);
}

}  // namespace

}  // namespace morvin
