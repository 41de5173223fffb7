#include <bit>

#include "convert/picturefile.h"

namespace morvin {

// Windows bitmaps with a header of 40 bytes or more: 1, 4 and 8 bits a pixel through a colour
// table (8 and 4 also run-length encoded), 16 and 32 bits through colour masks (5-5-5 unless the
// file gives masks, alpha when it gives an alpha mask), 24 bits; bottom-up or top-down. OS/2
// bitmaps: version 1 (a 12-byte header of 16-bit sizes and a table of three bytes a colour) and
// version 2 (a header of 16 to 64 bytes laid out as Windows' first 40, the fields it leaves out
// 0), of the same depths.

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  FailPicture("bad BMP (" + reason + ")");
}

std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int n) {
  if (at > b.size() || static_cast<std::size_t>(n) > b.size() - at) Fail("cut short");
  std::uint32_t v = 0;
  for (int k = 0; k < n; ++k) v |= std::uint32_t{b[at + static_cast<std::size_t>(k)]} << (8 * k);
  return v;
}

enum Compression : std::uint32_t {
  Plain = 0,
  Rle8 = 1,
  Rle4 = 2,
  Bitfields = 3,
  AlphaBitfields = 6
};

// One channel of a pixel word: its bits, widened to 8.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t top = 0;  // the largest value of the field

  static Channel Of(std::uint32_t mask) {
    Channel c;
    if (mask == 0) return c;
    c.mask = mask;
    c.shift = std::countr_zero(mask);
    if (std::popcount(mask >> c.shift) != static_cast<int>(std::bit_width(mask >> c.shift))) {
      Fail("a colour mask of scattered bits");
    }
    c.top = mask >> c.shift;
    return c;
  }
  std::uint8_t operator()(std::uint32_t word) const {
    const std::uint64_t v = (word & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
  }
};

// The header sizes of Windows' bitmaps; OS/2's version 2 has any other from 16 to 64.
constexpr std::uint32_t Os2CoreHeader = 12;
bool IsWindowsHeader(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size >= 108;
}

struct Header {
  std::uint32_t dataAt = 0, headerSize = 0, bits = 0, compression = 0, colours = 0;
  std::size_t entryBytes = 4;  // of the colour table
  std::size_t width = 0, height = 0;
  bool topDown = false;
  Channel red, green, blue, alpha;
};

Header ReadHeader(std::span<const std::uint8_t> b) {
  Header h;
  h.dataAt = Le(b, 10, 4);
  h.headerSize = Le(b, 14, 4);
  std::int32_t width = 0, height = 0;
  if (h.headerSize == Os2CoreHeader) {
    width = static_cast<std::int32_t>(Le(b, 18, 2));
    height = static_cast<std::int32_t>(Le(b, 20, 2));
    h.bits = Le(b, 24, 2);
    h.entryBytes = 3;
  } else {
    const bool os2 = !IsWindowsHeader(h.headerSize);
    if (os2 && (h.headerSize < 16 || h.headerSize > 64)) {
      Fail("a header of " + std::to_string(h.headerSize) + " bytes is no bitmap's");
    }
    // A field the header leaves out is 0.
    auto field = [&](std::size_t at, int n) {
      return at + static_cast<std::size_t>(n) <= 14 + std::size_t{h.headerSize} ? Le(b, at, n) : 0;
    };
    width = static_cast<std::int32_t>(field(18, 4));
    height = static_cast<std::int32_t>(field(22, 4));
    h.bits = field(28, 2);
    h.compression = field(30, 4);
    h.colours = field(46, 4);
    // OS/2's 3 and 4 are Huffman and 24-bit runs, not Windows' masks and JPEG.
    if (os2 && (h.compression == 3 || h.compression == 4)) {
      Fail("OS/2 bitmaps of Huffman or 24-bit run-length compression are not read");
    }
  }
  if (width <= 0 || height == 0 || height == INT32_MIN) Fail("no pixels");
  h.topDown = height < 0;
  h.width = static_cast<std::size_t>(width);
  h.height = static_cast<std::size_t>(h.topDown ? -static_cast<std::int64_t>(height) : height);

  const std::uint32_t c = h.compression;
  const bool known = (c == Plain && (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 ||
                                     h.bits == 24 || h.bits == 32)) ||
                     (c == Rle8 && h.bits == 8) || (c == Rle4 && h.bits == 4) ||
                     ((c == Bitfields || c == AlphaBitfields) && (h.bits == 16 || h.bits == 32));
  if (!known) {
    if (c == 4 || c == 5) Fail("bitmaps holding a JPEG or PNG are not read");
    Fail(std::to_string(h.bits) + " bits a pixel with compression " + std::to_string(c) +
         " are not read");
  }
  if (h.topDown && (c == Rle8 || c == Rle4)) Fail("a run-length encoded bitmap cannot be top-down");
  if (c == Bitfields || c == AlphaBitfields) {
    // After a 40-byte header or inside a longer one, at the same place.
    h.red = Channel::Of(Le(b, 54, 4));
    h.green = Channel::Of(Le(b, 58, 4));
    h.blue = Channel::Of(Le(b, 62, 4));
    if (c == AlphaBitfields || h.headerSize >= 56) h.alpha = Channel::Of(Le(b, 66, 4));
    if (h.red.mask == 0 || h.green.mask == 0 || h.blue.mask == 0) Fail("a colour mask of no bits");
  } else if (h.bits == 16) {
    h.red = Channel::Of(0x7C00);
    h.green = Channel::Of(0x03E0);
    h.blue = Channel::Of(0x001F);
  } else if (h.bits == 32) {
    h.red = Channel::Of(0xFF0000);
    h.green = Channel::Of(0xFF00);
    h.blue = Channel::Of(0xFF);
  }
  return h;
}

