/*
 * Exercises the GIF import, both end to end and, in two tests, by calling the reader functions on
 * a store filled by hand. An end-to-end test typically builds a file from a layout, writes it to
 * the program's directory, imports it by its typed name and compares the picture, the palette
 * tables or the files left behind. The decoder lives as long as its GifProgram, so a second import
 * in one program sees the palette table the first one left, while loops over cases create a fresh
 * program on each pass. Failures show up as a message on row 24 or as error numbers 253 and 255.
 */
#include <gtest/gtest.h>

#include "colour/palettefile.h"
#include "harness/fixtures.h"
#include "loadsave/gif_test_util.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

using namespace giftest;

// Cuts the top-left width by height corner out of the 320-pixel-wide picture, row by row, so the
// result compares directly with the pixel list given to ImageLayout. Both sizes must stay within
// the picture, since the index is not checked.
Bytes PixelsOf(const GifProgram& g, int width, int height) {
  const Bytes pic = g.picture();
  Bytes out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.push_back(pic[static_cast<std::size_t>(y * 320 + x)]);
  }
  return out;
}

// The extension is passed in upper case and with its point, as in ".GIF"; the names on disk are
// upper-cased before comparing, so "anim.gif" counts too.
std::size_t FilesEndingIn(const GifProgram& g, const std::string& extension) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(g.dir())) {
    if (DosDir::Upper(e.path().extension().string()) == extension) ++n;
  }
  return n;
}

TEST(LoadGif, RefusesFilesThatDoNotBeginWithGif87a) {
  const Bytes good = BuildGif(ImageLayout(2, 1, {1, 0}, Ramp(2), 2));
  Bytes gif89 = good;
  // Byte 4 is the 7 of "GIF87a". The rest of the file stays valid, so only the signature can cause
  // the refusal.
  gif89[4] = '9';
  Bytes lower = good;
  lower[0] = 'g';
  struct Case {
    const char* typed;
    const char* stored;  // file in the directory, or nullptr
    Bytes bytes;
    bool staysBehind;  // the file is still there afterwards
  };
  const Case cases[] = {
      {"nope", nullptr, {}, false},         // missing: no file is made
      {"empty", "EMPTY.GIF", {}, true},     // an empty file is left alone
      {"anim", "anim.gif", gif89, true},    // GIF89a
      {"lower", "LOWER.gif", lower, true},  // the signature's case counts
      {"short", "short.gif", {'G', 'I', 'F', '8'}, true},
  };
  for (const Case& c : cases) {
    GifProgram g;
    if (c.stored != nullptr) g.write(c.stored, c.bytes);
    // Picture and palette are captured before the import, so the comparisons below show that a
    // refusal changes neither.
    const Bytes before = g.picture();
    const auto palette = g.p().palette.current.cells();
    g.host.buttons = 4;  // any button ends the wait
    g.import(c.typed);
    EXPECT_EQ(RowText(g.p().screen(), 24),
              DosDir::Upper(c.typed) + " isn't a GIF or doesn't exist.")
        << c.typed;
    EXPECT_FALSE(g.p().state.fullScreen);
    EXPECT_EQ(g.picture(), before);
    EXPECT_EQ(g.p().palette.current.cells(), palette);
    EXPECT_EQ(FilesEndingIn(g, ".GIF"), c.staysBehind ? 1u : 0u) << c.typed;
    EXPECT_EQ(g.host.lines.size(), 1u);  // the palette prompt never came
  }
}

TEST(LoadGif, RefusalWaitEndsOnAKeyAndTakesIt) {
  GifProgram g;
  // The key turns up at the third check of the wait. The wait must end there, and the empty
  // PollKey afterwards shows that the key was consumed and cannot reach the next prompt.
  g.host.busyKey = "q";
  g.host.busyKeyAt = 3;
  g.import("nothing");
  EXPECT_EQ(g.host.busyChecks, 3);
  EXPECT_EQ(g.p().machine.PollKey(), "");
}

TEST(LoadGif, SnapshotComesBeforeThePromptAndAnEmptyAnswerReturnsAtOnce) {
  GifProgram g;
  g.p().screen().FillBox(60, 10, 70, 20, 4);
  g.import("");
  const Bytes undo = g.file(Undo2File);
  ASSERT_EQ(undo.size(), 64011u);
  // The canvas block: 268 pixels a row from (51,1).
  EXPECT_EQ(undo[11 + 10 * 268 + 10], 4);
  EXPECT_EQ(undo[11 + 0], 0);
  EXPECT_FALSE(g.p().state.fullScreen);
  EXPECT_EQ(RowText(g.p().screen(), 24), "");
  EXPECT_EQ(g.host.lines.size(), 1u);
}

