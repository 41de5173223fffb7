#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace morvin {

// What a file is to the converter, by its extension.
enum class Kind { Picture, Bsv, Mrg, Palette, Bas };

// ".png" and the like, in lower case.
std::optional<Kind> KindOfExtension(const std::string& extension);
// The extension of standard input's bytes, from what they begin with.
std::optional<std::string> SniffExtension(std::span<const std::uint8_t> bytes);

}  // namespace morvin
