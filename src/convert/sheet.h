#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/picture.h"

namespace morvin {

// The GET blocks of a picture and, when asked for, their masks: 0 where the picture has a
// pixel, 255 where it is transparent (the picture itself 0 there), for PUT with AND and then OR.
struct SpriteBlocks {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> blocks, masks;
};

// `transparent` marks the transparent pixels of the picture, row by row.
// One block of the whole picture.
SpriteBlocks WholeBlock(const IndexedPicture& picture, const std::vector<bool>& transparent,
                        bool masks);
// The tiles of a sheet in reading order, `gap` pixels between them: the first `count`, else
// every tile up to the last with a pixel that is not transparent. Throws ConvertError.
SpriteBlocks CutSheet(const IndexedPicture& sheet, const std::vector<bool>& transparent, bool masks,
                      int tileWidth, int tileHeight, int gap, std::optional<int> count);

}  // namespace morvin
