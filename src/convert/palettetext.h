#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/palette.h"

namespace morvin {

// The palette files morvin-convert reads and writes. MORVIN's own PAL, a JASC-PAL text file, a
// raw palette (256 colours of three levels, 6-bit as a DOS program keeps them unless one is
// above 63; also .dat) and Microsoft's RIFF palette (read only) share the extension .pal and
// are told apart by their content.
enum class PaletteKind { Morvin, Gimp, Jasc, Act, Hex, Raw, Riff };

inline constexpr std::size_t RawPaletteBytes = 768;

using Palette256 = std::array<PackedColor, 256>;

// True when the bytes are a JASC-PAL text file.
bool IsJascPalette(std::span<const std::uint8_t> bytes);
// True when the bytes are a RIFF palette.
bool IsRiffPalette(std::span<const std::uint8_t> bytes);
// The kind of a palette file by its name's extension (in any case) and, for .pal and any other,
// its bytes.
PaletteKind DetectPaletteKind(const std::string& name, std::span<const std::uint8_t> bytes);
// A MORVIN palette file shorter than its 256 entries: refused, or read as MORVIN reads one (the
// entries past its end black).
enum class ShortPalette { Refused, Black };
// The 256 colours in 6-bit levels; entries a file does not list are black. A file listing no
// colour is refused. Throws ConvertError.
Palette256 ReadPalette(std::span<const std::uint8_t> bytes, PaletteKind kind,
                       ShortPalette shortFile = ShortPalette::Refused);
std::vector<std::uint8_t> WritePalette(const Palette256& palette, PaletteKind kind);

}  // namespace morvin
