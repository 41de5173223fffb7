#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/palette.h"

// The palette files morvin-convert reads and writes. MORVIN's own PAL and a JASC-PAL text file
// share the extension .pal and are told apart by their content.
enum class PaletteKind { Morvin, Gimp, Jasc, Act, Hex };

using Palette256 = std::array<PackedColor, 256>;

// True when the bytes are a JASC-PAL text file.
bool IsJascPalette(std::span<const std::uint8_t> bytes);
// The 256 colours in 6-bit levels; entries a file does not list are black. Throws ConvertError.
Palette256 ReadPalette(std::span<const std::uint8_t> bytes, PaletteKind kind);
std::vector<std::uint8_t> WritePalette(const Palette256& palette, PaletteKind kind);
