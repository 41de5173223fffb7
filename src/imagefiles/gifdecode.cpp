#include <algorithm>
#include <cstdint>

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

std::int16_t Position(int value) {
  return static_cast<std::int16_t>(value);
}
int Position(std::int16_t field) {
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
  int y = Position(gif.pixelY);
  if (!gif.interlaced) {
    y += 1;
  } else {
    y += Step[gif.pass & 3];
    while (gif.pass < 3 && y >= gif.imageHeight) {
      ++gif.pass;
      y = FirstRow[gif.pass];
    }
  }
  gif.pixelY = Position(std::min(y, MaxPosition));
}

// The string of a table code onto the screen, then its table entry. Every entry points to a
// lower one made since the last reset, so the walk ends and fits the stack.
void PutGifString(Program& p, int code) {
  GifDecoder& gif = p.gif;
  int cur = code;
  int depth = 0;
  if (code >= gif.nextCode) {
    // Only the entry being made may be named before it exists: the previous string plus its
    // own first pixel.
    if (code > gif.nextCode) RaiseError(err::SubscriptOutOfRange);
    cur = gif.oldCode;
    gif.outputStack[depth++] = gif.firstChar;
  }
  while (cur >= gif.clearCode) {
    gif.outputStack[depth++] = gif.suffixTable[cur];
    cur = gif.prefixTable[cur];
  }
  gif.firstChar = static_cast<std::int16_t>(cur & gif.maxRoot);
  gif.outputStack[depth++] = gif.firstChar;
  while (depth > 0) PutGifPixel(p, gif.outputStack[--depth]);
  gif.stackDepth = 0;

  // A full table makes no more entries and keeps 12 bits until the encoder sends a clear code.
  if (gif.nextCode < TableEntries) {
    gif.prefixTable[gif.nextCode] = gif.oldCode;
    gif.suffixTable[gif.nextCode] = gif.firstChar;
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
  int n = 0;
  do {
    n = ReadGifByte(gif, raw);
    for (int i = 0; i < n; ++i) {
      if (gif.rawIndex == GifFileLimit) RaiseError(err::GifRawDataLimit);
      const int byte = ReadGifByte(gif, raw);
      if (gif.dataLength > GifFileLimit) RaiseError(err::GifDataLimit);
      gif.dataStore[gif.dataLength++] = static_cast<std::uint8_t>(byte);
    }
  } while (n != 0);
  GifRawStore().swap(raw);
}

int ReadGifCode(GifDecoder& gif) {
  const std::int32_t bit = gif.bitPos;
  if (bit + gif.codeSize > 8 * gif.dataLength) return gif.endCode;
  const std::int32_t b = bit >> 3;
  std::uint32_t v = gif.dataStore[b] | std::uint32_t{gif.dataStore[b + 1]} << 8;
  if (gif.codeSize > 8) v |= std::uint32_t{gif.dataStore[b + 2]} << 16;
  gif.bitPos = bit + gif.codeSize;
  return static_cast<int>(v >> (bit & 7)) & gif.codeMask;
}

void PutGifPixel(Program& p, int colour) {
  GifDecoder& gif = p.gif;
  const int x = Position(gif.pixelX);
  p.m.screen.SetPixel(x, Position(gif.pixelY), colour);
  if (x + 1 != gif.imageWidth) {
    gif.pixelX = Position(x + 1);
    return;
  }
  gif.pixelX = 0;
  NextGifRow(gif);
}

void DecodeGifData(Program& p) {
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