TEST(LoadGif, FindsTheFileWhateverTheCaseOfItsName) {
  const Bytes file = BuildGif(ImageLayout(3, 1, {1, 2, 3}, Ramp(4), 2));
  for (const char* stored : {"PIC.GIF", "pic.gif", "Pic.Gif"}) {
    GifProgram g;
    g.write(stored, file);
    g.import("pIc");
    EXPECT_EQ(PixelsOf(g, 3, 1), (Bytes{1, 2, 3})) << stored;
  }
}

TEST(LoadGif, ScreenDescriptorFlagsGiveTheTableAndItsSize) {
  struct Case {
    int flags;
    bool table;
    int count;
  };
  // Bit 7 announces the table and the low three bits n give 2^(n+1) colours: 0x91 has n = 1, hence
  // 4. The bits between have no effect, and the count is set even without a table, as 0x07 gives
  // 256.
  const Case cases[] = {{0xF7, true, 256}, {0x80, true, 2}, {0x07, false, 256}, {0x91, true, 4}};
  for (const Case& c : cases) {
    GifProgram g;
    GifDecoder& gif = g.p().gif;
    // A marker colour: without a table in the file it must still be there at the end, so neither
    // InitGifDecoder nor ReadGifHeader may clear the palette table.
    gif.paletteTable.fill(PackColour(1, 2, 3));
    GifLayout layout =
        ImageLayout(2, 1, {1, 0}, c.table ? Ramp(c.count) : std::vector<Colour>{}, 2);
    layout.screenFlags = c.flags;
    const Bytes file = BuildGif(layout);
    GifRawStore raw(GifRawCells, 0);
    std::copy(file.begin(), file.end(), raw.begin());
    InitGifDecoder(gif);
    ASSERT_TRUE(ReadGifHeader(gif, raw));
    EXPECT_EQ(gif.globalTable, c.table);
    EXPECT_EQ(gif.colorCount, c.count);
    EXPECT_EQ(gif.maxRoot, c.count - 1);
    // The image descriptor follows the table, or the descriptor when there is none.
    EXPECT_EQ(gif.rawIndex, 13 + (c.table ? 3 * c.count : 0));
    EXPECT_EQ(raw[static_cast<std::size_t>(gif.rawIndex)], 0x2C);
    EXPECT_EQ(gif.paletteTable[c.count - 1],
              c.table ? Packed(Ramp(c.count).back()) : PackColour(1, 2, 3));
  }
}

TEST(LoadGif, ColourLevelsAreDividedByFour) {
  GifProgram g;
  // The division drops the remainder: 255 gives 63, 3 gives 0 and 250 gives 62, which keeps the
  // levels within 0 to 63.
  std::vector<Colour> table = {{255, 3, 128}, {4, 7, 252}, {1, 2, 0}, {100, 200, 250}};
  g.write("levels.gif", BuildGif(ImageLayout(2, 1, {0, 1}, table, 2)));
  g.import("levels", "sunset");
  const GifDecoder& gif = g.p().gif;
  EXPECT_EQ(gif.paletteTable[0], PackColour(63, 0, 32));
  EXPECT_EQ(gif.paletteTable[1], PackColour(1, 1, 63));
  EXPECT_EQ(gif.paletteTable[2], PackColour(0, 0, 0));
  EXPECT_EQ(gif.paletteTable[3], PackColour(25, 50, 62));
  // Entry 0 keeps its colour though the background index is 0.
  EXPECT_EQ(gif.background, 0);
  EXPECT_EQ(g.p().palette.current.cells(), gif.paletteTable.cells());
  EXPECT_EQ(g.p().screen().palette()[0], (Rgb{63, 0, 32}));
  EXPECT_EQ(g.p().screen().palette()[3], (Rgb{25, 50, 62}));
  const Bytes pal = g.file("SUNSET.PAL");
  // Entry i starts at byte 128 * i with red, green and blue in that order, so the green of entry 3
  // is at byte 385. The size is 255 * 128 + 4, the start of the last entry plus four bytes.
  ASSERT_EQ(pal.size(), 32644u);
  EXPECT_EQ(pal[0], 63);
  EXPECT_EQ(pal[2], 32);
  EXPECT_EQ(pal[3 * 128 + 1], 50);
}

