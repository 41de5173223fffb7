// The BASIC programs morvin-convert writes, read by the tests' own QuickBasic statement checker.
#include "convert/basic.h"

#include <gtest/gtest.h>

#include "convert/basic_checker.h"
#include "convert/convert_run.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

// Ends every line with CR LF, the last one too, because the checker reports a line without CR; the
// one case that wants that fault spells its program out by hand.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string t;
  for (const char* l : lines) t += std::string(l) + "\r\n";
  return t;
}

// A DATA line of 252 characters.
std::string LongData() {
  // The length grows from 6 by two characters a turn, so it stays even: at 250 it is still below
  // 251, one more ",1" is added and the loop ends at 252, just past the limit of 250.
  std::string line = "DATA 1";
  while (line.size() < 251) line += ",1";
  return line;
}

// The checker finds what QuickBasic 4.5 would stumble on.
TEST(BasicChecker, FindsWhatQuickBasicWouldRefuse) {
  struct Case {
    std::string program;
    const char* fault;  // empty: none
  };
  // Sizes count both bounds at two bytes an element: 0 TO 32002 is 32003 elements, 64006 bytes,
  // and two arrays of 0 TO 9000 make 2 x 18002 = 36004. Several faulty programs stand beside a
  // near twin that passes, so a check that grows too strict fails here as well.
  const Case cases[] = {
      {Lines({"DEFINT A-Z", "DIM pic(0 TO 602)", "SCREEN 13", "END"}), ""},
      {Lines({"DIM pic(0 TO 32002)"}), "a static array of 64006 bytes"},
      {Lines({"'$DYNAMIC", "DIM pic(0 TO 32002)"}), ""},
      {Lines({"REDIM pic(0 TO 32002)"}), ""},
      {Lines({"BLOAD \"a\"b.BSV\", VARPTR(pic(0))"}), "a string is not closed"},
      {Lines({"OPEN \"X.PAL\" FOR BINARY AS #1"}), "not checked to exist first"},
      {Lines({"OPEN \"X.PAL\" FOR INPUT AS #1", "OPEN \"X.PAL\" FOR BINARY AS #1"}),
       "not checked to exist first"},
      {Lines({"ON ERROR GOTO Nope", "OPEN \"X.PAL\" FOR INPUT AS #1", "CLOSE #1", "ON ERROR GOTO 0",
              "OPEN \"X.PAL\" FOR BINARY AS #1"}),
       "no label Nope"},
      {Lines({"SLEEP: SCREEN 0"}), "more than one statement"},
      {Lines({"DATA 1,2: DATA 3"}), "more than one statement"},
      {Lines({LongData().c_str()}), "longer than 250"},
      {Lines({"DIM pic(0 TO 9000)", "DIM msk(0 TO 9000)"}), "static arrays of 36004 bytes in all"},
      {Lines({"DIM pic(0 TO 9000)", "REDIM msk(0 TO 9000)"}), ""},
      {Lines({"FOR i = 0 TO 9", "READ a", "NEXT i", "DATA 1,2,3"}), "10 values READ from 3"},
      {Lines({"PUT (0, 0), pic, PSET"}), "not dimensioned"},
      {Lines({"FOR i = 0 TO 9"}), "without NEXT"},
      {Lines({"GOTO 10"}), "not a statement of the set"},
      {"SCREEN 13\n", "without CR"},
  };
  for (const Case& c : cases) {
    const BasicCheck r = CheckBasic(c.program);
    std::string all;
    for (const std::string& f : r.faults) all += f + "\n";
    // An empty string is found in any text, so the search below would pass whatever the checker
    // reported; programs without a fault need this branch.
    if (std::string(c.fault).empty()) {
      EXPECT_TRUE(r.faults.empty()) << c.program << all;
    } else {
      // Looks for a part of the joined faults, so a program may have other faults besides the one
      // named.
      EXPECT_NE(all.find(c.fault), std::string::npos) << c.program << all;
    }
  }
}

TEST(BasicPrograms, OnlyDosNamesAreTakenForOnesQuickBasicOpens) {
  for (const char* name : {"SHIP.BSV", "ship.pal", "A", "MY_PIC~1.BSV", "X-1.MSK"}) {
    EXPECT_TRUE(IsDosName(name)) << name;
  }
  // Each name breaks one rule: nine characters before the dot, two dots, a space, four characters
  // after the dot, nothing before it, bytes outside ASCII, a plus sign.
  for (const char* name :
       {"LONGNAME9.BSV", "A.B.BSV", "A B.BSV", "A.BSVX", ".BSV", "\xc3\xa9.BSV", "A+B.PAL"}) {
    EXPECT_FALSE(IsDosName(name)) << name;
  }
}

std::string Faults(const BasicCheck& c) {
  std::string all;
  for (const std::string& f : c.faults) all += f + "\n";
  return all;
}

std::string Text(const Bytes& b) {
  return {b.begin(), b.end()};
}

