#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "program/pointer.h"
#include "tools/tools.h"

namespace morvin {

namespace {

using Pixel = std::pair<int, int>;  // (column, row) of the pointer

bool ScreenBit(const PointerMasks& m, int column, int row) {
  return ((m[static_cast<std::size_t>(row)] >> (15 - column)) & 1) != 0;
}
bool CursorBit(const PointerMasks& m, int column, int row) {
  return ((m[static_cast<std::size_t>(16 + row)] >> (15 - column)) & 1) != 0;
}

// The pixels the pointer paints in its own colour (screen bit 0, cursor bit 1); every other
// pixel must be transparent (1/0), which the helper checks too.
std::set<Pixel> DrawnPixels(const PointerMasks& m) {
  std::set<Pixel> drawn;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      bool s = ScreenBit(m, column, row), c = CursorBit(m, column, row);
      if (!s && c) {
        drawn.insert({column, row});
      } else {
        EXPECT_TRUE(s && !c) << "pixel " << column << "," << row << " is neither drawn nor clear";
      }
    }
  }
  return drawn;
}

}  // namespace

TEST(PointerShapes, SprayIsNineDotsAroundItsHotSpot) {
  const std::set<Pixel> dots = {{12, 0}, {0, 3},  {7, 5},  {1, 8},  {7, 8},
                                {13, 8}, {7, 12}, {2, 13}, {10, 14}};
  EXPECT_EQ(DrawnPixels(SprayPointer), dots);
}

TEST(PointerShapes, CrossHairHasOnePixelArmsAndAClearCentre) {
  std::set<Pixel> expected;
  for (int i = 0; i < 15; ++i) {
    if (i == 7) continue;
    expected.insert({7, i});
    expected.insert({i, 7});
  }
  EXPECT_EQ(DrawnPixels(CrossPointer), expected);
  // The hot spot (14, 7) is pixel (7, 7), the transparent centre.
  EXPECT_TRUE(ScreenBit(CrossPointer, 14 / 2, 7));
  EXPECT_FALSE(CursorBit(CrossPointer, 14 / 2, 7));
}

TEST(PointerShapes, EraserIsTheOutlineOfTheErasedSquare) {
  std::set<Pixel> expected;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      if (row == 0 || row == 4 || column == 0 || column == 4) expected.insert({column, row});
    }
  }
  EXPECT_EQ(DrawnPixels(EraserPointer), expected);
}

}  // namespace morvin
