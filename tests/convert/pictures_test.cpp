// Better pictures from morvin-convert: --fit by area, large JPEGs decoded at a reduced scale,
// near-palette art that keeps all but its closest colours, new palettes whose every entry is a
// colour of its own, and the quantizer's one thread.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert/convert_run.h"
#include "convert/encode_test_util.h"
#include "convert/mapping.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

using namespace convert_run;

// The pixels are given row by row from the top, w * h of them. No indexes are set, so this is a
// true-colour picture.
Picture Solid(int w, int h, const std::vector<Rgba>& pixels) {
  Picture pic;
  pic.width = w;
  pic.height = h;
  pic.pixels = pixels;
  return pic;
}

// Brings an 8-bit colour to the 6-bit form palettes hold, leaving out alpha, so that colours from
// both sides can be compared exactly.
PackedColor Rounded6(const Rgba& c) {
  return PackColour(Level6(c.r), Level6(c.g), Level6(c.b));
}

// The mean of the area of the picture that pixel (ox, oy) of a `ow` x `oh` result covers, each
// source pixel weighted by the part of it inside (in floating point): red, green and blue
// weighted by alpha as well, then alpha.
std::array<double, 4> AreaMean(const Picture& pic, int ow, int oh, int ox, int oy) {
  // At 25 pixels into 10, pixel 0 covers 0 to 2.5 and pixel 1 covers 2.5 to 5, so source pixel 2
  // is shared by both.
  const double left = double(ox) * pic.width / ow, right = double(ox + 1) * pic.width / ow;
  const double top = double(oy) * pic.height / oh, bottom = double(oy + 1) * pic.height / oh;
  double sum[4] = {0, 0, 0, 0}, area = 0;
  for (int y = static_cast<int>(top); y < pic.height && y < bottom; ++y) {
    // The height of the overlap between source row y and the covered area: 1 for a row wholly
    // inside, 0.5 for row 2 when the area ends at 2.5.
    const double dy = std::min<double>(bottom, y + 1) - std::max<double>(top, y);
    for (int x = static_cast<int>(left); x < pic.width && x < right; ++x) {
      const double part = dy * (std::min<double>(right, x + 1) - std::max<double>(left, x));
      const Rgba& p = pic.pixels[static_cast<std::size_t>(y * pic.width + x)];
      sum[0] += part * p.a * p.r;
      sum[1] += part * p.a * p.g;
      sum[2] += part * p.a * p.b;
      sum[3] += part * p.a;
      area += part;
    }
  }
  // With no alpha at all there is no colour to give, and the division below would be 0 / 0.
  if (sum[3] == 0) return {0, 0, 0, 0};
  // Colour is divided by the summed alpha, so clear pixels do not darken it; alpha itself is
  // divided by the area.
  return {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3] / area};
}

