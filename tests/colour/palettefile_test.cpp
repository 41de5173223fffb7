#include "colour/palettefile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "colour/palettebranch.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"
#include "program/input.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

constexpr std::size_t PaletteBytes = 32644;

struct Level3 {
  int r, g, b;
};

// A palette file written from scratch: entry i at offset 128 * i, zeros between.
std::vector<std::uint8_t> PaletteFile(const std::function<Level3(int)>& colour) {
  std::vector<std::uint8_t> bytes(PaletteBytes, 0);
  for (int i = 0; i < 256; ++i) {
    const Level3 c = colour(i);
    const auto at = static_cast<std::size_t>(128 * i);
    bytes[at] = static_cast<std::uint8_t>(c.r);
    bytes[at + 1] = static_cast<std::uint8_t>(c.g);
    bytes[at + 2] = static_cast<std::uint8_t>(c.b);
  }
  return bytes;
}

PackedColor EntryOf(const std::vector<std::uint8_t>& bytes, int i) {
  const auto at = static_cast<std::size_t>(128 * i);
  return static_cast<PackedColor>(bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 |
                                  bytes.at(at + 3) << 24);
}

void LoadPalette(Scenario& s, const std::string& name, const std::string& convert) {
  s.type("P\r" + name + "\r" + convert + "\r").click(LoadButton.x, LoadButton.y);
}

void SavePalette(Scenario& s, const std::string& name) {
  s.type("P\r" + name + "\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
}

void PaintCanvas(Scenario& s, const std::function<int(int, int)>& colour) {
  s.writeFile("PAINT.BSV",
              PaintedBsv(268, 134, [&](int x, int y) { return colour(x + 51, y + 1); }));
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

void ExpectRegister(const Scenario& s, int reg, Level3 c) {
  const Rgb got = s.palette(reg);
  EXPECT_EQ(got.r, c.r) << "register " << reg;
  EXPECT_EQ(got.g, c.g) << "register " << reg;
  EXPECT_EQ(got.b, c.b) << "register " << reg;
}

TEST(PaletteFileName, AddsPalOnlyWithoutAPoint) {
  EXPECT_EQ(PaletteFileName("CGA"), "CGA.PAL");
  EXPECT_EQ(PaletteFileName("cga"), "cga.PAL");
  EXPECT_EQ(PaletteFileName("CGA."), "CGA.");
  EXPECT_EQ(PaletteFileName("my.pal"), "my.pal");
}

// 256 four-byte entries packed without gaps: only the slots at 0, 128, ..., 896 hold data.
TEST(PaletteLoad, PackedFileOf1024BytesFillsOnlyTheFirstEightSlots) {
  Scenario s;
  std::vector<std::uint8_t> packed(1024, 0);
  for (int k = 0; k < 256; ++k) {
    packed[static_cast<std::size_t>(4 * k)] = static_cast<std::uint8_t>(k % 64);
    packed[static_cast<std::size_t>(4 * k + 1)] = static_cast<std::uint8_t>((3 * k) % 64);
    packed[static_cast<std::size_t>(4 * k + 2)] = static_cast<std::uint8_t>((5 * k) % 64);
  }
  s.writeFile("PACKED.PAL", packed);
  LoadPalette(s, "packed", "N");
  s.run();
  for (int i = 0; i < 8; ++i) {
    const int k = 32 * i;
    ExpectRegister(s, i, {k % 64, (3 * k) % 64, (5 * k) % 64});
    EXPECT_EQ(s.program().palette.current[i], PackColour(k % 64, (3 * k) % 64, (5 * k) % 64));
  }
  for (int i = 8; i < 256; ++i) {
    ExpectRegister(s, i, {0, 0, 0});
    EXPECT_EQ(s.program().palette.current[i], 0);
  }
  EXPECT_EQ(s.fileSize("PACKED.PAL"), 1024u);
}

// An entry cut by the end of the file has its missing high bytes 0.
TEST(PaletteLoad, EntryCutByTheEndReadsItsMissingBytesAsZero) {
  Scenario s;
  std::vector<std::uint8_t> bytes(128 * 3 + 2, 0);
  bytes[128 * 3] = 21;
  bytes[128 * 3 + 1] = 22;
  s.writeFile("CUT.PAL", bytes);
  LoadPalette(s, "CUT", "N");
  s.run();
  ExpectRegister(s, 3, {21, 22, 0});
}

TEST(PaletteLoad, PlainLoadKeepsTheColourIndexes) {
  Scenario s;
  PaintCanvas(s, [](int x, int) { return x % 256; });
  s.writeFile("CGA.PAL", PaletteFile([](int i) { return Level3{i % 64, 63 - i % 64, 7}; }));
  LoadPalette(s, "cga", "n");
  s.run();
  EXPECT_EQ(s.pixel(100, 50), 100);
  ExpectRegister(s, 100, {36, 27, 7});
  EXPECT_EQ(s.state().paletteFile.paletteName, "cga");
}

TEST(PaletteLoad, MissingOrEmptyFileIsReportedAndNeitherMadeNorRemoved) {
  for (const bool empty : {false, true}) {
    Scenario s;
    if (empty) s.writeFile("NONE.PAL", {});
    LoadPalette(s, "none", "N");
    s.run();
    EXPECT_EQ(s.message(24), "NONE.PAL does not exist.") << empty;
    EXPECT_EQ(s.exists("NONE.PAL"), empty) << empty;
    if (empty) {
      EXPECT_EQ(s.fileSize("NONE.PAL"), 0u);
    }
    ExpectRegister(s, 15, {63, 63, 63});
  }
}

TEST(PaletteSave, NewFileHoldsOnlyTheEntries) {
  Scenario s;
  SavePalette(s, "cga");
  s.run();
  const auto bytes = s.fileBytes("CGA.PAL");
  ASSERT_EQ(bytes.size(), PaletteBytes);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(EntryOf(bytes, i), s.program().palette.current[i]) << i;
    for (std::size_t k = 4; k < 128 && 128 * static_cast<std::size_t>(i) + k < bytes.size(); ++k) {
      ASSERT_EQ(bytes[128 * static_cast<std::size_t>(i) + k], 0) << i << "+" << k;
    }
  }
  EXPECT_EQ(EntryOf(bytes, 15), PackColour(63, 63, 63));
  EXPECT_EQ(EntryOf(bytes, 1), PackColour(0, 0, 42));
}

TEST(PaletteSave, ExistingFileKeepsEveryOtherByte) {
  struct Case {
    std::size_t size;
    std::size_t expected;
  };
  for (const Case c : {Case{40000, 40000}, Case{100, PaletteBytes}}) {
    Scenario s;
    s.writeFile("OLD.PAL", std::vector<std::uint8_t>(c.size, 0xAB));
    SavePalette(s, "old");
    s.run();
    const auto bytes = s.fileBytes("OLD.PAL");
    ASSERT_EQ(bytes.size(), c.expected) << c.size;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const bool entry = at % 128 < 4;
      if (entry) continue;
      ASSERT_EQ(bytes[at], at < c.size ? 0xAB : 0) << c.size << ": " << at;
    }
    for (int i = 0; i < 256; ++i) EXPECT_EQ(EntryOf(bytes, i), s.program().palette.current[i]);
  }
}

