/*
 * Drives a Screen through its drawing, block, palette and text calls, then compares the stored
 * pixels, text cells, cursor and change counter with values worked out by hand or by a simple
 * reference search. A new Screen is in text mode, so most tests start from one already switched to
 * graphics, and table tests build a fresh one for each case so that nothing carries over. Expected
 * shapes are sets of lit pixels, which makes drawing order and repeated points irrelevant. The
 * clip, the text window and the cursor are shared state inside the Screen, so the order of setup
 * calls matters: a box filled after the clip is set is cut by it. Failures are compared as error
 * numbers, with 0 standing for a call that went through.
 */
#include "machine/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "formats/errors.h"
#include "harness/fixtures.h"

namespace morvin {

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Both corners belong to the clip, so it is 268 pixels wide and 134 high.
constexpr Screen::Rect kCanvas{51, 1, 318, 134};

// A new Screen starts in text mode with 80 columns; the switch gives a blank picture, the default
// palette, no clip and a text window of rows 1 to 24.
Screen GraphicsScreen() {
  Screen s;
  s.SetGraphicsMode();
  return s;
}

void SetCanvasClip(Screen& s) {
  s.SetClip(kCanvas.x1, kCanvas.y1, kCanvas.x2, kCanvas.y2);
}

// Reads the stored pixel directly, so a clip does not hide it as it does for GetPixel. There is no
// range check: x and y must be on the screen. Pixels are stored row by row, so (3, 2) is at index
// 2 * 320 + 3 = 643.
int At(const Screen& s, int x, int y) {
  return s.pixels()[static_cast<std::size_t>(y * Screen::Width + x)];
}

// Every pixel that is not colour 0.
PixelSet Lit(const Screen& s) {
  PixelSet out;
  for (int y = 0; y < Screen::Height; ++y)
    for (int x = 0; x < Screen::Width; ++x)
      if (At(s, x, y) != 0) out.insert({x, y});
  return out;
}

// Turns offsets from an origin into absolute pixels. The result is a set, so the order of the list
// and any repeats have no effect on the comparison.
PixelSet Shifted(const std::vector<Pixel>& offsets, int ox, int oy) {
  PixelSet out;
  for (auto [x, y] : offsets) out.insert({ox + x, oy + y});
  return out;
}

// Whether the text cell shows the character as the 15-on-0 glyph.
bool CellShows(const Screen& s, int row, int column, char c) {
  // Rows and columns count from 1 and a cell is 8 by 8 pixels, so row 24, column 2 starts at pixel
  // (8, 184).
  const auto& g = Glyph(c);
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = 0; gx < 8; ++gx) {
      // The highest bit of a glyph byte is the leftmost pixel. Background pixels must be 0 as
      // well, so leftovers from an earlier drawing make the check fail.
      const int want = (g[static_cast<std::size_t>(gy)] & (0x80 >> gx)) ? 15 : 0;
      if (At(s, 8 * (column - 1) + gx, 8 * (row - 1) + gy) != want) return false;
    }
  return true;
}

// Rows count from 1: row 2 is cells 80 to 159. The cells belong to text mode; graphics text is
// checked through its pixels with CellShows.
std::string TextRow(const Screen& s, int row) {
  const auto& cells = s.textCells();
  return std::string(cells.begin() + (row - 1) * Screen::TextColumns,
                     cells.begin() + row * Screen::TextColumns);
}

// Builds a block as PutBlock reads it: width in bits, then height, both 16-bit with the low byte
// first, then one byte per pixel. A width of 320 is 2560 bits, stored as the bytes 0 and 10.
std::vector<std::uint8_t> Block(int w, int h, std::uint8_t fill) {
  std::vector<std::uint8_t> b(4 + static_cast<std::size_t>(w * h), fill);
  b[0] = static_cast<std::uint8_t>((w * 8) & 0xFF);
  b[1] = static_cast<std::uint8_t>((w * 8) >> 8);
  b[2] = static_cast<std::uint8_t>(h & 0xFF);
  b[3] = static_cast<std::uint8_t>(h >> 8);
  return b;
}

}  // namespace

// ---- Mode ----

TEST(ScreenMode, StartsInTextModeWithBlankCells) {
  Screen s;
  EXPECT_EQ(s.mode(), Screen::Mode::Text);
  EXPECT_TRUE(
      std::all_of(s.textCells().begin(), s.textCells().end(), [](char c) { return c == ' '; }));
}

// The pixel, palette entry and clip are set while still in text mode, so the switch has something
// to wipe. The default window ends at row 24, which leaves row 25 outside it.
TEST(ScreenMode, GraphicsModeStartsClean) {
  Screen s;
  s.SetPixel(5, 5, 9);
  s.SetPaletteEntry(3, 1);
  s.SetClip(10, 10, 20, 20);
  const auto before = s.version();
  s.SetGraphicsMode();
  EXPECT_GT(s.version(), before);
  EXPECT_EQ(s.mode(), Screen::Mode::Graphics);
  EXPECT_TRUE(Lit(s).empty());
  EXPECT_EQ(s.palette(), DefaultPalette());
  EXPECT_FALSE(s.clip().has_value());
  EXPECT_EQ(s.windowTop(), 1);
  EXPECT_EQ(s.windowBottom(), 24);
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
}

// A second switch must not act as a reset. Each piece of state gets a value that differs from the
// one a real switch would give, so a partial reset shows too.
TEST(ScreenMode, GraphicsModeAgainChangesNothing) {
  Screen s = GraphicsScreen();
  s.SetPixel(100, 100, 7);
  // Packed colours hold red in the low byte, then green, then blue, so this is (63, 1, 0).
  s.SetPaletteEntry(7, 63 + 256 * 1);
  s.SetMessageArea(24, 25);
  s.MoveCursor(25, 9);
  SetCanvasClip(s);
  const auto version = s.version();
  const auto palette = s.palette();
  s.SetGraphicsMode();
  EXPECT_EQ(s.version(), version);
  EXPECT_EQ(At(s, 100, 100), 7);
  EXPECT_EQ(s.palette(), palette);
  ASSERT_TRUE(s.clip().has_value());
  EXPECT_EQ(s.clip()->x1, 51);
  EXPECT_EQ(s.windowTop(), 24);
  EXPECT_EQ(s.windowBottom(), 25);
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 9);
}

// Components run from 0 to 63, so entry 15 is full white. The last eight entries are black.
TEST(ScreenMode, DefaultPaletteLandmarks) {
  const auto& p = DefaultPalette();
  EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(p[1], (Rgb{0, 0, 42}));
  EXPECT_EQ(p[15], (Rgb{63, 63, 63}));
  for (std::size_t i = 248; i < 256; ++i) EXPECT_EQ(p[i], (Rgb{0, 0, 0})) << i;
}

