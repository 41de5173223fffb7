#include "machine/mouse.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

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

TEST(HalveX, RoundsToNearestWithTiesToEven) {
  const std::vector<std::pair<int, int>> cases = {
      {0, 0}, {1, 0}, {2, 1},  {3, 2},     {5, 2},     {6, 3},
      {7, 4}, {9, 4}, {11, 6}, {638, 319}, {639, 320},
  };
  for (auto [raw, x] : cases) {
    EXPECT_EQ(HalveX(static_cast<std::int16_t>(raw)), x) << "rawX " << raw;
  }
}

TEST(MouseDriver, ResetReportsPresenceAndHidesThePointer) {
  MouseDriver present;
  present.Visible(1);
  ASSERT_TRUE(present.shown());
  EXPECT_EQ(present.Reset(), -1);
  EXPECT_FALSE(present.shown());
  present.Visible(1);
  EXPECT_TRUE(present.shown());

  MouseDriver absent;
  absent.setPresent(false);
  EXPECT_EQ(absent.Reset(), 0);
}

TEST(MouseDriver, ShowAndHideAreCounted) {
  struct Case {
    std::vector<int> flags;  // after Reset and one show, so the pointer starts visible
    bool shown;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1}, false},  // two hides need two shows
      {{0, 0, 1, 1}, true},
      {{0, 1, 1}, true},      // one hide, two shows: visible
      {{1, 1, 0}, false},     // shows never climb above visible
      {{0, 7, 0, -1}, true},  // any nonzero flag shows
      {{}, true},
  };
  for (const Case& c : cases) {
    MouseDriver d;
    d.Reset();
    d.Visible(1);
    for (int f : c.flags) d.Visible(f);
    EXPECT_EQ(d.shown(), c.shown) << "case of " << c.flags.size() << " calls";
  }
}

TEST(PointerShapes, SprayDotsAroundTheHotSpotAreTheSprayOffsets) {
  const int hotX = 14, hotY = 8;
  const Pixel hot{hotX / 2, hotY};
  std::set<Pixel> offsets;
  for (auto [column, row] : DrawnPixels(SprayPointer)) {
    offsets.insert({column - hot.first, row - hot.second});
  }
  const std::set<Pixel> puff = {{5, -8}, {-7, -5}, {0, -3}, {-6, 0}, {0, 0},
                                {6, 0},  {0, 4},   {-5, 5}, {3, 6}};
  EXPECT_EQ(offsets, puff);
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