TEST(PaletteSave, DefaultPaletteIsRefusedByTheTypedName) {
  for (const char* name : {"DEFAULT", "default.pal", "Default"}) {
    Scenario s;
    const auto before = s.fileBytes("DEFAULT.PAL");
    s.writeFile("GREY.PAL", PaletteFile([](int i) { return Level3{i / 4, i / 4, i / 4}; }));
    LoadPalette(s, "GREY", "N");
    SavePalette(s, name);
    s.run();
    EXPECT_EQ(s.message(24), "Can't save over the Default palette.") << name;
    EXPECT_EQ(s.fileBytes("DEFAULT.PAL"), before) << name;
  }
}

// Both branches open their file for reading and writing; only the start-up and the editor's
// reads fall back to reading alone.
TEST(PaletteFiles, ReadOnlyFileIsRefusedByTheLoadAndTheSave) {
  for (const bool save : {true, false}) {
    Scenario s;
    const auto before = PaletteFile([](int i) { return Level3{i / 4, 0, 0}; });
    s.writeFile("LOCKED.PAL", before);
    std::filesystem::permissions(s.dir() / "LOCKED.PAL", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read);
    if (save) {
      SavePalette(s, "LOCKED");
    } else {
      // Refused before the conversion question, so no answer is typed for it.
      s.type("P\rLOCKED\r").click(LoadButton.x, LoadButton.y);
    }
    s.run();
    // A file that may not be written is no illegal name: BASIC's Permission denied.
    EXPECT_EQ(s.message(24), "Error Number 70 - Command Cancelled.") << save;
    EXPECT_EQ(s.fileBytes("LOCKED.PAL"), before) << save;
    EXPECT_EQ(s.palette(200), DefaultPalette()[200]) << save;
  }
}

TEST(StartUpPaletteLoad, MissingDefaultPaletteIsCreatedEmptyAndGivesBlack) {
  Scenario s;
  std::filesystem::remove(s.dir() / "DEFAULT.PAL");
  s.run();
  EXPECT_EQ(s.fileSize("DEFAULT.PAL"), 0u);
  for (int reg : {0, 1, 15, 100, 255}) ExpectRegister(s, reg, {0, 0, 0});
}

