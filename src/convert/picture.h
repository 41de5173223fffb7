#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/palette.h"

namespace morvin {

// What goes wrong with one file: the converter names the file and gives this reason.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture read, so that hostile dimensions are refused before anything is
// allocated: 4096 x 4096 pixels of four bytes.
inline constexpr std::size_t MaxPicturePixels = std::size_t{4096} * 4096;
inline constexpr int MaxPictureSide = 65535;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A pixel of alpha below half is transparent: it takes the transparent index.
inline bool IsTransparent(const Rgba& c) {
  return c.a < 128;
}

// A picture as read: its colours, and for a picture made of palette indexes (indexed PNG, GIF,
// BMP of up to 8 bits) the indexes and that palette as well.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // row by row
  std::vector<std::uint8_t> indexes;
  std::vector<Rgba> palette;  // the picture's own, when indexes are given
  std::optional<int> transparentIndex;
};

// Appends the w x h rectangle of `from` at (x, y), row by row, to the pixels of `to` (and to its
// indexes when `from` has them); the rectangle lies inside `from`.
void AppendRegion(const Picture& from, int x, int y, int w, int h, Picture& to);

// How 8-bit levels become 6-bit ones. A set of colours whose every level is a multiple of 4 is
// a VGA palette written times 4 (252 for 63), as DOS tools store one, and is divided by 4; any
// other set is rounded to the nearest level, which takes the levels of v * 255 / 63 exactly.
// Transparent colours do not count.
enum class LevelScale { Rounded, Times4 };
LevelScale ScaleOf(std::span<const Rgba> colours);
PackedColor Colour6(const Rgba& c, LevelScale scale);

// The size a picture of width x height is scaled down to, keeping its aspect, so that it fits
// intoWidth x intoHeight; its own size when it fits already.
struct FitSize {
  int width = 0, height = 0;
  friend bool operator==(const FitSize&, const FitSize&) = default;
};
FitSize FittedSize(int width, int height, int intoWidth, int intoHeight);
enum class PictureKind { Png, Gif, Bmp, Jpeg };

// The reader for a file's bytes, by what they begin with; nullopt when no reader knows them.
std::optional<PictureKind> SniffPicture(std::span<const std::uint8_t> bytes);
// Throws ConvertError with the reason. A picture to be fitted into `fit` may be decoded at a
// reduced scale that still covers its fitted size (a JPEG, whose decoder scales by eighths), so
// that a camera's photo larger than the converter reads whole is taken too.
Picture ReadPicture(std::span<const std::uint8_t> bytes, PictureKind kind,
                    std::optional<FitSize> fit = std::nullopt);

// An indexed picture in a palette of 6-bit levels.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<PackedColor, 256> palette{};
  // The index shown clear in a PNG or GIF, when there is one.
  std::optional<int> transparent;
};

// Indexed 8-bit PNG with the 256 colours, each pixel `scale` x `scale`; the transparent index
// clear.
std::vector<std::uint8_t> WritePng(const IndexedPicture& picture, int scale);
// GIF87a: one image, a global table of the fewest entries (a power of two) that holds every
// index used, no extensions. With a transparent index, GIF89a and a graphic control extension
// that gives it (MORVIN's Load G reads GIF87a only).
std::vector<std::uint8_t> WriteGif(const IndexedPicture& picture);

}  // namespace morvin
