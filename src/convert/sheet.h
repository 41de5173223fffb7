#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "convert/picture.h"

namespace morvin {

// The GET blocks of a picture and, when asked for, their masks: 0 where the picture has a
// pixel, 255 where it is transparent (the picture itself 0 there), for PUT with AND and then OR.
struct SpriteBlocks {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> blocks, masks;
};

// The tiles of a sheet, one under another in a picture of a tile's width, and how many columns
// and rows of the sheet's pixels lie right of and below the last whole tiles.
struct TileStrip {
  Picture tiles;
  int count = 0;
  int columnsLeft = 0, rowsLeft = 0;
};

// The tiles of tileWidth x tileHeight in reading order, `gap` pixels between them: the first
// `count`, else every tile up to the last with a pixel that is not transparent. Only these are
// then matched onto a palette, however large the sheet. Throws ConvertError.
TileStrip CutTiles(const Picture& sheet, int tileWidth, int tileHeight, int gap,
                   std::optional<int> count);

// One block for each `tileHeight` rows of the picture (the whole picture when that is its
// height); `transparent` marks its transparent pixels, row by row.
SpriteBlocks Blocks(const IndexedPicture& picture, const std::vector<bool>& transparent, bool masks,
                    int tileHeight);

// The blocks of a BSV file's data: several of one size, each on an INTEGER element, as the
// tiles of a sheet are written, when the data is exactly that; else the one block at its start.
// The first block must lie whole in the data.
struct BlockSheet {
  int width = 0, height = 0;
  std::vector<std::size_t> starts;  // the element index of each block
};
BlockSheet BlocksOf(std::span<const std::uint8_t> data);

// The first `count` blocks laid out again as a sheet, `columns` to a row, `gap` pixels of
// colour 0 between them.
IndexedPicture SheetOf(std::span<const std::uint8_t> data, const BlockSheet& sheet, int count,
                       int columns, int gap);

}  // namespace morvin
