/*
 * Turns counts, sizes and names into text for messages, keeping no state.
 */
#include "convert/wording.h"

#include <algorithm>

namespace morvin {

std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Works from the right so that positions still to come stay valid: 1234567 gets commas at 4,
  // then 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string SizeText(int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

std::string LowerCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace morvin
