/*
 * Scripted mouse strokes drive the line, box, circle and ellipse tools, and the pixels they leave
 * are compared with literal sets or with shapes drawn directly through Screen. A test first writes
 * its whole script on a Scenario, choosing a tool and then pressing or dragging, and only then
 * runs it and reads the screen. The pixel sets hold positions without colours, so colours are
 * checked separately, pixel by pixel. Table cases build a fresh Scenario per case, so no stroke or
 * tool choice carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

using Pixel = std::pair<int, int>;

// Call this once the script is complete: the set is taken right after the run.
PixelSet PaintedAfterRun(Scenario& s) {
  s.run();
  return Painted(s.screen());
}

}  // namespace

TEST(LineTool, DrawsEveryPixelByTheSteppingRule) {
  Scenario s;
  s.click(LineButton.x, LineButton.y).drag({100, 50}, {110, 52});
  // dx 10, dy 2: e starts at 4*2 - 10 and the diagonal steps come where e >= 0.
  const PixelSet expected{{100, 50}, {101, 50}, {102, 51}, {103, 51}, {104, 51}, {105, 51},
                          {106, 51}, {107, 52}, {108, 52}, {109, 52}, {110, 52}};
  EXPECT_EQ(PaintedAfterRun(s), expected);
  // The set comparison ignores colour, so one pixel is read for it.
  EXPECT_EQ(s.pixel(105, 51), 15);
}

TEST(ShapeTools, ClickWithoutMovementDrawsTheShapeOfOnePoint) {
  struct Case {
    const char* tool;
    Point button;
    PixelSet expected;
  };
  // An ellipse needs two different non-zero distances, so a click, with both zero, leaves nothing.
  const std::vector<Case> cases{
      {"line", LineButton, {{100, 50}}},
      {"box", BoxButton, {{100, 50}}},
      {"circle of radius 0", CircleButton, {{100, 50}}},
      {"ellipse", EllipseButton, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Scenario s;
    // The move after the click matters: a release at rest is not acted on until the pointer next
    // moves.
    ChooseNoWait(s, c.button, MainLoopFirst).click(100, 50).move(200, 100);
    EXPECT_EQ(PaintedAfterRun(s), c.expected);
  }
}

TEST(CircleTool, RadiusIsTheLargerDistance) {
  struct Case {
    Point end;
    int radius;
  };
  // The ends lie (3,4), (5,2) and (2,7) from the centre, signs dropped, so the radii are 4, 5 and
  // 7.
  for (const Case& c : {Case{{103, 54}, 4}, Case{{105, 52}, 5}, Case{{98, 43}, 7}}) {
    SCOPED_TRACE(c.radius);
    Scenario s;
    ChooseNoWait(s, CircleButton, MainLoopFirst).drag({100, 50}, c.end);
    const PixelSet painted = PaintedAfterRun(s);
    EXPECT_EQ(painted, Reference([&](Screen& sc) { sc.DrawCircle(100, 50, c.radius, 15); }));
    // These points are worked out by hand, so they hold the radius even if DrawCircle itself
    // changes.
    EXPECT_TRUE(painted.contains({100 + c.radius, 50}));
    EXPECT_TRUE(painted.contains({100 - c.radius, 50}));
    EXPECT_FALSE(painted.contains({101 + c.radius, 50}));
  }
}

TEST(EllipseTool, InscribedInTheBoxAroundThePressPoint) {
  struct Case {
    const char* name;
    Point end;
    PixelSet expected;
  };
  // The radius is the larger distance and the last argument is vertical over horizontal: 4/10
  // gives 0.4, 10/4 gives 2.5. Equal distances, or one of zero, draw nothing.
  const std::vector<Case> cases{
      {"wide", {110, 54}, Reference([](Screen& sc) { sc.DrawCircle(100, 50, 10, 15, 0.4); })},
      {"tall", {96, 60}, Reference([](Screen& sc) { sc.DrawCircle(100, 50, 10, 15, 2.5); })},
      {"diagonal", {105, 55}, {}},
      {"horizontal", {110, 50}, {}},
      {"vertical", {100, 40}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    ChooseNoWait(s, EllipseButton, MainLoopFirst).drag({100, 50}, c.end);
    EXPECT_EQ(PaintedAfterRun(s), c.expected);
  }
  // The half-axes are the distances to the pointer.
  const PixelSet wide = cases[0].expected;
  for (const Pixel& px : {Pixel{90, 50}, Pixel{110, 50}, Pixel{100, 46}, Pixel{100, 54}}) {
    EXPECT_TRUE(wide.contains(px));
  }
  EXPECT_FALSE(wide.contains({100, 45}));
}

TEST(BoxTool, CornersInEitherOrderGiveTheSameOutline) {
  Scenario downRight;
  ChooseNoWait(downRight, BoxButton, MainLoopFirst).drag({100, 50}, {110, 55});
  Scenario upLeft;
  ChooseNoWait(upLeft, BoxButton, MainLoopFirst).drag({110, 55}, {100, 50});
  const PixelSet outline = PaintedAfterRun(downRight);
  // 11 columns and 6 rows, with the four corners counted twice: 30 pixels.
  EXPECT_EQ(outline.size(), 2u * (11 + 6) - 4);
  EXPECT_TRUE(outline.contains({110, 55}));
  EXPECT_FALSE(outline.contains({105, 52}));
  EXPECT_EQ(PaintedAfterRun(upLeft), outline);
}

TEST(BoxTool, ChoosingButtonSetsFilledOrOutline) {
  Scenario s;
  s.click(142, 150);  // swatch 4: the drawing colour 4
  ChooseNoWait(s, BoxButton, MainLoopFirst, Scenario::Right).drag({100, 50}, {104, 53});
  // Choosing the box again with the left button must replace the filled setting left by the right
  // button.
  ChooseNoWait(s, BoxButton, MainLoopSecond).drag({120, 50}, {124, 53});
  const PixelSet painted = PaintedAfterRun(s);
  PixelSet expected = Reference([](Screen& sc) {
    sc.FillBox(100, 50, 104, 53, 4);
    sc.DrawBox(120, 50, 124, 53, 4);
  });
  EXPECT_EQ(painted, expected);
  EXPECT_EQ(s.pixel(102, 51), 4);
  EXPECT_EQ(s.pixel(122, 51), 0);
  EXPECT_EQ(s.state().boxFill, BoxFill::Outline);
}

TEST(ShapeTools, ClippedToTheCanvasInTheNormalView) {
  struct Case {
    const char* tool;
    Point button;
    Point end;
  };
  const std::vector<Case> cases{
      {"line", LineButton, {319, 145}},
      {"box", BoxButton, {319, 145}},
      {"circle", CircleButton, {300, 145}},
      {"ellipse", EllipseButton, {319, 145}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Scenario drawn;
    ChooseNoWait(drawn, c.button, MainLoopFirst).drag({300, 120}, c.end);
    // The baseline has the same tool chosen and the pointer at the start point, but no stroke, so
    // toolbar and frame differences cancel out.
    Scenario untouched;
    ChooseNoWait(untouched, c.button, MainLoopFirst).move(300, 120);
    const PixelSet painted = PaintedAfterRun(drawn);
    untouched.run();
    // The stroke must reach the last canvas column or row, otherwise the comparison below would
    // prove nothing about clipping.
    EXPECT_TRUE(std::any_of(painted.begin(), painted.end(),
                            [](const Pixel& px) { return px.first == 318 || px.second == 134; }));
    // Outside the canvas nothing changed (the readout rows aside).
    for (int y = 0; y < 184; ++y) {
      for (int x = 0; x < Screen::Width; ++x) {
        const bool canvas =
            x >= CanvasRect.x1 && x <= CanvasRect.x2 && y >= CanvasRect.y1 && y <= CanvasRect.y2;
        if (!canvas && drawn.pixel(x, y) != untouched.pixel(x, y)) {
          ADD_FAILURE() << "pixel (" << x << "," << y << ") changed";
          // Ends the outer loop too, so a case reports one pixel instead of flooding the log.
          y = 184;
          break;
        }
      }
    }
  }
}

TEST(ShapeTools, RightButtonTakesBackTheLastStrokeOnly) {
  struct Case {
    const char* tool;
    Point button;
  };
  for (const Case& c : {Case{"line", LineButton}, Case{"box", BoxButton},
                        Case{"circle", CircleButton}, Case{"ellipse", EllipseButton}}) {
    SCOPED_TRACE(c.tool);
    Scenario s;
    s.click(LineButton.x, LineButton.y).drag({100, 50}, {110, 50});
    ChooseNoWait(s, c.button, MainLoopSecond);  // left from the line tool
    s.click(200, 120, Scenario::Right);         // before any stroke: the canvas as on entry
    s.drag({150, 70}, {170, 80});
    s.click(200, 120, Scenario::Right);
    // A second undo must not reach back past the tool's entry to the earlier line.
    s.click(200, 120, Scenario::Right);
    const PixelSet painted = PaintedAfterRun(s);
    EXPECT_EQ(painted, Reference([](Screen& sc) { sc.DrawLine(100, 50, 110, 50, 15); }));
  }
}

TEST(ShapeTools, ReleaseWithoutMovementKeepsTheBandLive) {
  Scenario s;
  s.click(LineButton.x, LineButton.y);
  s.press(100, 50).move(110, 50).release();
  // Pressed again before any movement: still the same stroke from (100,50).
  s.press(110, 50).move(110, 60).release().move(200, 100);
  // One line from the first press to the last point: neither the band to (110,50) nor a separate
  // stroke from there may remain.
  EXPECT_EQ(PaintedAfterRun(s), Reference([](Screen& sc) { sc.DrawLine(100, 50, 110, 60, 15); }));
}

}  // namespace morvin
