/*
 * Works in both directions between a sheet of tiles and the blocks of a BSV. CutTiles stacks the
 * tiles of a sheet into a strip one tile wide, a form that Blocks can slice by tile height into
 * blocks and masks. For the way back, BlocksOf finds where the blocks start in the data, and
 * SheetOf uses those starts to lay them out in rows. Starts are counted in two-byte elements, not
 * bytes.
 */
#include "convert/sheet.h"

#include <algorithm>
#include <string>

#include "convert/wording.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

// The bytes of a w x h block padded to whole INTEGER elements.
std::size_t PaddedBytes(int w, int h) {
  const std::size_t bytes =
      BlockHeaderBytes + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // An odd size gets one byte more, so the next block begins on a whole element and halving its
  // offset in BlocksOf is exact.
  return bytes + bytes % 2;
}

}  // namespace

TileStrip CutTiles(const Picture& sheet, int tileWidth, int tileHeight, int gap,
                   std::optional<int> count) {
  // The last tile has no gap after it, so one is added to the width before dividing: 50 pixels
  // with tiles of 16 and a gap of 1 give 51 / 17 = 3 columns.
  const int columns = (sheet.width + gap) / (tileWidth + gap);
  const int rows = (sheet.height + gap) / (tileHeight + gap);
  if (columns == 0 || rows == 0) {
    throw ConvertError("is " + SizeText(sheet.width, sheet.height) + ", smaller than one tile of " +
                       SizeText(tileWidth, tileHeight));
  }
  const int available = columns * rows;
  if (count && *count > available) {
    throw ConvertError("holds " + std::to_string(available) + " tiles of " +
                       SizeText(tileWidth, tileHeight) + ", not " + std::to_string(*count));
  }
  TileStrip out;
  // The same tiles in a sheet 55 wide take 3 * 17 - 1 = 50 pixels and leave 5.
  out.columnsLeft = sheet.width - (columns * (tileWidth + gap) - gap);
  out.rowsLeft = sheet.height - (rows * (tileHeight + gap) - gap);
  const auto origin = [&](int k) {
    return std::pair{(k % columns) * (tileWidth + gap), (k / columns) * (tileHeight + gap)};
  };
  // While searching, 0 means that no tile is found yet. The outer loops test it because the break
  // leaves only the innermost one.
  out.count = count.value_or(0);
  if (!count) {
    // Up to the last tile with a pixel.
    for (int k = available - 1; k >= 0 && out.count == 0; --k) {
      const auto [x0, y0] = origin(k);
      for (int y = y0; y < y0 + tileHeight && out.count == 0; ++y) {
        const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width);
        for (int x = x0; x < x0 + tileWidth; ++x) {
          if (!IsTransparent(sheet.pixels[row + static_cast<std::size_t>(x)])) {
            out.count = k + 1;
            break;
          }
        }
      }
    }
    // Only the search refuses an empty sheet; with a count given, blank tiles are taken as they
    // are.
    if (out.count == 0) throw ConvertError("has no tile with a pixel that is not transparent");
  }
  Picture& strip = out.tiles;
  strip.width = tileWidth;
  strip.height = tileHeight * out.count;
  strip.palette = sheet.palette;
  strip.transparentIndex = sheet.transparentIndex;
  for (int k = 0; k < out.count; ++k) {
    const auto [x0, y0] = origin(k);
    // Each region is exactly as wide as the strip, so its rows join on below the last tile without
    // a gap.
    AppendRegion(sheet, x0, y0, tileWidth, tileHeight, strip);
  }
  return out;
}

SpriteBlocks Blocks(const IndexedPicture& picture, const std::vector<bool>& transparent, bool masks,
                    int tileHeight) {
  SpriteBlocks out;
  out.width = picture.width;
  out.height = tileHeight;
  const auto count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(tileHeight);
  // Rows too few for a whole tile are left out: 16x40 with a tile height of 16 gives blocks at 0
  // and 256, and the last 8 rows are dropped. `count` must not be 0, or the loop would not end.
  for (std::size_t from = 0; from + count <= picture.pixels.size(); from += count) {
    std::vector<std::uint8_t> pixels(count), mask(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const bool clear = transparent[from + i];
      // PUT with AND keeps the background where the mask is 255, and OR with 0 then leaves it
      // unchanged. Without masks the pixel keeps its own index.
      pixels[i] = clear && masks ? 0 : picture.pixels[from + i];
      mask[i] = clear ? 255 : 0;
    }
    out.blocks.push_back(MakeBlock(out.width, out.height, pixels));
    if (masks) out.masks.push_back(MakeBlock(out.width, out.height, mask));
  }
  return out;
}

BlockSheet BlocksOf(std::span<const std::uint8_t> data) {
  BlockSheet out;
  out.width = BlockWidth(data);
  out.height = BlockHeight(data);
  // Every early return below gives this one block at the start.
  out.starts = {0};
  const std::size_t padded = PaddedBytes(out.width, out.height);
  const std::size_t n = data.size() / padded;
  if (n < 2 || n * padded != data.size()) return out;
  for (std::size_t k = 1; k < n; ++k) {
    // Equal headers mean equal sizes; one that differs means the data is not a row of such blocks.
    if (!std::equal(data.begin(), data.begin() + BlockHeaderBytes,
                    data.begin() + static_cast<std::ptrdiff_t>(k * padded))) {
      return out;
    }
  }
  // Added only once every header has matched, so a partial list is never returned. With 260 padded
  // bytes, block 2 starts at byte 520, element 260.
  for (std::size_t k = 1; k < n; ++k) out.starts.push_back(k * padded / 2);
  return out;
}

IndexedPicture SheetOf(std::span<const std::uint8_t> data, const BlockSheet& sheet, int count,
                       int columns, int gap) {
  // Rounds up, so 7 blocks in 3 columns take 3 rows. `columns` must be at least 1 and `count` no
  // more than the starts.
  const int rows = (count + columns - 1) / columns;
  // A single short row makes the sheet no wider than its blocks.
  const int across = std::min(count, columns);
  IndexedPicture out;
  out.width = across * sheet.width + (across - 1) * gap;
  out.height = rows * sheet.height + (rows - 1) * gap;
  // The zeros stay in the gaps and in the unused places of the last row.
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
  for (int k = 0; k < count; ++k) {
    // Doubling turns the element index into bytes, and the header is skipped to reach the pixels.
    const std::size_t block = 2 * sheet.starts[static_cast<std::size_t>(k)] + BlockHeaderBytes;
    const int x0 = (k % columns) * (sheet.width + gap), y0 = (k / columns) * (sheet.height + gap);
    for (int y = 0; y < sheet.height; ++y) {
      const auto from = data.begin() + static_cast<std::ptrdiff_t>(
                                           block + static_cast<std::size_t>(y * sheet.width));
      std::copy(from, from + sheet.width,
                out.pixels.begin() +
                    static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y0 + y) * out.width + x0));
    }
  }
  return out;
}

}  // namespace morvin