TEST(Fit, EachPixelIsTheMeanOfTheAreaItCovers) {
  const Rgba dark{200, 40, 0, 255}, light{100, 0, 80, 255};
  auto checker = [&](int w, int h) {
    std::vector<Rgba> px;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) px.push_back((x + y) % 2 == 0 ? dark : light);
    }
    return Solid(w, h, px);
  };
  auto noise = [](int w, int h, std::uint32_t seed, bool alpha) {
    std::vector<Rgba> px;
    for (int i = 0; i < w * h; ++i) {
      seed = seed * 1664525u + 1013904223u;
      px.push_back({static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                    static_cast<std::uint8_t>(seed >> 24),
                    alpha ? static_cast<std::uint8_t>(seed >> 4 & 0xFF) : std::uint8_t{255}});
    }
    return Solid(w, h, px);
  };
  // The tighter side sets the scale and the other is rounded down: 100x10 into 32x20 would be 3.2
  // high and becomes 3, and 5x4 into 2x2 would be 1.6 high and becomes 1.
  const struct {
    const char* what;
    Picture pic;
    int intoW, intoH, wantW, wantH;
  } cases[] = {
      {"one-pixel checkerboard, halved", checker(640, 400), 320, 200, 320, 200},
      {"checkerboard by 3", checker(60, 30), 20, 20, 20, 10},
      {"checkerboard by 2.5", checker(25, 10), 10, 10, 10, 4},
      {"noise by 7/3", noise(7, 7, 3, false), 3, 3, 3, 3},
      {"noise with alpha by 5/2", noise(5, 4, 9, true), 2, 2, 2, 1},
      {"wide strip keeps its aspect", noise(100, 10, 4, false), 32, 20, 32, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture out = Fit(c.pic, c.intoW, c.intoH);
    ASSERT_EQ(out.width, c.wantW);
    ASSERT_EQ(out.height, c.wantH);
    // A mean of several pixels need not be a palette colour, so indexes could not describe the
    // result.
    EXPECT_TRUE(out.indexes.empty());
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const std::array<double, 4> want = AreaMean(c.pic, out.width, out.height, x, y);
        const Rgba& got = out.pixels[static_cast<std::size_t>(y * out.width + x)];
        const int levels[4] = {got.r, got.g, got.b, got.a};
        for (std::size_t k = 0; k < 4; ++k) {
          // Where everything covered is transparent only alpha is compared, as the mean has no
          // colour there.
          if (k < 3 && want[3] == 0) continue;
          // Rounding to a whole level may be off by half; the small extra allows for
          // floating-point error in AreaMean.
          ASSERT_LE(std::abs(levels[k] - want[k]), 0.5 + 1e-6) << x << "," << y << " channel " << k;
        }
      }
    }
  }
  // A transparent pixel lends none of its colour: opaque red beside clear blue is red, half clear.
  const Picture half = Fit(Solid(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 0}}), 1, 1);
  // Alpha is the mean of 255 and 0, 127.5 rounded up to 128, while red keeps its full 255.
  EXPECT_EQ(half.pixels[0], (Rgba{255, 0, 0, 128}));
}

TEST(Fit, TheCommandTakesACheckerboardToItsMean) {
  Scratch dir;
  std::vector<Rgba> px;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      px.push_back((x + y) % 2 == 0 ? Rgba{252, 0, 0, 255} : Rgba{0, 0, 252, 255});
    }
  }
  Write("board.png", RgbaPng(640, 400, px));
  const Result r = Convert({"--fit", "board.png", "BOARD.BSV"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes bsv = Read("BOARD.BSV");
  std::vector<std::uint8_t> data(BsvMaxData);
  const std::size_t length = LoadBsvData(bsv, data);
  ASSERT_GE(length, BlockHeaderBytes);
  ASSERT_EQ(BlockWidth(data), 320);
  ASSERT_EQ(BlockHeight(data), 200);
  const std::set<std::uint8_t> used(data.begin() + BlockHeaderBytes,
                                    data.begin() + BlockHeaderBytes + 320 * 200);
  // Each result pixel covers two red and two blue pixels of the board, so all come out as the one
  // mean and share one index.
  ASSERT_EQ(used.size(), 1u);
  std::array<PackedColor, 256> pal{};
  ReadPaletteSlots(Read("BOARD.PAL"), pal);
  // Half of 252 is 126 in red and in blue. The mean is taken on 8-bit levels and only then rounded
  // to 6 bits.
  EXPECT_EQ(pal[*used.begin()], PackColour(Level6(126), 0, Level6(126)));
}

// A photo-like JPEG of `w` x `h` with a camera's 2x2 subsampled colour.
Bytes CameraJpeg(int w, int h) {
  return encode::Jpeg(w, h, encode::PhotoRgb(w, h, w / 400.0), false, 90);
}

TEST(JpegReader, APictureToBeFittedIsDecodedAtTheScaleItIsFittedFrom) {
  const Bytes jpeg = CameraJpeg(1600, 1200);
  const Picture whole = ReadPicture(jpeg, PictureKind::Jpeg);
  ASSERT_EQ(whole.width, 1600);
  const struct {
    // The widest decoded picture allowed. For 320x200 the result is 266x200, so a quarter (400) is
    // enough while an eighth (200) would be too narrow. For 100x100 an eighth will do.
    int intoW, intoH, mostW;
  } cases[] = {{320, 200, 400}, {800, 600, 800}, {1600, 1200, 1600}, {100, 100, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intoW);
    const Picture scaled = ReadPicture(jpeg, PictureKind::Jpeg, FitSize{c.intoW, c.intoH});
    EXPECT_LE(scaled.width, c.mostW);
    const Picture a = Fit(whole, c.intoW, c.intoH);
    const Picture b = Fit(scaled, c.intoW, c.intoH);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    double diff = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      diff += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
              std::abs(a.pixels[i].b - b.pixels[i].b);
    }
    // The mean difference per channel, in 8-bit levels. Scaling while decoding does not average
    // exactly as Fit does, so the two results may differ a little.
    EXPECT_LT(diff / (3.0 * static_cast<double>(a.pixels.size())), 1.5);
  }
}

