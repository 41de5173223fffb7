#pragma once

// How the converter's messages put numbers and names.

#include <cstddef>
#include <string>

namespace morvin {

// "12,345".
std::string Grouped(std::size_t n);
// "16x8".
std::string SizeText(int w, int h);
// ASCII letters in lower case.
std::string LowerCase(std::string text);

}  // namespace morvin
