#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/bsv.h"
#include "machine/dosfiles.h"

namespace morvin {

// The one buffer every canvas and whole-screen capture goes through: exactly a whole-screen
// block. Never cleared: bytes past the block it holds are left from earlier, larger ones.
inline constexpr std::size_t ImageBufferBytes = 64004;
using ImageBuffer = std::array<std::uint8_t, ImageBufferBytes>;

// BSV files: FD, segment, offset, length L, then L bytes.
void SaveImageFile(const DosDir& dir, std::string_view name, std::span<const std::uint8_t> source,
                   std::size_t length, DosDir::Durability durability = DosDir::Durability::Flushed);
// Returns the data length L taken into the buffer.
std::size_t LoadImageFile(const DosDir& dir, std::string_view name, ImageBuffer& buffer);

}  // namespace morvin
