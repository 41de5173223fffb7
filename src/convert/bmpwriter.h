#pragma once

#include <cstdint>
#include <vector>

#include "convert/picture.h"

namespace morvin {

// An uncompressed 8-bit BMP (BITMAPINFOHEADER, 256 colours in the table), each pixel
// `scale` x `scale`.
std::vector<std::uint8_t> WriteBmp(const IndexedPicture& picture, int scale);

}  // namespace morvin
