#pragma once

#include "formats/gif87a.h"
#include "program/program.h"

namespace morvin {

// Load's GIF branch. The header half: the prompt, the file, the signature, the screen descriptor
// and the global colour table; then the image half.
void LoadGif(Program& p);

// The image half: the image descriptor read and its data unpacked, the palette set, the picture
// decoded onto the screen from (0,0). Raw store released.
void ReadGifImage(Program& p, GifRawStore& raw);
// Decodes the unpacked data onto the screen until the end code, the end of the data or a key.
void DecodeGifData(Program& p);
// The rest of the import after decoding: the palette copy, the normal view, the palette file.
void FinishGifImport(Program& p);
// Draws one pixel at the decoding position and advances it, following the interlace passes.
void PutGifPixel(Program& p, int colour);

}  // namespace morvin
