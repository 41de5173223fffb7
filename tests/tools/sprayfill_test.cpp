/*
 * Drives the painting tools through scripted clicks and moves on the 320x200 screen, then checks
 * what is left in the screen pixels, the work files and the mouse driver. Each case builds a fresh
 * Scenario and queues its input there; the checks come after run(), once the input has been
 * played. The canvas spans columns 51 to 318 and rows 1 to 134, with a white frame just outside
 * it, so many cases sit on the last canvas pixel or the first frame pixel. Colours are chosen so
 * that a wrong pixel differs from its surroundings.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "harness/canvas.h"
#include "harness/scenario.h"
#include "machine/mouse.h"
#include "program/pointer.h"
#include "tools/tools.h"

namespace morvin {

namespace {

using Pixel = std::pair<int, int>;

// Both ends of CanvasRect are inclusive, so the frame around it is not counted.
int CountCanvas(const Scenario& s, int colour) {
  int n = 0;
  for (int y = CanvasRect.y1; y <= CanvasRect.y2; ++y) {
    for (int x = CanvasRect.x1; x <= CanvasRect.x2; ++x) n += s.pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

// 318 - 51 + 1 columns by 134 - 1 + 1 rows, 35912 pixels.
constexpr int CanvasPixels = 268 * 134;

// A canvas pixel's byte in a work file: the BSV header, the block header, then the rows.
std::uint8_t WorkFileByte(const Scenario& s, const char* file, int x, int y) {
  // Rows are 268 bytes long and start at the canvas corner (51,1). Pixel (100,50) is byte 11 + 49
  // * 268 + 49 = 13192. at() throws when the file is too short, so a truncated file fails the
  // test.
  const auto bytes = s.fileBytes(file);
  return bytes.at(static_cast<std::size_t>(7 + 4 + (y - 1) * 268 + (x - 51)));
}

// Offsets from the pointer to the dots of one spray click, the pointer's own pixel included.
const std::vector<Pixel> SprayDots{{0, 0}, {3, 6},  {-7, -5}, {5, -8}, {-5, 5},
                                   {0, 4}, {0, -3}, {6, 0},   {-6, 0}};

}  // namespace

TEST(DrawingToolEntry, WritesTheUndoSnapshotAndTheBlockFile) {
  struct Case {
    // Shown in the trace when a case fails.
    const char* tool;
    Point button;
    bool blockFile;
  };
  const std::vector<Case> cases{
      {"line", LineButton, true},      {"box", BoxButton, true},
      {"circle", CircleButton, true},  {"ellipse", EllipseButton, true},
      {"fill", FillButton, true},      {"spray", SprayButton, false},
      {"eraser", EraserButton, false}, {"brush", BrushButton, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Scenario s;
    // A dot drawn after the line tool's own entry, so only the next tool's entry records it.
    s.click(LineButton.x, LineButton.y).click(100, 50).move(200, 100);
    s.click(c.button.x, c.button.y).move(200, 100);
    s.run();
    ASSERT_EQ(s.pixel(100, 50), 15);
    EXPECT_EQ(s.fileSize("UNDO2.BSV"), 64011u);
    EXPECT_EQ(WorkFileByte(s, "UNDO2.BSV", 100, 50), 15);
    // The size holds for tools that write no block file too, because the line tool's entry has
    // already made one.
    EXPECT_EQ(s.fileSize("BLOCK.TMP"), 64011u);
    // That earlier file predates the dot, so a tool that leaves it alone shows 0 here, and a tool
    // that rewrites it shows 15.
    EXPECT_EQ(WorkFileByte(s, "BLOCK.TMP", 100, 50), c.blockFile ? 15 : 0);
  }
}

TEST(SprayTool, SetsTheNineDotsClippedToTheCanvas) {
  struct Case {
    Point at;
    std::vector<Pixel> untouchedBlack;  // dots that fall off the canvas
  };
  // At (200,60) the nine dots fit. At (53,3) four remain: (53,3), (56,9), (53,7) and (59,3); the
  // dot at (53,0) would hit the top frame. At (315,131) four remain as well, and (315,135) would
  // hit the bottom frame.
  const std::vector<Case> cases{
      {{200, 60}, {}},
      {{315, 131}, {{318, 137}, {315, 136}}},
      {{53, 3}, {{48, 8}, {47, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    Scenario s;
    s.click(142, 150);  // drawing colour 4, unlike the white frame
    s.click(SprayButton.x, SprayButton.y).click(c.at.x, c.at.y).move(200, 140);
    s.run();
    // The expected set applies the clip dot by dot: a dot outside is dropped and the others keep
    // their places.
    PixelSet expected;
    for (const auto& [dx, dy] : SprayDots) {
      const int x = c.at.x + dx, y = c.at.y + dy;
      if (x >= CanvasRect.x1 && x <= CanvasRect.x2 && y >= CanvasRect.y1 && y <= CanvasRect.y2) {
        expected.insert({x, y});
      }
    }
    EXPECT_EQ(Painted(s.screen()), expected);
    EXPECT_EQ(s.pixel(c.at.x, c.at.y), 4);
    for (const auto& [x, y] : c.untouchedBlack) EXPECT_EQ(s.pixel(x, y), 0) << x << "," << y;
    // A dot that escaped the clip would leave colour 4 in the white frame.
    for (int x = 50; x <= 319; ++x) ASSERT_EQ(s.pixel(x, 135), 15) << x;  // the frame
    for (int y = 0; y <= 135; ++y) ASSERT_EQ(s.pixel(50, y), 15) << y;
  }
}

TEST(SprayAndEraser, PointerShapeFollowsTheCanvas) {
  struct Case {
    const char* name;
    Point button;
    std::vector<Point> moves;
    const PointerMasks* shape;
    int hotX, hotY;
  };
  // (200,135) and (50,60) lie on the frame, one pixel off the canvas, while (51,60) and (318,134)
  // are its first and last columns. The shape therefore has to change on exactly that step, and
  // the hot spot with it.
  const std::vector<Case> cases{
      {"spray on the canvas", SprayButton, {{200, 60}}, &SprayPointer, 14, 8},
      {"spray off again", SprayButton, {{200, 60}, {200, 135}}, &CrossPointer, 14, 7},
      {"spray back on", SprayButton, {{200, 60}, {50, 60}, {51, 60}}, &SprayPointer, 14, 8},
      {"eraser on the canvas", EraserButton, {{318, 134}}, &EraserPointer, 0, 0},
      {"eraser off again", EraserButton, {{318, 134}, {319, 134}}, &CrossPointer, 14, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.click(c.button.x, c.button.y);
    for (const Point m : c.moves) s.move(m.x, m.y);
    s.run();
    const MouseDriver& mouse = s.program().machine.mouse();
    EXPECT_EQ(mouse.masks(), *c.shape);
    EXPECT_EQ(mouse.hotX(), c.hotX);
    EXPECT_EQ(mouse.hotY(), c.hotY);
  }
}

TEST(FillTool, FillsFromTheSeedButNeverFromTheTopRow) {
  struct Case {
    Point seed;
    int white;
  };
  // A seed in row 1 paints nothing, while row 2 and the last corner (318,134) each flood the whole
  // empty canvas.
  for (const Case& c :
       {Case{{100, 1}, 0}, Case{{100, 2}, CanvasPixels}, Case{{318, 134}, CanvasPixels}}) {
    SCOPED_TRACE(c.seed.y);
    Scenario s;
    ChooseNoWait(s, FillButton, MainLoopFirst).click(c.seed.x, c.seed.y);
    s.run();
    EXPECT_EQ(CountCanvas(s, 15), c.white);
  }
}

TEST(FillTool, FullScreenViewSeedsAnywhereWithoutAClip) {
  Scenario s;
  // Escape switches to the full screen before the click, so the same seed (100,1) that paints
  // nothing in the normal view now fills up to the corners of the screen.
  ChooseNoWait(s, FillButton, MainLoopFirst).escape().click(100, 1);
  s.run();
  ASSERT_TRUE(s.state().fullScreen);
  EXPECT_EQ(s.pixel(0, 0), 15);
  EXPECT_EQ(s.pixel(319, 199), 15);
  EXPECT_EQ(s.pixel(100, 1), 15);
}

TEST(FillTool, PaintsForeColourUpToBackColour) {
  Scenario s;
  s.click(140, 170);  // drawing colour 12
  // The box outline in colour 12 becomes the wall that the fill has to stop at.
  ChooseNoWait(s, BoxButton, MainLoopFirst).drag({100, 50}, {140, 80});
  s.click(142, 150);                                          // drawing colour 4
  s.click(140, 170, Scenario::Right);                         // border colour 12
  ChooseNoWait(s, FillButton, MainLoopFirst).click(120, 65);  // started in the box tool's pass
  s.run();
  EXPECT_EQ(s.pixel(120, 65), 4);
  EXPECT_EQ(s.pixel(101, 51), 4);
  EXPECT_EQ(s.pixel(139, 79), 4);
  EXPECT_EQ(s.pixel(100, 65), 12);
  EXPECT_EQ(s.pixel(99, 65), 0);
  EXPECT_EQ(s.pixel(60, 10), 0);
  // The outline runs from (100,50) to (140,80), so its inside is columns 101 to 139 and rows 51 to
  // 79: 39 * 29 = 1131 pixels. An exact count also shows that nothing leaked out.
  EXPECT_EQ(CountCanvas(s, 4), 39 * 29);
}

TEST(EraserTool, ClearsAFiveByFiveSquareRightAndDownInColour0) {
  struct Case {
    Point at;
    Point farCorner;
    int cleared;
  };
  // The square starts at the pointer and is cut at the canvas edge: from (316,133) only columns
  // 316 to 318 and rows 133 to 134 are left, 6 pixels.
  for (const Case& c : {Case{{200, 100}, {204, 104}, 25}, Case{{318, 134}, {318, 134}, 1},
                        Case{{316, 133}, {318, 134}, 6}}) {
    SCOPED_TRACE(c.cleared);
    Scenario s;
    ChooseNoWait(s, FillButton, MainLoopFirst).click(200, 100);  // a white canvas
    // With the border colour at 12, an eraser that used it instead of colour 0 would leave no
    // black pixels to count.
    s.click(140, 170, Scenario::Right);                          // border colour 12
    s.click(EraserButton.x, EraserButton.y).click(c.at.x, c.at.y).move(200, 140);
    s.run();
    EXPECT_EQ(CountCanvas(s, 0), c.cleared);
    EXPECT_EQ(s.pixel(c.at.x, c.at.y), 0);
    EXPECT_EQ(s.pixel(c.farCorner.x, c.farCorner.y), 0);
    // The neighbours to the left and above stay white, which shows that the pointer marks the
    // upper-left corner of the square and not its centre.
    EXPECT_EQ(s.pixel(c.at.x - 1, c.at.y), 15);
    EXPECT_EQ(s.pixel(c.at.x, c.at.y - 1), 15);
    EXPECT_EQ(s.pixel(319, 134), 15);  // the frame
    EXPECT_EQ(s.pixel(318, 135), 15);
  }
}

}  // namespace morvin
