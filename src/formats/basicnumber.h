#pragma once

#include <string>

namespace morvin {

// The numeric form BASIC prints: a blank or minus sign, the digits, one trailing blank.
std::string NumberText(long value);

}  // namespace morvin
