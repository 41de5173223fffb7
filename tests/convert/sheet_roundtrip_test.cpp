// A BSV of several blocks becomes a sheet again and comes back as the same blocks; what a sheet
// or a program leaves out or looks for elsewhere is said.
#include <gtest/gtest.h>

#include "convert/convert_run.h"
#include "convert/picture.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

std::vector<Rgba> Noise(int w, int h, std::uint32_t seed, bool holes) {
  const auto pal = DistinctPalette();
  std::vector<Rgba> px;
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    Rgba c = Colour8(pal[seed >> 24]);
    if (holes && (seed >> 8) % 5 == 0) c.a = 0;
    px.push_back(c);
  }
  return px;
}

Bytes BsvData(const Bytes& file) {
  Bytes data(BsvMaxData);
  data.resize(LoadBsvData(file, data));
  return data;
}

TEST(SheetRoundTrip, TheBlocksOfABsvBecomeASheetAndComeBackTheSame) {
  Scratch dir;
  Write("GAME.PAL", PalFile(DistinctPalette()));
  // 3 x 2 tiles of 16x16, one pixel apart.
  Write("sheet.png", RgbaPng(50, 33, Noise(50, 33, 4, true)));
  ASSERT_EQ(
      Convert({"sheet.png", "T.BSV", "--tiles", "16x16", "--gap", "1", "--palette", "GAME.PAL"})
          .status,
      0);
  const Bytes blocks = BsvData(Read("T.BSV"));
  constexpr std::size_t Block = 4 + 16 * 16;
  ASSERT_EQ(blocks.size(), 6 * Block);

  struct Case {
    std::vector<std::string> toSheet;
    const char* sheet;
    int width, height;
    std::vector<std::string> back;  // the options that cut it again
  };
  const Case cases[] = {
      // Every block in a row.
      {{"T.BSV", "row.png"}, "row.png", 96, 16, {"--tiles", "16x16"}},
      {{"T.BSV", "row.gif"}, "row.gif", 96, 16, {"--tiles", "16x16"}},
      {{"T.BSV", "row.bmp"}, "row.bmp", 96, 16, {"--tiles", "16x16"}},
      // In rows as wide as the screen, with the gap asked for.
      {{"T.BSV", "gap.png", "--tiles", "16x16", "--gap", "3"},
       "gap.png",
       6 * 19 - 3,
       16,
       {"--tiles", "16x16", "--gap", "3"}},
      // The first four only.
      {{"T.BSV", "four.png", "--tiles", "16x16,4"}, "four.png", 64, 16, {"--tiles", "16x16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    std::vector<std::string> args = c.toSheet;
    args.insert(args.end(), {"--palette", "GAME.PAL"});
    const Result r = Convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes file = Read(c.sheet);
    const std::string ext = fs::path(c.sheet).extension().string();
    const Picture sheet = ReadPicture(file, ext == ".png"   ? PictureKind::Png
                                            : ext == ".gif" ? PictureKind::Gif
                                                            : PictureKind::Bmp);
    EXPECT_EQ(sheet.width, c.width);
    EXPECT_EQ(sheet.height, c.height);
    std::vector<std::string> back = {c.sheet, "BACK.BSV", "--palette", "GAME.PAL", "--force"};
    back.insert(back.end(), c.back.begin(), c.back.end());
    fs::remove("BACK.BSV");
    const Result again = Convert(back);
    ASSERT_EQ(again.status, 0) << again.err;
    const Bytes taken = BsvData(Read("BACK.BSV"));
    ASSERT_LE(taken.size(), blocks.size());
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), blocks.begin()));
    EXPECT_EQ(taken.size(), c.width == 64 ? 4 * Block : 6 * Block);
  }

  // As MRG text the row of blocks lies on the screen; a single block's BSV stays one picture.
  ASSERT_EQ(Convert({"T.BSV", "T.MRG"}).status, 0);
  EXPECT_GT(fs::file_size("T.MRG"), 0u);
  ASSERT_EQ(Convert({"T.BSV", "T.BAS", "--tiles", "16x16,2"}).status, 0);
  const std::string bas = [] {
    const Bytes b = Read("T.BAS");
    return std::string(b.begin(), b.end());
  }();
  EXPECT_NE(bas.find("' Shows 2 tiles of 16 x 16."), std::string::npos) << bas;
}

// --tiles WxH,N matches only the tiles taken onto the new palette: a tile of 64 colours keeps
// them exactly, whatever the rest of the sheet holds.
TEST(SheetRoundTrip, TheNewPaletteIsMadeFromTheTilesWritten) {
  Scratch dir;
  constexpr int W = 256, H = 128;
  std::vector<Rgba> px;
  std::uint32_t seed = 8;
  for (int i = 0; i < W * H; ++i) {  // thousands of colours beyond the first tile
    seed = seed * 1103515245u + 12345u;
    px.push_back({static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                  static_cast<std::uint8_t>(seed >> 8), 255});
  }
  // The first tile's colour of a pixel: one of 64 levels apart on each channel.
  const auto level = [](int x, int y) { return (x + 16 * y) % 64; };
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int v = level(x, y);
      px[static_cast<std::size_t>(y * W + x)] = {static_cast<std::uint8_t>(Level8(v)),
                                                 static_cast<std::uint8_t>(Level8(63 - v)),
                                                 static_cast<std::uint8_t>(Level8(v / 2)), 255};
    }
  }
  Write("sheet.png", RgbaPng(W, H, px));
  ASSERT_EQ(Convert({"sheet.png", "ONE.BSV", "--tiles", "16x16,1"}).status, 0);
  const Bytes block = BsvData(Read("ONE.BSV"));
  const Bytes pal = Read("ONE.PAL");
  ASSERT_EQ(block.size(), 4u + 256);
  int exact = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int v = level(x, y);
      exact += PaletteEntryAt(pal, block[4 + static_cast<std::size_t>(y * 16 + x)]) ==
               PackColour(v, 63 - v, v / 2);
    }
  }
  EXPECT_EQ(exact, 256);
}

