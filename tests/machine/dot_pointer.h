#pragma once

#include <cstdint>

#include "machine/backend.h"

namespace morvin {

// A pointer of one white pixel at (column, row) on a transparent ground: two such shapes differ,
// which is all the machine and the hosts are asked to tell.
inline PointerMasks DotPointer(int column, int row) {
  PointerMasks masks{};
  for (int r = 0; r < 16; ++r) masks[r] = 0xFFFF;
  const auto bit = static_cast<std::uint16_t>(0x8000 >> column);
  masks[row] = static_cast<std::uint16_t>(masks[row] & ~bit);
  masks[16 + row] = bit;
  return masks;
}
inline const PointerMasks FirstPointer = DotPointer(7, 7);
inline const PointerMasks SecondPointer = DotPointer(7, 8);

}  // namespace morvin
