#include "formats/basicnumber.h"

namespace morvin {

std::string NumberText(long value) {
  // Through the unsigned magnitude, so the most negative value prints too.
  const unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

}  // namespace morvin
