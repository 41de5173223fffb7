#pragma once

#include <cstdint>
#include <vector>

#include "shell/program.h"

// The import's copy of the file: cells 0..32000, the file's first 32000 bytes from cell 0, the
// rest 0. It lives only until the image data has been unpacked.
using GifRawStore = std::vector<std::uint8_t>;
inline constexpr int GifRawCells = 32001;
inline constexpr int GifFileLimit = 32000;

// The header half: the prompt, the file, the signature, the screen descriptor and the global
// colour table; then the image half.
void LoadGif(Program& p);
// The byte at rawIndex, then rawIndex + 1; past cell 32000 error 253.
int ReadGifByte(GifDecoder& gif, const GifRawStore& raw);
// Two bytes, the low one first.
int ReadGifWord(GifDecoder& gif, const GifRawStore& raw);
// The signature, the screen descriptor and the global colour table; false when the file does
// not begin with GIF87a.
bool ReadGifHeader(GifDecoder& gif, const GifRawStore& raw);
// colorCount entries of red, green and blue into the GifPaletteTable, each level divided by 4.
void ReadGifColorTable(GifDecoder& gif, const GifRawStore& raw);

// The image half: extension blocks skipped, the image descriptor and its colour table, the
// data unpacked, the picture decoded onto the screen from (0,0). Raw store released.
void ReadGifImage(Program& p, GifRawStore& raw);
// Decodes the unpacked data until the end code, the end of the data or a key.
void DecodeGifData(Program& p);
// The rest of the import after decoding: the palette copy, the normal view, the palette file.
void FinishGifImport(Program& p);

void InitGifDecoder(GifDecoder& gif);
// Copies the data sub-blocks into the GifDataStore and releases the raw store.
void UnpackGifData(GifDecoder& gif, GifRawStore& raw);
// The next code of codeSize bits, the lowest bit first; endCode once the data is used up.
int ReadGifCode(GifDecoder& gif);
void ResetGifCodes(GifDecoder& gif);
// Draws one pixel at the decoding position and advances it, following the interlace passes.
void PutGifPixel(Program& p, int colour);
