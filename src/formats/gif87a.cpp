#include "formats/gif87a.h"

#include <string>

namespace morvin {

namespace {

constexpr int ExtensionIntroducer = 0x21;

// Sub-blocks up to and including the zero length byte.
void SkipGifSubBlocks(GifDecoder& gif, const GifRawStore& raw) {
  for (int n = ReadGifByte(gif, raw); n != 0; n = ReadGifByte(gif, raw)) {
    for (int i = 0; i < n; ++i) ReadGifByte(gif, raw);
  }
}

}  // namespace

int ReadGifByte(GifDecoder& gif, const GifRawStore& raw) {
  if (gif.rawIndex >= GifRawCells) RaiseError(err::GifRawLimit);
  return raw[static_cast<std::size_t>(gif.rawIndex++)];
}

int ReadGifWord(GifDecoder& gif, const GifRawStore& raw) {
  const int low = ReadGifByte(gif, raw);
  return low + 256 * ReadGifByte(gif, raw);
}

void ReadGifColourTable(GifDecoder& gif, const GifRawStore& raw) {
  for (int i = 0; i < gif.colorCount; ++i) {
    const int red = ReadGifByte(gif, raw) / 4;
    const int green = ReadGifByte(gif, raw) / 4;
    const int blue = ReadGifByte(gif, raw) / 4;
    gif.paletteTable[i] = PackColour(red, green, blue);
  }
}

bool ReadGifHeader(GifDecoder& gif, const GifRawStore& raw) {
  std::string signature;
  for (int i = 0; i < 6; ++i) signature += static_cast<char>(ReadGifByte(gif, raw));
  if (signature != "GIF87a") return false;
  ReadGifWord(gif, raw);  // logical screen width and height, not used
  ReadGifWord(gif, raw);
  const int flags = ReadGifByte(gif, raw);
  gif.globalTable = (flags & 0x80) != 0;
  gif.colorCount = static_cast<std::int16_t>(2 << (flags & 7));
  gif.maxRoot = static_cast<std::int16_t>(gif.colorCount - 1);
  gif.background = static_cast<std::int16_t>(ReadGifByte(gif, raw));
  ReadGifByte(gif, raw);  // pixel aspect, not used
  // Entry 0 keeps the table's own colour: the background index is no colour.
  if (gif.globalTable) ReadGifColourTable(gif, raw);
  return true;
}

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

bool ReadGifImageDescriptor(GifDecoder& gif, GifRawStore& raw) {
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
    ReadGifColourTable(gif, raw);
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
  return localTable;
}

}  // namespace morvin
