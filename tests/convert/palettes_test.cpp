// The palette files of morvin-convert in-process: what other tools write, how a file's kind is
// told, and which files are refused with what reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert_run.h"
#include "convert/palettetext.h"
#include "convert/picture.h"

namespace morvin {

namespace {

using Bytes = std::vector<std::uint8_t>;
using convert_run::ReadError;

// Takes the characters alone, without a terminating zero.
Bytes Text(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(ConvertPalettes, WhatOtherToolsWriteIsReadInItsColours) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    PaletteKind kind;
    std::string text;
  } cases[] = {
      {"Aseprite's RGBA", PaletteKind::Gimp,
       "GIMP Palette\nName: sprites\nChannels: RGBA\nColumns: 4\n#\n"
       "255   0   0 255\tRed\n  0 255   0 128\tGreen\n  0   0 255   0\tBlue\n"},
      {"a byte order mark", PaletteKind::Gimp,
       bom + "GIMP Palette\r\n#\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n"},
      {"JASC with a mark and a last blank line", PaletteKind::Jasc,
       bom + "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n\r\n"},
      {"hex with blanks around", PaletteKind::Hex, "  ff0000  \n\t#00ff00\t\r\n0000FF \n\n"},
      {"hex with a mark", PaletteKind::Hex, bom + "ff0000\n00ff00\n0000ff\n"},
  };
  // Each case lists red, green and blue in that order, so one set of checks serves them all. The
  // alpha column of the RGBA case must not matter: its blue has alpha 0 and is still read as blue.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Palette256 pal = ReadPalette(Text(c.text), c.kind);
    EXPECT_EQ(pal[0], PackColour(63, 0, 0));
    EXPECT_EQ(pal[1], PackColour(0, 63, 0));
    EXPECT_EQ(pal[2], PackColour(0, 0, 63));
    // Entries after the last listed colour are left black.
    EXPECT_EQ(pal[3], 0);
  }
}

TEST(ConvertPalettes, LevelsTimesFourAreTheSixBitLevelsAndOthersRound) {
  // A VGA palette written times 4 (252 for 63), and the ways of v * 255 / 63 (rounded, cut,
  // the top bits repeated below): all exact.
  Bytes times4, other;
  std::vector<Bytes> scaled(3);
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      // The shift of 21 per channel gives the three channels different levels, so swapped channels
      // would show, while each channel still runs through all of 0 to 63.
      const int level = (i + 21 * k) % 64;
      times4.push_back(static_cast<std::uint8_t>(4 * level));
      scaled[0].push_back(static_cast<std::uint8_t>(Level8(level)));
      scaled[1].push_back(static_cast<std::uint8_t>(level * 255 / 63));
      // The forms differ by one at some levels: 32 is cut to 129 but becomes 130 with its top bits
      // repeated. Both must come back as 32.
      scaled[2].push_back(static_cast<std::uint8_t>(level << 2 | level >> 4));
      // Only the red of entry 5 differs from the times 4 file: 4 * 5 + 1 = 21.
      other.push_back(static_cast<std::uint8_t>(4 * level + (i == 5 && k == 0 ? 1 : 0)));
    }
  }
  // Form 0 in the failure message is the times 4 file; forms 1 to 3 are the scaled ones in the
  // order above.
  std::vector<Palette256> read = {ReadPalette(times4, PaletteKind::Act)};
  for (const Bytes& s : scaled) read.push_back(ReadPalette(s, PaletteKind::Act));
  for (std::size_t i = 0; i < 256; ++i) {
    const PackedColor want = PackColour(static_cast<int>(i % 64), static_cast<int>((i + 21) % 64),
                                        static_cast<int>((i + 42) % 64));
    for (std::size_t form = 0; form < read.size(); ++form) {
      ASSERT_EQ(read[form][i], want) << "form " << form << ", colour " << i;
    }
  }
  // One level that is no multiple of 4: every level is rounded, 252 to 62.
  const Palette256 c = ReadPalette(other, PaletteKind::Act);
  // As a times 4 file this 252 would have been 63; scaled by 63 / 255 it is 62.26, so 62 shows
  // that the single odd level changed how the whole file is read.
  EXPECT_EQ(SplitColour(c[63]).red, 62);
  EXPECT_EQ(SplitColour(c[5]).red, Level6(21));
}

