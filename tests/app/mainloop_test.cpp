#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/tooltable.h"
#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// The names of the buttons shown highlighted.
std::string Highlighted(const Scenario& s) {
  std::string names;
  for (const ToolbarButton& b : ToolbarButtons) {
    if (s.pixel(b.seed.x, b.seed.y) == 7) names += std::string(names.empty() ? "" : " ") + b.name;
  }
  return names;
}

// Clicks at (x, y) for one mouse read and ends the script while the chosen operation runs.
std::string ButtonAt(int x, int y) {
  Scenario s;
  s.press(x, y, Scenario::Left, 1).at(200, 170, 0, 4);
  s.run();
  return Highlighted(s);
}

TEST(Toolbar, EachButtonsAreaHitsOnlyThatButton) {
  struct Case {
    Point at;
    const char* button;
  };
  const Case cases[] = {
      {{1, 1}, "L1"},    {{18, 18}, "L1"},  {{9, 20}, "L2"},   {{9, 37}, "L2"},  {{9, 39}, "L3"},
      {{9, 58}, "L4"},   {{9, 77}, "L5"},   {{9, 94}, "L5"},   {{9, 96}, "L6"},  {{9, 112}, "L6"},
      {{9, 114}, "L7"},  {{9, 130}, "L7"},  {{9, 132}, "L8"},  {{9, 148}, "L8"}, {{20, 9}, "R1"},
      {{38, 9}, "R1"},   {{25, 25}, "R2"},  {{25, 45}, "R3"},  {{25, 65}, "R4"}, {{25, 85}, "R5"},
      {{25, 100}, "R6"}, {{25, 120}, "R7"}, {{38, 148}, "R8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonAt(c.at.x, c.at.y), c.button) << c.at.x << "," << c.at.y;
  }
}

// The harness's button points are those of the program's table: each starts the button of its
// place in the table, which lights from the table's seed.
TEST(Toolbar, TheHarnessButtonPointsStartTheirButtonsOfTheTable) {
  ASSERT_EQ(ToolbarButtons.size(), Toolbar.size());
  for (std::size_t i = 0; i < Toolbar.size(); ++i) {
    const ToolbarButton& b = ToolbarButtons[i];
    EXPECT_EQ(b.seed.x, ButtonSeed(Toolbar[i].place).x) << b.name;
    EXPECT_EQ(b.seed.y, ButtonSeed(Toolbar[i].place).y) << b.name;
    EXPECT_EQ(ButtonAt(b.at.x, b.at.y), b.name) << b.at.x << "," << b.at.y;
  }
}

TEST(Toolbar, GapsAndEdgesHitNothing) {
  const Point gaps[] = {{19, 9},  {9, 19}, {9, 38},  {9, 57},  {9, 76}, {9, 95},   {9, 113},
                        {9, 131}, {9, 0},  {9, 149}, {9, 170}, {39, 9}, {30, 131}, {0, 9}};
  for (const Point& g : gaps) EXPECT_EQ(ButtonAt(g.x, g.y), "") << g.x << "," << g.y;
}

// A click that ends a tool chooses the next one: a later button in the same pass, an earlier one
// only in the next pass, so a click released at once never reaches it.
TEST(Toolbar, ButtonOrderDecidesWhetherTheEndingClickStartsTheNextTool) {
  {
    Scenario s;  // box (L3) ended by a one-read click on line (R3): the line tool starts
    s.click(BoxButton.x, BoxButton.y)
        .move(150, 60)
        .press(LineButton.x, LineButton.y, Scenario::Left, 1)
        .at(150, 60, 0, 4);
    s.run();
    EXPECT_EQ(Highlighted(s), "R3");
  }
  {
    Scenario s;  // line (R3) ended by a one-read click on box (L3): nothing starts
    s.click(LineButton.x, LineButton.y)
        .move(150, 60)
        .press(BoxButton.x, BoxButton.y, Scenario::Left, 1)
        .at(150, 60, 0, 4);
    s.run();
    EXPECT_EQ(Highlighted(s), "");
  }
  {
    Scenario s;  // the same click held: the box tool starts in the next pass
    s.click(LineButton.x, LineButton.y)
        .move(150, 60)
        .press(BoxButton.x, BoxButton.y)
        .at(150, 60, 0, 4);
    s.run();
    EXPECT_EQ(Highlighted(s), "L3");
  }
}

TEST(Toolbar, QuitAnsweredNoOnAButtonStartsThatButton) {
  Scenario s;
  s.click(QuitButton.x, QuitButton.y)
      .press(UndoButton.x, UndoButton.y, Scenario::Right)
      .at(150, 60, 0, 4);  // "no", on Undo
  s.run();
  // Quit cleared the position, so no later test of its pass hit; the next pass starts Undo.
  EXPECT_EQ(Highlighted(s), "L6");
  EXPECT_EQ(s.row(24).substr(0, 18), "Undo: Sure(L=Yes)?");
}

// The box, circle, ellipse and fill tools do not wait for the release: while the button is held
// they leave and start again, and the main loop's read or the tool's own one sees the release,
// by the length of the hold. Either way the tool runs on, highlighted, and draws.
TEST(Toolbar, NoWaitToolsRunAfterEveryClickWhicheverReadSeesTheRelease) {
  struct Case {
    const char* button;
    Point at;
    int buttons;
    Point stroke;  // a pixel the drag or the click paints
  };
  const Case cases[] = {
      {"L3", BoxButton, Scenario::Left, {110, 52}},
      {"L3", BoxButton, Scenario::Right, {105, 52}},
      {"L2", EllipseButton, Scenario::Left, {110, 50}},
      {"R2", CircleButton, Scenario::Left, {110, 50}},
      {"R4", FillButton, Scenario::Left, {200, 100}},
      {"R2", CircleButton, Scenario::Right, {110, 50}},
  };
  for (const Case& c : cases) {
    for (int reads = 1; reads <= 6; ++reads) {
      SCOPED_TRACE(std::string(c.button) + " buttons " + std::to_string(c.buttons) + ", held " +
                   std::to_string(reads) + " reads");
      Scenario s;
      s.press(c.at.x, c.at.y, c.buttons, reads).release();
      std::string highlighted;
      s.move(150, 60).then([&] { highlighted = Highlighted(s); });
      s.drag({100, 50}, {110, 55});
      s.run();
      EXPECT_EQ(highlighted, c.button);
      EXPECT_EQ(s.pixel(c.stroke.x, c.stroke.y), 15);
      // Inside the box: painted by the fill and by the box chosen with the right button only.
      const bool filled = c.at.y == 65 || (c.at.y == 45 && c.buttons == Scenario::Right);
      EXPECT_EQ(s.pixel(105, 52), filled ? 15 : 0);
    }
  }
}

// The fills that put the buttons out start where they always have, for the last two rows a row
// and two rows below the fill that lights the button. With a TOOLS.ICO in which that pixel is
// part of an outline (the file is the user's to draw), the fill from it paints nothing and the
// button stays lit after its tool ends; the other buttons go out as ever.
TEST(Toolbar, TheRepaintStartsFromItsOwnSeeds) {
  struct Case {
    std::vector<Point> outlined;  // pixels of TOOLS.ICO made colour 15
    Point button;
    int left, top;  // the button's area, 18 or 19 by 17
    bool staysLit;
  };
  const Case cases[] = {
      {{}, SprayButton, 1, 114, false},          {{}, BlockButton, 20, 114, false},
      {{}, FlipButton, 1, 132, false},           {{}, ZoomButton, 20, 132, false},
      {{{1, 115}}, SprayButton, 1, 114, true},   {{{20, 115}}, BlockButton, 20, 114, true},
      {{{1, 134}}, FlipButton, 1, 132, true},    {{{20, 134}}, ZoomButton, 20, 132, true},
      {{{1, 115}}, BlockButton, 20, 114, false}, {{{1, 114}, {1, 115}}, FlipButton, 1, 132, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button.x) + "," + std::to_string(c.button.y) + " with " +
                 std::to_string(c.outlined.size()) + " pixels outlined");
    Scenario s;
    std::vector<std::uint8_t> icon = s.fileBytes("TOOLS.ICO");
    const int width = (icon.at(7) | icon.at(8) << 8) / 8;
    for (const Point& o : c.outlined)
      icon.at(static_cast<std::size_t>(11 + o.y * width + o.x)) = 15;
    s.writeFile("TOOLS.ICO", icon);
    s.click(c.button.x, c.button.y).move(150, 60).click(LineButton.x, LineButton.y).move(150, 60);
    s.run();
    int lit = 0;
    for (int y = c.top; y < c.top + 17; ++y) {
      for (int x = c.left; x < c.left + 18; ++x) lit += s.pixel(x, y) == 7;
    }
    EXPECT_EQ(lit > 0, c.staysLit) << lit;
    EXPECT_EQ(Highlighted(s).find("R3") != std::string::npos, true);  // the line runs
  }
}

