// The BASIC programs morvin-convert writes, run by the tests' own interpreter as QuickBasic 4.5
// would run them: every array BLOAD fills holds the file's data, every READ and NEXT stays in
// range, every PUT draws a block inside its array onto the screen, and the picture shown is the
// one converted.
#include <gtest/gtest.h>

#include "convert/basic_checker.h"
#include "convert/basic_interpreter.h"
#include "convert/convert_run.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

std::string Text(const Bytes& b) {
  return {b.begin(), b.end()};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// The block's pixels as PUT at (x, y) left them on the page.
bool Shows(const BasicRun::Screen& page, const Bytes& block, int x, int y) {
  const int w = (block[0] | block[1] << 8) / 8, h = block[2] | block[3] << 8;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (page[static_cast<std::size_t>((y + j) * 320 + x + i)] !=
          block[4 + static_cast<std::size_t>(j * w + i)]) {
        return false;
      }
    }
  }
  return true;
}

// The work file UNDO2.BSV as the program leaves it: the canvas's block, then the rest of its
// 64,004-byte buffer.
Bytes Undo2() {
  Bytes canvas(268 * 134);
  for (std::size_t i = 0; i < canvas.size(); ++i) canvas[i] = static_cast<std::uint8_t>(i * 7);
  Bytes data = MakeBlock(268, 134, canvas);
  while (data.size() < 64004) data.push_back(static_cast<std::uint8_t>(data.size() * 13));
  return BsvFile(data, data.size());
}