TEST(StartUpPaletteLoad, ReadOnlyDefaultPaletteIsRead) {
  Scenario s;
  s.writeFile("DEFAULT.PAL", PaletteFile([](int i) { return Level3{i % 64, 1, 2}; }));
  std::filesystem::permissions(s.dir() / "DEFAULT.PAL", std::filesystem::perms::owner_read);
  s.run();
  ExpectRegister(s, 70, {6, 1, 2});
  ExpectRegister(s, 255, {63, 1, 2});
}

// The old palette, the new one, and where each old colour goes.
Level3 OldColour(int i) {
  switch (i) {
    case 1:
    case 2:
      return {10, 20, 30};
    case 3:
      return {63, 0, 0};
    case 4:
      return {40, 40, 40};
    case 6:
      return {20, 20, 20};
    case 10:
      return {0, 0, 14};
    case 11:
      return {45, 0, 0};
    case 12:
      return {53, 0, 0};
    default:
      return {0, 0, 0};
  }
}

Level3 NewColour(int i) {
  switch (i) {
    case 0:
      return {63, 63, 63};
    case 5:
    case 9:
      return {10, 20, 30};
    case 7:
      return {50, 0, 0};
    case 8:
      return {52, 0, 0};
    default:
      return {0, 0, 0};
  }
}

TEST(PaletteLoad, ConversionRepaintsWithTheNearestNewColour) {
  struct Case {
    int old, now;
  };
  const Case cases[] = {
      {0, 1},   // black: the lowest index holding it
      {1, 5},   // exact match, lowest of two
      {2, 5},   // the same old colour goes to the same place
      {3, 8},   // smallest difference (11) wins
      {4, 0},   // nothing within 15: the entry never set stays 0
      {6, 5},   // 10 away from (10,20,30), 20 from black
      {10, 1},  // within 14 of black
      {11, 7},  // 5 from entry 7, 7 from entry 8
      {12, 8},  // 1 from entry 8, though entry 7 lies within 3
  };
  Scenario s;
  s.writeFile("DEFAULT.PAL", PaletteFile(OldColour));
  s.writeFile("NEW.PAL", PaletteFile(NewColour));
  PaintCanvas(s, [&](int x, int) { return cases[(x - 51) % std::size(cases)].old; });
  LoadPalette(s, "new", "y");
  s.run();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(s.pixel(51 + static_cast<int>(k), 40), cases[k].now) << "old " << cases[k].old;
  }
  for (int i = 0; i < 256; ++i) {
    ExpectRegister(s, i, NewColour(i));
    const Level3 c = NewColour(i);
    EXPECT_EQ(s.program().palette.current[i], PackColour(c.r, c.g, c.b));
  }
  // The whole picture was repainted, but not the toolbar and frames of the normal view.
  EXPECT_EQ(s.fileBytes("FULL.TMP").at(7 + 4 + 150 * 320 + 10), 1);
  EXPECT_EQ(s.pixel(50, 0), 15);
  EXPECT_EQ(s.message(24), "");
}

// An old colour with nothing near it in the new palette keeps where the last conversion sent
// its index.
TEST(PaletteLoad, ConversionKeepsTheRemapEntryBeyondTolerance) {
  Scenario s;
  s.writeFile("DEFAULT.PAL", PaletteFile([](int i) {
                return i == 1 ? Level3{63, 0, 0} : i == 3 ? Level3{30, 30, 30} : Level3{0, 0, 0};
              }));
  s.writeFile("A.PAL", PaletteFile([](int i) {
                return i == 3 ? Level3{63, 0, 0} : i == 9 ? Level3{30, 30, 30} : Level3{0, 0, 0};
              }));
  s.writeFile("B.PAL", PaletteFile([](int) { return Level3{0, 63, 0}; }));
  PaintCanvas(s, [](int, int) { return 1; });
  LoadPalette(s, "A", "Y");  // colour 1 goes to 3; colour 3 would go to 9
  LoadPalette(s, "B", "Y");  // A's colour 3 is far from all of B: 3 goes where it went before
  s.run();
  EXPECT_EQ(s.pixel(100, 50), 9);
  EXPECT_EQ(s.program().palette.remap[3], 9);
}

// In the full-screen view the message rows belong to the picture, so the view switch of the
// conversion keeps the last progress line in it.
TEST(PaletteLoad, ProgressLineEndsAtOneHundredPercent) {
  Scenario s;
  Program& p = s.program();
  p.screen().SetGraphicsMode();
  StartUpPaletteLoad(p);
  p.screen().SetMessageArea(24, 25);
  SetUpWorkFiles(p);
  SwitchView(p);
  s.writeFile("NEW.PAL", PaletteFile(NewColour));
  s.type("NEW\rY\r");
  ReadMouse(p);
  EXPECT_EQ(PaletteLoad(p), BranchEnd::CommonEnd);
  EXPECT_TRUE(p.state.fullScreen);
  EXPECT_EQ(s.message(24), "Working... 100 %");
}

}  // namespace

}  // namespace morvin