// Undo and Erase Screen answered with a click on a later button start it in the same pass, and
// it shows highlighted as every start does.
TEST(Toolbar, AButtonThatAnswersUndoOrEraseIsHighlighted) {
  for (const Point command : {UndoButton, EraseButton}) {
    for (const int answer : {Scenario::Left, Scenario::Right}) {
      SCOPED_TRACE(std::to_string(command.y) + " answered with " + std::to_string(answer));
      Scenario s;
      s.click(command.x, command.y).press(25, 45, answer).release().move(150, 60);
      s.run();
      EXPECT_EQ(Highlighted(s), "R3");
    }
  }
}

// A click that answers a refusal of the Load or Save tool acts where it is made: the pass goes on
// testing the rest of the toolbar with the whole of that reading, so a click on the canvas
// starts no button.
TEST(Toolbar, AClickThatAnswersARefusalStartsOnlyTheButtonItIsOn) {
  struct Case {
    const char* refusal;
    const char* typed;
    Point button;
    int buttons;
    const char* lit;  // the palette branches return without the tool's end, which clears it
  };
  const Case cases[] = {
      {"palette save over DEFAULT.PAL", "P\rDEFAULT\r", SaveButton, Scenario::Right, "R5"},
      {"palette load of no file", "P\rNOSUCH\r", LoadButton, Scenario::Left, "L5"},
      {"GIF load of no file", "G\rNOSUCH\r", LoadButton, Scenario::Left, ""},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.type(c.typed).click(c.button.x, c.button.y, c.buttons);
    // Below the tool's own button, level with later buttons of the table.
    s.click(150, 120).move(150, 121);
    s.run();
    EXPECT_EQ(Highlighted(s), c.lit) << c.refusal;
  }
}

}  // namespace

}  // namespace morvin
