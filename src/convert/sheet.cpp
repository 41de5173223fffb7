#include "convert/sheet.h"

#include <algorithm>
#include <string>

#include "convert/wording.h"
#include "formats/bsv.h"

namespace morvin {

namespace {

// The w x h part at (x0, y0), and whether any of its pixels is not transparent.
bool AddTile(SpriteBlocks& out, const IndexedPicture& pic, const std::vector<bool>& transparent,
             bool masks, int x0, int y0) {
  const auto count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
  std::vector<std::uint8_t> pixels(count), mask(count, 0);
  bool any = false;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::size_t from =
          static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(pic.width) +
          static_cast<std::size_t>(x0 + x);
      const std::size_t to = static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                             static_cast<std::size_t>(x);
      const bool clear = transparent[from];
      pixels[to] = clear && masks ? 0 : pic.pixels[from];
      mask[to] = clear ? 255 : 0;
      any = any || !clear;
    }
  }
  out.blocks.push_back(MakeBlock(out.width, out.height, pixels));
  if (masks) out.masks.push_back(MakeBlock(out.width, out.height, mask));
  return any;
}

}  // namespace

SpriteBlocks WholeBlock(const IndexedPicture& picture, const std::vector<bool>& transparent,
                        bool masks) {
  SpriteBlocks out;
  out.width = picture.width;
  out.height = picture.height;
  AddTile(out, picture, transparent, masks, 0, 0);
  return out;
}

SpriteBlocks CutSheet(const IndexedPicture& sheet, const std::vector<bool>& transparent, bool masks,
                      int tileWidth, int tileHeight, int gap, std::optional<int> count) {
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
  SpriteBlocks out;
  out.width = tileWidth;
  out.height = tileHeight;
  std::size_t used = 0;  // tiles up to the last with a pixel
  for (int k = 0; k < count.value_or(available); ++k) {
    if (AddTile(out, sheet, transparent, masks, (k % columns) * (tileWidth + gap),
                (k / columns) * (tileHeight + gap))) {
      used = out.blocks.size();
    }
  }
  if (!count) {
    if (used == 0) throw ConvertError("has no tile with a pixel that is not transparent");
    out.blocks.resize(used);
    if (masks) out.masks.resize(used);
  }
  return out;
}

}  // namespace morvin
