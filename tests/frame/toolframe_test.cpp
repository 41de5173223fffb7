#include <gtest/gtest.h>

#include <vector>

#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

TEST(ShowPointerPos, ReadoutShowsCanvasCoordinatesAndKeepsLongerLeftovers) {
  struct Case {
    std::vector<Point> path;
    std::string row24;
  };
  const Case cases[] = {
      {{{51, 1}}, " 0  0 "},
      {{{318, 134}}, " 267  133 "},
      {{{151, 100}, {60, 5}}, " 9  4 99 "},
      {{{151, 100}, {50, 60}}, ""},  // the frame counts as outside: rows cleared
      {{{151, 100}, {100, 135}}, ""},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.click(LineButton.x, LineButton.y);
    for (const Point& pt : c.path) s.move(pt.x, pt.y);
    s.run();
    std::string expected = c.row24;
    expected.resize(40, ' ');
    EXPECT_EQ(s.row(24), expected) << c.path.back().x << "," << c.path.back().y;
  }
}

TEST(ShowPointerPos, EscapeAndTheMiddleButtonAloneSwitchViews) {
  {
    Scenario s;
    s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(151, 60);
    s.run();
    EXPECT_TRUE(s.state().fullScreen);
    EXPECT_FALSE(s.screen().clip().has_value());
  }
  {
    Scenario s;
    // a press read once switches
    s.click(LineButton.x, LineButton.y).press(150, 60, Scenario::Middle, 1).release();
    s.run();
    EXPECT_TRUE(s.state().fullScreen);
  }
  {
    Scenario s;  // middle with left is no switch
    s.click(LineButton.x, LineButton.y).at(300, 150, 5, 2).move(301, 150);
    s.run();
    EXPECT_FALSE(s.state().fullScreen);
  }
  {
    Scenario s;  // and back: clip set again, message rows blank
    s.click(LineButton.x, LineButton.y)
        .move(150, 60)
        .escape()
        .move(151, 60)
        .escape()
        .move(300, 150);
    s.run();
    EXPECT_FALSE(s.state().fullScreen);
    ASSERT_TRUE(s.screen().clip().has_value());
    EXPECT_EQ(s.screen().clip()->x1, 51);
  }
}

// The middle button switches on its press; held, it does nothing more until it is released.
TEST(ShowPointerPos, EachPressOfTheMiddleButtonSwitchesOnce) {
  struct Case {
    std::vector<int> holds;  // reads of each middle press, a release of 3 reads between them
    bool fullScreen;         // the view the presses end in
  };
  for (const Case& c :
       {Case{{1}, true}, Case{{40}, true}, Case{{2, 30}, false}, Case{{5, 5, 60}, true}}) {
    Scenario s;
    s.click(LineButton.x, LineButton.y).move(150, 60);
    for (int reads : c.holds) s.press(150, 60, Scenario::Middle, reads).release(3);
    s.run();
    EXPECT_EQ(s.state().fullScreen, c.fullScreen) << c.holds.size() << " presses";
  }
}

TEST(ToolFrame, InTheFullScreenViewTheToolColumnDoesNotEndTheTool) {
  Scenario s;
  s.click(LineButton.x, LineButton.y)
      .move(150, 60)
      .escape()
      .move(151, 60)
      .click(9, 9)
      .move(100, 100);
  s.run();
  EXPECT_TRUE(s.state().fullScreen);
  EXPECT_EQ(s.pixel(9, 9), 15);  // the click drew a one-pixel line instead
}

TEST(ToolFrame, FailedEntryWritesReportTheErrorAndTheProgramGoesOn) {
  Scenario s;
  std::vector<std::uint8_t> before, during;
  std::string message;
  std::unique_ptr<FileSizeLimit> full;
  s.move(150, 60).then([&] {
    before = s.fileBytes("UNDO2.BSV");
    full = std::make_unique<FileSizeLimit>(1000);
  });
  s.click(LineButton.x, LineButton.y).move(150, 60);
  s.then([&] {
    full->lift();
    during = s.fileBytes("UNDO2.BSV");
    message = s.row(24);
  });
  s.click(150, 60).click(LineButton.x, LineButton.y).move(150, 60);
  s.run();
  EXPECT_EQ(during, before);
  EXPECT_EQ(message.substr(0, 37), "Error Number 61 - Command Cancelled. ");
  EXPECT_EQ(s.pixel(20, 39), 7);  // the line tool started again afterwards
  EXPECT_EQ(s.row(25), std::string(40, ' '));
}

}  // namespace

}  // namespace morvin
