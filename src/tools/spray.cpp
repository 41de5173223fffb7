#include <array>
#include <cstdint>

#include "frame/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

struct Offset {
  int dx, dy;
};

// One puff, in the order it is set.
constexpr std::array<Offset, 9> SprayPattern{
    {{0, 0}, {3, 6}, {-7, -5}, {5, -8}, {-5, 5}, {0, 4}, {0, -3}, {6, 0}, {-6, 0}}};

// The puff's dots around the hot spot's pixel, white on a transparent ground. Words 0..15 are
// the screen mask, 16..31 the cursor mask, one word per pointer row, column 0 the top bit.
constexpr PointerMasks PuffPointer() {
  PointerMasks masks{};
  for (int row = 0; row < 16; ++row) masks[row] = 0xFFFF;
  for (const Offset o : SprayPattern) {
    const int column = SprayHotSpot.x / 2 + o.dx;
    const int row = SprayHotSpot.y + o.dy;
    const auto bit = static_cast<std::uint16_t>(0x8000 >> column);
    masks[row] = static_cast<std::uint16_t>(masks[row] & ~bit);
    masks[16 + row] = static_cast<std::uint16_t>(masks[16 + row] | bit);
  }
  return masks;
}

void SprayDab(Program& p) {
  for (const Offset o : SprayPattern) {
    p.screen().SetPixel(p.state.mouse.x + o.dx, p.state.mouse.y + o.dy, p.state.foreColor);
  }
}

}  // namespace

constexpr PointerMasks SprayPointer = PuffPointer();

void SprayTool(Program& p) {
  RunDabTool(p, SprayPointer, SprayHotSpot, SprayDab);
}

}  // namespace morvin
