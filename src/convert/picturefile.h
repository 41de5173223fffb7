#pragma once

// What the readers and writers of the picture formats share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "convert/picture.h"

namespace morvin {

[[noreturn]] void FailPicture(const std::string& reason);
// Dimensions the readers accept; checked before any pixel buffer is made.
void CheckDimensions(std::size_t width, std::size_t height);
// The colours of the indexes, from the picture's palette.
void FillFromIndexes(Picture& pic);
// The 256 colours of the 6-bit palette in 8-bit levels.
std::array<Rgba, 256> Colours8(const IndexedPicture& picture);
// A 16-bit level in 8 bits, so that its 6-bit level is the one nearest to the 16-bit level.
std::uint8_t Level8Of16(std::uint16_t v);

Picture ReadPng(std::span<const std::uint8_t> bytes);
Picture ReadGif(std::span<const std::uint8_t> bytes);
Picture ReadBmp(std::span<const std::uint8_t> bytes);
Picture ReadJpeg(std::span<const std::uint8_t> bytes, std::optional<FitSize> fit);

}  // namespace morvin
