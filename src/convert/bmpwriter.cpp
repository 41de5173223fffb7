/*
 * Lays out a whole BMP file in memory in file order, headers, colour table, then pixel rows, with
 * the sizes worked out first because the headers state them before any pixel is appended.
 */
#include "convert/bmpwriter.h"

#include "formats/palette.h"

namespace morvin {

namespace {

constexpr std::uint32_t FileHeaderBytes = 14;
constexpr std::uint32_t InfoHeaderBytes = 40;
// The pixel offset counts on this size, so the palette written must have exactly 256 entries of
// four bytes.
constexpr std::uint32_t TableBytes = 256 * 4;

// Lowest byte first, as BMP stores numbers: 2835 (0x0B13) in 4 bytes becomes 13 0B 00 00.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> WriteBmp(const IndexedPicture& picture, int scale) {
  const auto width = static_cast<std::uint32_t>(picture.width * scale);
  const auto height = static_cast<std::uint32_t>(picture.height * scale);
  // A width of 5 gives a stride of 8, so three padding bytes.
  const std::uint32_t stride = (width + 3) / 4 * 4;  // rows end on four bytes
  const std::uint32_t offset = FileHeaderBytes + InfoHeaderBytes + TableBytes;
  std::vector<std::uint8_t> out;
  out.reserve(offset + stride * height);
  out.push_back('B');
  out.push_back('M');
  Put(out, offset + stride * height, 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  Put(out, InfoHeaderBytes, 4);
  Put(out, width, 4);
  Put(out, height, 4);  // positive: the bottom row first
  Put(out, 1, 2);       // planes
  Put(out, 8, 2);       // bits per pixel
  Put(out, 0, 4);       // BI_RGB
  Put(out, stride * height, 4);
  Put(out, 2835, 4);  // 72 dots per inch
  Put(out, 2835, 4);
  Put(out, 256, 4);  // colours used
  Put(out, 0, 4);
  for (PackedColor c : picture.palette) {
    const ColourLevels l = SplitColour(c);
    out.push_back(static_cast<std::uint8_t>(Level8(l.blue)));
    out.push_back(static_cast<std::uint8_t>(Level8(l.green)));
    out.push_back(static_cast<std::uint8_t>(Level8(l.red)));
    out.push_back(0);
  }
  // Testing before decrementing lets the unsigned counter reach row 0 and stop without wrapping.
  for (std::uint32_t row = height; row-- > 0;) {
    // Integer division repeats source rows: at scale 3, output rows 3 to 5 all read source row 1.
    const std::size_t from = static_cast<std::size_t>(row / static_cast<std::uint32_t>(scale)) *
                             static_cast<std::size_t>(picture.width);
    for (std::uint32_t x = 0; x < width; ++x) {
      out.push_back(picture.pixels[from + x / static_cast<std::uint32_t>(scale)]);
    }
    out.insert(out.end(), stride - width, 0);
  }
  return out;
}

}  // namespace morvin
