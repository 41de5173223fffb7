/*
 * Runs the zoom tool from picking an area to putting the edited pixels back. A pick at (x,y) takes
 * the 30x20 pixels that start at (x+1,y+1), shows them unscaled as a preview at (51,1) and
 * magnified as a grid of 5x5 cells at (51,35). Clicks on the grid edit single pixels, and a left
 * click inside the preview ends the edit. The tests check these places against each other and
 * against the stored picture, mostly on a canvas filled with Pattern so that a shift by one pixel
 * shows.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// A point inside the preview; a left click there ends the edit.
constexpr Point EndTarget{60, 10};

// The grid point that edits cell (i, j).
Point Cell(int i, int j) {
  // Cell (i, j) is drawn from (51 + 5i, 35 + 5j), and this point is one pixel further in on both
  // axes. Column 51 itself edits nothing, so the cell's own corner would not do for i = 0. Cell(3,
  // 2) is (67,46).
  return {52 + 5 * i, 36 + 5 * j};
}

// Counts the canvas pixels that differ from expected; 0 means the whole canvas matches.
int CanvasMismatches(const Scenario& s, const std::function<int(int, int)>& expected) {
  int wrong = 0;
  for (int y = 1; y <= 134; ++y) {
    for (int x = 51; x <= 318; ++x) wrong += s.pixel(x, y) != expected(x, y);
  }
  return wrong;
}

// Pixel (x, y) of the full picture as a work file holding the whole screen stores it.
int StoredPixel(const Scenario& s, const char* file, int x, int y) {
  // Rows are 320 bytes long and start at (0,0), unlike the canvas files with their 268. Pixel
  // (104,53) is byte 11 + 53 * 320 + 104 = 17075.
  const std::vector<std::uint8_t> bytes = s.fileBytes(file);
  return bytes.at(static_cast<std::size_t>(7 + 4 + y * 320 + x));
}

bool ZoomDisplayShown(const Scenario& s) {
  // One sample from each part of the display's frames: right of the grid, above the grid and right
  // of the preview.
  return s.pixel(201, 100) == 15 && s.pixel(120, 34) == 15 && s.pixel(81, 10) == 15;
}

TEST(ZoomEditor, PicksTheAreaInsideTheOutlineWithinThePickerBounds) {
  struct Case {
    Point pick;
    bool picks;
  };
  // The last pick, (288,114), takes columns 289 to 318 and rows 115 to 134, ending exactly in the
  // canvas corner. One step further in either direction would take in the frame.
  const Case cases[] = {
      {{50, 0}, true},     // the area is the preview's own place
      {{288, 114}, true},  // the canvas's lower-right corner
      {{289, 114}, false}, {{288, 115}, false}, {{49, 50}, false},
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    s.click(ZoomButton.x, ZoomButton.y);
    // The last move gives the tool one more pointer position after the click.
    s.move(c.pick.x, c.pick.y).click(c.pick.x, c.pick.y).move(c.pick.x + 1, c.pick.y);
    s.run();
    EXPECT_EQ(ZoomDisplayShown(s), c.picks) << c.pick.x << "," << c.pick.y;
    EXPECT_EQ(s.exists("ZOOM.TMP"), c.picks) << c.pick.x << "," << c.pick.y;
    if (!c.picks) {
      // A refused pick must leave the canvas as it was, with no trace of the outline.
      EXPECT_EQ(CanvasMismatches(s, Pattern), 0) << c.pick.x << "," << c.pick.y;
      continue;
    }
    // The preview holds the area.
    for (int j = 0; j < 20; ++j) {
      for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(s.pixel(51 + i, 1 + j), Pattern(c.pick.x + 1 + i, c.pick.y + 1 + j))
            << c.pick.x << " " << i << "," << j;
      }
    }
    EXPECT_EQ(s.fileSize("ZOOM.TMP"), 64011u);
  }
}

TEST(ZoomEditor, ThePickingClickNeitherPaintsNorEndsTheEdit) {
  // The outline at (60,10) puts the pointer on the end target, at (100,50) on the grid.
  for (const Point pick : {Point{60, 10}, Point{100, 50}}) {
    // Both points also mean something to the editor that opens beneath the pointer, so the click
    // that picks must not be taken a second time as an edit or as the end.
    Scenario s;
    FillCanvas(s);
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(pick.x, pick.y).click(pick.x, pick.y).move(250, 100);
    s.run();
    EXPECT_TRUE(ZoomDisplayShown(s)) << pick.x;
    // Cell (9,3) is the one under (100,50). It must still show the pixel of the area, pick + 1 + 9
    // across and pick + 1 + 3 down, and not a painted 15.
    EXPECT_EQ(s.pixel(51 + 5 * 9 + 2, 35 + 5 * 3 + 2), Pattern(pick.x + 10, pick.y + 4)) << pick.x;
  }
}

TEST(ZoomEditor, TheGridShowsEachPreviewPixelAsAFiveByFiveCell) {
  Scenario s;
  FillCanvas(s);
  s.click(ZoomButton.x, ZoomButton.y);
  s.move(100, 50).click(100, 50).move(250, 100);
  s.run();
  // 30 by 20 cells of 5 pixels fill columns 51 to 200 and rows 35 to 134, so the frame beside the
  // grid is column 201 and the one above it row 34.
  for (int j = 0; j < 20; ++j) {
    for (int i = 0; i < 30; ++i) {
      const int colour = Pattern(101 + i, 51 + j);
      for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
          ASSERT_EQ(s.pixel(51 + 5 * i + dx, 35 + 5 * j + dy), colour) << i << "," << j;
        }
      }
    }
  }
  // The frames, and the canvas beside them untouched.
  EXPECT_EQ(s.pixel(201, 134), 15);
  EXPECT_EQ(s.pixel(81, 21), 15);
  EXPECT_EQ(s.pixel(120, 21), Pattern(120, 21));
  EXPECT_EQ(s.pixel(202, 100), Pattern(202, 100));
  EXPECT_EQ(s.pixel(100, 33), Pattern(100, 33));
  EXPECT_EQ(s.fileSize("BLOCK.TMP"), 64011u);
}

TEST(ZoomEditor, AButtonOnTheGridEditsTheCellUnderThePointer) {
  struct Case {
    Point at;
    std::optional<Point> cell;
  };
  // The cell is (x - 51) / 5 and (y - 35) / 5 in whole numbers: x = 55 gives 0, x = 56 gives 1 and
  // (199,134) gives (29,19). Column 51 is refused although cell 0 is drawn there, and so is column
  // 200 at the other end. Row 35 does count.
  const Case cases[] = {
      {{51, 36}, std::nullopt},  {{52, 36}, Point{0, 0}},     {{52, 35}, Point{0, 0}},
      {{52, 39}, Point{0, 0}},   {{52, 40}, Point{0, 1}},     {{55, 36}, Point{0, 0}},
      {{56, 36}, Point{1, 0}},   {{199, 134}, Point{29, 19}}, {{200, 100}, std::nullopt},
      {{100, 34}, std::nullopt}, {{100, 135}, std::nullopt},
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(100, 50).click(100, 50).move(c.at.x, c.at.y).click(c.at.x, c.at.y).move(250, 100);
    s.run();
    for (int j = 0; j < 20; ++j) {
      for (int i = 0; i < 30; ++i) {
        const bool edited = c.cell && c.cell->x == i && c.cell->y == j;
        // The loop covers the whole area, so a click that edits a neighbour as well, or edits when
        // it should not, fails too.
        const int colour = edited ? 15 : Pattern(101 + i, 51 + j);
        ASSERT_EQ(s.pixel(51 + i, 1 + j), colour) << c.at.x << "," << c.at.y;
        // The preview and the grid have to change together; this sample is in the bottom row of
        // the cell.
        ASSERT_EQ(s.pixel(51 + 5 * i + 2, 35 + 5 * j + 4), colour) << c.at.x << "," << c.at.y;
      }
    }
  }
}

TEST(ZoomEditor, TheRightButtonPaintsBlackAndHeldButtonsPaintEveryCellPassed) {
  Scenario s;
  FillCanvas(s);
  s.click(ZoomButton.x, ZoomButton.y);
  s.move(100, 50).click(100, 50);
  s.press(52, 36);
  // The pointer goes from column 52 to 70 in single steps with the button down. (70 - 51) / 5 = 3,
  // so cells 0 to 3 turn white and cell 4 keeps its pattern.
  for (int x = 53; x <= 70; ++x) s.move(x, 36, 1);
  s.release();
  const Point c = Cell(2, 0);
  s.click(c.x, c.y, Scenario::Right);
  s.click(EndTarget.x, EndTarget.y, Scenario::Right);  // the right button does not end the edit
  s.move(250, 100);
  s.run();
  EXPECT_TRUE(ZoomDisplayShown(s));
  // Cell 2 is black from the right click that came after the white stroke.
  const int expected[] = {15, 15, 0, 15};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.pixel(51 + i, 1), expected[i]) << i;
    EXPECT_EQ(s.pixel(53 + 5 * i, 37), expected[i]) << i;
  }
  EXPECT_EQ(s.pixel(55, 1), Pattern(105, 51));
  EXPECT_EQ(s.pixel(51, 2), Pattern(101, 52));
}

TEST(ZoomEditor, TheEndTargetPutsTheEditedAreaBackIntoTheWholePicture) {
  struct Case {
    Point click;
    bool ends;
  };
  // The target is the preview from (52,2) to (80,19); the refused points each lie one pixel
  // outside one of its four sides.
  const Case cases[] = {{{52, 2}, true},   {{80, 19}, true}, {{51, 10}, false},
                        {{81, 10}, false}, {{60, 1}, false}, {{60, 20}, false}};
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(100, 50).click(100, 50);
    const Point cell = Cell(3, 2);
    s.click(cell.x, cell.y).click(c.click.x, c.click.y).move(250, 110);
    s.run();
    EXPECT_EQ(ZoomDisplayShown(s), !c.ends) << c.click.x << "," << c.click.y;
    if (!c.ends) continue;
    // Cell (3,2) of the area picked at (100,50) is picture pixel (101 + 3, 51 + 2) = (104,53).
    const auto edited = [](int x, int y) { return x == 104 && y == 53 ? 15 : Pattern(x, y); };
    EXPECT_EQ(CanvasMismatches(s, edited), 0) << c.click.x << "," << c.click.y;
    // The stored picture must hold the edit too, not just the screen; the pixel beside it shows
    // that the row was not shifted.
    EXPECT_EQ(StoredPixel(s, "FULL.TMP", 104, 53), 15);
    EXPECT_EQ(StoredPixel(s, "FULL.TMP", 105, 53), Pattern(105, 53));
    EXPECT_FALSE(s.state().fullScreen);
  }
}

TEST(ZoomEditor, APickInTheFullScreenEndsInTheNormalViewWithTheWholePictureEdited) {
  {
    // Outside the canvas: the edit lands in the stored picture.
    Scenario s;
    s.click(ZoomButton.x, ZoomButton.y);
    // Escape enters the full screen, where (10,150) can be picked although it is not on the
    // canvas.
    s.move(200, 100).escape().move(10, 150).click(10, 150);
    const Point cell = Cell(0, 0);
    s.move(cell.x, cell.y);
    // Checked while the edit is still open: the pick itself has already brought the normal view
    // back.
    s.then([&s] { EXPECT_FALSE(s.state().fullScreen); });
    s.click(cell.x, cell.y).click(EndTarget.x, EndTarget.y).move(250, 110);
    // The edited pixel (11,151) is outside the canvas, so the full screen is opened again to see
    // it.
    s.move(251, 110).escape().move(252, 110);
    s.run();
    EXPECT_TRUE(s.state().fullScreen);
    EXPECT_EQ(s.pixel(11, 151), 15);
    EXPECT_EQ(s.pixel(12, 151), 0);
  }
  {
    // Inside the canvas area: the canvas shows the edit when the zoom edit ends.
    Scenario s;
    FillCanvas(s);
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(200, 100).escape().move(100, 50).click(100, 50);
    // Cell (5,6) lands on picture pixel (101 + 5, 51 + 6) = (106,57).
    const Point cell = Cell(5, 6);
    s.click(cell.x, cell.y).click(EndTarget.x, EndTarget.y).move(250, 110);
    s.run();
    EXPECT_FALSE(s.state().fullScreen);
    EXPECT_EQ(
        CanvasMismatches(s, [](int x, int y) { return x == 106 && y == 57 ? 15 : Pattern(x, y); }),
        0);
  }
  {
    // Beyond x = 289 or y = 179 the full screen picks nothing.
    Scenario s;
    s.click(ZoomButton.x, ZoomButton.y);
    // (290,50) and (100,180) are each one step past a limit. From x = 289 and y = 179 the area
    // already reaches column 319 and row 199, the last of the screen.
    s.move(200, 100).escape().move(290, 50).click(290, 50).move(100, 180).click(100, 180);
    s.move(101, 180);
    s.run();
    EXPECT_TRUE(s.state().fullScreen);
    EXPECT_FALSE(s.exists("ZOOM.TMP"));
  }
}

TEST(ZoomEditor, APickInTheFullScreenKeepsTheMessageRowsOfThePicture) {
  // The zoom area (101,171)-(130,190) reaches into the message rows, which are picture here.
  Scenario s;
  s.click(ZoomButton.x, ZoomButton.y);
  s.move(200, 100).escape().move(100, 170).click(100, 170);
  // The last row of the area: cell (0,19) is picture pixel (101,190).
  const Point cell = Cell(0, 19);
  s.click(cell.x, cell.y).click(EndTarget.x, EndTarget.y).move(250, 110);
  // Zooms the same area a second time without editing it, so the pixel must also survive being
  // read from the picture and put back.
  s.escape().move(100, 170).click(100, 170).click(EndTarget.x, EndTarget.y).move(250, 110);
  s.run();
  EXPECT_FALSE(s.state().fullScreen);
  EXPECT_EQ(StoredPixel(s, "FULL.TMP", 101, 190), 15);
}

TEST(ZoomEditor, ThePointerIsHiddenOnceForEachStayInsideThePickerBounds) {
  struct Case {
    std::vector<Point> path;
    bool shown;
  };
  // Several moves inside count as one stay, so a single step outside has to bring the pointer
  // back. Returning inside hides it again, and (289,50) is the first column that counts as
  // outside.
  const Case cases[] = {
      {{{100, 50}}, false},
      {{{100, 50}, {101, 51}, {102, 52}, {300, 50}}, true},
      {{{100, 50}, {300, 50}, {288, 114}}, false},
      {{{100, 50}, {289, 50}}, true},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.click(ZoomButton.x, ZoomButton.y);
    for (const Point& pt : c.path) s.move(pt.x, pt.y);
    s.run();
    EXPECT_EQ(s.program().machine.mouse().shown(), c.shown) << c.path.back().x;
  }
  {
    Scenario s;  // after a zoom edit ended inside the bounds
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(100, 50).click(100, 50).click(EndTarget.x, EndTarget.y).move(61, 10);
    s.move(300, 60);
    s.run();
    EXPECT_TRUE(s.program().machine.mouse().shown());
  }
  {
    Scenario s;  // the full screen leaves it visible, and so does leaving the tool
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(100, 50).escape().move(101, 50);
    s.run();
    EXPECT_TRUE(s.state().fullScreen);
    EXPECT_TRUE(s.program().machine.mouse().shown());
  }
  {
    Scenario s;
    s.click(ZoomButton.x, ZoomButton.y);
    s.move(100, 50).click(19, 50).move(150, 160);
    s.run();
    EXPECT_TRUE(s.program().machine.mouse().shown());
    EXPECT_EQ(s.pixel(20, 132), 0);  // the tool was left
  }
}

TEST(ZoomEditor, TheColourBarChoosesTheColourWhileEditing) {
  Scenario s;
  s.click(ZoomButton.x, ZoomButton.y);
  s.move(100, 50).click(100, 50);
  // Swatches are 19 pixels apart from column 61, and 5 more lands inside one: 61 + 76 + 5 = 142.
  s.click(61 + 19 * 4 + 5, 150);  // swatch 4
  const Point cell = Cell(1, 1);
  s.click(cell.x, cell.y).move(250, 110);
  s.run();
  EXPECT_EQ(s.state().foreColor, 4);
  // The new colour shows in both places of cell (1,1), the preview pixel (52,2) and the grid cell
  // around (58,42).
  EXPECT_EQ(s.pixel(52, 2), 4);
  EXPECT_EQ(s.pixel(58, 42), 4);
}

}  // namespace

TEST(ZoomEditor, TheWindowShowsThePickerOutlineWhileTheScreenKeepsTheCanvas) {
  Scenario s;
  FillCanvas(s);
  s.click(ZoomButton.x, ZoomButton.y).move(120, 50, 20);
  s.run();
  // The outline must not be in the screen's own pixels, or it would become part of the picture.
  EXPECT_EQ(CanvasMismatches(s, Pattern), 0);
  const auto& shown = s.backend().shownPixels();
  auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * Screen::Width + x)]; };
  // The outline is 32 by 22 pixels around the 30x20 area. The corners are counted with the two
  // rows, so the columns add just 20 each: 104 in total.
  int outline = 0, inside = 0;
  for (int x = 120; x <= 151; ++x) outline += (at(x, 50) == 15) + (at(x, 71) == 15);
  for (int y = 51; y <= 70; ++y) outline += (at(120, y) == 15) + (at(151, y) == 15);
  for (int y = 51; y <= 70; ++y) {
    for (int x = 121; x <= 150; ++x) inside += at(x, y) == Pattern(x, y);
  }
  EXPECT_EQ(outline, 2 * 32 + 2 * 20);
  EXPECT_EQ(inside, 30 * 20);  // the area to pick, as it is
}

}  // namespace morvin