TEST(JpegReader, ATwentyFourMegapixelPhotoIsFittedAndRefusedOnlyWithoutFit) {
  Scratch dir;
  Write("photo.jpg", CameraJpeg(6000, 4000));
  const Result refused = Convert({"photo.jpg", "PHOTO.BSV"});
  // Without --fit the picture is refused for its size, and the message must name that size.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("6000x4000"), std::string::npos) << refused.err;
  const Result r = Convert({"--fit", "photo.jpg", "PHOTO.BSV"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::uint8_t> data(BsvMaxData);
  LoadBsvData(Read("PHOTO.BSV"), data);
  // The height is the tighter side: 4000 to 200 is a factor of 20, and 6000 / 20 is 300.
  EXPECT_EQ(BlockWidth(data), 300);
  EXPECT_EQ(BlockHeight(data), 200);
}

// 6-bit colours spread over the cube, none within 3 levels of another on every channel.
std::vector<PackedColor> SpreadColours(int n) {
  std::vector<PackedColor> out;
  for (int i = 0; static_cast<int>(out.size()) < n; ++i) {
    // The base-7 digits of i choose the levels, 9 apart from 3 to 57: i = 8 has digits 1, 1, 0 and
    // gives 12, 12, 3. There are 343 such colours, after which they repeat, so n must not exceed
    // that.
    out.push_back(PackColour(i % 7 * 9 + 3, i / 7 % 7 * 9 + 3, i / 49 % 7 * 9 + 3));
  }
  return out;
}

Rgba Eight(PackedColor c) {
  return Colour8(c);
}

TEST(NewPalette, APictureOfAFewMoreColoursThanThePaletteKeepsAllButTheClosestExact) {
  const struct {
    const char* what;
    int spread;        // colours far apart
    int colours;       // --colours
    bool transparent;  // some pixels transparent as well
  } cases[] = {
      {"256 colours and transparency into 256", 255, 256, true},
      {"17 colours into 16", 16, 16, false},
      {"20 colours into 16", 19, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PackedColor> colours = SpreadColours(c.spread);
    // The closest pair: one level of green from colour 5, with fewer pixels than it.
    const ColourLevels five = SplitColour(colours[5]);
    // Colour 5 is (48, 3, 3), so this one is (48, 4, 3), while any other two colours are at least
    // 8 apart on some channel.
    colours.push_back(PackColour(five.red, five.green + 1, five.blue));
    const std::size_t near = colours.size() - 1;
    Picture pic;
    std::map<PackedColor, int> count;
    for (std::size_t k = 0; k < colours.size(); ++k) {
      // The uneven counts settle which of the close pair should survive: colour 5 with its 20
      // pixels, not its neighbour with 12.
      const int n = k == 5 ? 20 : k == near ? 12 : 16;
      for (int i = 0; i < n; ++i) pic.pixels.push_back(Eight(colours[k]));
      count[colours[k]] = n;
    }
    // The clear pixels go in among those of colour 2 and carry a colour of their own, 9, 9, 9,
    // which must not take up an entry.
    if (c.transparent) pic.pixels.insert(pic.pixels.begin() + 40, 30, Rgba{9, 9, 9, 0});
    pic.width = static_cast<int>(pic.pixels.size());
    pic.height = 1;
    // How many colours have to go, with one entry set aside for transparency: 256 - 255 = 1, 17 -
    // 16 = 1 and 20 - 16 = 4 for the three cases.
    const int merged = static_cast<int>(colours.size()) - (c.colours - (c.transparent ? 1 : 0));
    const IndexedPicture out = NewPalette(pic, c.colours, false, 0);
    std::size_t exact = 0, opaque = 0;
    int worst = 0;
    std::set<std::uint8_t> used;
    for (std::size_t i = 0; i < pic.pixels.size(); ++i) {
      if (IsTransparent(pic.pixels[i])) {
        EXPECT_EQ(out.pixels[i], 0);
        continue;
      }
      ++opaque;
      used.insert(out.pixels[i]);
      // The picture was made from 6-bit colours, so rounding back gives the original, and a
      // distance of 0 means the colour was kept exactly.
      const ColourLevels want = SplitColour(Rounded6(pic.pixels[i]));
      const ColourLevels got = SplitColour(out.palette[out.pixels[i]]);
      const int d = std::max({std::abs(want.red - got.red), std::abs(want.green - got.green),
                              std::abs(want.blue - got.blue)});
      worst = std::max(worst, d);
      exact += d == 0;
    }
    EXPECT_LT(*std::max_element(used.begin(), used.end()), c.colours);
    // No entry may go to waste: every one but the transparent one is used by some opaque pixel.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(c.colours - (c.transparent ? 1 : 0)));
    if (merged == 1) {
      // Only the closest pair merged, into the colour of more pixels.
      EXPECT_EQ(exact, opaque - 12);
      EXPECT_EQ(worst, 1);
    } else {
      // Each merge costs at most the pixels of the colours it joins, far ones by less than half
      // the distance between them.
      EXPECT_GE(exact, opaque - static_cast<std::size_t>(merged) * 32);
      EXPECT_LE(worst, 5);
    }
  }
}

TEST(NewPalette, AQuantizedPaletteHasEveryEntryDistinctAndUsed) {
  const Bytes rgb = encode::PhotoRgb(320, 200, 1);
  Picture photo;
  photo.width = 320;
  photo.height = 200;
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    photo.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2], 255});
  for (bool dither : {false, true}) {
    for (bool clear : {false, true}) {
      SCOPED_TRACE(std::to_string(dither) + " " + std::to_string(clear));
      Picture pic = photo;
      if (clear) {
        for (std::size_t i = 0; i < pic.pixels.size(); i += 7) pic.pixels[i].a = 0;
      }
      // An index inside the palette rather than at its start, so the other colours have to be laid
      // out around it.
      const int transparent = clear ? 3 : 0;
      const IndexedPicture out = NewPalette(pic, 256, dither, transparent);
      std::vector<int> uses(256);
      for (std::uint8_t k : out.pixels) ++uses[k];
      // Counts the indexes that occur in the picture; the transparent one is among them when some
      // pixels are clear.
      const int entries = 256 - static_cast<int>(std::count(uses.begin(), uses.end(), 0));
      EXPECT_GT(entries, 200);
      std::set<PackedColor> colours;
      for (int k = 0; k < 256; ++k) {
        const bool isUsed = uses[static_cast<std::size_t>(k)] > 0;
        // The used entries come first.
        EXPECT_EQ(isUsed, k < entries) << k;
        // The transparent entry is left out, as its colour may equal another's without harm: no
        // opaque pixel is meant to use it.
        if (isUsed && !(clear && k == transparent)) {
          EXPECT_TRUE(colours.insert(out.palette[static_cast<std::size_t>(k)]).second) << k;
        }
      }
    }
  }
}