// The second argument of PrintText ends the line, which is why "there" lands on row 2. Passing
// through graphics mode makes the return to text a real mode change.
TEST(ScreenMode, TextModeClearsCellsAndHomesCursor) {
  Screen s;
  s.PrintText("Hello", true);
  s.PrintText("there", false);
  EXPECT_EQ(TextRow(s, 1).substr(0, 6), "Hello ");
  EXPECT_EQ(TextRow(s, 2).substr(0, 6), "there ");
  s.SetGraphicsMode();
  s.SetTextMode();
  EXPECT_EQ(s.mode(), Screen::Mode::Text);
  EXPECT_EQ(TextRow(s, 1), std::string(80, ' '));
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(ScreenMode, TextModeWrapsAt80AndScrollsAll25Rows) {
  Screen s;
  // The 79 letters and the b fill the 80 columns, and the c wraps to row 2.
  s.PrintText(std::string(79, 'a') + "bc", false);
  EXPECT_EQ(TextRow(s, 1), std::string(79, 'a') + "b");
  EXPECT_EQ(TextRow(s, 2).substr(0, 2), "c ");
  s.MoveCursor(25, 1);
  // Ending the line on row 25 scrolls the screen by one, so "last" moves to row 24 and a blank row
  // comes in below. Unlike the default graphics window, the text mode window takes in row 25.
  s.PrintText("last", true);
  EXPECT_EQ(TextRow(s, 24).substr(0, 5), "last ");
  EXPECT_EQ(TextRow(s, 25), std::string(80, ' '));
  EXPECT_EQ(TextRow(s, 1).substr(0, 2), "c ");  // row 2 moved up
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 1);
}

// ---- Clip ----

TEST(ScreenClip, BadCornersFailAndKeepTheClip) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // The first four cases leave the 320 by 200 screen on one side. The others have equal x or equal
  // y, which is refused too: a clip needs two different columns and two different rows.
  const Case cases[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {0, 0, 320, 10}, {0, 0, 10, 200},
                        {10, 0, 10, 50}, {0, 20, 50, 20}, {5, 5, 5, 5}};
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    // A valid clip is in place first, so the checks after the failure can tell that the old one
    // was kept.
    SetCanvasClip(s);
    EXPECT_EQ(ErrorOf([&] { s.SetClip(c.x1, c.y1, c.x2, c.y2); }), 5)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    ASSERT_TRUE(s.clip().has_value());
    EXPECT_EQ(s.clip()->x1, 51);
    EXPECT_EQ(s.clip()->y2, 134);
  }
}

// The two axes are sorted separately. In the second call x is already in order and only the y
// values 199 and 0 change places.
TEST(ScreenClip, CornersInEitherOrder) {
  Screen s = GraphicsScreen();
  s.SetClip(318, 134, 51, 1);
  ASSERT_TRUE(s.clip().has_value());
  EXPECT_EQ(s.clip()->x1, 51);
  EXPECT_EQ(s.clip()->y1, 1);
  EXPECT_EQ(s.clip()->x2, 318);
  EXPECT_EQ(s.clip()->y2, 134);
  s.SetClip(0, 199, 319, 0);
  EXPECT_EQ(s.clip()->y1, 0);
  EXPECT_EQ(s.clip()->y2, 199);
  s.ClearClip();
  EXPECT_FALSE(s.clip().has_value());
}

// ---- Pixels ----

TEST(ScreenPixel, ClipDecidesWhatIsDrawnAndRead) {
  // The clip's border pixels can be drawn and read, and one step past them cannot. Outside the
  // clip SetPixel does nothing without an error, and GetPixel gives -1 even where the point is on
  // the screen, as at (10, 150).
  struct Case {
    int x, y;
    bool drawn;
  };
  const Case cases[] = {{318, 134, true},  {51, 1, true},  {319, 134, false},
                        {318, 135, false}, {50, 1, false}, {51, 0, false},
                        {10, 150, false},  {-1, 5, false}, {100, 200, false}};
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    SetCanvasClip(s);
    s.SetPixel(c.x, c.y, 9);
    EXPECT_EQ(Lit(s).size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
    EXPECT_EQ(s.GetPixel(c.x, c.y), c.drawn ? 9 : -1) << c.x << "," << c.y;
  }
}

// A clip hides pixels but does not erase them: the 33 drawn before the clip was set is readable
// again once it is cleared. With no clip the screen edges still give -1.
TEST(ScreenPixel, GetPixelOutsideClipThenCleared) {
  Screen s = GraphicsScreen();
  s.SetPixel(10, 150, 33);
  SetCanvasClip(s);
  EXPECT_EQ(s.GetPixel(10, 150), -1);
  s.ClearClip();
  EXPECT_EQ(s.GetPixel(10, 150), 33);
  EXPECT_EQ(s.GetPixel(320, 0), -1);
  EXPECT_EQ(s.GetPixel(0, -1), -1);
}

TEST(ScreenPixel, ColourUsesLowEightBits) {
  // The value is taken modulo 256: 271 - 256 = 15, 513 - 512 = 1, and -1 becomes 255.
  const std::pair<int, int> cases[] = {{256, 0}, {271, 15}, {-1, 255}, {255, 255}, {513, 1}};
  for (auto [colour, want] : cases) {
    Screen s = GraphicsScreen();
    // Starting from 77 shows that colour 256 really writes 0; on a blank pixel a skipped write
    // would look the same.
    s.SetPixel(3, 3, 77);
    s.SetPixel(3, 3, colour);
    EXPECT_EQ(s.GetPixel(3, 3), want) << colour;
  }
}

// ---- Lines ----