void ReadTable(std::span<const std::uint8_t> b, const Header& h, Picture& pic) {
  std::uint32_t colours = h.colours;
  if (colours == 0 || colours > (1u << h.bits)) colours = 1u << h.bits;
  const std::size_t tableAt = 14 + std::size_t{h.headerSize};
  // A table of three bytes a colour may hold fewer than the depth gives, up to the pixels.
  if (h.entryBytes == 3 && h.dataAt > tableAt) {
    colours =
        std::min<std::uint32_t>(colours, static_cast<std::uint32_t>((h.dataAt - tableAt) / 3));
  }
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::uint32_t c = Le(b, tableAt + h.entryBytes * std::size_t{i}, 3);
    pic.palette.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c), 255});
  }
}

// Run-length encoded rows, bottom row first; pixels the runs skip keep index 0.
void DecodeRle(std::span<const std::uint8_t> b, const Header& h, Picture& pic) {
  const bool four = h.compression == Rle4;
  std::size_t at = h.dataAt;
  std::size_t x = 0, row = 0;  // rows counted from the bottom
  auto next = [&]() -> std::uint8_t {
    if (at >= b.size()) Fail("cut short");
    return b[at++];
  };
  auto put = [&](int index) {
    if (row < h.height && x < h.width) {
      pic.indexes[(h.height - 1 - row) * h.width + x] = static_cast<std::uint8_t>(index);
    }
    ++x;
  };
  while (row < h.height) {
    const int count = next();
    const int value = next();
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(four ? (k % 2 == 0 ? value >> 4 : value & 15) : value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      x += next();
      row += next();
    } else {
      // A run of `value` pixels as stored, padded to a whole number of 16-bit words.
      const auto n = static_cast<std::size_t>(value);
      const std::size_t bytes = four ? (n + 1) / 2 : n;
      if (bytes > b.size() - at) Fail("cut short");
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t v = b[at + (four ? k / 2 : k)];
        put(four ? (k % 2 == 0 ? v >> 4 : v & 15) : v);
      }
      at += bytes + bytes % 2;
    }
  }
}

void DecodePlain(std::span<const std::uint8_t> b, const Header& h, Picture& pic) {
  const std::size_t stride = (h.width * h.bits + 31) / 32 * 4;
  if (h.dataAt > b.size() || (b.size() - h.dataAt) / stride < h.height) Fail("cut short");
  for (std::size_t y = 0; y < h.height; ++y) {
    const std::uint8_t* row = b.data() + h.dataAt + (h.topDown ? y : h.height - 1 - y) * stride;
    for (std::size_t x = 0; x < h.width; ++x) {
      const std::size_t i = y * h.width + x;
      if (h.bits <= 8) {
        const std::size_t bit = x * h.bits;
        const int shift = 8 - static_cast<int>(h.bits) - static_cast<int>(bit % 8);
        pic.indexes[i] = static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1 << h.bits) - 1));
      } else if (h.bits == 24) {
        const std::uint8_t* p = row + 3 * x;
        pic.pixels[i] = {p[2], p[1], p[0], 255};
      } else {
        const std::uint8_t* p = row + x * (h.bits / 8);
        std::uint32_t word = p[0] | std::uint32_t{p[1]} << 8;
        if (h.bits == 32) word |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        pic.pixels[i] = {h.red(word), h.green(word), h.blue(word),
                         h.alpha.mask != 0 ? h.alpha(word) : std::uint8_t{255}};
      }
    }
  }
}

}  // namespace

Picture ReadBmp(std::span<const std::uint8_t> b) {
  const Header h = ReadHeader(b);
  CheckDimensions(h.width, h.height);
  Picture pic;
  pic.width = static_cast<int>(h.width);
  pic.height = static_cast<int>(h.height);
  if (h.bits > 8) {
    pic.pixels.resize(h.width * h.height);
    DecodePlain(b, h, pic);
    return pic;
  }
  ReadTable(b, h, pic);
  pic.indexes.assign(h.width * h.height, 0);
  if (h.compression == Plain) {
    DecodePlain(b, h, pic);
  } else {
    DecodeRle(b, h, pic);
  }
  for (std::uint8_t k : pic.indexes) {
    if (k >= pic.palette.size()) Fail("a pixel's index lies outside its colour table");
  }
  FillFromIndexes(pic);
  return pic;
}

}  // namespace morvin
