/*
 * Runs the GIF import as a whole, on files of several encoders and on faulty or missing ones, and
 * checks picture, palette, saved files and messages. The fixture test calls the import directly
 * through GifProgram, which gives it the decoder's fields to compare with giflib's reading. The
 * other tests drive the program through Scenario with typed keys and clicks, and look at what is
 * left once the run is over.
 */
#include <gtest/gtest.h>

#include <set>

#include "loadsave/gif_test_util.h"

namespace morvin {

namespace {

using namespace giftest;

std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(FixtureDir())) {
    if (e.path().extension() == ".gif") files.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting makes runs go through the files alike.
  std::sort(files.begin(), files.end());
  return files;
}

// What the import must show of a file: giflib's pixels where they fall on the screen, the
// picture as it was (black) elsewhere.
Bytes Expected(const Reference& ref) {
  // The raster keeps its own width as row length: for a 340 x 215 file, screen pixel (0, 1) is
  // raster[340], and columns from 320 and rows from 200 on are dropped.
  Bytes pic(64000, 0);
  for (int y = 0; y < std::min(ref.height, 200); ++y) {
    for (int x = 0; x < std::min(ref.width, 320); ++x) {
      pic[static_cast<std::size_t>(y * 320 + x)] =
          ref.raster[static_cast<std::size_t>(y * ref.width + x)];
    }
  }
  return pic;
}

// Files of ImageMagick (im_), giflib's gif2rgb and gifbuild (gl_, gb_) and gifsicle (gs_),
// imported whole and compared with giflib's reading, pixel by pixel and colour by colour.
TEST(GifFiles, EncodersFilesImportPixelExact) {
  const auto files = Fixtures();
  std::set<std::string> encoders;
  std::set<int> codeSizes, tableSizes;
  bool interlaced = false, bigger = false, smaller = false;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const Bytes file = ReadFile(path);
    ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    const Reference ref = GiflibDecode(file);

    GifProgram g;
    g.write(name, file);
    // The name goes in without its extension, and the lower-case answer "out" must end up as
    // OUT.PAL.
    g.import(path.stem().string(), "out");
    const GifDecoder& gif = g.p().gif;
    EXPECT_EQ(g.picture(), Expected(ref));
    EXPECT_EQ(gif.imageWidth, ref.width);
    EXPECT_EQ(gif.imageHeight, ref.height);
    ASSERT_EQ(static_cast<std::size_t>(gif.colorCount), ref.colours.size());
    for (std::size_t i = 0; i < ref.colours.size(); ++i) {
      const Colour& c = ref.colours[i];
      EXPECT_EQ(gif.paletteTable[static_cast<long>(i)], Packed(c)) << i;
      // The screen's registers hold a quarter of the file's value, rounded down, so 255 becomes
      // 63, while paletteTable keeps the full value.
      EXPECT_EQ(g.p().screen().palette()[i],
                (Rgb{static_cast<std::uint8_t>(c.r / 4), static_cast<std::uint8_t>(c.g / 4),
                     static_cast<std::uint8_t>(c.b / 4)}))
          << i;
    }
    EXPECT_EQ(g.p().palette.current.cells(), gif.paletteTable.cells());
    EXPECT_TRUE(g.exists("OUT.PAL"));

    // Gathered over all files and checked after the loop, so losing the one fixture that covers a
    // case fails the test.
    encoders.insert(name.substr(0, 2));
    codeSizes.insert(gif.initialCodeSize - 1);
    tableSizes.insert(gif.colorCount);
    interlaced = interlaced || gif.interlaced;
    bigger = bigger || ref.width > 320 || ref.height > 200;
    smaller = smaller || (ref.width < 320 && ref.height < 200);
  }
  // What the fixtures cover.
  EXPECT_EQ(encoders, (std::set<std::string>{"gb", "gl", "gs", "im"}));
  EXPECT_EQ(codeSizes, (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(tableSizes, (std::set<int>{2, 4, 8, 16, 32, 64, 128, 256}));
  EXPECT_TRUE(interlaced && bigger && smaller);
}

TEST(GifImport, TheLoadToolImportsThePictureAndSavesItsPalette) {
  const Bytes file = ReadFile(FixtureDir() / "gs_32c_340x215.gif");
  Scenario s;
  s.writeFile("sunset.gif", file);
  s.type("G\rSunset\r").click(LoadButton.x, LoadButton.y).type("dusk\r");
  s.run();
  EXPECT_FALSE(s.state().fullScreen);
  // Names stay in the state as typed, although the file was stored as sunset.gif and the palette
  // is saved as DUSK.PAL.
  EXPECT_EQ(s.state().load.gifName, "Sunset");
  EXPECT_EQ(s.state().fileName, "dusk");
  ASSERT_TRUE(s.exists("DUSK.PAL"));
  EXPECT_EQ(s.fileSize("DUSK.PAL"), 32644u);
  const Reference ref = GiflibDecode(file);
  for (std::size_t i = 0; i < ref.colours.size(); ++i) {
    EXPECT_EQ(s.palette(static_cast<int>(i)).r, ref.colours[i].r / 4);
  }
  EXPECT_EQ(s.row(24), std::string(40, ' '));  // the load tool's end cleared the rows
  const Bytes expected = Expected(GiflibDecode(file));
  const Bytes full = s.fileBytes("FULL.TMP");
  EXPECT_EQ(Bytes(full.begin() + 11, full.begin() + 11 + 64000), expected);
  // The normal view shows this part of the picture at its own coordinates; the steps of 7 and 5
  // take samples of it.
  for (int y = 1; y <= 134; y += 7) {
    for (int x = 51; x <= 318; x += 5) {
      ASSERT_EQ(s.pixel(x, y), expected[static_cast<std::size_t>(y * 320 + x)]) << x << "," << y;
    }
  }
}

TEST(GifImport, ErrorsComeBackToTheNormalViewWithTheirMessage) {
  GifLayout badSize = ImageLayout(2, 1, {1, 0}, Ramp(4), 2);
  // Changed after the pixels were coded with size 2, so the size byte alone is at fault.
  badSize.minCodeSize = 11;
  GifLayout tooLong = ImageLayout(2, 1, {1, 0}, Ramp(2), 2);
  tooLong.data.resize(33000, 0);
  struct Case {
    Bytes file;
    std::string message;
  };
  const Case cases[] = {
      {BuildGif(badSize), "Error Number 9 - Command Cancelled."},
      {BuildGif(tooLong), "GIF File size exceeds limits"},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.writeFile("bad.gif", c.file);
    s.type("G\rbad\r").click(LoadButton.x, LoadButton.y);
    s.run();
    EXPECT_FALSE(s.state().fullScreen);
    std::string row = s.row(24);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.message);
  }
}

TEST(GifImport, AMissingFileIsReportedAndLeavesNoFile) {
  Scenario s;
  s.type("G\rsunset\r").click(LoadButton.x, LoadButton.y);
  s.run();
  std::string row = s.row(24);
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, "SUNSET isn't a GIF or doesn't exist.");
  // Looking for the missing file must not create it, under any mix of upper and lower case.
  for (const std::string& f : s.files()) EXPECT_NE(DosDir::Upper(f), "SUNSET.GIF");
  EXPECT_FALSE(s.state().fullScreen);
}

}  // namespace

}  // namespace morvin
