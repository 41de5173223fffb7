/*
 * Checks the BSV, MRG, palette and GIF code on small hand-worked inputs, and on GIF files whose
 * pixels are compared with giflib's decoding. Refusals are compared as the error numbers ErrorOf
 * gives, 0 standing for success. GIF decoding goes in a fixed order: initialise the decoder, read
 * the header from a raw store, read the image descriptor, then decode into a sink. BufferSink is
 * that sink here; it collects the pixels and can end the decoding early.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "formats/bsv.h"
#include "formats/errors.h"
#include "formats/gif87a.h"
#include "formats/gif_build.h"
#include "formats/mrg.h"
#include "formats/palette.h"
#include "harness/fixtures.h"

namespace morvin {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BsvFormat, FileHeaderAndBlockHeader) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6};
  const Bytes block = MakeBlock(3, 2, pixels);
  // The header is two words, low byte first: the width times 8 (3 * 8 = 24), then the height. One
  // byte per pixel follows.
  EXPECT_EQ(block, (Bytes{24, 0, 2, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(BlockWidth(block), 3);
  EXPECT_EQ(BlockHeight(block), 2);
  const Bytes file = BsvFile(block, block.size());
  ASSERT_EQ(file.size(), 17u);
  EXPECT_EQ(file[0], 0xFD);
  // The block's length sits in bytes 5 and 6, low byte first, and the data starts at byte 7, so 7
  // + 10 gives the 17 bytes above.
  EXPECT_EQ(file[5] | file[6] << 8, 10);
  EXPECT_EQ(Bytes(file.begin() + 7, file.end()), block);
  // A length past the data or past the field is refused.
  EXPECT_EQ(ErrorOf([&] { BsvFile(block, 11); }), 5);
  EXPECT_EQ(ErrorOf([&] { MakeBlock(3, 3, pixels); }), 5);
  // 8192 * 8 = 65536 no longer fits the 16-bit width word, although the pixel count is right.
  EXPECT_EQ(ErrorOf([&] { MakeBlock(8192, 1, Bytes(8192)); }), 5);
}

TEST(BsvFormat, LoadChecksInTheOrderTheLoadMakesThem) {
  struct Case {
    Bytes file;
    std::size_t capacity;
    int error;
    Bytes after;  // the first bytes of the destination afterwards
  };
  const Bytes header100 = {0xFD, 0, 0, 0, 0, 3, 0};
  const Case cases[] = {
      {{0xFD, 0, 0, 0, 0}, 8, 54, {9, 9, 9, 9}},             // shorter than a header
      {{0x00, 1, 2, 3, 4, 2, 0, 7, 8}, 8, 0, {7, 8, 9, 9}},  // any first byte
      {{0xFD, 0, 0, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, 54, {9, 9, 9, 9}},  // too long
      {{0xFD, 0, 0, 0, 0, 4, 0, 1, 2}, 8, 54, {1, 2, 9, 9}},  // cut short: what was there
  };
  for (const Case& c : cases) {
    // The filler 9 shows which bytes a load left alone. A length of 9 against a capacity of 8 is
    // refused before anything is copied, while a file cut short is refused only after its two
    // bytes have arrived.
    Bytes dest(c.capacity, 9);
    EXPECT_EQ(ErrorOf([&] { LoadBsvData(c.file, dest); }), c.error);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 4), c.after);
  }
}

TEST(MrgFormat, RunsEndAtTheColourRightOfTheBoxOrAtNoColour) {
  // Row 10: 4 4 4 0 7 | 7 ; row 11: 9 5 5 5 5 | -1 (off the clip).
  const std::vector<int> pixels = {4, 4, 4, 0, 7, 7, 9, 5, 5, 5, 5, -1};
  // Each row holds six pixels for a box five wide, the sixth being the column to its right. The 7
  // at x = 64 goes on into that column, so its line ends at 65; in row 11 the -1 ends the run of 5
  // at 64.
  EXPECT_EQ(MrgText(60, 10, 64, 11, pixels, false),
            "LINE ( 60 , 10 )-( 62 , 10 ), 4 \r\n"
            "PSET( 63 , 10 ), 0 \r\n"
            "LINE ( 64 , 10 )-( 65 , 10 ), 7 \r\n"
            "PSET( 60 , 11 ), 9 \r\n"
            "LINE ( 61 , 11 )-( 64 , 11 ), 5 \r\n");
  // With the last argument true, runs of colour 0 are left out; the other lines stay the same.
  EXPECT_EQ(MrgText(60, 10, 64, 11, pixels, true),
            "LINE ( 60 , 10 )-( 62 , 10 ), 4 \r\n"
            "LINE ( 64 , 10 )-( 65 , 10 ), 7 \r\n"
            "PSET( 60 , 11 ), 9 \r\n"
            "LINE ( 61 , 11 )-( 64 , 11 ), 5 \r\n");
  EXPECT_EQ(MrgText(0, 0, 1, 0, std::vector<int>{0, 0, -1}, true), "");
  EXPECT_EQ(ErrorOf([&] { MrgText(0, 0, 4, 2, pixels, false); }), 5);  // fewer pixels than the box
}

TEST(PackedColor, SplitsIntoTheSixBitLevels) {
  struct Case {
    PackedColor value;
    ColourLevels levels;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},           {63 + 256 * 62 + 65536 * 61, {63, 62, 61}},
      {65536 * 63, {0, 0, 63}}, {255, {255, 0, 0}},
      {64 * 256, {0, 64, 0}},   {-1, {-1, 0, 0}},  // division truncates toward zero
  };
  for (const Case& c : cases) {
    const ColourLevels got = SplitColour(c.value);
    EXPECT_EQ(got.red, c.levels.red) << c.value;
    EXPECT_EQ(got.green, c.levels.green) << c.value;
    EXPECT_EQ(got.blue, c.levels.blue) << c.value;
    // Packing must undo the split even for levels outside 0 to 63, such as 255 or -1, so neither
    // direction may clamp.
    EXPECT_EQ(PackColour(got.red, got.green, got.blue), c.value);
  }
}

// Entries start 128 bytes apart and take three bytes each, so entry 1 is at bytes 128 to 130.
TEST(PaletteFormat, SlotsReadCutEntriesAsZeroAndWritesKeepOtherBytes) {
  Bytes file(130, 0);
  file[0] = 1;
  file[1] = 2;
  file[2] = 3;
  file[128] = 63;
  file[129] = 5;  // entry 1 cut after two bytes
  std::array<PackedColor, 256> table{};
  // A value no entry can yield here, so table[2] reads 0 only if the slots past the end of the
  // file are really written.
  table.fill(-7);
  ReadPaletteSlots(file, table);
  EXPECT_EQ(table[0], PackColour(1, 2, 3));
  EXPECT_EQ(table[1], PackColour(63, 5, 0));
  EXPECT_EQ(table[2], 0);

  Bytes fresh;
  WritePaletteSlots(fresh, table);
  EXPECT_EQ(fresh.size(), PaletteFileBytes);
  Bytes longer(40000, 0xEE);
  WritePaletteSlots(longer, table);
  // A buffer longer than the palette keeps its length; only a shorter one, like the empty one
  // above, is grown.
  ASSERT_EQ(longer.size(), 40000u);
  EXPECT_EQ(longer[4], 0xEE);  // outside the entries
  EXPECT_EQ(longer[128 * 255 + 4], 0xEE);
  EXPECT_EQ(PaletteEntryAt(longer, 1), PackColour(63, 5, 0));
  EXPECT_EQ(longer[32700], 0xEE);
}

TEST(PaletteFormat, EightBitLevelsRoundTripExactlyAndImportBackByDividingByFour) {
  for (int v = 0; v <= 63; ++v) {
    EXPECT_EQ(Level6(Level8(v)), v);
    EXPECT_EQ(Level8(v) / 4, v);  // the GIF import's conversion
  }
  EXPECT_EQ(Level8(63), 255);
  EXPECT_EQ(Level8(1), 4);
  EXPECT_EQ(Level6(255), 63);
  // 2 * 63 / 255 is about 0.49 and 3 * 63 / 255 about 0.74, so the pair pins rounding to the
  // nearest level.
  EXPECT_EQ(Level6(2), 0);
  EXPECT_EQ(Level6(3), 1);
}

TEST(PaletteFormat, NearestEntryIsTheSmallestLargestDifferenceLowestIndexFirst) {
  std::array<PackedColor, 256> colours{};
  colours.fill(PackColour(63, 63, 63));
  colours[5] = PackColour(10, 20, 30);
  colours[6] = PackColour(10, 20, 30);
  colours[7] = PackColour(12, 20, 30);
  colours[9] = PackColour(0, 0, 0);
  const PaletteLevels pal(colours);
  // Entry 6 has the same colour as entry 5, so an exact match must also settle on the lower index.
  EXPECT_EQ(NearestEntry({10, 20, 30}, pal, 15), 5);
  // The largest channel difference is 1 for entry 7 and 2 for entry 5.
  EXPECT_EQ(NearestEntry({12, 21, 30}, pal, 15), 7);
  EXPECT_EQ(NearestEntry({11, 20, 30}, pal, 15), 5);  // a tie: the lower index
  // The closest entry is 28 away, beyond the limit of 15, which gives -1 instead of an index.
  EXPECT_EQ(NearestEntry({40, 40, 10}, pal, 15), -1);
  EXPECT_EQ(NearestEntry({40, 40, 10}, pal, 63), 7);  // 28 against 30 for entry 5
}

// The decoder's pixels in a plain buffer, as a pure function gives them.
struct BufferSink {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  int codes = 0;
  int stopAfter = -1;
  // Only the right and bottom edges are clipped, so x and y must not be negative, and pixels must
  // already hold width * height bytes.
  void SetPixel(int x, int y, int colour) {
    if (x < width && y < height)
      pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(colour);
  }
  // Counts its own calls and answers true on the call numbered stopAfter. The count starts at 0
  // and rises, so the default of -1 never matches.
  bool Stop() { return ++codes == stopAfter; }
};

TEST(GifFormat, DecodesIntoABufferAsGiflibDoes) {
  using namespace giftest;
  for (const char* name : {"im_16c_interlaced.gif", "gs_64c_interlaced.gif", "im_256c.gif",
                           "gb_local_interlaced.gif"}) {
    const Bytes file = ReadFile(FixtureDir() / name);
    const Reference ref = GiflibDecode(file);
    GifDecoder gif;
    InitGifDecoder(gif);
    // The store has a fixed size, with zeros after the file's bytes; a file longer than
    // GifFileLimit is cut there.
    GifRawStore raw(GifRawCells, 0);
    std::copy_n(file.begin(), std::min<std::size_t>(file.size(), GifFileLimit), raw.begin());
    ASSERT_TRUE(ReadGifHeader(gif, raw)) << name;
    ReadGifImageDescriptor(gif, raw);
    EXPECT_TRUE(raw.empty());  // released once the data is unpacked
    // The size comes from giflib's reading, so pixels drawn beyond it are dropped without failing
    // the comparison.
    BufferSink sink{ref.width, ref.height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(ref.width * ref.height))};
    DecodeGifData(gif, sink);
    EXPECT_EQ(sink.pixels, ref.raster) << name;
  }
}

TEST(GifFormat, TheSinkStopsDecodingAfterTheCodeItWasAskedAt) {
  using namespace giftest;
  const Bytes pixels = Noise(40 * 10, 16, 3);
  const Bytes file = BuildGif(ImageLayout(40, 10, pixels, Ramp(16), 4));
  GifDecoder gif;
  InitGifDecoder(gif);
  GifRawStore raw(file.begin(), file.end());
  raw.resize(GifRawCells, 0);
  ASSERT_TRUE(ReadGifHeader(gif, raw));
  ReadGifImageDescriptor(gif, raw);
  // The colours are all below 16, so 0xFF marks the pixels that were not drawn.
  BufferSink sink{40, 10, Bytes(400, 0xFF)};
  sink.stopAfter = 3;
  DecodeGifData(gif, sink);
  EXPECT_EQ(sink.codes, 3);
  const auto drawn = std::count_if(sink.pixels.begin(), sink.pixels.end(),
                                   [](std::uint8_t v) { return v != 0xFF; });
  EXPECT_GE(drawn, 2);  // the clear code draws nothing, each of the next two at least a pixel
  EXPECT_LT(drawn, 400);
  // The image is not interlaced, so pixels arrive in reading order and the number drawn is also
  // the length of the prefix to compare.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + drawn, sink.pixels.begin()));
}

}  // namespace

}  // namespace morvin
