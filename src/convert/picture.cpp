/*
 * Holds what the picture readers and writers share: size limits, palette lookup, and the change
 * between 8-bit or 16-bit levels and 6-bit ones. SniffPicture picks a kind from a file's first
 * bytes, and ReadPicture hands the bytes to the reader of that kind. Failures here leave as a
 * ConvertError thrown by FailPicture.
 */
#include "convert/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/picturefile.h"

namespace morvin {

void FailPicture(const std::string& reason) {
  throw ConvertError(reason);
}

void CheckDimensions(std::size_t width, std::size_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) FailPicture("the picture has no pixels (" + size + ")");
  // The sides are tested first, so the product is taken only for sides up to 65535 and fits even
  // 32 bits. 65535x256 passes with 16776960 pixels, 65535x257 does not.
  if (width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels) {
    FailPicture("the picture is " + size + ", more than the " + std::to_string(MaxPicturePixels) +
                " pixels the converter reads");
  }
}

void FillFromIndexes(Picture& pic) {
  pic.pixels.resize(pic.indexes.size());
  for (std::size_t i = 0; i < pic.indexes.size(); ++i) {
    const std::size_t k = pic.indexes[i];
    // An index beyond the palette becomes opaque black instead of reading past the end.
    pic.pixels[i] = k < pic.palette.size() ? pic.palette[k] : Rgba{0, 0, 0, 255};
  }
}

// `to` must be another picture, as a vector cannot insert a range of itself; its width and height
// are left to the caller.
void AppendRegion(const Picture& from, int x, int y, int w, int h, Picture& to) {
  const auto width = static_cast<std::ptrdiff_t>(w);
  for (int row = y; row < y + h; ++row) {
    const auto at = static_cast<std::ptrdiff_t>(row) * from.width + x;
    to.pixels.insert(to.pixels.end(), from.pixels.begin() + at, from.pixels.begin() + at + width);
    if (!from.indexes.empty()) {
      to.indexes.insert(to.indexes.end(), from.indexes.begin() + at,
                        from.indexes.begin() + at + width);
    }
  }
}

std::array<Rgba, 256> Colours8(const IndexedPicture& picture) {
  std::array<Rgba, 256> out{};
  for (std::size_t i = 0; i < 256; ++i) {
    const ColourLevels c = SplitColour(picture.palette[i]);
    out[i] = {static_cast<std::uint8_t>(Level8(c.red)), static_cast<std::uint8_t>(Level8(c.green)),
              static_cast<std::uint8_t>(Level8(c.blue)), 255};
  }
  return out;
}

LevelScale ScaleOf(std::span<const Rgba> colours) {
  int low = 0;
  for (const Rgba& c : colours) {
    // The OR keeps every low bit set in any level, so a single 255 among multiples of 4 gives
    // Rounded. With no colour that counts it stays 0, which gives Times4.
    if (!IsTransparent(c)) low |= c.r | c.g | c.b;
  }
  return (low & 3) == 0 ? LevelScale::Times4 : LevelScale::Rounded;
}

PackedColor Colour6(const Rgba& c, LevelScale scale) {
  if (scale == LevelScale::Times4) return PackColour(c.r / 4, c.g / 4, c.b / 4);
  return PackColour(Level6(c.r), Level6(c.g), Level6(c.b));
}

std::uint8_t Level8Of16(std::uint16_t v) {
  const int level6 = (v * 63 * 2 + 65535) / (2 * 65535);
  int v8 = (v * 255 + 32767) / 65535;
  // Rounding twice can land on the neighbouring 6-bit level at a boundary: one step back.
  if (Level6(v8) > level6) --v8;
  // The other direction: 521 is nearest to level 1 but becomes 2 in 8 bits, which rounds to level
  // 0 (2 * 63 / 255 = 0.49), so it is raised to 3.
  if (Level6(v8) < level6) ++v8;
  return static_cast<std::uint8_t>(v8);
}

std::optional<PictureKind> SniffPicture(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::equal(PngSignature, PngSignature + 8, bytes.begin())) {
    return PictureKind::Png;
  }
  if (bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0) return PictureKind::Gif;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureKind::Bmp;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return PictureKind::Jpeg;
  }
  return std::nullopt;
}

FitSize FittedSize(int width, int height, int intoWidth, int intoHeight) {
  if (width <= intoWidth && height <= intoHeight) return {width, height};
  const double f =
      std::min(static_cast<double>(intoWidth) / width, static_cast<double>(intoHeight) / height);
  // Rounding down could leave nothing of a thin picture: 4000x5 into 320x200 has f = 0.08 and a
  // height of 0.4, raised to 1. The target sides must be at least 1, or clamp has no valid range.
  return {std::clamp(static_cast<int>(std::floor(width * f)), 1, intoWidth),
          std::clamp(static_cast<int>(std::floor(height * f)), 1, intoHeight)};
}

Picture ReadPicture(std::span<const std::uint8_t> bytes, PictureKind kind,
                    std::optional<FitSize> fit) {
  switch (kind) {
    case PictureKind::Png:
      return ReadPng(bytes);
    case PictureKind::Gif:
      return ReadGif(bytes);
    case PictureKind::Bmp:
      return ReadBmp(bytes);
    case PictureKind::Jpeg:
      // Only this reader is given `fit`; the others are not told of it.
      return ReadJpeg(bytes, fit);
  }
  FailPicture("unknown picture kind");
}

}  // namespace morvin