// What the program will not find beside it, and what a sheet's tiles leave out, is said; what
// cannot be made is refused.
TEST(SheetRoundTrip, WarningsAndRefusalsNameWhatIsLeftOutOrMissing) {
  Scratch dir;
  fs::create_directories("game");
  fs::create_directories("pals");
  Write("pals/GAME.PAL", PalFile(DistinctPalette()));
  Write("GAME.PAL", PalFile(DistinctPalette()));
  Write("hero.png", RgbaPng(8, 8, Noise(8, 8, 1, false)));
  Write("wide.png", RgbaPng(40, 20, Noise(40, 20, 2, false)));
  Write("sheet.png", RgbaPng(32, 16, Noise(32, 16, 3, false)));
  Write("ONE.BSV", BsvFile(MakeBlock(4, 4, Bytes(16, 1)), 20));
  const std::string longName = std::string(170, 'L') + ".BSV";
  Write(longName, Read("ONE.BSV"));
  ASSERT_EQ(Convert({"sheet.png", "T.BSV", "--tiles", "16x16"}).status, 0);
  const Bytes sheetBsv = Read("T.BSV");
  // 21 blocks of 16x16: 336 pixels side by side.
  Write("strip.png", RgbaPng(336, 16, Noise(336, 16, 5, false)));
  ASSERT_EQ(Convert({"strip.png", "STRIP.BSV", "--tiles", "16x16"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;  // in the messages; empty: none at all
    std::string input = {};
  };
  const Case cases[] = {
      {{"hero.png", "game/HERO.BSV", "--palette", "pals/GAME.PAL", "--basic"},
       0,
       "warning: game/HERO.BAS opens GAME.PAL in the directory it runs in, but pals/GAME.PAL is "
       "not beside it: copy it there"},
      {{"hero.png", "game/H2.BSV", "--basic", "--mask"}, 0, ""},
      {{"ONE.BSV", "game/ONE.BAS"},
       0,
       "warning: game/ONE.BAS opens ONE.BSV in the directory it runs in, but ONE.BSV is not "
       "beside it"},
      {{"ONE.BSV", "ONE.BAS", "--palette", "pals/GAME.PAL"}, 0, "but pals/GAME.PAL is not beside"},
      {{"ONE.BSV", "game/D.BAS", "--data", "--palette", "pals/GAME.PAL"}, 0, ""},
      {{"wide.png", "W.BSV", "--tiles", "16x16"},
       0,
       "warning: wide.png is 40x20: its tiles of 16x16 leave out 8 columns at the right and 4 "
       "rows at the bottom of its pixels"},
      {{"wide.png", "W2.BSV", "--tiles", "16x16", "--gap", "8"},
       0,
       "leave out 4 rows at the bottom of its pixels"},
      {{"wide.png", "W3.BSV", "--tiles", "16x16,2"}, 0, ""},
      {{"T.BSV", "X.BAS", "--at", "1,1"}, 2, "--at places a single block, and T.BSV holds 2"},
      {{"-", "X.BAS", "--from", "bsv"},
       2,
       "standard input has none",
       std::string(sheetBsv.begin(), sheetBsv.end())},
      {{"T.BSV", "x.png", "--tiles", "8x8"}, 1, "T.BSV: holds blocks of 16x16, not 8x8"},
      {{"T.BSV", "x.png", "--tiles", "16x16,3"}, 1, "T.BSV: holds 2 blocks, not 3"},
      {{longName, "LONG.BAS"}, 2, "is too long for a line of a BASIC program"},
      {{"STRIP.BSV", "S.MRG"},
       1,
       "STRIP.BSV: the 21 blocks of 16x16 side by side, 336x16 at 0,0, reach off the 320x200 "
       "screen (--tiles 16x16 lays them out in rows of the screen)\n"},
      {{"STRIP.BSV", "S.MRG", "--at", "0,0"},
       1,
       "reach off the 320x200 screen (--tiles 16x16, without --at, lays them out in rows of the "
       "screen)\n"},
      {{"STRIP.BSV", "S.MRG", "--tiles", "16x16"}, 0, "more than a QuickBasic module of 64 KB"},
      {{"ONE.BSV", "O.MRG", "--at", "318,0"},
       1,
       "ONE.BSV: the 4x4 box at 318,0 reaches off the 320x200 screen\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Result r = Convert(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.says.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
}

}  // namespace

}  // namespace morvin
