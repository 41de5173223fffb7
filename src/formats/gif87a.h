#pragma once

// The GIF87a import as pure functions: the file's first 32000 bytes in a raw store, the header
// and colour tables into the decoder record, the image data unpacked, and the LZW codes decoded
// into pixels that go, one by one and in the order decoded, to a sink. The sink also says,
// once per code, whether decoding is to stop.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/errors.h"
#include "formats/palette.h"

namespace morvin {

// The import's copy of the file: cells 0..32000, the file's first 32000 bytes from cell 0, the
// rest 0. It lives only until the image data has been unpacked.
using GifRawStore = std::vector<std::uint8_t>;
inline constexpr int GifRawCells = 32001;
inline constexpr int GifFileLimit = 32000;

// The import's state record and its tables; they outlive each import.
struct GifDecoder {
  std::int32_t rawIndex = 0;
  bool globalTable = false;
  std::int16_t colorCount = 0, maxRoot = 0, background = 0;
  std::int16_t pixelX = 0, pixelY = 0, pass = 0;
  std::int32_t bitPos = 0;
  std::int32_t imageWidth = 0, imageHeight = 0;
  bool interlaced = false;
  std::int16_t clearCode = 0, endCode = 0, firstFree = 0, initialCodeSize = 0;
  std::int16_t codeSize = 0, codeLimit = 0, codeMask = 0, nextCode = 0;
  std::int16_t oldCode = 0, firstChar = 0;
  std::int32_t stackDepth = 0, dataLength = 0;
  Table<PackedColor, 256> paletteTable;  // the colour table in force, levels 0..63
  Table<std::uint8_t, 32001> dataStore;  // the image's data sub-blocks joined, without counts
  Table<std::int16_t, 4096> prefixTable;
  Table<std::int16_t, 4096> suffixTable;
  Table<std::int16_t, 4096> lengthTable;  // pixels in the string of each code
  Table<std::int16_t, 4097> outputStack;  // room for the longest 12-bit string
  Table<std::int16_t, 10> codeLimitTable;
  Table<std::int16_t, 10> codeMaskTable;
};

void InitGifDecoder(GifDecoder& gif);
// The byte at rawIndex, then rawIndex + 1; past cell 32000 error 253.
int ReadGifByte(GifDecoder& gif, const GifRawStore& raw);
// Two bytes, the low one first.
int ReadGifWord(GifDecoder& gif, const GifRawStore& raw);
// The signature, the screen descriptor and the global colour table; false when the file does
// not begin with GIF87a.
bool ReadGifHeader(GifDecoder& gif, const GifRawStore& raw);
// colorCount entries of red, green and blue into paletteTable, each level divided by 4.
void ReadGifColourTable(GifDecoder& gif, const GifRawStore& raw);
// Extension blocks skipped, the image descriptor and its colour table, the code tables set up,
// the data unpacked and the raw store released. True when the image has a colour table of its
// own.
bool ReadGifImageDescriptor(GifDecoder& gif, GifRawStore& raw);
// Copies the data sub-blocks into dataStore and releases the raw store.
void UnpackGifData(GifDecoder& gif, GifRawStore& raw);
void ResetGifCodes(GifDecoder& gif);

// The next code of codeSize bits, the lowest bit first; endCode once the data is used up.
// Inline: the decoding loop reads one per code.
inline int ReadGifCode(GifDecoder& gif) {
  const std::int32_t bit = gif.bitPos;
  if (bit + gif.codeSize > 8 * gif.dataLength) return gif.endCode;
  // The data never reaches the last two cells of the store (it starts after the file's
  // header), so the three cells read are always inside it; the third is used only by codes of
  // more than 8 bits.
  const auto& d = gif.dataStore.cells();
  const auto b = static_cast<std::size_t>(bit >> 3);
  const std::uint32_t v = d[b] | std::uint32_t{d[b + 1]} << 8 | std::uint32_t{d[b + 2]} << 16;
  gif.bitPos = bit + gif.codeSize;
  return static_cast<int>(v >> (bit & 7)) & gif.codeMask;
}

// ---- Decoding into a sink: sink.SetPixel(x, y, colour) and sink.Stop() ----

namespace gifdetail {

inline constexpr int TableEntries = 4096;
inline constexpr int MaxCodeSize = 12;
// Positions are kept in 16 bits, counted without sign so that images up to 65535 pixels wide
// keep their rows aligned.
inline constexpr int MaxPosition = 0xFFFF;

inline std::int16_t ToField(int position) {
  return static_cast<std::int16_t>(position);
}
inline int FromField(std::int16_t field) {
  return static_cast<std::uint16_t>(field);
}

// The row after the last one of the image width: the next row of the pass, or the first row
// of the next pass that lies inside the image. The last pass is never skipped and never ends.
inline void NextGifRow(GifDecoder& gif) {
  static constexpr int Step[4] = {8, 8, 4, 2};
  static constexpr int FirstRow[4] = {0, 4, 2, 1};
  int y = FromField(gif.pixelY);
  if (!gif.interlaced) {
    y += 1;
  } else {
    y += Step[gif.pass & 3];
    while (gif.pass < 3 && y >= gif.imageHeight) {
      ++gif.pass;
      y = FirstRow[gif.pass];
    }
  }
  gif.pixelY = ToField(std::min(y, MaxPosition));
}

// The pixels of a string, which lie on the stack last first: the position is kept at hand
// within a row.
template <typename Sink>
void PutGifPixels(GifDecoder& gif, Sink& sink, std::span<const std::int16_t> stack) {
  const int width = gif.imageWidth;
  int x = FromField(gif.pixelX);
  int y = FromField(gif.pixelY);
  for (std::size_t depth = stack.size(); depth > 0;) {
    sink.SetPixel(x, y, stack[--depth]);
    if (++x == width) {
      x = 0;
      NextGifRow(gif);
      y = FromField(gif.pixelY);
    }
  }
  gif.pixelX = ToField(x);
}

// The string of a table code to the sink, then its table entry.
template <typename Sink>
void PutGifString(GifDecoder& gif, Sink& sink, int code) {
  auto& stack = gif.outputStack.cells();
  auto& prefix = gif.prefixTable.cells();
  auto& suffix = gif.suffixTable.cells();
  auto& lengths = gif.lengthTable.cells();
  int cur = code;
  int depth = 0;
  if (code >= gif.nextCode) {
    // Only the entry being made may be named before it exists: the previous string plus its
    // own first pixel.
    if (code > gif.nextCode) RaiseError(err::SubscriptOutOfRange);
    cur = gif.oldCode;
    stack[0] = gif.firstChar;
    depth = 1;
  }
  // Every entry made since the last reset points to a lower one and knows the length of its
  // string, so the walk takes that many steps through the tables and no more.
  const int length = depth + lengths[static_cast<std::size_t>(cur)];
  if (length > static_cast<int>(stack.size())) RaiseError(err::SubscriptOutOfRange);
  const int suffixes = length - depth - 1;
  const int x = FromField(gif.pixelX);
  if (x + length < gif.imageWidth) {
    // The string ends inside the row: its pixels go straight to their places, last first.
    const int y = FromField(gif.pixelY);
    int at = x + length - 1;
    if (depth == 1) sink.SetPixel(at--, y, stack[0]);
    for (int k = 0; k < suffixes; ++k) {
      sink.SetPixel(at--, y, suffix[static_cast<std::size_t>(cur)]);
      cur = prefix[static_cast<std::size_t>(cur)];
    }
    gif.firstChar = static_cast<std::int16_t>(cur & gif.maxRoot);
    sink.SetPixel(at, y, gif.firstChar);
    gif.pixelX = ToField(x + length);
  } else {
    for (int k = 0; k < suffixes; ++k) {
      stack[static_cast<std::size_t>(depth++)] = suffix[static_cast<std::size_t>(cur)];
      cur = prefix[static_cast<std::size_t>(cur)];
    }
    gif.firstChar = static_cast<std::int16_t>(cur & gif.maxRoot);
    stack[static_cast<std::size_t>(depth++)] = gif.firstChar;
    PutGifPixels(gif, sink, std::span(stack).first(static_cast<std::size_t>(depth)));
  }
  gif.stackDepth = 0;

  // A full table makes no more entries and keeps 12 bits until the encoder sends a clear code.
  if (gif.nextCode < TableEntries) {
    prefix[static_cast<std::size_t>(gif.nextCode)] = gif.oldCode;
    suffix[static_cast<std::size_t>(gif.nextCode)] = gif.firstChar;
    lengths[static_cast<std::size_t>(gif.nextCode)] =
        static_cast<std::int16_t>(lengths[static_cast<std::size_t>(gif.oldCode)] + 1);
    ++gif.nextCode;
    if (gif.nextCode >= gif.codeLimit && gif.codeSize < MaxCodeSize) {
      ++gif.codeSize;
      gif.codeLimit = static_cast<std::int16_t>(gif.codeLimit * 2);
      gif.codeMask = gif.codeMaskTable[gif.codeSize - 3];
    }
  }
  gif.oldCode = static_cast<std::int16_t>(code);
}

}  // namespace gifdetail

// Draws one pixel at the decoding position and advances it, following the interlace passes.
template <typename Sink>
void PutGifPixel(GifDecoder& gif, Sink& sink, int colour) {
  const auto pixel = static_cast<std::int16_t>(colour);
  gifdetail::PutGifPixels(gif, sink, std::span(&pixel, 1));
}

// Decodes the unpacked data until the end code, the end of the data or the sink's stop.
template <typename Sink>
void DecodeGifData(GifDecoder& gif, Sink& sink) {
  // At the start and after each clear code no string precedes: the next code is a pixel value
  // and makes no entry.
  bool previous = false;
  for (;;) {
    const int code = ReadGifCode(gif);
    if (code == gif.endCode) return;
    if (code == gif.clearCode) {
      ResetGifCodes(gif);
      previous = false;
    } else if (!previous) {
      if (code >= gif.firstFree) RaiseError(err::SubscriptOutOfRange);
      gif.oldCode = static_cast<std::int16_t>(code);
      gif.firstChar = static_cast<std::int16_t>(code & gif.maxRoot);
      PutGifPixel(gif, sink, gif.firstChar);
      previous = true;
    } else {
      gifdetail::PutGifString(gif, sink, code);
    }
    if (sink.Stop()) return;
  }
}

}  // namespace morvin