TEST(LoadGif, BackgroundIndexNeverBecomesAColour) {
  GifProgram g;
  GifLayout layout = ImageLayout(2, 1, {0, 1}, Ramp(4), 2);
  layout.background = 200;  // as a colour it would be out of range
  g.write("bg.gif", BuildGif(layout));
  g.import("bg");
  EXPECT_EQ(g.p().gif.background, 200);
  EXPECT_EQ(g.p().gif.paletteTable[0], Packed(Ramp(4)[0]));
  EXPECT_EQ(PixelsOf(g, 2, 1), (Bytes{0, 1}));
}

TEST(LoadGif, ASmallTableLeavesTheEntriesBeyondItAsAnEarlierImportSetThem) {
  GifProgram g;
  const std::vector<Colour> big = Ramp(256);
  // All sixteen colours are alike and become 63, 63, 63, so an entry overwritten by the second
  // import is easy to tell from one left by the first.
  std::vector<Colour> small(16, Colour{252, 252, 252});
  g.write("big.gif", BuildGif(ImageLayout(2, 1, {0, 255}, big, 8)));
  g.write("small.gif", BuildGif(ImageLayout(2, 1, {0, 15}, small, 4)));
  g.import("big");
  g.import("small");
  const GifDecoder& gif = g.p().gif;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gif.paletteTable[i], PackColour(63, 63, 63));
  for (int i = 16; i < 256; ++i) {
    EXPECT_EQ(gif.paletteTable[i], Packed(big[static_cast<std::size_t>(i)])) << i;
  }
  EXPECT_EQ(g.p().palette.current.cells(), gif.paletteTable.cells());
}

TEST(LoadGif, FirstImportOfA16ColourFileLeavesTheRestBlack) {
  GifProgram g;
  g.write("small.gif", BuildGif(ImageLayout(2, 1, {0, 15}, Ramp(16), 4)));
  g.import("small");
  for (int i = 16; i < 256; ++i) EXPECT_EQ(g.p().gif.paletteTable[i], 0);
}

TEST(LoadGif, WithoutAGlobalTableTheRegistersStayAndThePaletteTableTakesTheOldEntries) {
  GifProgram g;
  g.write("first.gif", BuildGif(ImageLayout(2, 1, {0, 1}, Ramp(4), 2)));
  g.import("first");
  // Makes register 2 differ from the palette table. If the second import reloaded the registers
  // from that table, this colour would be lost and the comparison would fail.
  g.p().screen().SetPaletteEntry(2, PackColour(5, 6, 7));
  const auto registers = g.p().screen().palette();
  GifLayout layout = ImageLayout(2, 1, {3, 2}, {}, 2);
  layout.screenFlags = 0x07;
  g.write("plain.gif", BuildGif(layout));
  g.import("plain");
  EXPECT_EQ(g.p().screen().palette(), registers);
  EXPECT_EQ(g.p().palette.current[1], Packed(Ramp(4)[1]));
  EXPECT_EQ(PixelsOf(g, 2, 1), (Bytes{3, 2}));
}

TEST(LoadGif, ReadsOnlyTheFirst32000BytesOfALongerFile) {
  GifProgram g;
  Bytes file = BuildGif(ImageLayout(4, 2, {1, 2, 3, 0, 3, 2, 1, 0}, Ramp(4), 2));
  // The image is complete long before byte 32000, so the padding must make no difference to the
  // result.
  file.resize(40000, 0xAB);
  g.write("long.gif", file);
  g.import("long");
  EXPECT_EQ(PixelsOf(g, 4, 2), (Bytes{1, 2, 3, 0, 3, 2, 1, 0}));

  // What was read is at most 32000 bytes: cell 32000 reads 0, the cell after it is error 253.
  GifDecoder gif;
  // Filling with 7 makes the 0 at the limit distinct from its neighbours. The first read returns
  // it and moves rawIndex on, so the second read, at 32001, fails.
  GifRawStore raw(GifRawCells, 7);
  raw[GifFileLimit] = 0;
  gif.rawIndex = GifFileLimit;
  EXPECT_EQ(ReadGifByte(gif, raw), 0);
  EXPECT_EQ(ErrorOf([&] { ReadGifByte(gif, raw); }), 253);
  gif.rawIndex = 10;
  // Words are stored low byte first: 0x34 followed by 0x12 reads as 0x1234.
  raw[10] = 0x34;
  raw[11] = 0x12;
  EXPECT_EQ(ReadGifWord(gif, raw), 0x1234);
}

