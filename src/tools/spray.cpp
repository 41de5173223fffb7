#include <array>

#include "machine/mouse.h"
#include "tools/toolframe.h"
#include "tools/tools.h"

namespace morvin {

namespace {

struct Offset {
  int dx, dy;
};

// One puff, in the order it is set; the same nine dots the spray pointer shows.
constexpr std::array<Offset, 9> SprayPattern{
    {{0, 0}, {3, 6}, {-7, -5}, {5, -8}, {-5, 5}, {0, 4}, {0, -3}, {6, 0}, {-6, 0}}};

void SprayDab(Program& p) {
  for (const Offset o : SprayPattern) {
    p.screen().SetPixel(p.state.mouse.x + o.dx, p.state.mouse.y + o.dy, p.state.foreColor);
  }
}

}  // namespace

void SprayTool(Program& p) {
  RunDabTool(p, SprayPointer, {14, 8}, SprayDab);
}

}  // namespace morvin