TEST(NewPalette, TheQuantizerRunsOnOneThreadAndTheConverterDoesNotLinkItsRuntime) {
  using GetThreads = int (*)();
  // Looks the function up among the libraries already loaded, so the test itself needs no OpenMP
  // to build and is skipped where there is none.
  const auto threads = reinterpret_cast<GetThreads>(::dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
  if (threads == nullptr) GTEST_SKIP() << "libimagequant without OpenMP";
  Picture many;
  many.width = 300;
  many.height = 1;
  for (int i = 0; i < 300; ++i) {
    // The levels wrap at 256, which still leaves 256 different colours, far more than the 8 asked
    // for, so colours have to be reduced.
    many.pixels.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                           static_cast<std::uint8_t>(i * 13), 255});
  }
  NewPalette(many, 8, false, 0);
  // Read only after NewPalette has run, on the same thread, since OpenMP keeps this setting per
  // thread.
  EXPECT_EQ(threads(), 1);
  // The dynamic section lists the libraries the program is linked to directly. The quotes keep a
  // path with blanks in one piece.
  FILE* elf = ::popen(("readelf -d '" + std::string(MORVIN_CONVERT_EXE) + "'").c_str(), "r");
  ASSERT_NE(elf, nullptr);
  std::string dynamic;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, elf) != nullptr) dynamic += buffer;
  // popen succeeds even when the shell cannot find readelf; only the exit status tells, and an
  // empty listing would pass the libgomp check.
  ASSERT_EQ(::pclose(elf), 0);
  // Finding the quantizer first shows that the listing is a real one, so that the absence of
  // libgomp means something.
  EXPECT_NE(dynamic.find("libimagequant"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("libgomp"), std::string::npos) << dynamic;
}