TEST(ScreenLine, Stepping) {
  // In these cases the shorter axis moves as early as it can: after i steps along the longer axis
  // the shift is i * minor / major, rounded up. From (0,0) to (4,1) the first step gives 1/4,
  // rounded up to 1, so y changes at once and then stays.
  struct Case {
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;  // absolute
  };
  const Case cases[] = {
      {0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},  // the smaller x goes first
      {0, 4, 4, 3, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},  // y major
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      {7, 9, 7, 5, {{7, 5}, {7, 6}, {7, 7}, {7, 8}, {7, 9}}},
      {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {6, 6, 6, 6, {{6, 6}}},
  };
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    // The shift by 10 leaves blank space around the line, so a stray pixel on any side still lands
    // on the screen and spoils the comparison.
    s.DrawLine(c.x1 + 10, c.y1 + 10, c.x2 + 10, c.y2 + 10, 4);
    EXPECT_EQ(Lit(s), Shifted(c.pixels, 10, 10))
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST(ScreenLine, EqualXKeepsTheGivenOrder) {
  // With x equal the stepping runs from the first point given; both orders cover the column.
  Screen a = GraphicsScreen(), b = GraphicsScreen();
  a.DrawLine(20, 10, 20, 30, 1);
  b.DrawLine(20, 30, 20, 10, 1);
  EXPECT_EQ(Lit(a), Lit(b));
  // Both ends are drawn: 30 - 10 + 1 = 21 pixels.
  EXPECT_EQ(Lit(a).size(), 21u);
}

// A line lights one pixel per step of its longer axis plus the starting one, so the count reveals
// gaps and doubled steps without a second line algorithm to compare with. The fixed seed repeats
// the same lines on a given standard library.
TEST(ScreenLine, RandomLinesCoverBothEnds) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> xs(0, 319), ys(0, 199);
  for (int i = 0; i < 300; ++i) {
    const int x1 = xs(rng), y1 = ys(rng), x2 = xs(rng), y2 = ys(rng);
    Screen s = GraphicsScreen();
    s.DrawLine(x1, y1, x2, y2, 1);
    const PixelSet lit = Lit(s);
    const auto major = static_cast<std::size_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1)));
    ASSERT_EQ(lit.size(), major + 1) << x1 << "," << y1 << " " << x2 << "," << y2;
    ASSERT_TRUE(lit.count({x1, y1}) && lit.count({x2, y2}));
  }
}

namespace {

// n pixels from (x, y) on, each one step of (dx, dy) from the last.
std::vector<Pixel> Steps(int x, int y, int dx, int dy, int n) {
  std::vector<Pixel> out;
  for (int i = 0; i < n; ++i) out.push_back({x + i * dx, y + i * dy});
  return out;
}

}  // namespace

// The clip is 11 pixels square with its border included, hence the runs of 11. The line from (0,0)
// to (30,15) has y = x / 2, so it reaches row 10 just as it reaches column 20 and touches the clip
// in that corner alone. The line from (0,12) to (12,0) has end points on both sides of no corner
// it could cut: x + y stays near 12, while the clip starts at 20.
TEST(ScreenLine, ClippedToTheClip) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;
  };
  // Clip (10,10)-(20,20).
  const Case cases[] = {
      {"across", 0, 15, 30, 15, Steps(10, 15, 1, 0, 11)},
      {"down through", 15, 0, 15, 40, Steps(15, 10, 0, 1, 11)},
      {"diagonal", 0, 0, 30, 30, Steps(10, 10, 1, 1, 11)},
      {"anti-diagonal", 30, 0, 0, 30, Steps(10, 20, 1, -1, 11)},
      {"both ends cut to one corner", 0, 0, 30, 15, {{20, 10}}},
      {"wholly outside", 0, 5, 5, 0, {}},
      {"passes the corner outside", 0, 12, 12, 0, {}},
      {"right of the clip", 25, 0, 25, 30, {}},
      {"inside",
       12,
       12,
       18,
       14,
       {{12, 12}, {13, 13}, {14, 13}, {15, 13}, {16, 14}, {17, 14}, {18, 14}}},
  };
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    s.SetClip(10, 10, 20, 20);
    s.DrawLine(c.x1, c.y1, c.x2, c.y2, 3);
    EXPECT_EQ(Lit(s), Shifted(c.pixels, 0, 0)) << c.name;
  }
}

// Checks three things of increasing strength: nothing is drawn outside the clip, a line that runs
// well inside leaves something visible, and a line with both ends inside matches the unclipped one
// exactly. Exact equality is not asked of a line whose ends are cut.
TEST(ScreenLine, RandomClippedLinesStayInsideAndKeepTheirInsidePart) {
  std::mt19937 rng(11);
  // The ranges reach about 100 pixels past the screen on every side, so many ends need cutting and
  // some lines miss the clip.
  std::uniform_int_distribution<int> xs(-100, 420), ys(-100, 300);
  for (int i = 0; i < 300; ++i) {
    const int x1 = xs(rng), y1 = ys(rng), x2 = xs(rng), y2 = ys(rng);
    Screen s = GraphicsScreen();
    SetCanvasClip(s);
    s.DrawLine(x1, y1, x2, y2, 1);
    for (auto [x, y] : Lit(s)) {
      ASSERT_TRUE(x >= 51 && x <= 318 && y >= 1 && y <= 134) << x << "," << y;
    }
    // A line that crosses the clip's middle well inside shows there.
    Screen open = GraphicsScreen();
    open.DrawLine(x1, y1, x2, y2, 1);
    int deepInside = 0;
    for (auto [x, y] : Lit(open)) {
      // These bounds are the clip drawn in by two pixels on each side, so a line that merely
      // grazes the border does not demand a visible result.
      if (x >= 53 && x <= 316 && y >= 3 && y <= 132) ++deepInside;
    }
    if (deepInside > 0) {
      ASSERT_FALSE(Lit(s).empty()) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    auto inside = [](int x, int y) { return x >= 51 && x <= 318 && y >= 1 && y <= 134; };
    if (inside(x1, y1) && inside(x2, y2)) {
      ASSERT_EQ(Lit(s), Lit(open));
    }
  }
}

TEST(ScreenLine, BoxIsFourClippedEdges) {
  Screen s = GraphicsScreen();
  s.DrawBox(20, 30, 10, 15, 2);  // corners in any order
  PixelSet want;
  // Corner pixels are inserted by both loops; the set keeps one of each.
  for (int x = 10; x <= 20; ++x) want.insert({x, 15}), want.insert({x, 30});
  for (int y = 15; y <= 30; ++y) want.insert({10, y}), want.insert({20, y});
  EXPECT_EQ(Lit(s), want);

  Screen c = GraphicsScreen();
  SetCanvasClip(c);
  // What remains is the bottom edge from x = 51 and the right edge from y = 1. The left and top
  // edges vanish; they are not moved onto the clip's border.
  c.DrawBox(40, 0, 60, 10, 2);  // left and top edges lie outside the clip
  PixelSet clipped;
  for (int x = 51; x <= 60; ++x) clipped.insert({x, 10});
  for (int y = 1; y <= 10; ++y) clipped.insert({60, y});
  EXPECT_EQ(Lit(c), clipped);
}

// The box includes both corners, so 10 to 12 by 6 to 8 is nine pixels. Unlike SetClip and
// PutBlock, a box partly or wholly outside the clip is no error: the overlap is painted, and here
// (0,0)-(52,2) leaves four pixels.
TEST(ScreenFillBox, AnyOrderAndClipped) {
  Screen s = GraphicsScreen();
  s.FillBox(12, 8, 10, 6, 5);
  PixelSet want;
  for (int y = 6; y <= 8; ++y)
    for (int x = 10; x <= 12; ++x) want.insert({x, y});
  EXPECT_EQ(Lit(s), want);

  Screen c = GraphicsScreen();
  SetCanvasClip(c);
  c.FillBox(0, 0, 52, 2, 5);
  EXPECT_EQ(Lit(c), (PixelSet{{51, 1}, {52, 1}, {51, 2}, {52, 2}}));
  c.FillBox(0, 150, 319, 199, 5);  // wholly outside
  c.FillBox(-50, -50, -1, -1, 5);
  EXPECT_EQ(Lit(c).size(), 4u);
}

// ---- Circles ----

namespace {

struct Extent {
  int left, right, up, down;
};

// Gives the greatest distance from the centre to a lit pixel in each direction. Distances start at
// 0, so a blank screen and a lone centre pixel give the same answer; the screen must hold nothing
// but the circle.
Extent ExtentOf(const Screen& s, int cx, int cy) {
  Extent e{0, 0, 0, 0};
  for (auto [x, y] : Lit(s)) {
    e.left = std::max(e.left, cx - x);
    e.right = std::max(e.right, x - cx);
    e.up = std::max(e.up, cy - y);
    e.down = std::max(e.down, y - cy);
  }
  return e;
}

}  // namespace

// The radius belongs to the longer half-axis. An aspect above 1 divides the horizontal one (40
// with aspect 4 gives 10 by 40), and one below 1 multiplies the vertical one (10 with 0.5 gives 10
// by 5). The default shortens the vertical, 100 to 83. Halves round to the even number: 2.5 gives
// 2, but 3.5 gives 4.
TEST(ScreenCircle, RadiusAndAspectGiveTheHalfAxes) {
  struct Case {
    double radius;
    std::optional<double> aspect;
    int horizontal, vertical;
  };
  const Case cases[] = {
      {10, std::nullopt, 10, 8}, {10, 2.0, 5, 10}, {10, 0.5, 10, 5}, {2.5, 1.0, 2, 2},
      {3.5, 1.0, 4, 4},          {1.5, 1.0, 2, 2}, {0.5, 1.0, 0, 0}, {100, std::nullopt, 100, 83},
      {40, 4.0, 10, 40},
  };
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    s.DrawCircle(160, 100, c.radius, 9, c.aspect);
    const Extent e = ExtentOf(s, 160, 100);
    EXPECT_EQ(e.left, c.horizontal) << c.radius;
    EXPECT_EQ(e.right, c.horizontal) << c.radius;
    EXPECT_EQ(e.up, c.vertical) << c.radius;
    EXPECT_EQ(e.down, c.vertical) << c.radius;
  }
}