TEST(ConvertPalettes, RawDosPalettesAreSixBitLevelsAndTheirKindIsTold) {
  Bytes raw;
  for (int i = 0; i < 256; ++i) {
    raw.insert(raw.end(),
               {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(63 - i % 64),
                static_cast<std::uint8_t>(i / 4)});
  }
  const Palette256 pal = ReadPalette(raw, PaletteKind::Raw);
  EXPECT_EQ(pal[0], PackColour(0, 63, 0));
  EXPECT_EQ(pal[255], PackColour(63, 0, 63));
  // Writing the palette back must give the same 768 bytes, so no level is scaled on either way.
  EXPECT_EQ(WritePalette(pal, PaletteKind::Raw), raw);

  Bytes bright = raw;
  // Byte 10 is the green of entry 3 (3 * 3 + 1), which was 60.
  bright[10] = 64;
  Bytes morvin;
  WritePaletteSlots(morvin, pal);
  const struct {
    const char* name;
    Bytes bytes;
    PaletteKind kind;
  } cases[] = {
      {"GAME.PAL", raw, PaletteKind::Raw},
      {"game.dat", raw, PaletteKind::Raw},
      {"GAME.DAT", Bytes(100), PaletteKind::Raw},  // refused as such, by its size
      {"GAME.PAL", bright, PaletteKind::Raw},      // a level above 63: 8-bit levels
      {"GAME.PAL", morvin, PaletteKind::Morvin},
      {"x.pal", Text("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n"), PaletteKind::Jasc},
      {"x.pal", Text("\xEF\xBB\xBFJASC-PAL\n0100\n1\n1 2 3\n"), PaletteKind::Jasc},
      {"X.GPL", raw, PaletteKind::Gimp},
      {"x.Act", raw, PaletteKind::Act},
      {"x.hex", raw, PaletteKind::Hex},
  };
  // The same raw bytes are told as four kinds here, since .gpl, .act and .hex decide by the name
  // in either case of letters. For .pal the contents decide between raw, Morvin and JASC.
  for (const auto& c : cases) {
    EXPECT_EQ(DetectPaletteKind(c.name, c.bytes), c.kind) << c.name;
  }
  EXPECT_NE(ReadError(Bytes(100), PaletteKind::Raw).find("is 100 bytes; a raw palette has 768"),
            std::string::npos);
  // A level above 63 makes every level 8-bit: 64 rounds to 16, 63 to 15.
  const Palette256 eight = ReadPalette(bright, PaletteKind::Raw);
  EXPECT_EQ(SplitColour(eight[3]).green, Level6(64));
  EXPECT_EQ(SplitColour(eight[255]).red, Level6(63));
}

TEST(ConvertPalettes, EmptyPalettesAndJascCountsThatDisagreeAreRefused) {
  auto jasc = [](int announced, int listed) {
    std::string t = "JASC-PAL\r\n0100\r\n" + std::to_string(announced) + "\r\n";
    for (int i = 0; i < listed; ++i) t += "1 2 3\r\n";
    return Text(t);
  };
  const struct {
    PaletteKind kind;
    Bytes file;
    std::string reason;
  } cases[] = {
      {PaletteKind::Hex, {}, "the hex list lists no colours"},
      {PaletteKind::Hex, Text("\n  \n"), "the hex list lists no colours"},
      {PaletteKind::Gimp, Text("GIMP Palette\nName: x\nColumns: 16\n#\n"),
       "the GIMP palette lists no colours"},
      {PaletteKind::Jasc, jasc(0, 0), "the JASC-PAL palette lists no colours"},
      {PaletteKind::Jasc, jasc(300, 257), "announces 300 colours but lists 257"},
      {PaletteKind::Jasc, jasc(1, 2), "announces 1 colour but lists 2"},
      {PaletteKind::Jasc, jasc(4, 2), "announces 4 colours but lists 2"},
      {PaletteKind::Jasc, jasc(300, 300), "lists 300 colours, more than the 256"},
      {PaletteKind::Jasc, Text("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\nred\r\n"), "line 5 is no colour"},
      {PaletteKind::Gimp, Text("GIMP Palette\n1 2 300\n"), "line 2 is no colour"},
  };
  // With 300 announced and 257 listed both rules are broken, and the disagreement is the reason
  // expected; the limit of 256 is named only once the counts agree.
  for (const auto& c : cases) {
    const std::string error = ReadError(c.file, c.kind);
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
  }
  // Agreeing counts are read, 256 at most.
  EXPECT_EQ(ReadPalette(jasc(256, 256), PaletteKind::Jasc)[255], PackColour(0, 0, 1));
  // The row 1 2 3 scaled by 63 / 255 is 0.25, 0.49 and 0.74, which rounds to 0, 0 and 1.
  EXPECT_EQ(ReadPalette(jasc(1, 1), PaletteKind::Jasc)[0], PackColour(0, 0, 1));
}

}  // namespace

}  // namespace morvin
