#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/picture.h"

// The GET blocks of a picture, and their masks: 0 where the picture has a pixel, 255 where it
// is transparent (the picture itself 0 there), for PUT with AND and then OR.
struct SpriteBlocks {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> blocks, masks;
};

// One block of the whole picture. `transparent` (empty: none) marks the transparent pixels.
SpriteBlocks WholeBlock(const IndexedPicture& picture, const std::vector<bool>& transparent);
// The tiles of a sheet in reading order, `gap` pixels between them: the first `count`, else
// every tile up to the last with a pixel. Throws ConvertError.
SpriteBlocks CutSheet(const IndexedPicture& sheet, const std::vector<bool>& transparent,
                      int tileWidth, int tileHeight, int gap, std::optional<int> count);
