/*
 * Tests the GIF decoder step by step on a started program: placing pixels, taking codes from the
 * bit stream, growing the code table, and reading extensions and colour tables. Most tests build a
 * file from chosen pixels or codes, pass it to Decode and compare the screen with those pixels.
 * Many also have giflib read the same bytes, which shows that the built stream itself is right.
 * Tests of a single routine set the decoder's fields by hand in place of a header. Several files
 * can be decoded in turn on one program, and the later ones then meet the screen and data the
 * earlier ones left.
 */
#include <gtest/gtest.h>

#include "colour/palettefile.h"
#include "loadsave/gif_test_util.h"

namespace morvin {

namespace {

using namespace giftest;

// Reads the file's header and image straight onto the screen of the started program, as the
// import does between its two view switches. Returns the error number, 0 when none.
int Decode(GifProgram& g, const Bytes& file) {
  GifDecoder& gif = g.p().gif;
  InitGifDecoder(gif);
  GifRawStore raw(GifRawCells, 0);
  // A file longer than GifFileLimit is cut there; after a shorter one the store holds zeros.
  std::copy_n(file.begin(), std::min<std::size_t>(file.size(), GifFileLimit), raw.begin());
  try {
    // Tells a header that is turned down without an exception apart from the numbered errors.
    if (!ReadGifHeader(gif, raw)) return -1;
    ReadGifImage(g.p(), raw);
  } catch (const NumberedError& e) {
    return e.number();
  }
  return 0;
}

// The w x h pixels at the top-left of the screen.
Bytes ScreenPixels(GifProgram& g, int w, int h) {
  // Rows are 320 pixels apart, so w may be at most 320; callers with wider pictures pass the
  // smaller value.
  Bytes out;
  const auto px = g.p().screen().pixels();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out.push_back(px[static_cast<std::size_t>(y * 320 + x)]);
  }
  return out;
}

// A file of the pixels coded as given, for a table of `colours` entries.
Bytes FileOf(int w, int h, const Bytes& data, int m, int colours) {
  // The table size and the code size m are given separately, so that a test can make them
  // disagree.
  GifLayout layout;
  layout.width = w;
  layout.height = h;
  layout.globalTable = Ramp(colours);
  layout.minCodeSize = m;
  layout.data = data;
  return BuildGif(layout);
}

// Codes written with the width a decoder reads them with.
Bytes Codes(int m, const std::vector<int>& codes) {
  CodeWriter w;
  CodeWidth width(m);
  for (int c : codes) {
    // The width has to be asked for before the code is counted. With m = 2, the codes 4, 1, 2, 3
    // take 3 bits each; they make entries 6 and 7, the next one is 8, and the fifth code takes 4
    // bits.
    w.put(c, width.width());
    width.took(c);
  }
  return w.bytes();
}

TEST(PutGifPixel, InterlacedRowsComeInTheStandardOrder) {
  // The passes take every eighth row from 0, every eighth from 4, every fourth from 2 and every
  // second from 1. These literal lists check the helper before it serves as the measure below.
  EXPECT_EQ(InterlacedRowOrder(3), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(InterlacedRowOrder(5), (std::vector<int>{0, 4, 2, 1, 3}));
  EXPECT_EQ(InterlacedRowOrder(8), (std::vector<int>{0, 4, 2, 6, 1, 3, 5, 7}));
  for (int h = 1; h <= 8; ++h) {
    GifProgram g;
    GifDecoder& gif = g.p().gif;
    InitGifDecoder(gif);
    gif.imageWidth = 2;
    gif.imageHeight = h;
    gif.interlaced = true;
    // Two pixels fill a row of width 2, and the colour 10 + i tells which stored row it was.
    for (int i = 0; i < h; ++i) {
      PutGifPixel(g.p(), 10 + i);
      PutGifPixel(g.p(), 10 + i);
    }
    const std::vector<int> rows = InterlacedRowOrder(h);
    for (int i = 0; i < h; ++i) {
      EXPECT_EQ(g.p().screen().GetPixel(1, rows[static_cast<std::size_t>(i)]), 10 + i)
          << "height " << h << ", row number " << i;
    }
  }
}

TEST(PutGifPixel, InterlacedFilesOfHeights1To8MatchGiflib) {
  for (int h = 1; h <= 8; ++h) {
    const int w = 3;
    Bytes stored;  // rows in the order the file holds them, each row its own colours
    for (int row : InterlacedRowOrder(h)) {
      // Every pixel has its own value, at most 7 * 3 + 2 = 23, which fits the 32 colours.
      for (int x = 0; x < w; ++x) stored.push_back(static_cast<std::uint8_t>(row * 3 + x));
    }
    GifLayout layout = ImageLayout(w, h, stored, Ramp(32), 5);
    layout.interlaced = true;
    const Bytes file = BuildGif(layout);
    GifProgram g;
    ASSERT_EQ(Decode(g, file), 0);
    EXPECT_EQ(ScreenPixels(g, w, h), GiflibDecode(file).raster) << "height " << h;
  }
}

TEST(PutGifPixel, TheLastPassHasNoEnd) {
  GifProgram g;
  GifDecoder& gif = g.p().gif;
  InitGifDecoder(gif);
  gif.imageWidth = 1;
  gif.imageHeight = 3;
  gif.interlaced = true;
  for (int i = 1; i <= 5; ++i) PutGifPixel(g.p(), i);
  // Three pixels complete the picture, the pass from row 4 being left out as empty. The fourth and
  // fifth go on along the odd rows past the height, and pixelY stands at 7 for the next.
  const int rows[] = {0, 2, 1, 3, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g.p().screen().GetPixel(0, rows[i]), i + 1);
  EXPECT_EQ(gif.pass, 3);
  EXPECT_EQ(gif.pixelY, 7);
}

TEST(PutGifPixel, PixelsOffTheScreenAreCounted) {
  // Columns from 320 on are not drawn but still take their turn, so the pixel after a full row
  // lands at the start of row 1. The widths go up to 65535, the largest a GIF can state.
  for (int width : {321, 330, 40000, 65535}) {
    GifProgram g;
    GifDecoder& gif = g.p().gif;
    InitGifDecoder(gif);
    gif.imageWidth = width;
    gif.imageHeight = 5;
    for (int i = 0; i < width; ++i) PutGifPixel(g.p(), 1);
    PutGifPixel(g.p(), 2);
    EXPECT_EQ(g.p().screen().GetPixel(0, 1), 2) << width;
    EXPECT_EQ(g.p().screen().GetPixel(319, 0), 1) << width;
    EXPECT_EQ(g.p().screen().GetPixel(1, 1), 0) << width;
  }
}

TEST(ReadGifCode, CodesAreTakenLowestBitFirstAcrossTwoOrThreeBytes) {
  GifDecoder gif;
  const std::uint8_t bytes[] = {0xB5, 0x6C, 0xF1, 0x0E};
  for (int i = 0; i < 4; ++i) gif.dataStore[i] = bytes[i];
  gif.dataLength = 4;
  gif.codeSize = 3;
  gif.codeMask = 7;
  // 0xB5 is 10110101: the low three bits are 101, the next three 110, and the 10 left over begins
  // the 12-bit code.
  EXPECT_EQ(ReadGifCode(gif), 0b101);
  EXPECT_EQ(ReadGifCode(gif), 0b110);
  gif.codeSize = 12;
  gif.codeMask = 4095;
  // Bits 6.. : 10 of 0xB5, all of 0x6C, 10 of 0xF1.
  EXPECT_EQ(ReadGifCode(gif), (0xB5 >> 6) | 0x6C << 2 | (0xF1 & 3) << 10);
  // Two codes of 3 bits and one of 12 have been taken.
  EXPECT_EQ(gif.bitPos, 18);
  EXPECT_EQ(ReadGifCode(gif), (0xF1 >> 2) | (0x0E & 0x3F) << 6);
  // The data is used up: the end code, and nothing more is read.
  gif.endCode = 257;
  EXPECT_EQ(ReadGifCode(gif), 257);
  // Two of the 32 bits are left, too few for a 12-bit code, and the position does not move.
  EXPECT_EQ(gif.bitPos, 30);
}

TEST(DecodeGifData, WidthGrowsWhenTheNextEntryReachesAPowerOfTwo) {
  struct Case {
    int nextCode;
    int codeSize;
  };
  // With 8-bit pixels the first entry is 258. For 512, 255 literals make the 254 entries 258 to
  // 511; the next is 512 and the width goes from 9 to 10 bits. At 4096 the table is full and the
  // width stays at 12.
  const Case cases[] = {{511, 9},   {512, 10},  {1023, 10}, {1024, 11},
                        {2047, 11}, {2048, 12}, {4095, 12}, {4096, 12}};
  for (const Case& c : cases) {
    // Literal codes after a clear code: each but the first makes one entry.
    const int literals = c.nextCode - 257;
    std::vector<int> codes = {256};
    Bytes pixels;
    for (int i = 0; i < literals; ++i) {
      pixels.push_back(static_cast<std::uint8_t>((i * 7) % 256));
      codes.push_back(pixels.back());
    }
    codes.push_back(257);  // the end, read with the width grown last
    const Bytes file = FileOf(literals, 1, Codes(8, codes), 8, 256);
    GifProgram g;
    ASSERT_EQ(Decode(g, file), 0) << c.nextCode;
    EXPECT_EQ(g.p().gif.nextCode, c.nextCode);
    EXPECT_EQ(g.p().gif.codeSize, c.codeSize) << c.nextCode;
    EXPECT_EQ(g.p().gif.pixelY, 1) << "every pixel came";
    // The longer rows run off the screen, so 320 pixels are compared here and pixelY above vouches
    // for the rest.
    EXPECT_EQ(ScreenPixels(g, std::min(literals, 320), 1),
              Bytes(pixels.begin(), pixels.begin() + std::min(literals, 320)));
    const Bytes ref = GiflibDecode(file).raster;
    EXPECT_EQ(ref, pixels) << "the stream itself, read by giflib";
  }
}

TEST(DecodeGifData, AFullTableDecodesOnWithOrWithoutAClearCode) {
  // The 14000 pixels of noise outnumber the 3838 entries from 258 to 4095, so the table fills up
  // before the picture ends.
  const Bytes pixels = Noise(140 * 100, 256, 77);
  for (bool clearWhenFull : {true, false}) {
    LzwOptions opt;
    opt.clearWhenFull = clearWhenFull;
    const Bytes file = FileOf(140, 100, LzwEncode(pixels, 8, opt), 8, 256);
    GifProgram g;
    ASSERT_EQ(Decode(g, file), 0) << clearWhenFull;
    EXPECT_EQ(ScreenPixels(g, 140, 100), pixels) << clearWhenFull;
    EXPECT_EQ(GiflibDecode(file).raster, pixels) << clearWhenFull;
    // Without a clear code the counters stay where the full table left them; a clear code would
    // start them over, so they have no fixed end value in the other case.
    if (!clearWhenFull) {
      EXPECT_EQ(g.p().gif.nextCode, 4096);
      EXPECT_EQ(g.p().gif.codeSize, 12);
    }
  }
}

TEST(DecodeGifData, StringsOfTheEntryBeingMadeAndLongRuns) {
  struct Case {
    int w, h;
    Bytes pixels;
  };
  Bytes abab;
  for (int i = 0; i < 300; ++i) abab.push_back(static_cast<std::uint8_t>(i % 2 ? 3 : 1));
  // Ten zeros can be coded as 0, 6, 7, 8, standing for 1 + 2 + 3 + 4 pixels. Each code after the
  // first names the entry it is completing, which the decoder has to build from the string before
  // it.
  const Case cases[] = {
      {10, 1, Bytes(10, 0)},  // 0, then the code being made, again and again
      {300, 1, abab},
      {320, 200, Bytes(64000, 2)},
  };
  for (const Case& c : cases) {
    const Bytes file = FileOf(c.w, c.h, LzwEncode(c.pixels, 2), 2, 4);
    GifProgram g;
    ASSERT_EQ(Decode(g, file), 0);
    EXPECT_EQ(GiflibDecode(file).raster, c.pixels);
    EXPECT_EQ(ScreenPixels(g, std::min(c.w, 320), c.h), c.pixels) << c.w << "x" << c.h;
  }
}

TEST(DecodeGifData, LargeSolidAreasGiveStringsUpToTheWholeTable) {
  // Strings of a solid area grow by one pixel a code: some 1060 pixels long in the first
  // picture, up to some 4090, a whole table, in the second.
  struct Case {
    int w, h;
  };
  // The first n codes of such a run cover n(n + 1)/2 pixels: 1058 codes reach the 560000 of the
  // first picture, while a whole table covers about 8.37 million, short of the 8.7 million of the
  // second.
  for (const Case& c : {Case{800, 700}, Case{3000, 2900}}) {
    const Bytes file =
        FileOf(c.w, c.h, LzwEncode(Bytes(static_cast<std::size_t>(c.w) * c.h, 3), 2), 2, 4);
    GifProgram g;
    ASSERT_EQ(Decode(g, file), 0) << c.w;
    EXPECT_EQ(ScreenPixels(g, 320, 200), Bytes(64000, 3));
    EXPECT_EQ(g.p().gif.pixelX, 0);
    EXPECT_EQ(g.p().gif.pixelY, c.h) << "every pixel came";
  }
}

TEST(DecodeGifData, CodesOutsideTheTableAreError9AndLeaveWhatWasDrawn) {
  struct Case {
    const char* what;
    std::vector<int> codes;  // m = 2: clear 4, end 5, first entry 6; 4 bits from entry 8 on
    int error;
    Bytes drawn;
  };
  // After 4, 1, 2, 3 the entries 6 and 7 exist and 8 is next. Code 8 is therefore allowed and
  // gives the string of 3 followed by its own first pixel, 3, 3; code 9 is one too far. Right
  // after a clear code there is no earlier string to extend, so even 6 is an error.
  const Case cases[] = {
      {"beyond the next entry", {4, 1, 2, 3, 9}, 9, {1, 2, 3}},
      {"the next entry right after a clear code", {4, 6}, 9, {}},
      {"the next entry as the very first code", {6}, 9, {}},
      {"the entry being made is fine", {4, 1, 2, 3, 8, 5}, 0, {1, 2, 3, 3, 3}},
      {"then one beyond the next", {4, 1, 2, 3, 8, 10}, 9, {1, 2, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    GifProgram g;
    // Colour 9 cannot come from a table of 4, so it marks the pixels the decoder left alone.
    g.p().screen().FillBox(0, 0, 9, 0, 9);
    const int error = Decode(g, FileOf(8, 1, Codes(2, c.codes), 2, 4));
    EXPECT_EQ(error, c.error) << c.what;
    Bytes expected = c.drawn;
    expected.resize(8, 9);
    EXPECT_EQ(ScreenPixels(g, 8, 1), expected) << c.what;
  }
}

TEST(DecodeGifData, ClearCodesInARowAndAClearCodeBeforeTheEnd) {
  GifProgram g;
  g.p().screen().FillBox(0, 0, 9, 0, 9);
  // The codes 1 and 2 make entry 6, which draws 1, 2 again. The two clear codes then drop it, and
  // 3 starts afresh as a first code.
  ASSERT_EQ(Decode(g, FileOf(8, 1, Codes(2, {4, 4, 1, 2, 6, 4, 4, 3, 5}), 2, 4)), 0);
  EXPECT_EQ(ScreenPixels(g, 8, 1), (Bytes{1, 2, 1, 2, 3, 9, 9, 9}));
  GifProgram h;
  h.p().screen().FillBox(0, 0, 9, 0, 9);
  ASSERT_EQ(Decode(h, FileOf(8, 1, Codes(2, {4, 5}), 2, 4)), 0);
  EXPECT_EQ(ScreenPixels(h, 8, 1), Bytes(8, 9));
}

TEST(DecodeGifData, MinimumCodeSizesOutside2To10AreError9) {
  for (int m : {0, 1, 11, 12, 255}) {
    GifProgram g;
    GifLayout layout = ImageLayout(2, 1, {1, 1}, Ramp(4), 2);
    // Set after the pixels were coded with size 2, so the size byte is what the decoder has to
    // refuse.
    layout.minCodeSize = m;
    EXPECT_EQ(Decode(g, BuildGif(layout)), 9) << m;
  }
  // With m = 10 the clear code is 1024 and codes start at 11 bits, yet maxRoot stays at 255
  // because the table has 256 colours.
  for (int m : {2, 9, 10}) {
    GifProgram g;
    const Bytes pixels = {3, 1, 2, 0, 3, 3, 3, 3, 1};
    ASSERT_EQ(Decode(g, FileOf(9, 1, LzwEncode(pixels, m), m, 256)), 0) << m;
    EXPECT_EQ(ScreenPixels(g, 9, 1), pixels) << m;
    EXPECT_EQ(g.p().gif.maxRoot, std::min(256, 1 << m) - 1);
  }
}

TEST(DecodeGifData, PixelValuesStopAtTheSmallerOfTableSizeAndCodeSize) {
  struct Case {
    int colours, m, used;
  };
  // The last number is the smaller of the table size and 2 to the power m: 256 colours with m = 2
  // leave 4 values, 2 colours with m = 4 leave 2. The noise keeps to that range, so no pixel has
  // to be cut down.
  const Case cases[] = {{256, 2, 4}, {256, 4, 16}, {128, 3, 8}, {2, 4, 2}, {4, 2, 4}};
  for (const Case& c : cases) {
    const Bytes pixels = Noise(60 * 20, c.used, 5);
    const Bytes file = FileOf(60, 20, LzwEncode(pixels, c.m), c.m, c.colours);
    GifProgram g;
    ASSERT_EQ(Decode(g, file), 0);
    EXPECT_EQ(g.p().gif.maxRoot, std::min(c.colours, 1 << c.m) - 1);
    EXPECT_EQ(ScreenPixels(g, 60, 20), pixels) << c.colours << " colours, m " << c.m;
    EXPECT_EQ(GiflibDecode(file).raster, pixels);
  }
}

TEST(DecodeGifData, TheEndOfTheDataEndsDecodingWithoutAnEndCode) {
  GifProgram g;
  const Bytes first = Noise(64 * 64, 256, 3);
  // Leaves both a full picture and a long run of codes behind for the short file to meet.
  ASSERT_EQ(Decode(g, FileOf(64, 64, LzwEncode(first, 8), 8, 256)), 0);
  // Two whole bytes of codes (3 bits four times, then 4 bits), no end code: what the store
  // holds beyond them is the earlier file's data and is not decoded.
  const Bytes data = Codes(2, {4, 1, 2, 3, 0});
  ASSERT_EQ(data.size(), 2u);
  ASSERT_EQ(Decode(g, FileOf(4, 1, data, 2, 4)), 0);
  EXPECT_EQ(g.p().gif.dataLength, 2);
  // The first four pixels of the top row change; all others must still be those of the first file.
  Bytes expected = first;
  std::copy_n(Bytes{1, 2, 3, 0}.begin(), 4, expected.begin());
  EXPECT_EQ(ScreenPixels(g, 64, 64), expected);
}

TEST(DecodeGifData, AStreamWithoutAFirstClearCodeStartsAfresh) {
  const Bytes pixels = Noise(50 * 30, 16, 11);
  LzwOptions opt;
  opt.clearFirst = false;
  const Bytes file = FileOf(50, 30, LzwEncode(pixels, 4, opt), 4, 16);
  for (int run = 0; run < 2; ++run) {  // the second import finds the first one's codes
    GifProgram g;
    if (run == 1) {
      ASSERT_EQ(Decode(g, FileOf(50, 30, LzwEncode(Noise(1500, 16, 2), 4), 4, 16)), 0);
    }
    ASSERT_EQ(Decode(g, file), 0);
    EXPECT_EQ(ScreenPixels(g, 50, 30), pixels);
  }
  EXPECT_EQ(GiflibDecode(file).raster, pixels);
  // Both fields are given leftovers of an earlier import. InitGifDecoder has to zero them, as a
  // stream without a first clear code does not do so itself.
  GifDecoder gif;
  gif.oldCode = 77;
  gif.firstChar = 5;
  InitGifDecoder(gif);
  EXPECT_EQ(gif.oldCode, 0);
  EXPECT_EQ(gif.firstChar, 0);
}

TEST(ReadGifImage, ExtensionBlocksBeforeTheImageAreSkipped) {
  GifLayout layout = ImageLayout(4, 1, {3, 2, 1, 0}, Ramp(4), 2);
  // The last block carries 0x2C and 0x21, the marks of an image and of an extension, inside its
  // data. Skipping must therefore follow the length bytes; a search for the next 0x2C would start
  // the image too early. The middle block has no data at all.
  layout.extensions = {{0x21, 0xFE, 3, 'a', 'b', 'c', 0},
                       {0x21, 0x01, 0},
                       {0x21, 0xF9, 4, 0, 0, 0, 0x2C, 2, 0x2C, 0x21, 0}};
  const Bytes file = BuildGif(layout);
  GifProgram g;
  ASSERT_EQ(Decode(g, file), 0);
  EXPECT_EQ(ScreenPixels(g, 4, 1), (Bytes{3, 2, 1, 0}));
}

TEST(ReadGifImage, ALocalColourTableTakesThePlaceOfTheGlobalOne) {
  struct Case {
    int global, local, m;
  };
  const Case cases[] = {{4, 16, 4}, {0, 8, 3}, {256, 2, 2}};
  for (const Case& c : cases) {
    std::vector<Colour> local;
    for (int i = 0; i < c.local; ++i) {
      // Chosen so that the quartered registers are easy to tell: entry 5 is 195, 20, 8 and must
      // show as 48, 5, 2.
      local.push_back({static_cast<std::uint8_t>(200 - i), static_cast<std::uint8_t>(4 * i), 8});
    }
    const Bytes pixels = Noise(20 * 5, c.local, 4);
    GifLayout layout =
        ImageLayout(20, 5, pixels, c.global ? Ramp(c.global) : std::vector<Colour>{}, c.m);
    layout.localTable = local;
    const Bytes file = BuildGif(layout);
    GifProgram g;
    GifDecoder& gif = g.p().gif;
    // A marker for entries that no table writes; it has to survive the decoder's own setup in
    // Decode.
    gif.paletteTable.fill(PackColour(9, 9, 9));
    ASSERT_EQ(Decode(g, file), 0);
    EXPECT_EQ(ScreenPixels(g, 20, 5), pixels);
    EXPECT_EQ(gif.colorCount, c.local);
    EXPECT_EQ(gif.maxRoot, std::min(c.local, 1 << c.m) - 1);
    for (int i = 0; i < c.local; ++i) {
      EXPECT_EQ(gif.paletteTable[i], Packed(local[static_cast<std::size_t>(i)]));
      const Rgb reg = g.p().screen().palette()[static_cast<std::size_t>(i)];
      EXPECT_EQ(reg,
                (Rgb{static_cast<std::uint8_t>((200 - i) / 4), static_cast<std::uint8_t>(i), 2}));
    }
    // Beyond the local table: the global one's entries, or what was there.
    const int beyond = c.local;
    // In the third case alone the global table reaches past the local one, so entry 2 is the
    // global colour there; entries 16 and 8 of the other cases keep the marker.
    EXPECT_EQ(gif.paletteTable[beyond],
              beyond < c.global ? Packed(Ramp(c.global)[static_cast<std::size_t>(beyond)])
                                : PackColour(9, 9, 9));
  }
}

TEST(DecodeGifData, AKeyStopsDecodingAndTheImportGoesOn) {
  GifProgram g;
  const std::vector<int> codes = {4, 1, 2, 3, 1, 2, 3, 1, 2, 5};
  g.write("keyed.gif", FileOf(9, 1, Codes(2, codes), 2, 4));
  g.host.busyKey = "x";
  g.host.busyKeyAt = 4;  // after the clear code and three more codes
  g.import("keyed", "key");
  EXPECT_EQ(g.picture()[0], 1);
  EXPECT_EQ(g.picture()[2], 3);
  EXPECT_EQ(g.picture()[3], 0);  // never drawn: the full picture was black there
  // No key check follows the fourth, so decoding ended there, yet the palette is still taken over
  // and saved.
  EXPECT_EQ(g.host.busyChecks, 4);
  EXPECT_FALSE(g.p().state.fullScreen);
  EXPECT_EQ(g.p().palette.current.cells(), g.p().gif.paletteTable.cells());
  EXPECT_TRUE(g.exists("KEY.PAL"));  // the key was taken: the name is the one typed
}

TEST(ReadGifImage, StrayBytesEndInANumberedErrorOrAPartialPicture) {
  std::vector<Bytes> files;
  for (const char* name : {"im_16c_interlaced.gif", "gs_64c_interlaced.gif", "gl_8c.gif",
                           "gb_local_interlaced.gif", "im_2c.gif"}) {
    files.push_back(ReadFile(FixtureDir() / name));
  }
  {
    GifLayout huge = ImageLayout(2, 2, {1, 2, 3, 0}, Ramp(4), 2);
    huge.width = 65535;
    huge.height = 65535;
    huge.interlaced = true;
    files.push_back(BuildGif(huge));
    GifLayout empty = ImageLayout(2, 2, {1, 2, 3, 0}, Ramp(4), 2);
    empty.data.clear();
    files.push_back(BuildGif(empty));
    GifLayout zeroSize = ImageLayout(0, 0, Noise(900, 4), Ramp(4), 2);
    files.push_back(BuildGif(zeroSize));
  }
  std::uint32_t seed = 12345;
  auto next = [&] {
    // The arithmetic wraps at 32 bits and the seed is fixed, so a failing run can be repeated. The
    // low bits of such a generator repeat after a few steps, which is why the lowest eight are
    // dropped.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  GifProgram g;
  int runs = 0;
  for (const Bytes& original : files) {
    for (int k = 0; k < 300; ++k) {
      Bytes f = original;
      // The new length runs from 0 to one less than the old. It may be 0, and the loop below then
      // has to stop before taking a remainder by the empty size.
      if (k % 3 == 0) f.resize(next() % f.size());  // truncated
      const int flips = 1 + static_cast<int>(next() % 6);
      for (int i = 0; i < flips && !f.empty(); ++i) {
        f[next() % f.size()] = static_cast<std::uint8_t>(next());
      }
      // The program is shared by all runs, so each decode also starts on whatever the damaged file
      // before it left behind. Decode catches numbered errors only; any other exception fails the
      // test.
      const int error = Decode(g, f);
      EXPECT_TRUE(error == 0 || error == -1 || error == 9 || error == 253 || error == 254 ||
                  error == 255)
          << "error " << error;
      ++runs;
    }
  }
  EXPECT_EQ(runs, 300 * static_cast<int>(files.size()));
}

}  // namespace

}  // namespace morvin
