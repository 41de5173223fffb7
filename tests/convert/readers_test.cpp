// The picture readers of morvin-convert in-process: BMP files of every depth against the colours
// a reference decoder reads from them, hand-made BMP corner cases, JPEG colour spaces, damage
// and orientation, and PNG text and 16-bit levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/encode_test_util.h"
#include "convert/picture.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no file " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

fs::path BmpDir() {
  return fs::path(__FILE__).parent_path() / "bmp";
}

std::string ReadError(const Bytes& bytes, PictureKind kind) {
  try {
    ReadPicture(bytes, kind);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

TEST(BmpReader, EveryDepthReadsAsTheReferenceDecoderDoes) {
  struct Case {
    const char* name;
    int tolerance;  // 16 bits are widened to 8 by rounding here, by other rules elsewhere
  };
  const Case cases[] = {
      {"im_1", 0},           {"im_4", 0},
      {"im_rle8", 0},        {"im_24", 0},
      {"im_565", 1},         {"im_555_bitfields", 1},
      {"im_32_alpha", 0},    {"pil_1", 0},
      {"pil_8", 0},          {"pil_grey", 0},
      {"pil_24", 0},         {"pil_32", 0},
      {"made_rle4", 0},      {"made_555", 1},
      {"made_8_topdown", 0}, {"made_24_topdown", 0},
      {"os2_1", 0},          {"os2_4", 0},
      {"os2_8", 0},          {"os2_24", 0},
      {"made_os2v2_8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bmp = ReadFile(BmpDir() / (std::string(c.name) + ".bmp"));
    ASSERT_EQ(SniffPicture(bmp), PictureKind::Bmp);
    const Picture got = ReadPicture(bmp, PictureKind::Bmp);
    const Picture want =
        ReadPicture(ReadFile(BmpDir() / (std::string(c.name) + ".png")), PictureKind::Png);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
      const Rgba& a = got.pixels[i];
      const Rgba& b = want.pixels[i];
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      ASSERT_EQ(a.a, b.a) << "pixel " << i;
    }
    EXPECT_LE(worst, c.tolerance);
    // Up to 8 bits the indexes come too, and they give the colours.
    if (std::string(c.name).find('1') != std::string::npos ||
        std::string(c.name).find("_4") != std::string::npos ||
        std::string(c.name).find('8') != std::string::npos) {
      ASSERT_EQ(got.indexes.size(), got.pixels.size());
      for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        ASSERT_EQ(got.palette[got.indexes[i]], got.pixels[i]);
      }
    }
  }
}

// A bitmap of a 40-byte header and the given table and data; `height` negative is top-down.
Bytes Bmp(int width, int height, int bits, int compression, const Bytes& table, const Bytes& data,
          std::uint32_t dataAt = 0) {
  Bytes b = {'B', 'M'};
  auto le = [&b](std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  const auto at = dataAt != 0 ? dataAt : static_cast<std::uint32_t>(54 + table.size());
  le(at + static_cast<std::uint32_t>(data.size()), 4);
  le(0, 4);
  le(at, 4);
  le(40, 4);
  le(static_cast<std::uint32_t>(width), 4);
  le(static_cast<std::uint32_t>(height), 4);
  le(1, 2);
  le(static_cast<std::uint32_t>(bits), 2);
  le(static_cast<std::uint32_t>(compression), 4);
  le(static_cast<std::uint32_t>(data.size()), 4);
  le(0, 4);  // the resolution
  le(0, 4);
  le(static_cast<std::uint32_t>(table.size() / 4), 4);
  le(0, 4);
  b.insert(b.end(), table.begin(), table.end());
  b.resize(at, 0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Four table entries: black, red, green, blue.
const Bytes FourColours = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};

TEST(BmpReader, RunLengthDeltasAndEarlyRowEndsLeaveColourZero) {
  // 5x3 RLE8, bottom row first: a run of 2 of colour 1 then end of row; then an absolute run
  // of 3 (1, 2, 3, padded) and a delta of (1, 1) to the top row's x = 4; colour 2 there; end.
  const Bytes rle8 = {2, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 1, 1, 2, 0, 1};
  const Picture pic = ReadPicture(Bmp(5, 3, 8, 1, FourColours, rle8), PictureKind::Bmp);
  EXPECT_EQ(pic.indexes, (Bytes{0, 0, 0, 0, 2,  //
                                1, 2, 3, 0, 0,  //
                                1, 1, 0, 0, 0}));
  EXPECT_EQ(pic.pixels[4], (Rgba{0, 255, 0, 255}));
  // RLE4: an encoded run alternates its two nibbles; an absolute run of 5 packs them.
  const Bytes rle4 = {5, 0x12, 0, 0, 0, 5, 0x31, 0x23, 0x10, 0, 0, 1};
  const Picture four = ReadPicture(Bmp(5, 2, 4, 2, FourColours, rle4), PictureKind::Bmp);
  EXPECT_EQ(four.indexes, (Bytes{3, 1, 2, 3, 1,  //
                                 1, 2, 1, 2, 1}));
}

TEST(BmpReader, DamagedOrUnknownBitmapsAreRefusedWithTheReason) {
  Bytes masks;  // 16 bits: red 0xF800, green 0x07E0, blue 0x001F
  for (std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) {
    for (int k = 0; k < 4; ++k) masks.push_back(static_cast<std::uint8_t>(m >> (8 * k)));
  }
  Bytes scattered = masks;
  scattered[0] = 0x0F;  // red 0xF80F: not one run of bits
  // The file with another header size written over its own.
  auto headerOf = [](Bytes file, std::uint8_t size) {
    file[14] = size;
    return file;
  };
  const struct {
    const char* what;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"RLE8 without its end", Bmp(5, 3, 8, 1, FourColours, {2, 1, 0, 0, 0, 3, 1}), "cut short"},
      {"absolute run past the end", Bmp(5, 1, 8, 1, FourColours, {0, 5, 1, 2}), "cut short"},
      {"top-down RLE", Bmp(5, -3, 8, 1, FourColours, {0, 1}), "cannot be top-down"},
      {"RLE8 index past the table", Bmp(2, 1, 8, 1, FourColours, {2, 7, 0, 1}), "outside"},
      {"RLE4 at 8 bits", Bmp(2, 1, 8, 2, FourColours, {0, 1}), "compression 2"},
      {"JPEG inside", Bmp(2, 1, 24, 4, {}, {0, 0}), "JPEG or PNG"},
      {"scattered mask", Bmp(1, 1, 16, 3, scattered, {0, 0, 0, 0}), "scattered"},
      {"rows cut short", Bmp(4, 4, 24, 0, {}, Bytes(40)), "cut short"},
      {"header of 8 bytes", headerOf(Bmp(1, 1, 24, 0, {}, Bytes(4)), 8), "no bitmap's"},
      {"header of 80 bytes", headerOf(Bmp(1, 1, 24, 0, {}, Bytes(4)), 80), "no bitmap's"},
      {"OS/2 Huffman", headerOf(Bmp(1, 1, 1, 3, FourColours, Bytes(4)), 64), "Huffman"},
      {"OS/2 24-bit runs", headerOf(Bmp(1, 1, 24, 4, {}, Bytes(4)), 64), "24-bit run"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ReadError(c.file, PictureKind::Bmp).find(c.reason), std::string::npos)
        << c.what << ": " << ReadError(c.file, PictureKind::Bmp);
  }
  // The masks given, 5-6-5: full levels are 255 and the middle of six bits rounds.
  const Picture pic =
      ReadPicture(Bmp(2, 1, 16, 3, masks, {0xFF, 0xFF, 0x00, 0x04}), PictureKind::Bmp);
  EXPECT_EQ(pic.pixels[0], (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pic.pixels[1], (Rgba{0, 130, 0, 255}));  // green 32 of 63
}

// ---- JPEG ----

bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && a.a == b.a;
}

TEST(JpegReader, CmykIsReadInItsColoursWithAdobesInvertedInksOrPlainOnes) {
  // Cyan 40 %, magenta 80 %, yellow 10 %, black 20 % of 255.
  const int ink[4] = {102, 204, 26, 51};
  auto level = [&](int c) { return (255 - c) * (255 - ink[3]) / 255; };
  const Rgba want{static_cast<std::uint8_t>(level(ink[0])),
                  static_cast<std::uint8_t>(level(ink[1])),
                  static_cast<std::uint8_t>(level(ink[2])), 255};
  for (bool adobe : {true, false}) {
    Bytes samples;
    for (int i = 0; i < 16 * 8; ++i) {
      for (int c : ink) samples.push_back(static_cast<std::uint8_t>(adobe ? 255 - c : c));
    }
    const Picture pic =
        ReadPicture(encode::Jpeg(16, 8, samples, true, 100, adobe), PictureKind::Jpeg);
    ASSERT_EQ(pic.pixels.size(), 16u * 8);
    for (const Rgba& p : pic.pixels) {
      ASSERT_TRUE(Near(p, want, 2))
          << adobe << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
    }
  }
}

// A 32x16 picture of four 16x8 quarters: red, green / blue, white.
Bytes Quarters() {
  Bytes rgb;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int q = (y / 8) * 2 + x / 16;
      const std::uint8_t c[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      rgb.insert(rgb.end(), c[q], c[q] + 3);
    }
  }
  return rgb;
}

TEST(JpegReader, AJpegWithoutItsEndMarkerIsWholeAndOneCutInItsDataIsRefused) {
  const Bytes whole = encode::Jpeg(32, 16, Quarters(), false, 100);
  const Picture full = ReadPicture(whole, PictureKind::Jpeg);
  for (std::size_t cut : {1, 2}) {
    const Bytes shorter(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
    const Picture pic = ReadPicture(shorter, PictureKind::Jpeg);
    EXPECT_EQ(pic.pixels, full.pixels) << cut;
  }
  const Bytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  EXPECT_NE(ReadError(half, PictureKind::Jpeg).find("bad JPEG"), std::string::npos);
}

// The JPEG with an Exif block of one orientation tag put right after its start marker.
Bytes WithOrientation(const Bytes& jpeg, int orientation, bool bigEndian) {
  Bytes tiff = bigEndian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&](std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) {
      tiff.push_back(static_cast<std::uint8_t>(v >> (8 * (bigEndian ? n - 1 - k : k))));
    }
  };
  put(2, 2);  // two entries: the image width before the orientation
  put(0x0100, 2), put(3, 2), put(1, 4), put(32, 2), put(0, 2);
  put(0x0112, 2), put(3, 2), put(1, 4), put(static_cast<std::uint32_t>(orientation), 2), put(0, 2);
  put(0, 4);
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const std::size_t length = app1.size() + 2;
  Bytes out = {0xFF,
               0xD8,
               0xFF,
               0xE1,
               static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length)};
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(JpegReader, ExifOrientationTurnsAndMirrorsThePictureUpright) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
      white{255, 255, 255, 255};
  // What lies at the upright picture's top-left, top-right, bottom-left and bottom-right.
  struct Case {
    int orientation;
    Rgba corners[4];
  };
  const Case cases[] = {
      {1, {red, green, blue, white}}, {2, {green, red, white, blue}},
      {3, {white, blue, green, red}}, {4, {blue, white, red, green}},
      {5, {red, blue, green, white}}, {6, {blue, red, white, green}},
      {7, {white, green, blue, red}}, {8, {green, white, red, blue}},
  };
  const Bytes plain = encode::Jpeg(32, 16, Quarters(), false, 100);
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::to_string(c.orientation) + (bigEndian ? " MM" : " II"));
      const Picture pic =
          ReadPicture(WithOrientation(plain, c.orientation, bigEndian), PictureKind::Jpeg);
      const bool turned = c.orientation >= 5;
      ASSERT_EQ(pic.width, turned ? 16 : 32);
      ASSERT_EQ(pic.height, turned ? 32 : 16);
      const auto w = static_cast<std::size_t>(pic.width), h = static_cast<std::size_t>(pic.height);
      const std::size_t at[4] = {w / 4 + h / 4 * w, 3 * w / 4 + h / 4 * w, w / 4 + 3 * h / 4 * w,
                                 3 * w / 4 + 3 * h / 4 * w};
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(pic.pixels[at[k]], c.corners[k], 8)) << k;
    }
  }
}