TEST(ScreenCircle, ExactPoints) {
  Screen zero = GraphicsScreen();
  // A radius of zero still draws its centre.
  zero.DrawCircle(50, 60, 0.0, 3);
  EXPECT_EQ(Lit(zero), (PixelSet{{50, 60}}));

  // Radius 2, default aspect: the walk gives (0,2), (1,2), (2,1) and their mirrors.
  Screen two = GraphicsScreen();
  two.DrawCircle(50, 60, 2.0, 3);
  // The default aspect takes the vertical half-axis to about 1.67, which rounds to 2, so both are
  // 2 and the shape is symmetric: 4 points on the axes and 8 mirrors of (1,2).
  EXPECT_EQ(Lit(two), Shifted({{0, 2},
                               {0, -2},
                               {2, 0},
                               {-2, 0},
                               {1, 2},
                               {-1, 2},
                               {1, -2},
                               {-1, -2},
                               {2, 1},
                               {-2, 1},
                               {2, -1},
                               {-2, -1}},
                              50, 60));
}

// The radius is rounded before it is checked. So -0.4 counts as 0 and passes, while 32767.5 rounds
// to 32768 and overflows with error 6. A radius still negative after rounding gives error 5.
TEST(ScreenCircle, BadRadiusFails) {
  const std::pair<double, int> cases[] = {{-1.0, 5}, {-3.6, 5}, {32768.0, 6}, {32767.5, 6},
                                          {1e9, 6},  {-0.4, 0}, {32767.4, 0}};
  for (auto [radius, error] : cases) {
    Screen s = GraphicsScreen();
    // The capture with an initializer makes an ordinary copy, because C++17 does not let a lambda
    // capture a structured binding directly.
    EXPECT_EQ(ErrorOf([&, radius = radius] { s.DrawCircle(160, 100, radius, 1); }), error)
        << radius;
  }
}

TEST(ScreenCircle, PointsOutsideTheClipAreSkipped) {
  Screen s = GraphicsScreen();
  SetCanvasClip(s);
  // The centre sits on the clip's left border, so the left half falls outside. With aspect 1 the
  // rightmost point is 51 + 20 = 71 and the top one is 60 - 20 = 40.
  s.DrawCircle(51, 60, 20.0, 6, 1.0);
  const PixelSet lit = Lit(s);
  EXPECT_FALSE(lit.empty());
  for (auto [x, y] : lit) EXPECT_GE(x, 51);
  EXPECT_TRUE(lit.count({71, 60}));
  EXPECT_TRUE(lit.count({51, 40}));
}

// ---- Flood fill ----

namespace {

// A picture from rows of characters: '#' border colour 15, '.' colour 0, digits that colour.
Screen Picture(const std::vector<std::string>& rows, int ox = 10, int oy = 10) {
  Screen s = GraphicsScreen();
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      // A digit stands for its own value, so a picture can hold colours 0 to 9 and 15. The default
      // origin leaves a blank margin in which a leak would show.
      const int colour = c == '#' ? 15 : c == '.' ? 0 : c - '0';
      s.SetPixel(ox + static_cast<int>(x), oy + static_cast<int>(y), colour);
    }
  return s;
}

// Reads an area back in the notation Picture takes, so a failed comparison prints as a drawing.
// Colours 10 to 14 have no sign of their own and come out as the characters after '9'.
std::vector<std::string> Rows(const Screen& s, int ox, int oy, int w, int h) {
  std::vector<std::string> out;
  for (int y = oy; y < oy + h; ++y) {
    std::string row;
    for (int x = ox; x < ox + w; ++x) {
      const int p = At(s, x, y);
      row += p == 15 ? '#' : p == 0 ? '.' : static_cast<char>('0' + p);
    }
    out.push_back(row);
  }
  return out;
}

}  // namespace

