// Palette files users have: a raw palette of 8-bit levels as Pillow gives it, Microsoft's RIFF
// palette, and a DEFAULT.PAL shorter than a palette file, read as MORVIN reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert_run.h"
#include "convert/palettetext.h"
#include "convert/picture.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

TEST(UserPalettes, ARawPaletteOfEightBitLevelsFromPillowIsReadInItsColours) {
  Scratch dir;
  // Pillow's palette of a quantized picture, as its getpalette() gives it: 768 bytes of 8-bit
  // levels; and the same colours as text, one "r g b" a line.
  const std::string script =
      "from PIL import Image\n"
      "im = Image.radial_gradient('L').convert('RGB').quantize(256)\n"
      "p = im.getpalette()[:768]\n"
      "p += [0] * (768 - len(p))\n"
      "open('game.pal', 'wb').write(bytes(p))\n"
      "open('levels.txt', 'w').write('\\n'.join('%d %d %d' % tuple(p[3 * i:3 * i + 3])"
      " for i in range(256)))\n";
  { std::ofstream("make.py") << script; }
  if (std::system("/usr/bin/python3 make.py 2>/dev/null") != 0) {
    GTEST_SKIP() << "no Pillow (python3-pil)";
  }
  const Bytes raw = Read("game.pal");
  ASSERT_EQ(raw.size(), RawPaletteBytes);
  ASSERT_EQ(DetectPaletteKind("game.pal", raw), PaletteKind::Raw);
  const Palette256 pal = ReadPalette(raw, PaletteKind::Raw);
  std::ifstream levels("levels.txt");
  for (std::size_t i = 0; i < 256; ++i) {
    int r = 0, g = 0, b = 0;
    ASSERT_TRUE(levels >> r >> g >> b);
    // Pillow's grey ramp has levels that are no multiple of 4: each is rounded to 6 bits.
    EXPECT_EQ(pal[i], PackColour(Level6(r), Level6(g), Level6(b))) << i;
  }
  // And the command reads it as a palette to map onto, and converts it.
  ASSERT_EQ(Convert({"game.pal", "GAME.PAL"}).status, 0);
  std::array<PackedColor, 256> back{};
  ReadPaletteSlots(Read("GAME.PAL"), back);
  EXPECT_EQ(back, pal);
}

// A RIFF palette of the colours (8-bit levels), with `extra` chunks before its data chunk.
Bytes Riff(const std::vector<Rgba>& colours, const std::vector<std::string>& extra = {},
           int announced = -1) {
  Bytes body = {'P', 'A', 'L', ' '};
  auto le = [](Bytes& b, std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  for (const std::string& chunk : extra) {
    body.insert(body.end(), chunk.begin(), chunk.begin() + 4);
    le(body, static_cast<std::uint32_t>(chunk.size() - 4), 4);
    body.insert(body.end(), chunk.begin() + 4, chunk.end());
    if (chunk.size() % 2 == 1) body.push_back(0);
  }
  Bytes data;
  le(data, 0x300, 2);
  le(data, static_cast<std::uint32_t>(announced >= 0 ? announced : colours.size()), 2);
  for (const Rgba& c : colours) data.insert(data.end(), {c.r, c.g, c.b, 0});
  body.insert(body.end(), {'d', 'a', 't', 'a'});
  le(body, static_cast<std::uint32_t>(data.size()), 4);
  body.insert(body.end(), data.begin(), data.end());
  Bytes file = {'R', 'I', 'F', 'F'};
  le(file, static_cast<std::uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(UserPalettes, RiffPalettesAreReadWhateverTheirChunksAndDamagedOnesRefused) {
  std::vector<Rgba> sixteen, times4;
  for (int i = 0; i < 16; ++i) {
    sixteen.push_back({static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 9),
                       static_cast<std::uint8_t>(i * 5 + 1), 255});
    times4.push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(252 - i * 4),
                      static_cast<std::uint8_t>(i * 8), 255});
  }
  const struct {
    const char* what;
    Bytes file;
    std::vector<Rgba> colours;
    bool times4;
  } good[] = {
      {"16 colours", Riff(sixteen), sixteen, false},
      {"an odd chunk before the data", Riff(sixteen, {"INFOabc"}), sixteen, false},
      {"levels times 4", Riff(times4), times4, true},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DetectPaletteKind("x.pal", c.file), PaletteKind::Riff);
    const Palette256 pal = ReadPalette(c.file, PaletteKind::Riff);
    for (std::size_t i = 0; i < 256; ++i) {
      const Rgba want = i < c.colours.size() ? c.colours[i] : Rgba{};
      const PackedColor v = c.times4 ? PackColour(want.r / 4, want.g / 4, want.b / 4)
                                     : PackColour(Level6(want.r), Level6(want.g), Level6(want.b));
      EXPECT_EQ(pal[i], v) << i;
    }
  }
  Bytes cut = Riff(sixteen);
  cut.resize(cut.size() - 10);
  Bytes noData = Riff({}, {"INFOab"});
  noData.resize(noData.size() - 12);  // the data chunk gone
  const struct {
    const char* what;
    Bytes file;
    const char* reason;
  } bad[] = {
      {"cut short", cut, "cut short"},
      {"no data chunk", noData, "without a data chunk"},
      {"more announced than held", Riff(sixteen, {}, 20), "announces 20 colours but holds 16"},
      {"no colours", Riff({}), "lists no colours"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(ReadError(c.file, PaletteKind::Riff).find(c.reason), std::string::npos)
        << ReadError(c.file, PaletteKind::Riff);
  }
}