TEST(BasicRuns, EveryProgramRunsInItsBoundsAndShowsItsPicture) {
  Scratch dir;
  fs::create_directories("game");
  Write("GAME.PAL", PalFile(DistinctPalette()));
  Write("small.png", RgbaPng(40, 30, Noise(40, 30, 1)));
  Write("odd.png", RgbaPng(41, 31, Noise(41, 31, 2)));
  Write("full.png", RgbaPng(320, 200, Noise(320, 200, 3)));
  Write("sheet.png", RgbaPng(50, 33, Noise(50, 33, 4, true)));
  Write("many.png", RgbaPng(320, 160, Noise(320, 160, 5)));  // 200 tiles of 16x16
  Write("tall.png", RgbaPng(211, 310, Noise(211, 310, 6)));  // 31 tiles: 65,534 bytes
  Write("big.png", RgbaPng(320, 320, Noise(320, 320, 7)));
  Write("UNDO2.BSV", Undo2());
  struct Case {
    std::vector<std::vector<std::string>> commands;
    std::string program;
    std::size_t pages;
    // The single picture's block and its place, else empty.
    std::string block;
    int x, y;
    // The BSV of a sheet's tiles, and how many tiles a page shows: each page begins with its
    // first tile at the top-left corner.
    std::string sheet = {};
    std::size_t perPage = 0;
  };
  const Case cases[] = {
      {{{"small.png", "S.BSV", "--basic"}}, "S.BAS", 1, "S.BSV", 0, 0},
      {{{"odd.png", "O.BSV", "--basic", "--at", "279,169"}}, "O.BAS", 1, "O.BSV", 279, 169},
      {{{"small.png", "P.BSV", "--basic", "--palette", "GAME.PAL"}}, "P.BAS", 1, "P.BSV", 0, 0},
      {{{"full.png", "F.BSV", "--basic"}}, "F.BAS", 1, "F.BSV", 0, 0},
      {{{"F.BSV", "FB.BAS", "--palette", "GAME.PAL"}}, "FB.BAS", 1, "F.BSV", 0, 0},
      {{{"O.BSV", "OD.BAS", "--data", "--at", "5,6"}}, "OD.BAS", 1, "O.BSV", 5, 6},
      {{{"full.png", "FD.BAS", "--data"}, {"full.png", "FD.BSV"}}, "FD.BAS", 1, "FD.BSV", 0, 0},
      {{{"small.png", "M.BSV", "--mask", "--basic", "--at", "10,10"}}, "M.BAS", 1, "", 0, 0},
      // The work file: its whole length BLOADed, its first block shown.
      {{{"UNDO2.BSV", "U.BAS"}}, "U.BAS", 1, "UNDO2.BSV", 0, 0},
      {{{"UNDO2.BSV", "game/C2.BAS"}}, "game/C2.BAS", 1, "", 0, 0},
      // Sheets: tiles a screenful at a time, masked, in DATA lines, and a BSV of tiles again.
      {{{"sheet.png", "T.BSV", "--tiles", "16x16", "--gap", "1", "--basic"}}, "T.BAS", 1, "", 0, 0},
      {{{"many.png", "MANY.BSV", "--tiles", "16x16", "--basic"}},
       "MANY.BAS",
       2,
       "",
       0,
       0,
       "MANY.BSV",
       160},
      {{{"many.png", "MM.BSV", "--tiles", "16x16", "--mask", "--basic"}}, "MM.BAS", 2, "", 0, 0},
      {{{"T.BSV", "TB.BAS"}}, "TB.BAS", 1, "", 0, 0},
      {{{"MANY.BSV", "MB.BAS", "--data"}}, "MB.BAS", 2, "", 0, 0, "MANY.BSV", 160},
      {{{"tall.png", "TALL.BAS", "--tiles", "211x10", "--data"},
        {"tall.png", "TALL.BSV", "--tiles", "211x10"}},
       "TALL.BAS",
       3,
       "",
       0,
       0,
       "TALL.BSV",
       14},
      {{{"big.png", "BIG.BSV", "--tiles", "32x32,31", "--mask", "--basic"}},
       "BIG.BAS",
       1,
       "",
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    for (const std::vector<std::string>& command : c.commands) {
      const Result r = Convert(command);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string program = Text(Read(c.program));
    const BasicCheck check = CheckBasic(program);
    EXPECT_TRUE(check.faults.empty()) << Joined(check.faults);
    if (c.program == "game/C2.BAS") Write("game/UNDO2.BSV", Undo2());  // as the warning says
    const BasicRun run = RunBasic(program, fs::path(c.program).parent_path());
    EXPECT_TRUE(run.faults.empty()) << Joined(run.faults);
    EXPECT_EQ(run.pages.size(), c.pages);
    if (!c.block.empty() && !run.pages.empty()) {
      EXPECT_TRUE(Shows(run.pages.back(), BsvData(Read(c.block)), c.x, c.y));
    }
    if (!c.sheet.empty()) {
      const Bytes tiles = BsvData(Read(c.sheet));
      const std::size_t size =
          4 + static_cast<std::size_t>((tiles[0] | tiles[1] << 8) / 8) * (tiles[2] | tiles[3] << 8);
      const std::size_t padded = size + size % 2;
      for (std::size_t page = 0; page < run.pages.size(); ++page) {
        const std::size_t first = page * c.perPage * padded;
        ASSERT_LT(first, tiles.size());
        EXPECT_TRUE(Shows(run.pages[page],
                          Bytes(tiles.begin() + static_cast<std::ptrdiff_t>(first),
                                tiles.begin() + static_cast<std::ptrdiff_t>(first + size)),
                          0, 0))
            << "page " << page;
      }
    }
  }
}

// The colours the program sets are the palette file's, and a missing file is said, not read as
// black.
TEST(BasicRuns, TheProgramSetsThePalettesColoursOrSaysThatItIsMissing) {
  Scratch dir;
  Write("GAME.PAL", PalFile(DistinctPalette()));
  Write("small.png", RgbaPng(8, 8, Noise(8, 8, 9)));
  ASSERT_EQ(Convert({"small.png", "S.BSV", "--basic", "--palette", "GAME.PAL"}).status, 0);
  const std::string program = Text(Read("S.BAS"));
  const BasicRun run = RunBasic(program, ".");
  ASSERT_TRUE(run.faults.empty()) << Joined(run.faults);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(run.palette[i], DistinctPalette()[i]) << i;
  fs::remove("GAME.PAL");
  const BasicRun missing = RunBasic(program, ".");
  EXPECT_TRUE(missing.faults.empty()) << Joined(missing.faults);
  EXPECT_EQ(missing.printed,
            std::vector<std::string>{"GAME.PAL is missing: it holds the picture's colours."});
  EXPECT_TRUE(missing.pages.empty());
}

// The interpreter stops where QuickBasic would go wrong.
TEST(BasicRuns, TheInterpreterFaultsWhereQuickBasicWouldGoWrong) {
  Scratch dir;
  Write("A.BSV", BsvFile(MakeBlock(4, 4, Bytes(16, 1)), 20));
  const std::string head = "DEFINT A-Z\r\nDIM pic(0 TO 5)\r\nSCREEN 13\r\n";
  const struct {
    std::string program;
    const char* fault;  // empty: none
  } cases[] = {
      {head + "DEF SEG = VARSEG(pic(0))\r\nBLOAD \"A.BSV\", VARPTR(pic(0))\r\nEND\r\n",
       "8 bytes past the array"},
      {"DIM pic(0 TO 9)\r\nDEF SEG = VARSEG(pic(0))\r\nBLOAD \"A.BSV\", VARPTR(pic(0))\r\n"
       "DEF SEG\r\nPUT (316, 0), pic, PSET\r\nSLEEP\r\n",
       ""},
      {"DIM pic(0 TO 9)\r\nDEF SEG = VARSEG(pic(0))\r\nBLOAD \"A.BSV\", VARPTR(pic(0))\r\n"
       "PUT (317, 0), pic, PSET\r\n",
       "off the screen"},
      {"DIM pic(0 TO 9)\r\nDEF SEG = VARSEG(pic(0))\r\nBLOAD \"A.BSV\", VARPTR(pic(0))\r\n"
       "PUT (0, 0), pic(2), PSET\r\n",
       "reaches past pic"},
      {head + "FOR i = 0 TO 6\r\n  READ pic(i)\r\nNEXT i\r\nDATA 1,2,3,4,5,6,7\r\n",
       "Subscript out of range"},
      {head + "FOR i = 0 TO 5\r\n  READ pic(i)\r\nNEXT i\r\nDATA 1,2,3\r\n", "Out of DATA"},
      {"DEFINT A-Z\r\nFOR i = 32760 TO 32767\r\nNEXT i\r\n", "Overflow"},
      {"DEFINT A-Z\r\nFOR i = 32760 TO 32766\r\nNEXT i\r\n", ""},
      {"DEFINT A-Z\r\nDIM c AS LONG\r\nFOR i = 0 TO 255\r\n  GET #1, i * 256 + 1, c\r\nNEXT i\r\n",
       "Overflow"},
      {"DEFINT A-Z\r\nDIM pic(0 TO 1)\r\nREAD pic(0)\r\nDATA 40000\r\n", "Overflow"},
      {"DEFINT A-Z\r\nPALETTE 1, 64\r\n", "PALETTE 1, 64"},
      {"BLOAD \"NONE.BSV\", VARPTR(pic(0))\r\n", "DEF SEG"},
  };
  for (const auto& c : cases) {
    const BasicRun r = RunBasic(c.program, ".");
    const std::string all = Joined(r.faults);
    if (std::string(c.fault).empty()) {
      EXPECT_TRUE(r.faults.empty()) << c.program << all;
    } else {
      EXPECT_NE(all.find(c.fault), std::string::npos) << c.program << all;
    }
  }
}

}  // namespace

}  // namespace morvin