TEST(BsvPreview, TheTransparentColourOfASheetIsClearAgainInPngAndGif) {
  Scratch dir;
  // A 4x2 sprite, its corners clear, made into a BSV with colour 5 for the clear pixels.
  std::vector<Rgba> px(8, Rgba{201, 41, 41, 255});
  px[1] = Rgba{41, 201, 41, 255};
  for (std::size_t i : {0u, 3u, 4u, 7u}) px[i] = Rgba{0, 0, 0, 0};
  Write("hero.png", RgbaPng(4, 2, px));
  // This also writes HERO.PAL, which the conversions below need to give the indexes their colours.
  ASSERT_EQ(Convert({"--transparent", "5", "hero.png", "HERO.BSV"}).status, 0);
  for (const char* out : {"back.png", "back.gif"}) {
    SCOPED_TRACE(out);
    const Result r = Convert({"--palette", "HERO.PAL", "--transparent", "5", "HERO.BSV", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const bool gif = std::string(out).ends_with(".gif");
    // Both sides are truth values: the message must mention GIF89a for the GIF and must not for
    // the PNG.
    EXPECT_EQ(r.err.find("GIF89a") != std::string::npos, gif) << r.err;
    const Bytes bytes = Read(out);
    const Picture pic = ReadPicture(bytes, gif ? PictureKind::Gif : PictureKind::Png);
    ASSERT_EQ(pic.pixels.size(), px.size());
    for (std::size_t i = 0; i < px.size(); ++i) {
      EXPECT_EQ(IsTransparent(pic.pixels[i]), IsTransparent(px[i])) << i;
      if (!IsTransparent(px[i])) {
        // Compared at 6 bits, since the trip through the palette rounds the levels: 201 becomes 50
        // and 41 becomes 10. Clear pixels are compared only for being clear.
        EXPECT_EQ(Rounded6(pic.pixels[i]), Rounded6(px[i])) << i;
      }
    }
  }
  // Without --transparent the preview is opaque, and a GIF stays GIF87a.
  ASSERT_EQ(Convert({"--palette", "HERO.PAL", "HERO.BSV", "plain.gif"}).status, 0);
  const Bytes plainGif = Read("plain.gif");
  EXPECT_EQ(std::string(plainGif.begin(), plainGif.begin() + 6), "GIF87a");
  const Picture plain = ReadPicture(plainGif, PictureKind::Gif);
  EXPECT_TRUE(std::none_of(plain.pixels.begin(), plain.pixels.end(), IsTransparent));
  // A BMP has no transparent colour to give.
  EXPECT_EQ(Convert({"--transparent", "5", "HERO.BSV", "back.bmp"}).status, 2);
}

}  // namespace

}  // namespace morvin
