#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/palettetext.h"
#include "convert/picture.h"

namespace morvin {

// The nearest colour of a palette by the rule of the palette conversion (the smallest largest
// component difference, the lowest index among equals), with no limit on the difference;
// each 6-bit colour is looked up once.
class NearestColour {
 public:
  explicit NearestColour(const Palette256& palette);
  int operator()(int red6, int green6, int blue6);

 private:
  // The entries that can be nearest to some colour of a cell of 8 x 8 x 8 levels, found when a
  // colour of the cell is first looked up.
  const std::vector<std::uint8_t>& Candidates(int red6, int green6, int blue6);

  PaletteLevels levels_;
  std::vector<std::int16_t> cache_;
  std::vector<std::vector<std::uint8_t>> cells_;
};

// The nearest colour of a palette to an 8-bit colour by squared distance in a weighted RGB that
// follows the eye (green counts 4, red and blue 3), the lowest index among equals; the entries
// that can be nearest are listed for each cube of colours when one of it is first looked up.
class PerceptualColour {
 public:
  explicit PerceptualColour(const Palette256& palette);
  int operator()(int red8, int green8, int blue8);

 private:
  // A list of candidate entries; none is empty once made.
  struct Span {
    std::uint32_t first = 0, count = 0;
  };
  // For the cubes of 2^shift levels a side: per channel, cube and entry, the weighted square of
  // the entry's distance to the cube's range of levels, and to the far end of that range.
  struct Reach {
    std::vector<int> inside, outside;
  };
  Reach ReachOf(int shift) const;
  // The entries among `from` that can be nearest to some colour of the cube of 2^shift levels
  // that holds the colour, added to the lists.
  Span Filter(std::span<const std::uint8_t> from, const Reach& reach, int shift, int red8,
              int green8, int blue8);

  std::array<std::array<int, 3>, 256> entries_{};  // 8-bit levels
  Reach coarseReach_, fineReach_;
  std::vector<Span> coarse_, fine_;
  // The lists one after another: the entries' indexes and their levels.
  std::vector<std::uint8_t> index_;
  std::vector<int> red_, green_, blue_;
};

// How a colour is matched onto an existing palette: by eye, or by MORVIN's own rule of its
// palette conversion.
enum class MatchRule { Perceptual, MaxChannel };

// Onto an existing palette: transparent pixels take `transparent`, a pixel of an indexed picture
// keeps its index when the palette holds that very colour there, and every other pixel takes
// the nearest colour by `rule`, with Floyd-Steinberg error diffusion (serpentine) when `dither`
// is set.
IndexedPicture MapOntoPalette(const Picture& picture, const Palette256& palette, bool dither,
                              int transparent, MatchRule rule = MatchRule::Perceptual);
// Onto a new palette of at most `colours` entries. An indexed picture whose opaque pixels use
// only entries below `colours` keeps its palette and indexes; its transparent pixels take
// `transparent` (when an opaque pixel uses that entry and one entry holds all the transparent
// pixels, the two entries change places). Else a picture of at most `colours` 6-bit colours (one
// more with transparent pixels) gets exactly them, in the order they first appear; one of a few
// more (a quarter of the palette, at least 4) has its closest colours merged, the rest exact;
// any other is quantized at 6-bit levels. Every entry holds a colour of its own that pixels use;
// the entries past those are black, as is the entry of the transparent pixels.
IndexedPicture NewPalette(const Picture& picture, int colours, bool dither, int transparent);

// The part x, y, w, h of the picture; throws when it does not lie inside it.
Picture Crop(const Picture& picture, int x, int y, int w, int h);
// Scaled down to FittedSize by area (a box filter): each pixel is the mean of the part of the
// picture it covers, pixels cut by its edge counted by their share, colours weighted by alpha
// so that transparent pixels lend none of theirs. The result has no indexes.
Picture Fit(const Picture& picture, int width, int height);

}  // namespace morvin