TEST(UserPalettes, AShortDefaultPalShowsABsvInItsColoursAndTheRestBlackWithAWarning) {
  const Bytes px = {0, 3, 7, 8, 9, 200};
  std::array<PackedColor, 256> full{};
  for (int i = 0; i < 256; ++i) {
    full[static_cast<std::size_t>(i)] = PackColour(i % 60 + 3, 63 - i % 64, 10);
  }
  const Bytes whole = PalFile(full);
  const struct {
    std::size_t size;
    std::size_t present;  // entries with all their bytes
    const char* warning;
  } cases[] = {
      {0, 0, "DEFAULT.PAL is 0 bytes, short of the 32,644 of a palette file: colours 0 to 255"},
      {1024, 8, "DEFAULT.PAL is 1,024 bytes, short of the 32,644 of a palette file: colours 8"},
      {1025, 8, "colours 9 to 255 are black"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Scratch dir;
    Write("DEFAULT.PAL", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size)));
    const Bytes block = MakeBlock(6, 1, px);
    Write("PIC.BSV", BsvFile(block, block.size()));
    const Result r = Convert({"PIC.BSV", "pic.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    const Picture pic = ReadPicture(Read("pic.png"), PictureKind::Png);
    for (std::size_t i = 0; i < px.size(); ++i) {
      const std::size_t k = px[i];
      // Entry 8 of a 1,025-byte file has its first byte, the red level; the rest are 0.
      const PackedColor want = k < c.present ? full[k]
                               : k == 8 && c.size == 1025
                                   ? PackColour(SplitColour(full[8]).red, 0, 0)
                                   : 0;
      EXPECT_EQ(pic.pixels[i], Colour8(want)) << i;
    }
  }
  // A whole DEFAULT.PAL gives no warning; a short --palette is still refused.
  Scratch dir;
  Write("DEFAULT.PAL", whole);
  const Bytes block = MakeBlock(6, 1, px);
  Write("PIC.BSV", BsvFile(block, block.size()));
  Result r = Convert({"PIC.BSV", "pic.png"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Write("SHORT.PAL", Bytes(whole.begin(), whole.begin() + 1024));
  r = Convert({"--palette", "SHORT.PAL", "PIC.BSV", "pic.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("too short for a palette file"), std::string::npos) << r.err;
}

}  // namespace

}  // namespace morvin