// A file whose image data ends with its last data byte in cell `last`: 2 colours, so the data
// sub-blocks start at cell 30.
Bytes DataEndingAt(int last) {
  // Every sub-block of up to 255 data bytes has a length byte in front, so the last data byte lies
  // in cell 30 + data + ceil(data / 255) - 1. For 31999 that gives 31845 data bytes in 125 blocks.
  int data = 0;
  while (30 + data + (data + 254) / 255 - 1 < last) ++data;
  // A byte that opens a new sub-block moves the end by two cells, so the loop can step over some
  // values of last; this catches such a choice.
  EXPECT_EQ(30 + data + (data + 254) / 255 - 1, last);
  GifLayout layout = ImageLayout(4, 1, {1, 0, 1, 0}, Ramp(2), 2);
  layout.data.resize(static_cast<std::size_t>(data), 0);
  Bytes file = BuildGif(layout);
  file.resize(40000, 0);
  return file;
}

TEST(LoadGif, ImageDataMayFillTheStoreButNotReachCell32000) {
  GifProgram g;
  g.write("fits.gif", DataEndingAt(31999));
  g.import("fits");
  EXPECT_EQ(PixelsOf(g, 4, 1), (Bytes{1, 0, 1, 0}));
  EXPECT_GT(g.p().gif.dataLength, 31800);

  // One data byte more than before puts the last one in cell 32000, just past the 32000 bytes
  // read, which fill cells 0 to 31999.
  g.write("over.gif", DataEndingAt(32000));
  EXPECT_EQ(ErrorOf([&] { g.import("over"); }), 255);
}

TEST(LoadGif, AHeaderRunningPastTheStoreIsError253) {
  GifProgram g;
  GifLayout layout = ImageLayout(2, 1, {0, 1}, Ramp(2), 2);
  Bytes ext = {0x21, 0xFE};
  // 200 sub-blocks of 256 bytes make 51200, so skipping the extension passes the limit before any
  // image descriptor is found. That gives 253, not the 255 of overlong image data.
  for (int i = 0; i < 200; ++i) {
    ext.push_back(255);
    ext.insert(ext.end(), 255, 'x');
  }
  ext.push_back(0);
  layout.extensions.push_back(ext);
  g.write("huge.gif", BuildGif(layout));
  EXPECT_EQ(ErrorOf([&] { g.import("huge"); }), 253);
}

TEST(LoadGif, TheImagePositionIsNotUsed) {
  GifProgram g;
  GifLayout layout = ImageLayout(3, 2, {1, 2, 3, 3, 2, 1}, Ramp(4), 2);
  layout.left = 100;
  layout.top = 50;
  g.write("moved.gif", BuildGif(layout));
  g.import("moved");
  EXPECT_EQ(PixelsOf(g, 3, 2), (Bytes{1, 2, 3, 3, 2, 1}));
  // Had the position been applied, the image's first pixel, 1, would be here.
  EXPECT_EQ(g.picture()[50 * 320 + 100], 0);
}

TEST(LoadGif, PaletteNameFollowsTheExtensionRule) {
  struct Case {
    const char* answer;
    const char* file;
  };
  const Case cases[] = {{"sunset", "SUNSET.PAL"}, {"my.col", "MY.COL"}, {"", nullptr}};
  for (const Case& c : cases) {
    GifProgram g;
    g.write("pic.gif", BuildGif(ImageLayout(2, 1, {0, 1}, Ramp(4), 2)));
    g.import("pic", c.answer);
    // The state keeps the answer as typed; the added extension and the upper case appear only in
    // the name on disk.
    EXPECT_EQ(g.p().state.fileName, c.answer);
    if (c.file == nullptr) {
      EXPECT_EQ(FilesEndingIn(g, ".PAL"), 1u);  // DEFAULT.PAL alone
      EXPECT_EQ(RowText(g.p().screen(), 24), "");
    } else {
      ASSERT_TRUE(g.exists(c.file)) << c.answer;
      Table<PackedColor, 256> read;
      ReadPaletteFile(g.p(), c.file, read);
      EXPECT_EQ(read.cells(), g.p().gif.paletteTable.cells());
    }
  }
}

}  // namespace

}  // namespace morvin
