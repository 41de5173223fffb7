#pragma once

#include <cstdint>
#include <vector>

#include "convert/palettetext.h"
#include "convert/picture.h"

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

// Transparent pixels (alpha below half) take index `transparent`.
bool IsTransparent(const Rgba& c);

// Onto an existing palette: a pixel of an indexed picture keeps its index when the palette
// holds that very colour there; every other pixel takes the nearest colour, with Floyd-Steinberg
// error diffusion when `dither` is set.
IndexedPicture MapOntoPalette(const Picture& picture, const Palette256& palette, bool dither,
                              int transparent);
// Onto a new palette of at most `colours` entries: an indexed picture with no more colours and
// no transparent pixels keeps its own palette and indexes; any other is quantized. The entries
// past those used are black, as is the entry of the transparent pixels.
IndexedPicture NewPalette(const Picture& picture, int colours, bool dither, int transparent);

// The part x, y, w, h of the picture; throws when it does not lie inside it.
Picture Crop(const Picture& picture, int x, int y, int w, int h);
// Scaled down by nearest pixels, keeping the aspect, so that it fits width x height.
Picture Fit(const Picture& picture, int width, int height);