// The fill spreads up, down, left and right over anything that is not the border colour, whatever
// colour it was. A run already in the paint colour counts as done and is not crossed, which is why
// the band of 4s keeps the lower room empty. The two U cases start in opposite arms because the
// other arm can be reached only by turning back upwards.
TEST(ScreenFloodFill, Regions) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    // The seed is relative to the picture's top left corner, which is placed at (10, 10).
    int seedX, seedY, paint, border;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"narrow gap",
       {"###########", "#...#.....#", "#...#.....#", "#.........#", "#...#.....#", "###########"},
       1,
       1,
       4,
       15,
       {"###########", "#444#44444#", "#444#44444#", "#444444444#", "#444#44444#", "###########"}},
      {"U reached through the bottom, filled upwards (seed left)",
       {"#########", "#...#...#", "#...#...#", "#...#...#", "#.......#", "#########"},
       1,
       1,
       4,
       15,
       {"#########", "#444#444#", "#444#444#", "#444#444#", "#4444444#", "#########"}},
      {"U reached through the bottom, filled upwards (seed right)",
       {"#########", "#...#...#", "#...#...#", "#...#...#", "#.......#", "#########"},
       6,
       1,
       4,
       15,
       {"#########", "#444#444#", "#444#444#", "#444#444#", "#4444444#", "#########"}},
      {"arch reached through the top, filled downwards",
       {"#########", "#.......#", "#...#...#", "#...#...#", "#########"},
       1,
       3,
       4,
       15,
       {"#########", "#4444444#", "#444#444#", "#444#444#", "#########"}},
      {"diagonal neighbours are not joined",
       {"#####", "#.###", "##..#", "#####"},
       1,
       1,
       4,
       15,
       {"#####", "#4###", "##..#", "#####"}},
      {"other colours are painted over",
       {"######", "#.27.#", "#3..9#", "######"},
       1,
       1,
       4,
       15,
       {"######", "#4444#", "#4444#", "######"}},
      {"paint equal to the border fills what that colour encloses",
       {"7777777", "7.....7", "7.777.7", "7.7.7.7", "7.777.7", "7.....7", "7777777"},
       1,
       1,
       7,
       7,
       {"7777777", "7777777", "7777777", "777.777", "7777777", "7777777", "7777777"}},
      {"a band already in the paint colour blocks the spread",
       {"#######", "#.....#", "#44444#", "#.....#", "#######"},
       3,
       1,
       4,
       15,
       {"#######", "#44444#", "#44444#", "#.....#", "#######"}},
  };
  for (const Case& c : cases) {
    Screen s = Picture(c.before);
    s.FloodFill(10 + c.seedX, 10 + c.seedY, c.paint, c.border);
    // The first row sets the width, so the rows of a picture must have equal length.
    const int w = static_cast<int>(c.before[0].size());
    EXPECT_EQ(Rows(s, 10, 10, w, static_cast<int>(c.before.size())), c.after) << c.name;
    // Nothing leaks out of the picture.
    EXPECT_EQ(At(s, 9, 10), 0) << c.name;
    EXPECT_EQ(At(s, 10 + w, 10), 0) << c.name;
  }
}

// A seed that cannot start a fill is ignored without an error, and the change counter stays put.
TEST(ScreenFloodFill, SeedOnBorderOrOutsideClipDoesNothing) {
  Screen s = Picture({"#####", "#...#", "#####"}, 60, 10);
  SetCanvasClip(s);
  const auto version = s.version();
  s.FloodFill(60, 10, 4, 15);  // on the border
  s.FloodFill(20, 10, 4, 15);  // left of the clip
  s.FloodFill(61, 0, 4, 15);   // above the clip
  EXPECT_EQ(s.version(), version);
  // The frame is 5 by 3 pixels less the 3 inside: 12.
  EXPECT_EQ(Lit(s).size(), 12u);
}

// No pixel has the border colour here, so the clip alone must stop the fill.
TEST(ScreenFloodFill, StaysInsideTheClip) {
  Screen s = GraphicsScreen();
  SetCanvasClip(s);
  s.FloodFill(100, 50, 2, 15);
  s.ClearClip();
  for (int y = 0; y < Screen::Height; ++y)
    for (int x = 0; x < Screen::Width; ++x) {
      const bool inside = x >= 51 && x <= 318 && y >= 1 && y <= 134;
      ASSERT_EQ(At(s, x, y), inside ? 2 : 0) << x << "," << y;
    }
}

TEST(ScreenFloodFill, RandomMazesFillTheConnectedRegion) {
  // With nothing in the paint colour beforehand the fill covers exactly the 4-connected region.
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    Screen s = GraphicsScreen();
    // The clip serves as the outer wall of the maze, 80 by 60 pixels.
    s.SetClip(20, 20, 99, 79);
    std::bernoulli_distribution wall(0.35);
    for (int y = 20; y <= 79; ++y)
      for (int x = 20; x <= 99; ++x)
        if (wall(rng)) s.SetPixel(x, y, 15);
    // The seed is opened by hand, since a wall there would make the fill do nothing.
    s.SetPixel(50, 50, 0);
    // The reference region by breadth-first search.
    std::vector<Pixel> todo{{50, 50}};
    std::set<Pixel> region{{50, 50}};
    while (!todo.empty()) {
      // The newest entry is taken first. That affects the order of the visits, not the region
      // found.
      auto [x, y] = todo.back();
      todo.pop_back();
      const Pixel next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (auto n : next) {
        if (n.first < 20 || n.first > 99 || n.second < 20 || n.second > 79) continue;
        if (At(s, n.first, n.second) == 15 || region.count(n)) continue;
        // A pixel is recorded when it is queued, not when it is visited, so it enters the list
        // once and the loop ends.
        region.insert(n);
        todo.push_back(n);
      }
    }
    s.FloodFill(50, 50, 4, 15);
    std::set<Pixel> painted;
    // The whole screen is searched, so paint that escaped the clip would count as a difference.
    for (int y = 0; y < Screen::Height; ++y)
      for (int x = 0; x < Screen::Width; ++x)
        if (At(s, x, y) == 4) painted.insert({x, y});
    ASSERT_EQ(painted, region) << "round " << round;
  }
}

// ---- Blocks ----

TEST(ScreenBlock, CaptureLayout) {
  Screen s = GraphicsScreen();
  SetCanvasClip(s);  // capture is not limited by the clip
  // SetPixel obeys the clip and these pixels lie to its left, so it is lifted while they are drawn
  // and set again before the capture.
  s.ClearClip();
  s.SetPixel(1, 2, 11);
  s.SetPixel(2, 2, 12);
  s.SetPixel(1, 3, 13);
  s.SetPixel(2, 3, 14);
  SetCanvasClip(s);
  std::vector<std::uint8_t> buf(10, 0xEE);
  s.CaptureBlock(2, 3, 1, 2, buf);
  // Corners may come in either order. Two pixels are 16 bits, the height is 2, and the pixels
  // follow row by row from the top. The last two bytes show that nothing is written past the
  // block.
  EXPECT_EQ(buf, (std::vector<std::uint8_t>{16, 0, 2, 0, 11, 12, 13, 14, 0xEE, 0xEE}));

  // 4 header bytes plus 320 * 200 pixels make 64004.
  std::vector<std::uint8_t> whole(64004);
  s.CaptureBlock(0, 0, 319, 199, whole);
  EXPECT_EQ(whole[0] | whole[1] << 8, 2560);
  EXPECT_EQ(whole[2] | whole[3] << 8, 200);
}

