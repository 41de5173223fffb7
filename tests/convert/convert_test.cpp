/*
 * Runs the converter executable as a child process on small files made on the spot and checks what
 * it leaves behind. ConvertDir gives each run a scratch directory and brings back the exit status,
 * both output streams and the peak memory; the helpers around it build palettes, pixels and BSV
 * files from fixed formulas, so that expected bytes can be computed instead of stored. Pictures in
 * other formats are judged by ImageMagick's reading of them, through MagickRgb and ExpectedRgb, or
 * by converting them back and comparing bytes. The last two tests also play a Scenario of the
 * program itself and compare its files with the converter's. A POSIX shell, /usr/bin/time and
 * ImageMagick's convert must be installed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bsv.h"
#include "formats/palette.h"
#include "harness/scenario.h"
#include "harness/tempdir.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// and not as an exception.
Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An existing file is cut to nothing first, so no tail of a longer earlier one remains.
void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string Text(const Bytes& b) {
  return {b.begin(), b.end()};
}

// A scratch directory in which the converter runs.
class ConvertDir {
 public:
  // A status of -1 means that the shell did not exit normally. maxRssKb is in kilobytes and stays
  // 0 when no measurement was found.
  struct Result {
    int status = -1;
    std::string out, err;
    long maxRssKb = 0;
  };
  // Runs the converter with these arguments in the directory; its peak memory is measured.
  Result run(const std::string& args) const {
    // The cd lets tests use bare file names, so the path of the executable must hold from any
    // directory. Directory and executable stand in single quotes, but args are pasted in bare: the
    // shell splits them at spaces, and a name with a space would need its own quotes. The peak
    // memory goes to .rss, so it does not mix with the converter's standard error.
    const std::string cmd = "cd '" + dir_.string() + "' && /usr/bin/time -f %M -o .rss '" +
                            std::string(MORVIN_CONVERT_EXE) + "' " + args + " >.stdout 2>.stderr";
    const int raw = std::system(cmd.c_str());
    Result r;
    // The time command passes on the exit status of the program it ran, so this is the converter's
    // own status.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Text(Read(dir_ / ".stdout"));
    r.err = Text(Read(dir_ / ".stderr"));
    std::istringstream rss(Text(Read(dir_ / ".rss")));
    std::string line;
    // After a non-zero exit GNU time puts a sentence about the status before the figure, so only a
    // line that starts with a digit is taken as the number.
    while (std::getline(rss, line)) {
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
        r.maxRssKb = std::stol(line);
    }
    // These are removed before returning so that files() shows just what the test and the
    // converter put there; the check for leftovers depends on it.
    for (const char* f : {".stdout", ".stderr", ".rss"}) fs::remove(dir_ / f);
    return r;
  }
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  Bytes read(const std::string& name) const { return Read(dir_ / name); }
  void write(const std::string& name, const Bytes& bytes) const { Write(dir_ / name, bytes); }
  // Everything in the directory, the hidden files included.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
  }
  const fs::path& path() const { return dir_; }

 private:
  TempDir tmp_{"morvin-convert-"};
  // Refers into tmp_, which therefore has to be declared before it.
  const fs::path& dir_ = tmp_.path();
};

// The three components repeat every 64 entries: entries 10 and 74 are both 10, 6, 53. Entry 200 is
// the exception, set to entry 3 below. A colour alone therefore does not tell its index, and a
// round trip that gives the same bytes must have carried the indexes themselves.
std::array<PackedColor, 256> TestPalette() {
  std::array<PackedColor, 256> pal{};
  for (int i = 0; i < 256; ++i) {
    pal[static_cast<std::size_t>(i)] = PackColour(i % 64, (i * 7) % 64, (255 - i) % 64);
  }
  pal[200] = pal[3];  // a colour twice: indexes must survive all the same
  return pal;
}

Bytes PalFile(const std::array<PackedColor, 256>& pal) {
  Bytes b;
  WritePaletteSlots(b, pal);
  return b;
}

// The same seed gives the same pixels on every run, because the unsigned multiplication wraps at
// 32 bits. The value comes from the high bits since the low bits of such a generator repeat after
// a short cycle; the cast keeps bits 23 to 30.
Bytes Pixels(int w, int h, std::uint32_t seed) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (auto& v : px) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(seed >> 23);
  }
  return px;
}

// The tests count on the resulting layout: 7 bytes of file header, 4 bytes of block header, then
// one byte for each pixel. Pixel i is thus at byte 11 + i, and a 4x2 picture takes 7 + 4 + 8 = 19
// bytes.
Bytes Bsv(int w, int h, const Bytes& pixels) {
  const Bytes block = MakeBlock(w, h, pixels);
  return BsvFile(block, block.size());
}

// The picture as ImageMagick reads it: 8-bit RGB triples.
Bytes MagickRgb(const ConvertDir& d, const std::string& name) {
  // The [0] picks the first frame, and the rgb: output has no header, so the result is exactly 3
  // bytes for each pixel. Size and colours are compared together that way.
  const std::string cmd = "cd '" + d.path().string() + "' && convert '" + name +
                          "[0]' -depth 8 rgb:magick.rgb 2>/dev/null";
  // An unreadable picture gives an empty result, which cannot equal the expected pixels.
  if (std::system(cmd.c_str()) != 0) return {};
  Bytes b = d.read("magick.rgb");
  fs::remove(d / "magick.rgb");
  return b;
}

// Computes what a correct reader should see when each pixel is enlarged to a square of scale x
// scale. Integer division leads back to the source: with w 37 and scale 3, output pixel (4, 3)
// comes from 3 / 3 * 37 + 4 / 3 = 38. The height is derived from the pixel count, which must be a
// multiple of w.
Bytes ExpectedRgb(const Bytes& pixels, const std::array<PackedColor, 256>& pal, int w, int scale) {
  Bytes out;
  const int h = static_cast<int>(pixels.size()) / w;
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x) {
      const ColourLevels c =
          SplitColour(pal[pixels[static_cast<std::size_t>(y / scale * w + x / scale)]]);
      out.insert(out.end(), {static_cast<std::uint8_t>(Level8(c.red)),
                             static_cast<std::uint8_t>(Level8(c.green)),
                             static_cast<std::uint8_t>(Level8(c.blue))});
    }
  }
  return out;
}

TEST(Convert, BsvToPngToBsvIsExactAndImageMagickSeesTheColours) {
  ConvertDir d;
  const auto pal = TestPalette();
  Bytes px = Pixels(37, 23, 5);
  px[0] = 200;  // the second index of a colour that is there twice
  px[1] = 3;
  d.write("PIC.BSV", Bsv(37, 23, px));
  d.write("GAME.PAL", PalFile(pal));
  ASSERT_EQ(d.run("--palette GAME.PAL PIC.BSV pic.png").status, 0);
  // The PNG has to keep the indexes for this to match, since pixels 0 and 1 hold different indexes
  // of one colour.
  ASSERT_EQ(d.run("--palette GAME.PAL pic.png BACK.BSV").status, 0);
  EXPECT_EQ(d.read("BACK.BSV"), d.read("PIC.BSV"));
  EXPECT_EQ(MagickRgb(d, "pic.png"), ExpectedRgb(px, pal, 37, 1));
  ASSERT_EQ(d.run("--palette GAME.PAL --scale 3 PIC.BSV big.png").status, 0);
  EXPECT_EQ(MagickRgb(d, "big.png"), ExpectedRgb(px, pal, 37, 3));
  ASSERT_EQ(d.run("--palette GAME.PAL PIC.BSV pic.gif").status, 0);
  EXPECT_EQ(Text(d.read("pic.gif")).substr(0, 6), "GIF87a");
  EXPECT_EQ(MagickRgb(d, "pic.gif"), ExpectedRgb(px, pal, 37, 1));
  // BMP rows of 37 and 74 bytes, each padded to four.
  for (int scale : {1, 2}) {
    ASSERT_EQ(
        d.run("--palette GAME.PAL --scale " + std::to_string(scale) + " PIC.BSV pic.bmp").status,
        0);
    EXPECT_EQ(MagickRgb(d, "pic.bmp"), ExpectedRgb(px, pal, 37, scale)) << scale;
  }
  // The loop left pic.bmp at double size; it is written again at scale 1 so that the way back
  // gives 37x23 pixels.
  ASSERT_EQ(d.run("--palette GAME.PAL --scale 1 PIC.BSV pic.bmp").status, 0);
  ASSERT_EQ(d.run("--palette GAME.PAL pic.bmp BMP.BSV").status, 0);
  EXPECT_EQ(d.read("BMP.BSV"), d.read("PIC.BSV"));
}

TEST(Convert, BsvIsShownInDefaultPalOfTheDirectoryElseTheVgaColours) {
  ConvertDir d;
  const Bytes px = {0, 1, 15, 40, 200, 255};
  d.write("PIC.BSV", Bsv(6, 1, px));
  std::array<PackedColor, 256> vga{};
  for (std::size_t i = 0; i < 256; ++i) {
    vga[i] = PackColour(DefaultPalette()[i].r, DefaultPalette()[i].g, DefaultPalette()[i].b);
  }
  // This run has to come before default.pal is written, because the same command picks that file
  // up afterwards.
  ASSERT_EQ(d.run("PIC.BSV vga.png").status, 0);
  EXPECT_EQ(MagickRgb(d, "vga.png"), ExpectedRgb(px, vga, 6, 1));
  d.write("default.pal", PalFile(TestPalette()));
  ASSERT_EQ(d.run("PIC.BSV own.png").status, 0);
  EXPECT_EQ(MagickRgb(d, "own.png"), ExpectedRgb(px, TestPalette(), 6, 1));
}

TEST(Convert, PalettesRoundTripExactlyThroughEveryTextFormAndAdobe) {
  ConvertDir d;
  std::array<PackedColor, 256> pal{};
  for (int i = 0; i < 256; ++i) {
    // All 256 colours differ: i / 4 and i % 64 together determine i. A swapped or lost entry
    // therefore changes the file that comes back.
    pal[static_cast<std::size_t>(i)] = PackColour(i % 64, 63 - i % 64, (i / 4) % 64);
  }
  d.write("SRC.PAL", PalFile(pal));
  // The text forms and p.act hold 8-bit values, so an exact match means that each 6-bit level
  // survives the widening and the way back. The two names ending in pal differ in content:
  // jasc.pal is expected as text, BACK.PAL as the same binary slots as SRC.PAL.
  for (const char* other : {"p.gpl", "p.act", "p.hex", "jasc.pal"}) {
    ASSERT_EQ(d.run(std::string("SRC.PAL ") + other).status, 0) << other;
    ASSERT_EQ(d.run(std::string(other) + " BACK.PAL").status, 0) << other;
    EXPECT_EQ(d.read("BACK.PAL"), d.read("SRC.PAL")) << other;
  }
  EXPECT_EQ(d.read("p.act").size(), 768u);
  EXPECT_EQ(Text(d.read("jasc.pal")).substr(0, 20), "JASC-PAL\r\n0100\r\n256\r");
  const std::string gpl = Text(d.read("p.gpl"));
  EXPECT_EQ(gpl.substr(0, 13), "GIMP Palette\n");
  EXPECT_NE(gpl.find(" 65 190  16\tIndex 16\n"), std::string::npos);  // levels 16, 47, 4
  // Entry 0 has levels 0, 63, 0 and entry 1 has 1, 62, 0; widened to 8 bits these are 00ff00 and
  // 04fb00.
  EXPECT_EQ(Text(d.read("p.hex")).substr(0, 14), "00ff00\n04fb00\n");
}

TEST(Convert, PicturesTakeANewPaletteOrTheNearestColoursOfAnOldOne) {
  ConvertDir d;
  // Four colours: the new palette holds exactly them.
  const Bytes px = {0, 1, 2, 3, 3, 2, 1, 0};
  std::array<PackedColor, 256> four{};
  four[0] = PackColour(63, 0, 0);
  four[1] = PackColour(0, 63, 0);
  four[2] = PackColour(0, 0, 63);
  four[3] = PackColour(20, 20, 20);
  d.write("FOUR.BSV", Bsv(4, 2, px));
  d.write("FOUR.PAL", PalFile(four));
  ASSERT_EQ(d.run("--palette FOUR.PAL FOUR.BSV four.png").status, 0);
  // Truecolour through ImageMagick, so nothing of the indexes is left.
  ASSERT_EQ(
      std::system(("cd '" + d.path().string() + "' && convert four.png PNG24:rgb.png").c_str()), 0);
  ASSERT_EQ(d.run("--colours 8 rgb.png NEW.BSV").status, 0);
  const Bytes bsv = d.read("NEW.BSV");
  const Bytes pal = d.read("NEW.PAL");
  ASSERT_EQ(bsv.size(), 7u + 4 + 8);
  ASSERT_EQ(pal.size(), PaletteFileBytes);
  // The order of a new palette is left open, so each pixel is looked up through the new palette
  // and its colour compared, not its number.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(PaletteEntryAt(pal, bsv[11 + i]), four[px[i]]) << i;
  }
  // Onto an old palette: the nearest colour by the largest component difference.
  std::array<PackedColor, 256> old{};
  // White fills the remaining entries and is far from the four colours. In levels, red 63, 0, 0 is
  // 3 away from entry 9. Green 0, 63, 0 is 13 away from entry 10 but 1 from entry 11, so the first
  // green entry must not win. Blue is 3 from entry 12, and the grey 1 from entry 13.
  old.fill(PackColour(63, 63, 63));
  old[9] = PackColour(60, 2, 0);   // red
  old[10] = PackColour(0, 50, 0);  // green, farther than 11
  old[11] = PackColour(1, 62, 1);
  old[12] = PackColour(0, 0, 60);
  old[13] = PackColour(21, 19, 20);
  d.write("OLD.PAL", PalFile(old));
  ASSERT_EQ(d.run("--palette OLD.PAL rgb.png MAPPED.BSV").status, 0);
  const Bytes mapped = d.read("MAPPED.BSV");
  EXPECT_EQ(Bytes(mapped.begin() + 11, mapped.end()), (Bytes{9, 11, 12, 13, 13, 12, 11, 9}));
  EXPECT_FALSE(fs::exists(d / "MAPPED.PAL"));  // an old palette is not written again
  // As MRG text: the same colour numbers, and the new palette beside it.
  ASSERT_EQ(d.run("--at 10,20 rgb.png NEW.MRG").status, 0);
  // Four colours fit with or without a limit of 8, so this run must arrive at the palette made for
  // NEW.BSV; that is why bsv[11] can serve as the expected colour number below.
  EXPECT_EQ(d.read("NEW.PAL"), pal);
  const std::string mrg = Text(d.read("NEW.MRG"));
  // The first line is the top left pixel, placed at the --at point. Without a line end, find gives
  // npos, the + 1 wraps to 0 and the empty text fails the comparison.
  EXPECT_EQ(mrg.substr(0, mrg.find('\n') + 1),
            "PSET( 10 , 20 )," + std::string(" ") + std::to_string(bsv[11]) + " \r\n");
}

TEST(Convert, LargePicturesAreRefusedWithTheirSizeUnlessCroppedOrFitted) {
  ConvertDir d;
  ASSERT_EQ(
      std::system(
          ("cd '" + d.path().string() +
           "' && convert -size 640x400 xc:red -fill blue -draw 'rectangle 0,0 319,199' big.png")
              .c_str()),
      0);
  const auto refused = d.run("big.png BIG.BSV");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "morvin-convert: big.png: is 640x400, larger than the 320x200 screen (use --crop "
            "X,Y,W,H or --fit)\n");
  // A refused picture must leave neither the block nor the palette that would have gone with it.
  EXPECT_FALSE(fs::exists(d / "BIG.BSV"));
  EXPECT_FALSE(fs::exists(d / "BIG.PAL"));
  ASSERT_EQ(d.run("--fit big.png FIT.BSV").status, 0);
  const Bytes fit = d.read("FIT.BSV");
  EXPECT_EQ(fit.size(), 7u + 4 + 320 * 200);
  // The block header stores the width in bits, low byte first: 320 * 8 = 2560 is the bytes 0 and
  // 10.
  EXPECT_EQ(fit[7] | fit[8] << 8, 320 * 8);
  // Fitting halves 640x400 exactly, so blue covers columns 0 to 159 of the top row and column 319
  // is red.
  EXPECT_NE(fit[11], fit[11 + 319]);  // blue top-left quarter, red to its right
  ASSERT_EQ(d.run("--crop 300,190,40,20 big.png CROP.BSV").status, 0);
  const Bytes crop = d.read("CROP.BSV");
  ASSERT_EQ(crop.size(), 7u + 4 + 800);
  // Blue ends at column 319 and row 199 of the picture. The crop starts at 300, 190, so its last
  // blue pixel is column 19, row 9, and the next one down the diagonal is red.
  EXPECT_EQ(crop[11], crop[11 + 19 + 9 * 40]);   // both blue
  EXPECT_NE(crop[11], crop[11 + 20 + 10 * 40]);  // red below right
  // The box would reach column 700 of a picture 640 wide, and is refused instead of being cut
  // down.
  EXPECT_EQ(d.run("--crop 600,0,100,100 big.png X.BSV").status, 1);
}

TEST(Convert, JpegPhotosAreReadInTheirColours) {
  ConvertDir d;
  ASSERT_EQ(std::system(("cd '" + d.path().string() +
                         "' && convert -size 32x16 xc:'#00ff00' -quality 95 green.jpg")
                            .c_str()),
            0);
  std::array<PackedColor, 256> pal{};
  pal[4] = PackColour(63, 0, 0);
  pal[5] = PackColour(0, 63, 0);
  d.write("RG.PAL", PalFile(pal));
  // JPEG is lossy, so the decoded green may be slightly off. Mapping to a palette of only black,
  // red and green absorbs that, while mixed-up colour channels would still give another index.
  ASSERT_EQ(d.run("--palette RG.PAL green.jpg G.BSV").status, 0);
  const Bytes b = d.read("G.BSV");
  ASSERT_EQ(b.size(), 7u + 4 + 32 * 16);
  EXPECT_EQ(std::count(b.begin() + 11, b.end(), 5), 32 * 16);
}

TEST(Convert, TransparentPixelsBecomeColourZeroOrTheOneGiven) {
  ConvertDir d;
  ASSERT_EQ(std::system(("cd '" + d.path().string() +
                         "' && convert -size 4x1 xc:none -fill '#ff0000' -draw 'point 1,0' "
                         "-fill '#00ff00' -draw 'point 3,0' t.gif")
                            .c_str()),
            0);
  // The four pixels are transparent, red, transparent, green. The opaque ones must stay off index
  // 0, or they could not be told from the holes.
  ASSERT_EQ(d.run("t.gif T.BSV").status, 0);
  Bytes b = d.read("T.BSV");
  EXPECT_EQ(b[11], 0);
  EXPECT_EQ(b[13], 0);
  EXPECT_NE(b[12], 0);
  EXPECT_NE(b[14], 0);
  EXPECT_EQ(PaletteEntryAt(d.read("T.PAL"), 0), 0);
  EXPECT_EQ(PaletteEntryAt(d.read("T.PAL"), b[12]), PackColour(63, 0, 0));
  // The index given for transparent pixels is kept from the red one as well.
  ASSERT_EQ(d.run("--transparent 7 t.gif T.BSV").status, 0);
  b = d.read("T.BSV");
  EXPECT_EQ(b[11], 7);
  EXPECT_EQ(b[13], 7);
  EXPECT_NE(b[12], 7);
}

TEST(Convert, BasicProgramShowsTheBlockInThePalettesColours) {
  ConvertDir d;
  d.write("SHIP.BSV", Bsv(40, 30, Pixels(40, 30, 2)));
  d.write("SHIP.PAL", PalFile(TestPalette()));
  ASSERT_EQ(d.run("--palette SHIP.PAL --at 100,50 SHIP.BSV SHIP.BAS").status, 0);
  const std::string bas = Text(d.read("SHIP.BAS"));
  // The array holds the block as 2-byte integers: 4 + 40 * 30 = 1204 bytes are 602 elements, 0 to
  // 601. File positions in BASIC count from 1 and the palette entries are 128 bytes apart, so
  // entry 1 is read at 129.
  for (const char* line :
       {"DIM pic(0 TO 601)\r\n", "SCREEN 13\r\n", "OPEN \"SHIP.PAL\" FOR BINARY AS #1\r\n",
        "  GET #1, i * 128& + 1, c\r\n", "  PALETTE i, c\r\n",
        "BLOAD \"SHIP.BSV\", VARPTR(pic(0))\r\n", "PUT (100, 50), pic, PSET\r\n"}) {
    EXPECT_NE(bas.find(line), std::string::npos) << line;
  }
  // Beside a BSV made from a picture, with the palette made for it.
  ASSERT_EQ(d.run("--palette SHIP.PAL SHIP.BSV ship.png").status, 0);
  // No palette is given here, so one is made for the picture; the program must name HERO.PAL and
  // HERO.BSV after the output, not the files ship.png came from.
  ASSERT_EQ(d.run("--basic ship.png HERO.BSV").status, 0);
  const std::string hero = Text(d.read("HERO.BAS"));
  EXPECT_NE(hero.find("OPEN \"HERO.PAL\""), std::string::npos);
  EXPECT_NE(hero.find("BLOAD \"HERO.BSV\""), std::string::npos);
}

TEST(Convert, HostileFilesEndInOneLineNamingTheFileAndLeaveNothing) {
  ConvertDir d;
  d.write("PIC.BSV", Bsv(20, 20, Pixels(20, 20, 9)));
  ASSERT_EQ(d.run("PIC.BSV good.png").status, 0);
  const Bytes png = d.read("good.png");
  d.write("cut.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));

  // A PNG header of 100000 x 100000 pixels with correct check sums and one IDAT byte.
  auto crc = [](const Bytes& data) {
    // The CRC-32 that PNG uses, bit by bit: start with all ones, complement at the end. 0u - (c &
    // 1) is all ones when the low bit is set and zero otherwise, so the constant is applied
    // without a branch.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
  };
  // Appends one PNG chunk: length, type, data, check sum, the numbers high byte first. The length
  // counts the data alone, while the check sum covers type and data.
  auto chunk = [&](Bytes& out, const char* type, const Bytes& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const std::uint32_t c = crc(body);
    out.insert(out.end(), {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                           static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  };
  Bytes huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The bytes 0, 1, 0x86, 0xA0 are 65536 + 34464 = 100000, for width and height. At 4 bytes a
  // pixel the decoded picture would take 40 GB. The check sums are correct so that the size itself
  // has to be the reason for refusal.
  chunk(huge, "IHDR", {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0});
  chunk(huge, "IDAT", {0x78});
  chunk(huge, "IEND", {});
  d.write("huge.png", huge);

  // A GIF whose first code after the clear code names a table entry not yet made.
  const Bytes badGif = {'G', 'I', 'F', '8', '9', 'a', 4,   0,    4,    0, 0x80, 0,
                        0,   0,   0,   0,   255, 255, 255, 0x2C, 0,    0, 0,    0,
                        4,   0,   4,   0,   0,   2,   2,   0xFC, 0xFF, 0, 0x3B};
  d.write("bad.gif", badGif);
  d.write("SHORT.PAL", {1, 2, 3});
  d.write("text.png", {'h', 'e', 'l', 'l', 'o'});
  ASSERT_EQ(std::system(("cd '" + d.path().string() +
                         "' && convert -size 64x64 plasma:red-blue -quality 80 whole.jpg && "
                         "head -c 600 whole.jpg > cut.jpg && rm whole.jpg")
                            .c_str()),
            0);

  // Here file is the text the message must contain: the name of the bad file, or the option when
  // the command line is at fault. Status 1 goes with a file that cannot be used, 2 with a wrong
  // command line.
  struct Case {
    const char* args;
    const char* file;
    const char* output;
    int status;
  };
  const Case cases[] = {
      {"cut.png OUT.BSV", "cut.png", "OUT.BSV", 1},
      {"huge.png OUT.BSV", "huge.png", "OUT.BSV", 1},
      {"--fit huge.png OUT.BSV", "huge.png", "OUT.BSV", 1},
      {"bad.gif OUT.BSV", "bad.gif", "OUT.BSV", 1},
      {"SHORT.PAL out.gpl", "SHORT.PAL", "out.gpl", 1},
      {"--palette SHORT.PAL PIC.BSV out.png", "SHORT.PAL", "out.png", 1},
      {"text.png OUT.BSV", "text.png", "OUT.BSV", 1},
      {"cut.jpg OUT.BSV", "cut.jpg", "OUT.BSV", 1},
      {"missing.png OUT.BSV", "missing.png", "OUT.BSV", 1},
      {"PIC.BSV OUT.xyz", "OUT.xyz", "OUT.xyz", 2},
      {"--colours 300 cut.png OUT.BSV", "--colours", "OUT.BSV", 2},
      {"--bogus PIC.BSV out.png", "--bogus", "out.png", 2},
  };
  // Taken once all the input files exist, so a difference after a run is something the converter
  // added or removed.
  const std::vector<std::string> before = d.files();
  for (const Case& c : cases) {
    const auto r = d.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err.rfind(std::string("morvin-convert: "), 0), 0u) << c.args;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << c.args << ": " << r.err;
    const auto lines = std::count(r.err.begin(), r.err.end(), '\n');
    // A wrong command line gets a second line after the message.
    EXPECT_EQ(lines, c.status == 2 ? 2 : 1) << r.err;
    EXPECT_EQ(d.files(), before) << c.args;  // no output, no temporary file
    // The limit is 200 MB in kilobytes. Reading the 100000 x 100000 picture into memory before
    // refusing it would go far beyond.
    EXPECT_LT(r.maxRssKb, 200 * 1024) << c.args;
  }
  EXPECT_NE(d.run("huge.png OUT.BSV").err.find("100000x100000"), std::string::npos);
  EXPECT_NE(d.run("SHORT.PAL out.gpl").err.find("3 bytes"), std::string::npos);
}

TEST(Convert, HelpListsEveryUseWithAnExample) {
  ConvertDir d;
  const auto r = d.run("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* use :
       {"ship.png SHIP.BSV", "--palette GAME.PAL --dither", "--colours 16", "--transparent 5",
        "photo.jpg PIC.BSV --fit", "--crop", "--basic", "SHIP.BSV ship.png --scale 3",
        "SHIP.BSV ship.gif", "SHIP.MRG --at 100,50 --remove-black", "ship.png SHIP.GIF",
        "SUNSET.PAL sunset.gpl", "sunset.gpl SUNSET.PAL", "SHIP.BSV SHIP.BAS"}) {
    EXPECT_NE(r.out.find(use), std::string::npos) << use;
  }
}

// A picture painted into the canvas through an in-box load.
void PaintCanvas(Scenario& s, const Bytes& canvas) {
  // The block has the full size of the canvas, 268x134, so the canvas passed in must hold that
  // many pixels.
  s.writeFile("PAINT.BSV", Bsv(268, 134, canvas));
  // The answers are typed ahead, before the click on the button that asks for them.
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

// The box (x1,y1)-(x2,y2) saved with the given kind (chosen with the right button).
void SaveBox(Scenario& s, const std::string& kindAnswers, Point from, Point to,
             const std::string& name) {
  // The kind is answered ahead of the right click; the box is then dragged from one corner to the
  // other, and the file name comes last.
  s.type(kindAnswers).click(SaveButton.x, SaveButton.y, Scenario::Right);
  s.press(from.x, from.y).move(to.x, to.y).release(1).type(name + "\r");
}

TEST(Convert, MrgOfABsvIsTheProgramsExportOfTheSameBox) {
  Bytes canvas(268 * 134);
  for (std::size_t i = 0; i < canvas.size(); ++i) {
    // Three of every 15 pixels are colour 0, so removing black changes the export. The rest are 1
    // to 4, or 9 to 12 right of column 200, and never 0: pixel 2 is 0, pixel 3 is 1, pixel 7 is 2.
    canvas[i] =
        static_cast<std::uint8_t>((i / 3 % 5 == 0) ? 0 : (i / 7) % 4 + (i % 268 > 200 ? 9 : 1));
  }
  for (const char* removeBlack : {"N", "Y"}) {
    Scenario s;
    PaintCanvas(s, canvas);
    // Reaching x 318, the last column of the canvas: right of it the clip gives no colour.
    SaveBox(s, "B\r", {60, 20}, {318, 60}, "BOX");
    // The same box is saved twice, as a block for the converter to read and as the MRG that its
    // output must equal.
    SaveBox(s, std::string("M\r") + removeBlack + "\r", {60, 20}, {318, 60}, "BOX");
    s.run();
    ConvertDir d;
    d.write("BOX.BSV", s.fileBytes("BOX.BSV"));
    const std::string extra = std::string(removeBlack) == "Y" ? " --remove-black" : "";
    // MRG text holds screen positions, so --at has to repeat the top left corner of the saved box.
    ASSERT_EQ(d.run("--at 60,20" + extra + " BOX.BSV CONV.MRG").status, 0);
    EXPECT_EQ(d.read("CONV.MRG"), s.fileBytes("BOX.MRG")) << removeBlack;
    // Keeps two empty or nearly empty files from counting as a match.
    EXPECT_GT(s.fileSize("BOX.MRG"), 1000u);
  }
}

TEST(Convert, Gif87aOfTheConverterImportsThroughLoadGWithItsPixelsAndPalette) {
  ConvertDir d;
  // Blocks of colour, so that the file stays under the import's 32,000 bytes.
  Bytes px(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Blocks of 20x13 pixels: x / 20 and y / 13 each run from 0 to 15, so all 256 indexes occur,
      // the last as 15 + 16 * 15 = 255.
      px[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint8_t>((x / 20) + 16 * (y / 13));
    }
  }
  d.write("PIC.BSV", Bsv(320, 200, px));
  d.write("PIC.PAL", PalFile(TestPalette()));
  const auto r = d.run("--palette PIC.PAL PIC.BSV PIC.GIF");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // no size warning
  const Bytes gif = d.read("PIC.GIF");
  ASSERT_LE(gif.size(), 32000u);

  Scenario s;
  s.writeFile("PIC.GIF", gif);
  // The palette name comes after the decoding, which a key typed ahead would stop.
  s.type("G\rPIC\r").click(LoadButton.x, LoadButton.y).type("GOT\r");
  s.run();
  const Bytes full = s.fileBytes("FULL.TMP");
  // A full screen as a block: 7 + 4 + 320 * 200 = 64011 bytes, with the pixels from byte 11.
  ASSERT_EQ(full.size(), 64011u);
  EXPECT_EQ(Bytes(full.begin() + 11, full.end()), px);
  EXPECT_EQ(s.fileBytes("GOT.PAL"), d.read("PIC.PAL"));
  for (int i = 0; i < 256; ++i) {
    const ColourLevels c = SplitColour(TestPalette()[static_cast<std::size_t>(i)]);
    // The palette of the running program is compared in levels of 0 to 63, not widened to 8 bits.
    EXPECT_EQ(s.palette(i),
              (Rgb{static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                   static_cast<std::uint8_t>(c.blue)}))
        << i;
  }

  // A picture whose GIF is too large for the import gets a warning, and is still written.
  d.write("NOISE.BSV", Bsv(320, 200, Pixels(320, 200, 4)));
  const auto big = d.run("--palette PIC.PAL NOISE.BSV NOISE.GIF");
  EXPECT_EQ(big.status, 0);
  EXPECT_NE(big.err.find("warning: NOISE.GIF is"), std::string::npos);
  EXPECT_TRUE(fs::exists(d / "NOISE.GIF"));
}

}  // namespace

}  // namespace morvin
