#include "machine/mouse.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace morvin {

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

}  // namespace morvin