TEST(ScreenBlock, CaptureIntoTooSmallBufferFails) {
  Screen s = GraphicsScreen();
  // A block of 2 by 2 pixels needs 4 + 4 = 8 bytes. The size is checked before anything is
  // written, header included, so the buffer keeps its filler.
  std::vector<std::uint8_t> buf(7, 0xEE);
  EXPECT_EQ(ErrorOf([&] { s.CaptureBlock(0, 0, 1, 1, buf); }), 5);
  EXPECT_EQ(buf, std::vector<std::uint8_t>(7, 0xEE));
  // The canvas needs 4 + 268 * 134 = 35916 bytes, so this is one short. Its width of 268 pixels is
  // stored as 2144 bits.
  std::vector<std::uint8_t> canvas(35915);
  EXPECT_EQ(ErrorOf([&] { s.CaptureBlock(51, 1, 318, 134, canvas); }), 5);
  canvas.resize(35916);
  EXPECT_EQ(ErrorOf([&] { s.CaptureBlock(51, 1, 318, 134, canvas); }), 0);
  EXPECT_EQ(canvas[0] | canvas[1] << 8, 2144);
}

// Or, And and Xor combine the block with what is on the screen: 12 and 10 give 14, 8 and 6. Pset
// copies the block, and Preset stores 255 minus its value, so 200 gives 55 whatever was there.
TEST(ScreenBlock, PutActions) {
  struct Case {
    PutAction action;
    int screen, block, result;
  };
  const Case cases[] = {
      {PutAction::Or, 12, 10, 14},     {PutAction::And, 12, 10, 8},
      {PutAction::Preset, 12, 0, 255}, {PutAction::Preset, 99, 200, 55},
      {PutAction::Pset, 12, 10, 10},   {PutAction::Xor, 12, 10, 6},
  };
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    s.FillBox(0, 0, 10, 10, c.screen);
    const auto block = Block(2, 3, static_cast<std::uint8_t>(c.block));
    s.PutBlock(4, 5, block, c.action);
    for (int y = 5; y < 8; ++y)
      for (int x = 4; x < 6; ++x) EXPECT_EQ(At(s, x, y), c.result) << static_cast<int>(c.action);
    // The block covers x 4 to 5 and y 5 to 7; the neighbours to its left, right and below must
    // keep their colour.
    EXPECT_EQ(At(s, 3, 5), c.screen);
    EXPECT_EQ(At(s, 6, 5), c.screen);
    EXPECT_EQ(At(s, 4, 8), c.screen);
  }
}

TEST(ScreenBlock, RoundTripKeepsRowOrder) {
  Screen s = GraphicsScreen();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) s.SetPixel(30 + x, 40 + y, x + 10 * y);
  std::vector<std::uint8_t> buf(4 + 35);
  s.CaptureBlock(30, 40, 36, 44, buf);
  Screen t = GraphicsScreen();
  t.PutBlock(100, 150, buf, PutAction::Pset);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(t, 100 + x, 150 + y), x + 10 * y);
}

// Against the clip only the bottom right pixel counts. At (289,115) a 30 by 20 block ends at
// (318,134), the clip's corner, and is drawn; one column further it fails with error 5. A block
// that starts left of or above the clip is drawn whole, even the part outside. Negative positions
// fail although their far corner is on the screen.
TEST(ScreenBlock, OnlyTheBottomRightCornerIsTested) {
  struct Case {
    const char* name;
    bool canvasClip;
    int x, y, w, h;
    bool drawn;
  };
  const Case cases[] = {
      {"whole screen, no clip", false, 0, 0, 320, 200, true},
      {"whole screen at (51,1)", false, 51, 1, 320, 200, false},
      {"whole screen with canvas clip", true, 0, 0, 320, 200, false},
      {"top-left left of the clip", true, 40, 1, 30, 20, true},
      {"top-left above the clip", true, 60, 0, 30, 20, true},
      {"bottom-right on the clip corner", true, 289, 115, 30, 20, true},
      {"bottom-right one past the clip", true, 290, 115, 30, 20, false},
      {"negative x", false, -1, 0, 5, 5, false},
      {"negative y", false, 0, -1, 5, 5, false},
      {"off the bottom", false, 0, 196, 5, 5, false},
  };
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    if (c.canvasClip) SetCanvasClip(s);
    const auto block = Block(c.w, c.h, 9);
    const auto version = s.version();
    const int error = ErrorOf([&] { s.PutBlock(c.x, c.y, block, PutAction::Pset); });
    EXPECT_EQ(error, c.drawn ? 0 : 5) << c.name;
    if (c.drawn) {
      // PutBlock draws the full rectangle or nothing at all.
      EXPECT_EQ(Lit(s).size(), static_cast<std::size_t>(c.w * c.h)) << c.name;  // never cut
      EXPECT_EQ(At(s, c.x, c.y), 9) << c.name;
    } else {
      EXPECT_TRUE(Lit(s).empty()) << c.name;
      EXPECT_EQ(s.version(), version) << c.name;
    }
  }
}

TEST(ScreenBlock, ShortBlockFailsWithoutReadingPastIt) {
  Screen s = GraphicsScreen();
  auto block = Block(10, 10, 9);
  // The header claims 10 by 10 pixels, which takes 104 bytes.
  block.resize(103);  // one byte short of its header's claim
  EXPECT_EQ(ErrorOf([&] { s.PutBlock(0, 0, block, PutAction::Pset); }), 5);
  // This is too short to hold even the four header bytes.
  const std::vector<std::uint8_t> tiny{8, 0};
  EXPECT_EQ(ErrorOf([&] { s.PutBlock(0, 0, tiny, PutAction::Pset); }), 5);
  EXPECT_TRUE(Lit(s).empty());
  // Width in bits not a multiple of 8: truncated to whole pixels.
  const std::vector<std::uint8_t> odd{23, 0, 1, 0, 5, 6, 7};
  // 23 / 8 gives 2 pixels, so 5 and 6 are drawn. The spare 7 is ignored: a block may be longer
  // than its header needs, but not shorter.
  s.PutBlock(0, 0, odd, PutAction::Pset);
  EXPECT_EQ(Lit(s), (PixelSet{{0, 0}, {1, 0}}));
}

// ---- Palette ----