// ---- PNG ----

TEST(PngReader, LongTextChunksAreNoReasonToRefuseAPicture) {
  const Bytes rgb = {255, 0, 0, 0, 0, 255};
  for (bool zipped : {false, true}) {
    const Bytes png =
        encode::Png(2, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8, rgb, std::size_t{4} << 20, zipped);
    if (!zipped) {
      ASSERT_GT(png.size(), std::size_t{4} << 20);
    }
    const Picture pic = ReadPicture(png, PictureKind::Png);
    EXPECT_EQ(pic.pixels, (std::vector<Rgba>{{255, 0, 0, 255}, {0, 0, 255, 255}})) << zipped;
  }
}

TEST(PngReader, SixteenBitLevelsKeepTheirNearestSixBitLevel) {
  // Every 16-bit level of a grey ramp, and its 6-bit level rounded from 16 bits.
  Bytes image;
  std::vector<int> want;
  for (int v = 0; v < 65536; v += 7) {
    const auto level = static_cast<std::uint16_t>(v);  // libspng takes the host's byte order
    image.resize(image.size() + 2);
    std::memcpy(image.data() + image.size() - 2, &level, 2);
    want.push_back((v * 63 * 2 + 65535) / (2 * 65535));
  }
  const int width = static_cast<int>(want.size());
  const Picture pic =
      ReadPicture(encode::Png(width, 1, SPNG_COLOR_TYPE_GRAYSCALE, 16, image), PictureKind::Png);
  ASSERT_EQ(pic.pixels.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(Level6(pic.pixels[i].r), want[i]) << i * 7;
    // and the 8-bit level is the nearest but for such a step
    ASSERT_LE(std::abs(pic.pixels[i].r * 65535 / 255 - static_cast<int>(i) * 7), 2 * 257) << i;
  }
}

}  // namespace

}  // namespace morvin
