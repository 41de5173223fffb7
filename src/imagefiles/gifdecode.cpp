#include <algorithm>
#include <cstdint>
#include <span>

#include "colour/palettefile.h"
#include "imagefiles/gif.h"
#include "workfiles/workfiles.h"

namespace {

constexpr int ExtensionIntroducer = 0x21;
constexpr int TableEntries = 4096;
constexpr int MaxCodeSize = 12;
// Positions are kept in 16 bits, counted without sign so that images up to 65535 pixels wide
// keep their rows aligned.
constexpr int MaxPosition = 0xFFFF;

std::int16_t ToField(int position) {
  return static_cast<std::int16_t>(position);
}
int FromField(std::int16_t field) {
  return static_cast<std::uint16_t>(field);
}

// Sub-blocks up to and including the zero length byte.
void SkipGifSubBlocks(GifDecoder& gif, const GifRawStore& raw) {
  for (int n = ReadGifByte(gif, raw); n != 0; n = ReadGifByte(gif, raw)) {
    for (int i = 0; i < n; ++i) ReadGifByte(gif, raw);
  }
}

// The row after the last one of the image width: the next row of the pass, or the first row
// of the next pass that lies inside the image. The last pass is never skipped and never ends.
void NextGifRow(GifDecoder& gif) {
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

// PutGifPixel for the pixels of a string, which lie on the stack last first: the position is
// kept at hand within a row.
void PutGifPixels(Program& p, std::span<const std::int16_t> stack) {
  GifDecoder& gif = p.gif;
  Screen& screen = p.m.screen;
  const int width = gif.imageWidth;
  int x = FromField(gif.pixelX);
  int y = FromField(gif.pixelY);
  for (std::size_t depth = stack.size(); depth > 0;) {
    screen.SetPixel(x, y, stack[--depth]);
    if (++x == width) {
      x = 0;
      NextGifRow(gif);
      y = FromField(gif.pixelY);
    }
  }
  gif.pixelX = ToField(x);
}

// The string of a table code onto the screen, then its table entry.
void PutGifString(Program& p, int code) {
  GifDecoder& gif = p.gif;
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
    Screen& screen = p.m.screen;
    const int y = FromField(gif.pixelY);
    int at = x + length - 1;
    if (depth == 1) screen.SetPixel(at--, y, stack[0]);
    for (int k = 0; k < suffixes; ++k) {
      screen.SetPixel(at--, y, suffix[static_cast<std::size_t>(cur)]);
      cur = prefix[static_cast<std::size_t>(cur)];
    }
    gif.firstChar = static_cast<std::int16_t>(cur & gif.maxRoot);
    screen.SetPixel(at, y, gif.firstChar);
    gif.pixelX = ToField(x + length);
  } else {
    for (int k = 0; k < suffixes; ++k) {
      stack[static_cast<std::size_t>(depth++)] = suffix[static_cast<std::size_t>(cur)];
      cur = prefix[static_cast<std::size_t>(cur)];
    }
    gif.firstChar = static_cast<std::int16_t>(cur & gif.maxRoot);
    stack[static_cast<std::size_t>(depth++)] = gif.firstChar;
    PutGifPixels(p, std::span(stack).first(static_cast<std::size_t>(depth)));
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

}  // namespace

void InitGifDecoder(GifDecoder& gif) {
  gif.pixelX = 0;
  gif.pixelY = 0;
  gif.pass = 0;
  gif.bitPos = 0;
  gif.rawIndex = 0;
  gif.oldCode = 0;
  gif.firstChar = 0;
  for (int k = 0; k < 10; ++k) {
    gif.codeLimitTable[k] = static_cast<std::int16_t>(4 << k);
    gif.codeMaskTable[k] = static_cast<std::int16_t>((8 << k) - 1);
  }
}

void ResetGifCodes(GifDecoder& gif) {
  gif.codeSize = gif.initialCodeSize;
  gif.codeLimit = gif.codeLimitTable[gif.codeSize - 2];
  gif.nextCode = gif.firstFree;
  gif.codeMask = gif.codeMaskTable[gif.codeSize - 3];
}

void UnpackGifData(GifDecoder& gif, GifRawStore& raw) {
  gif.dataLength = 0;
  auto& store = gif.dataStore.cells();
  int n = 0;
  do {
    n = ReadGifByte(gif, raw);
    // A data byte may come from any cell but 32000 (error 255) and go to any cell of the
    // store (error 254 beyond it); the bytes before the first that fails are stored.
    const int beforeRawLimit = GifFileLimit - gif.rawIndex;
    const int beforeStoreLimit = static_cast<int>(store.size()) - gif.dataLength;
    const int k = std::max(0, std::min({n, beforeRawLimit, beforeStoreLimit}));
    const auto from = raw.begin() + gif.rawIndex;
    std::copy(from, from + k, store.begin() + gif.dataLength);
    gif.rawIndex += k;
    gif.dataLength += k;
    if (k < n) {
      RaiseError(beforeRawLimit <= beforeStoreLimit ? err::GifRawDataLimit : err::GifDataLimit);
    }
  } while (n != 0);
  GifRawStore().swap(raw);
}

int ReadGifCode(GifDecoder& gif) {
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

void PutGifPixel(Program& p, int colour) {
  const auto pixel = static_cast<std::int16_t>(colour);
  PutGifPixels(p, std::span(&pixel, 1));
}

// The decoder's innermost routines are compiled into its loop.
[[gnu::flatten]] void DecodeGifData(Program& p) {
  GifDecoder& gif = p.gif;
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
      PutGifPixel(p, gif.firstChar);
      previous = true;
    } else {
      PutGifString(p, code);
    }
    if (!p.m.PollKey().empty()) return;
  }
}

void ReadGifImage(Program& p, GifRawStore& raw) {
  GifDecoder& gif = p.gif;
  int separator = ReadGifByte(gif, raw);
  while (separator == ExtensionIntroducer) {
    ReadGifByte(gif, raw);  // label
    SkipGifSubBlocks(gif, raw);
    separator = ReadGifByte(gif, raw);
  }
  ReadGifWord(gif, raw);  // left and top: the image is drawn from (0,0) all the same
  ReadGifWord(gif, raw);
  gif.imageWidth = ReadGifWord(gif, raw);
  gif.imageHeight = ReadGifWord(gif, raw);
  const int flags = ReadGifByte(gif, raw);
  gif.interlaced = (flags & 0x40) != 0;
  const bool localTable = (flags & 0x80) != 0;
  if (localTable) {
    gif.colorCount = static_cast<std::int16_t>(2 << (flags & 7));
    ReadGifColorTable(gif, raw);
  }

  const int m = ReadGifByte(gif, raw);
  gif.initialCodeSize = static_cast<std::int16_t>(m + 1);
  gif.codeSize = gif.initialCodeSize;
  // Minimum code sizes outside 2..10 fall outside these tables.
  gif.codeLimit = gif.codeLimitTable[gif.codeSize - 2];
  gif.codeMask = gif.codeMaskTable[gif.codeSize - 3];
  gif.clearCode = static_cast<std::int16_t>(1 << m);
  gif.endCode = static_cast<std::int16_t>(gif.clearCode + 1);
  gif.firstFree = static_cast<std::int16_t>(gif.clearCode + 2);
  gif.nextCode = gif.firstFree;
  std::fill_n(gif.lengthTable.cells().begin(), gif.clearCode, std::int16_t{1});
  // Pixel values are the codes below the clear code; a colour table smaller than that masks
  // them to its size.
  gif.maxRoot = static_cast<std::int16_t>(std::min<int>(gif.colorCount, gif.clearCode) - 1);

  UnpackGifData(gif, raw);
  gif.stackDepth = 0;
  if (gif.globalTable || localTable) p.screen().SetPalette(gif.paletteTable.cells());
  p.m.MouseVisible(0);
  DecodeGifData(p);
  p.m.MouseVisible(1);
}

void FinishGifImport(Program& p) {
  p.palette.current.cells() = p.gif.paletteTable.cells();
  SwitchView(p);
  p.s.fileName = p.m.InputLine("Gif:PaletteName? ");
  if (p.s.fileName.empty()) {
    p.screen().ClearMessages();
    return;
  }
  WritePaletteFile(p, PaletteFileName(p.s.fileName), p.gif.paletteTable);
}