TEST(ScreenPalette, Entry) {
  struct Case {
    PackedColor colour;
    int error;
  };
  const Case cases[] = {{10 + 256 * 20 + 65536 * 63, 0},
                        {-1, 0},
                        {64, 5},
                        {64 << 8, 5},
                        {64 << 16, 5},
                        {1 << 24, 5},
                        {-2, 5},
                        {0x3F3F3F | (1 << 30), 5}};
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    const Rgb before = s.palette()[9];
    EXPECT_EQ(ErrorOf([&] { s.SetPaletteEntry(9, c.colour); }), c.error) << c.colour;
    if (c.error != 0 || c.colour == -1) {
      EXPECT_EQ(s.palette()[9], before) << c.colour;
    } else {
      EXPECT_EQ(s.palette()[9], (Rgb{10, 20, 63}));
    }
  }
  Screen s = GraphicsScreen();
  // Entry numbers run from 0 to 255.
  EXPECT_EQ(ErrorOf([&] { s.SetPaletteEntry(256, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.SetPaletteEntry(-1, 0); }), 5);
}

TEST(ScreenPalette, TableIsCheckedBeforeAnyChange) {
  Screen s = GraphicsScreen();
  std::array<PackedColor, 256> table{};
  table.fill(5);
  // The bad colour sits late in the table, so applying entries one by one would already have
  // changed the first 200 before failing.
  table[200] = 64 << 8;  // (0,64,0)
  EXPECT_EQ(ErrorOf([&] { s.SetPalette(table); }), 5);
  EXPECT_EQ(s.palette(), DefaultPalette());

  table[200] = -1;
  table[3] = 1 + 2 * 256 + 3 * 65536;
  s.SetPalette(table);
  EXPECT_EQ(s.palette()[0], (Rgb{5, 0, 0}));
  EXPECT_EQ(s.palette()[3], (Rgb{1, 2, 3}));
  // -1 keeps this entry, which still has its default because the failed call changed nothing.
  EXPECT_EQ(s.palette()[200], DefaultPalette()[200]);
}

// ---- Text ----

TEST(ScreenText, GlyphsRepaintTheWholeCellIgnoringTheClip) {
  Screen s = GraphicsScreen();
  s.SetMessageArea(24, 25);
  // Colours both cells of row 24 that the text will use, so a glyph that left its background alone
  // would fail CellShows. It has to come before the clip, which would cut the box away.
  s.FillBox(0, 184, 15, 191, 9);
  SetCanvasClip(s);
  s.PrintText("A#", false);
  EXPECT_TRUE(CellShows(s, 24, 1, 'A'));
  EXPECT_TRUE(CellShows(s, 24, 2, '#'));
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 3);
  // Guards the checks above: if the glyph for A were empty, a blank cell would pass them.
  EXPECT_TRUE(std::any_of(Glyph('A').begin(), Glyph('A').end(), [](auto b) { return b != 0; }));
  EXPECT_EQ(Glyph('\x7f'), (std::array<std::uint8_t, 8>{}));
}

// Graphics text has 40 columns, 320 / 8. The B fills column 40 and the C opens the next row,
// leaving the cursor after it.
TEST(ScreenText, WrapsAfterColumn40) {
  Screen s = GraphicsScreen();
  s.SetMessageArea(24, 25);
  s.MoveCursor(24, 39);
  s.PrintText("ABC", false);
  EXPECT_TRUE(CellShows(s, 24, 39, 'A'));
  EXPECT_TRUE(CellShows(s, 24, 40, 'B'));
  EXPECT_TRUE(CellShows(s, 25, 1, 'C'));
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 2);
}

TEST(ScreenText, FullRowThenLineEndMovesOneRow) {
  Screen s = GraphicsScreen();
  s.SetMessageArea(24, 25);
  s.PrintText(std::string(40, 'x'), true);
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 1);
  // This check tells a delayed wrap from an immediate one. If the 40th character moved the cursor
  // down at once, the line end would then scroll the two-row window and the text would be gone
  // from row 24, with the cursor in the same place.
  EXPECT_TRUE(CellShows(s, 24, 40, 'x'));
}

// "ONE" is on row 24 and "TWO" on row 25 when the second line ends. The scroll pushes "ONE" out,
// moves "TWO" up and blanks row 25, pixels 192 to 199. Row 23 lies above the window and must not
// move.
TEST(ScreenText, LineEndOnBottomRowScrollsOnlyTheWindow) {
  Screen s = GraphicsScreen();
  s.SetMessageArea(24, 25);
  s.FillBox(0, 176, 319, 183, 7);  // row 23, outside the window
  s.PrintText("ONE", true);
  s.PrintText("TWO", true);
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_TRUE(CellShows(s, 24, 1, 'T'));
  EXPECT_TRUE(CellShows(s, 24, 3, 'O'));
  for (int x = 0; x < 320; ++x)
    for (int y = 192; y < 200; ++y) ASSERT_EQ(At(s, x, y), 0);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(At(s, x, 176), 7);

  // A wrap on the bottom row scrolls too.
  s.MoveCursor(25, 40);
  // The P is drawn in the last cell, and the Q forces the scroll that carries the P up to row 24.
  s.PrintText("PQ", false);
  EXPECT_TRUE(CellShows(s, 24, 40, 'P'));
  EXPECT_TRUE(CellShows(s, 25, 1, 'Q'));
  EXPECT_EQ(At(s, 0, 176), 7);
}

// A number gets a space in place of a plus sign, a minus if negative, and a space after it in both
// cases.
TEST(ScreenText, NumberForms) {
  const std::pair<long, const char*> cases[] = {
      {0, " 0 "}, {7, " 7 "}, {-12, "-12 "}, {32767, " 32767 "}, {-2147483648L, "-2147483648 "}};
  for (auto [value, text] : cases) EXPECT_EQ(NumberText(value), text);
  // Negating LONG_MIN would overflow a long, so the expected digits are built in unsigned
  // arithmetic.
  EXPECT_EQ(NumberText(LONG_MIN),
            "-" + std::to_string(static_cast<unsigned long>(LONG_MAX) + 1) + " ");
}

TEST(ScreenText, PrintNumberColumns) {
  Screen s = GraphicsScreen();
  s.SetMessageArea(24, 25);
  s.MoveCursor(24, 1);
  s.PrintNumber(5, false);
  s.PrintNumber(12, false);
  // The two numbers take 3 and 4 columns, so their own spaces separate them and the next one
  // starts at column 8. A negative number has no leading space, which puts the minus right there.
  const char want[] = " 5  12 ";
  for (int c = 0; c < 7; ++c) EXPECT_TRUE(CellShows(s, 24, c + 1, want[c])) << c;
  EXPECT_EQ(s.cursorColumn(), 8);
  s.PrintNumber(-3, true);
  EXPECT_TRUE(CellShows(s, 24, 8, '-'));
  EXPECT_EQ(s.cursorRow(), 25);
}

