#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

using Pixel = std::pair<int, int>;

constexpr Point PreviewCentre{62, 12};

// The brush editor opened with the right button, the pointer at the given offset from the
// preview's centre, then ended with a left click there.
Scenario& ChooseRoundSize(Scenario& s, int size) {
  s.click(BrushButton.x, BrushButton.y, Scenario::Right);
  s.move(PreviewCentre.x + size, PreviewCentre.y);
  return s.click(PreviewCentre.x + size, PreviewCentre.y);
}

// One stroke with a single jump from `from` to `to`.
Scenario& Stroke(Scenario& s, Point from, Point to) {
  return s.press(from.x, from.y).move(to.x, to.y).release();
}

}  // namespace

TEST(BrushTool, RoundBrushOfSize3JoinsWithABundleOfLines) {
  Scenario s;
  ChooseRoundSize(s, 3);
  Stroke(s, {100, 50}, {110, 52});
  s.run();
  EXPECT_EQ(s.state().brush.brushSize, 3);
  EXPECT_EQ(s.state().brush.brushKind, 0);
  // A dab at each end: circles of radius 0..3 and the 3 by 3 filler box; slope 0.2 is
  // thickened vertically.
  const PixelSet expected = Reference([](Screen& sc) {
    for (const Point c : {Point{100, 50}, Point{110, 52}}) {
      for (int r = 0; r <= 3; ++r) sc.DrawCircle(c.x, c.y, r, 15);
      sc.FillBox(c.x - 1, c.y - 1, c.x + 1, c.y + 1, 15);
    }
    for (int k = 0; k <= 3; ++k) {
      sc.DrawLine(100, 50 - k, 110, 52 - k, 15);
      sc.DrawLine(100, 50 + k, 110, 52 + k, 15);
    }
  });
  EXPECT_EQ(Painted(s.screen()), expected);
  // The bundle reaches three pixels either side; the dab's circles only two up and down.
  EXPECT_TRUE(expected.contains({110, 55}));
  EXPECT_FALSE(expected.contains({110, 56}));
  EXPECT_TRUE(expected.contains({100, 47}));
}

TEST(BrushTool, JoinDirectionFollowsTheSlope) {
  struct Case {
    const char* name;
    Point to;
    std::vector<Pixel> set;
    std::vector<Pixel> unset;
  };
  const std::vector<Case> cases{
      // 45 degrees is still thickened vertically: the bundle starts three above the start
      // point and ends three below the end point, beyond the dabs.
      {"diagonal", {110, 60}, {{110, 63}, {100, 47}}, {}},
      // Vertical and steep moves are thickened horizontally.
      {"vertical", {100, 60}, {{97, 55}, {103, 55}}, {{96, 55}, {104, 55}, {100, 63}}},
      {"steep", {101, 60}, {{98, 55}, {104, 55}}, {{97, 55}, {105, 55}, {101, 63}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    ChooseRoundSize(s, 3);
    Stroke(s, {100, 50}, c.to);
    s.run();
    for (const auto& [x, y] : c.set) EXPECT_EQ(s.pixel(x, y), 15) << x << "," << y;
    for (const auto& [x, y] : c.unset) EXPECT_EQ(s.pixel(x, y), 0) << x << "," << y;
  }
}

TEST(BrushTool, StartUpBrushDrawsAOnePixelLine) {
  Scenario s;
  s.click(BrushButton.x, BrushButton.y);
  Stroke(s, {100, 50}, {110, 52});
  s.run();
  EXPECT_EQ(Painted(s.screen()), Reference([](Screen& sc) { sc.DrawLine(100, 50, 110, 52, 15); }));
}

TEST(BrushTool, PaintsOnlyOnTheCanvas) {
  Scenario s;
  ChooseRoundSize(s, 3);
  Stroke(s, {100, 125}, {100, 145});
  s.run();
  EXPECT_EQ(s.pixel(100, 134), 15);
  for (int y = 136; y <= 143; ++y) EXPECT_EQ(s.pixel(100, y), 0) << y;  // above the strip
  for (int x = 96; x <= 104; ++x) EXPECT_EQ(s.pixel(x, 135), 15) << x;  // the frame
}

TEST(BrushTool, CheckerBrushOfSize2SetsTheEvenPixels) {
  Scenario s;
  s.click(BrushButton.x, BrushButton.y, Scenario::Right);
  s.click(200, 100, Scenario::Right);  // away from the preview: the kind toggles
  s.move(PreviewCentre.x + 1, PreviewCentre.y - 2).click(PreviewCentre.x + 1, PreviewCentre.y - 2);
  s.click(100, 50);
  s.run();
  EXPECT_EQ(s.state().brush.brushKind, 1);
  EXPECT_EQ(s.state().brush.checkerSize, 2);
  EXPECT_EQ(s.state().brush.brushSize, 0);  // the round size is separate
  const PixelSet painted = Painted(s.screen());
  EXPECT_EQ(painted.size(), 13u);
  for (const auto& [x, y] : painted) {
    EXPECT_EQ((x + y) % 2, 0);
    EXPECT_LE(std::abs(x - 100), 2);
    EXPECT_LE(std::abs(y - 50), 2);
  }
  EXPECT_TRUE(painted.contains({100, 50}));
  EXPECT_FALSE(painted.contains({101, 50}));
}

TEST(BrushEditor, PreviewAndSizesFollowThePointer) {
  struct Case {
    const char* name;
    std::vector<Point> moves;
    int brushSize;
  };
  const std::vector<Case> cases{
      {"distance 5", {{67, 15}}, 5},
      {"largest of dx and dy", {{64, 4}}, 8},
      {"outside the area keeps the size", {{62, 4}, {71, 12}, {75, 12}}, 8},
      {"never entered", {{100, 100}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.click(BrushButton.x, BrushButton.y, Scenario::Right);
    for (const Point m : c.moves) s.move(m.x, m.y);
    s.click(c.moves.back().x, c.moves.back().y);
    s.run();
    EXPECT_EQ(s.state().brush.brushSize, c.brushSize);
    EXPECT_EQ(s.state().brush.brushKind, 0);
    // The preview is gone: the canvas is as it was, the frame still white.
    EXPECT_TRUE(Painted(s.screen()).empty());
    EXPECT_EQ(s.pixel(50, 12), 15);
    EXPECT_EQ(s.pixel(62, 0), 15);
  }
}

TEST(BrushEditor, ShowsTheCircleOfTheChosenRadius) {
  Scenario s;
  s.click(BrushButton.x, BrushButton.y, Scenario::Right).move(66, 9);
  s.run();  // the script ends while the editor is open
  PixelSet preview;
  for (int y = 1; y <= 23; ++y) {
    for (int x = 51; x <= 74; ++x) {
      if (s.pixel(x, y) != 0) preview.insert({x, y});
    }
  }
  EXPECT_EQ(preview, Reference([](Screen& sc) {
              sc.SetPixel(62, 12, 15);
              sc.DrawCircle(62, 12, 4, 15);
            }));
  EXPECT_EQ(s.pixel(75, 24), 15);  // the preview box's outline
  EXPECT_EQ(s.pixel(50, 24), 15);
}

}  // namespace morvin