// The DATA elements as the array's bytes, the low byte first.
Bytes ElementBytes(const std::vector<long>& values) {
  Bytes out;
  for (long v : values) {
    // The cast wraps modulo 65536, which gives a negative element its two's complement bytes: -2
    // becomes 65534, written as FE FF.
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

// Noise that is the same on every run for a given seed. The top byte of the state picks the entry,
// as the low bits of such a generator repeat after short periods.
std::vector<Rgba> Colours(int w, int h, std::uint32_t seed) {
  const auto pal = DistinctPalette();
  std::vector<Rgba> px;
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    px.push_back(Colour8(pal[seed >> 24]));
  }
  return px;
}

TEST(BasicPrograms, EveryProgramPassesTheCheckerWithItsArraysFilesAndPlaces) {
  Scratch dir;
  Write("GAME.PAL", PalFile(DistinctPalette()));
  Write("small.png", RgbaPng(40, 30, Colours(40, 30, 1)));
  Write("full.png", RgbaPng(320, 200, Colours(320, 200, 2)));
  Write("u.gpl", {'G', 'I', 'M', 'P', ' ', 'P', 'a', 'l', 'e', 't', 't', 'e', '\n', '9', ' ', '9',
                  ' ', '9', '\n'});
  struct Case {
    std::vector<std::string> args;
    std::string program;
    // The array holds width and height in four bytes, then the pixels, two bytes an element: 40 x
    // 30 gives 1204 bytes, 602 elements, so 601; 320 x 200 gives 64004 bytes, so 32001.
    long upper;
    bool dynamic;
    std::string put;  // the single PUT's place, "x,y"
    std::vector<std::string> opened;
  };
  // The order matters: later cases read the S.BSV and F.BSV that the first two write. The place
  // 280,170 puts the 40 x 30 picture exactly against the right and bottom edges, 320 and 200.
  const Case cases[] = {
      {{"small.png", "S.BSV", "--basic", "--at", "280,170"},
       "S.BAS",
       601,
       false,
       "280,170",
       {"S.PAL FOR INPUT", "S.PAL FOR BINARY"}},
      {{"full.png", "F.BSV", "--basic"},
       "F.BAS",
       32001,
       true,
       "0,0",
       {"F.PAL FOR INPUT", "F.PAL FOR BINARY"}},
      // A palette of another kind: the program reads a MORVIN .PAL written beside the BSV.
      {{"small.png", "G.BSV", "--basic", "--palette", "u.gpl"},
       "G.BAS",
       601,
       false,
       "0,0",
       {"G.PAL FOR INPUT", "G.PAL FOR BINARY"}},
      {{"small.png", "M.BSV", "--basic", "--palette", "GAME.PAL"},
       "M.BAS",
       601,
       false,
       "0,0",
       {"GAME.PAL FOR INPUT", "GAME.PAL FOR BINARY"}},
      {{"F.BSV", "B.BAS", "--palette", "u.gpl", "--at", "0,0"},
       "B.BAS",
       32001,
       true,
       "0,0",
       {"B.PAL FOR INPUT", "B.PAL FOR BINARY"}},
      {{"F.BSV", "N.BAS"}, "N.BAS", 32001, true, "0,0", {}},
      // Everything in DATA lines: no file opened.
      {{"full.png", "D.BAS", "--data"}, "D.BAS", 32001, true, "0,0", {}},
      {{"S.BSV", "E.BAS", "--data", "--palette", "GAME.PAL", "--at", "1,2"},
       "E.BAS",
       601,
       false,
       "1,2",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const Result r = Convert(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    // A whole screen in DATA lines is more than a module holds.
    const std::string program = Text(Read(c.program));
    // Compares two truths, so the warning must appear for a program over 65536 bytes and must be
    // absent for a smaller one; either way the status is 0.
    EXPECT_EQ(r.err.find("more than a QuickBasic module of 64 KB holds") != std::string::npos,
              program.size() > 65536)
        << r.err;
    const BasicCheck check = CheckBasic(program);
    EXPECT_TRUE(check.faults.empty()) << Faults(check);
    ASSERT_EQ(check.arrays.count("pic"), 1u);
    EXPECT_EQ(check.arrays.at("pic").upper, c.upper);
    EXPECT_EQ(check.arrays.at("pic").dynamic, c.dynamic);
    ASSERT_EQ(check.puts.size(), 1u);
    EXPECT_EQ(check.puts[0].x + "," + check.puts[0].y, c.put);
    EXPECT_EQ(check.puts[0].action, "PSET");
    EXPECT_EQ(check.opened, c.opened);
    for (const std::string& f : check.loaded) EXPECT_TRUE(fs::exists(f)) << f;
    for (const std::string& f : check.opened) {
      // Cuts "S.PAL FOR INPUT" at its first space to get the file name, so the names in the cases
      // must hold no space.
      EXPECT_EQ(PaletteFileBytes, fs::file_size(f.substr(0, f.find(' '))));
    }
  }
  // The DATA lines hold the palette's levels and the very bytes of the BSV.
  const BasicCheck d = CheckBasic(Text(Read("E.BAS")));
  // First 256 x 3 palette levels, then the 602 elements of the picture's array.
  ASSERT_EQ(d.data.size(), 768u + 602);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(PackColour(static_cast<int>(d.data[3 * i]), static_cast<int>(d.data[3 * i + 1]),
                         static_cast<int>(d.data[3 * i + 2])),
              DistinctPalette()[i]);
  }
  Bytes fromData = ElementBytes({d.data.begin() + 768, d.data.end()});
  const Bytes bsv = BsvData(Read("S.BSV"));
  // Elements come as byte pairs and could run one byte past a block of odd length, so the
  // comparison stops at the BSV's own end.
  fromData.resize(bsv.size());
  EXPECT_EQ(fromData, bsv);
  EXPECT_NE(Text(Read("S.BAS")).find("PRINT \"S.PAL is missing"), std::string::npos);
}

}  // namespace

}  // namespace morvin