// With a window of rows 24 to 25 the cursor may go to those rows and to columns 1 to 40. A refused
// move leaves it where SetMessageArea put it, at (24, 1).
TEST(ScreenText, MoveCursorBounds) {
  struct Case {
    int row, column, error;
  };
  const Case cases[] = {{24, 1, 0}, {25, 40, 0}, {23, 1, 5}, {26, 1, 5},
                        {24, 0, 5}, {24, 41, 5}, {1, 1, 5}};
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    s.SetMessageArea(24, 25);
    EXPECT_EQ(ErrorOf([&] { s.MoveCursor(c.row, c.column); }), c.error) << c.row << "," << c.column;
    if (c.error) {
      EXPECT_EQ(s.cursorRow(), 24);
      EXPECT_EQ(s.cursorColumn(), 1);
    }
  }
  // Row 25 is allowed even outside the window; text mode has 80 columns.
  Screen s = GraphicsScreen();
  EXPECT_EQ(ErrorOf([&] { s.MoveCursor(25, 1); }), 0);
  EXPECT_EQ(ErrorOf([&] { s.MoveCursor(12, 40); }), 0);
  Screen t;
  EXPECT_EQ(ErrorOf([&] { t.MoveCursor(3, 80); }), 0);
  EXPECT_EQ(ErrorOf([&] { t.MoveCursor(3, 81); }), 5);
}

// Rows 24 and 25 are pixels 184 to 199, so 183 is the last line that must survive. The cursor
// returns to the top of the window, not of the screen.
TEST(ScreenText, ClearMessagesBlanksTheWindowOnly) {
  Screen s = GraphicsScreen();
  s.FillBox(0, 0, 319, 199, 6);
  s.SetMessageArea(24, 25);
  s.MoveCursor(25, 7);
  s.ClearMessages();
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(At(s, 0, 183), 6);
  EXPECT_EQ(At(s, 0, 184), 0);
  EXPECT_EQ(At(s, 319, 199), 0);
}

// The clip decides both effects. With one, its inside is blanked and the cursor stays; without
// one, the whole screen goes, message rows included, and the cursor moves to the top left of the
// window.
TEST(ScreenText, ClearDrawArea) {
  Screen s = GraphicsScreen();
  s.FillBox(0, 0, 319, 199, 6);
  s.SetMessageArea(24, 25);
  s.MoveCursor(25, 7);
  SetCanvasClip(s);
  s.ClearDrawArea();
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 7);
  s.ClearClip();
  EXPECT_EQ(At(s, 51, 1), 0);
  EXPECT_EQ(At(s, 318, 134), 0);
  EXPECT_EQ(At(s, 50, 1), 6);
  EXPECT_EQ(At(s, 318, 135), 6);
  s.ClearDrawArea();
  EXPECT_TRUE(Lit(s).empty());
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 1);
}

// Setting the window moves the cursor to its first cell. Reversed rows and row 0 are refused, and
// the old window remains.
TEST(ScreenText, SetMessageArea) {
  Screen s = GraphicsScreen();
  s.MoveCursor(10, 10);
  s.SetMessageArea(24, 25);
  EXPECT_EQ(s.windowTop(), 24);
  EXPECT_EQ(s.windowBottom(), 25);
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(ErrorOf([&] { s.SetMessageArea(25, 24); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.SetMessageArea(0, 5); }), 5);
  EXPECT_EQ(s.windowTop(), 24);
}

// ---- Change counter ----

TEST(ScreenVersion, RisesOnlyOnVisibleChange) {
  // The counter follows what can be seen, not which calls were made: drawing a colour over itself
  // or setting a clip leaves it alone. Each operation runs on the same prepared scene, described
  // in the loop below.
  struct Case {
    const char* name;
    std::function<void(Screen&)> op;
    bool changes;
    bool textFirst = false;  // "HI" printed at (24,1) beforehand
  };
  // Room for the 10 by 10 block that one case captures and puts back unchanged.
  std::vector<std::uint8_t> captured(4 + 100);
  const Case cases[] = {
      {"pixel, same colour", [](Screen& s) { s.SetPixel(100, 100, 3); }, false},
      {"pixel, new colour", [](Screen& s) { s.SetPixel(100, 100, 4); }, true},
      {"pixel outside clip", [](Screen& s) { s.SetPixel(10, 150, 4); }, false},
      {"fill box, same colour", [](Screen& s) { s.FillBox(60, 20, 70, 30, 3); }, false},
      {"fill box, new colour", [](Screen& s) { s.FillBox(60, 20, 70, 30, 1); }, true},
      {"line over same colour", [](Screen& s) { s.DrawLine(60, 20, 70, 30, 3); }, false},
      {"circle over itself", [](Screen& s) { s.DrawCircle(200, 60, 10.0, 1); }, false},
      {"clip", [](Screen& s) { s.SetClip(0, 0, 100, 100); }, false},
      {"palette, same value", [](Screen& s) { s.SetPaletteEntry(1, 42 << 16); }, false},
      {"palette, new value", [](Screen& s) { s.SetPaletteEntry(1, 41 << 16); }, true},
      {"flood fill, already painted", [](Screen& s) { s.FloodFill(200, 60, 3, 1); }, false},
      {"flood fill, new colour", [](Screen& s) { s.FloodFill(200, 60, 8, 1); }, true},
      {"put block, same pixels",
       [&captured](Screen& s) {
         s.CaptureBlock(55, 15, 64, 24, captured);
         s.PutBlock(55, 15, captured, PutAction::Pset);
       },
       false},
      {"put block, xor 0", [](Screen& s) { s.PutBlock(55, 15, Block(3, 3, 0), PutAction::Xor); },
       false},
      {"text, same text again",
       [](Screen& s) {
         s.MoveCursor(24, 1);
         s.PrintText("HI", false);
       },
       false, true},
      {"text, new text",
       [](Screen& s) {
         s.MoveCursor(24, 1);
         s.PrintText("HO", false);
       },
       true, true},
      {"clear messages, already blank", [](Screen& s) { s.ClearMessages(); }, false},
      {"graphics mode again", [](Screen& s) { s.SetGraphicsMode(); }, false},
      {"text mode", [](Screen& s) { s.SetTextMode(); }, true},
  };
  for (const Case& c : cases) {
    Screen s = GraphicsScreen();
    s.SetMessageArea(24, 25);
    SetCanvasClip(s);
    // The scene is a canvas of colour 3 with a circle of colour 1 on it. So a fill at (200,60)
    // with 3 finds nothing to change, while one with 8 does. The message rows lie below the clip
    // and stay blank unless text is asked for.
    s.FillBox(51, 1, 318, 134, 3);
    s.DrawCircle(200, 60, 10.0, 1);
    if (c.textFirst) s.PrintText("HI", false);
    const auto before = s.version();
    c.op(s);
    // Only a difference is tested, so an operation may raise the counter by more than one.
    EXPECT_EQ(s.version() != before, c.changes) << c.name;
  }
}

}  // namespace morvin
