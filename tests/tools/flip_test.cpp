#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// Chooses the tool with the right button and answers the axis prompt.
void ChooseFlip(Scenario& s, const std::string& axis) {
  s.press(FlipButton.x, FlipButton.y, Scenario::Right, 1).type(axis + "\r").release();
}

// A press at from and the release at to: the reading that ends the selection sets the end.
void FlipBox(Scenario& s, Point from, Point to) {
  s.press(from.x, from.y).at(to.x, to.y, 0);
}

struct Box {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};

// The pattern with the box mirrored left to right or top to bottom.
std::function<int(int, int)> Flipped(Box b, bool horizontal) {
  return [b, horizontal](int x, int y) {
    if (!b.contains(x, y)) return Pattern(x, y);
    return horizontal ? Pattern(b.x1 + b.x2 - x, y) : Pattern(x, b.y1 + b.y2 - y);
  };
}

int CanvasMismatches(const Scenario& s, const std::function<int(int, int)>& expected) {
  int wrong = 0;
  for (int y = 1; y <= 134; ++y) {
    for (int x = 51; x <= 318; ++x) wrong += s.pixel(x, y) != expected(x, y);
  }
  return wrong;
}

std::string Row(std::string text) {
  text.resize(40, ' ');
  return text;
}

TEST(FlipTool, MirrorsColumnsOrRowsByTheAnswer) {
  struct Case {
    std::optional<std::string> answer;  // none: chosen with the left button
    Box box;
    bool horizontal;
  };
  const Case cases[] = {
      {"h", {52, 10, 55, 30}, true},  // columns 52..55: 52<->55, 53<->54
      {"H", {53, 10, 57, 20}, true},  // odd width: the middle column stays
      {"h", {60, 40, 60, 50}, true},  // the start's own column: nothing changes
      {"v", {100, 10, 120, 15}, false},
      {"x", {100, 10, 120, 14}, false},           // odd height
      {"", {100, 10, 100, 20}, false},            // one pixel wide: the column reversed
      {std::nullopt, {100, 10, 120, 10}, false},  // the start's own row; "V" from start-up
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    if (c.answer) {
      ChooseFlip(s, *c.answer);
    } else {
      s.click(FlipButton.x, FlipButton.y);
    }
    FlipBox(s, {c.box.x1, c.box.y1}, {c.box.x2, c.box.y2});
    s.move(200, 100);
    s.run();
    EXPECT_EQ(CanvasMismatches(s, Flipped(c.box, c.horizontal)), 0)
        << c.answer.value_or("(left)") << " " << c.box.x1 << "," << c.box.y1;
    EXPECT_EQ(s.state().flipAxis, c.answer.value_or("V"));
  }
}

TEST(FlipTool, AReleaseAtRestIsNoticedAtTheNextMovementWhichSetsTheEnd) {
  Scenario s;
  FillCanvas(s);
  ChooseFlip(s, "h");
  s.press(100, 50).move(110, 60).release().move(113, 62).move(200, 100);
  s.run();
  EXPECT_EQ(CanvasMismatches(s, Flipped({100, 50, 113, 62}, true)), 0);
}

TEST(FlipTool, TheModesShowThePointerAndItsPositionDifferentlyWhileSelecting) {
  struct Case {
    std::string axis;
    Point at;  // left button held since the press at (100,50)
    bool pointerShown;
    std::string readout;
  };
  const Case cases[] = {
      {"h", {90, 40}, true, " 49  49 "},    // no outline: pointer up, readout of the press
      {"h", {120, 60}, false, " 69  59 "},  // the outline is up with the pointer hidden
      {"v", {90, 40}, false, " 39  39 "},   // hidden throughout, readout on every step
      {"v", {120, 60}, false, " 69  59 "},
  };
  for (const Case& c : cases) {
    Scenario s;
    ChooseFlip(s, c.axis);
    s.press(100, 50).move(c.at.x, c.at.y);
    s.run();
    EXPECT_EQ(s.program().machine.mouse().shown(), c.pointerShown) << c.axis << c.at.x;
    EXPECT_EQ(s.row(24), Row(c.readout)) << c.axis << c.at.x;
  }
}

TEST(FlipTool, FlippingTwiceRestoresAndTheRightButtonTakesTheLastFlipBack) {
  for (const char* axis : {"h", "v"}) {
    {
      Scenario s;
      FillCanvas(s);
      ChooseFlip(s, axis);
      FlipBox(s, {70, 20}, {101, 47});
      FlipBox(s, {70, 20}, {101, 47});
      s.move(200, 100);
      s.run();
      EXPECT_EQ(CanvasMismatches(s, Pattern), 0) << axis;
    }
    {
      Scenario s;
      FillCanvas(s);
      ChooseFlip(s, axis);
      FlipBox(s, {150, 20}, {180, 60});
      FlipBox(s, {70, 20}, {101, 47});
      s.click(200, 100, Scenario::Right).click(200, 100, Scenario::Right);
      s.run();
      EXPECT_EQ(CanvasMismatches(s, Flipped({150, 20, 180, 60}, axis[0] == 'h')), 0) << axis;
    }
  }
}

TEST(FlipTool, AReleaseLeftOfOrAboveTheStartFlipsNothing) {
  for (const char* axis : {"h", "v"}) {
    for (const Point to : {Point{90, 60}, Point{110, 40}, Point{90, 40}}) {
      Scenario s;
      FillCanvas(s);
      ChooseFlip(s, axis);
      FlipBox(s, {100, 50}, to);
      s.move(200, 100);
      s.run();
      EXPECT_EQ(CanvasMismatches(s, Pattern), 0) << axis << " " << to.x << "," << to.y;
      EXPECT_FALSE(s.state().fullScreen);
    }
  }
}

TEST(FlipTool, APressStartsAFlipOnlyInsideTheModesBounds) {
  enum Outcome { Nothing, Flip, Error };
  struct Case {
    std::string axis;
    Point from, to;
    Outcome outcome;
  };
  const Case cases[] = {
      // Column 318: the horizontal flip starts there (and refuses the release beyond the
      // canvas), the vertical one does not start.
      {"h", {318, 50}, {319, 60}, Error},  {"v", {318, 50}, {319, 60}, Nothing},
      {"v", {317, 50}, {318, 60}, Flip},   {"h", {100, 1}, {110, 10}, Nothing},
      {"v", {100, 1}, {110, 10}, Nothing}, {"h", {100, 2}, {110, 10}, Flip},
      {"v", {100, 2}, {110, 10}, Flip},    {"h", {51, 50}, {60, 60}, Flip},
      {"v", {50, 50}, {60, 60}, Nothing},
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    ChooseFlip(s, c.axis);
    FlipBox(s, c.from, c.to);
    s.move(200, 100);
    s.run();
    const Box box{c.from.x, c.from.y, c.to.x, c.to.y};
    const std::string where =
        c.axis + " " + std::to_string(c.from.x) + "," + std::to_string(c.from.y);
    EXPECT_EQ(CanvasMismatches(s, c.outcome == Flip ? Flipped(box, c.axis == "h") : Pattern), 0)
        << where;
    EXPECT_EQ(s.row(24) == Row("Error Number 5 - Command Cancelled."), c.outcome == Error) << where;
  }
}

TEST(FlipTool, AReleaseBeyondTheCanvasIsRefusedBeforeAnythingChanges) {
  struct Case {
    std::string axis;
    Point to;
  };
  const Case cases[] = {{"h", {319, 100}},
                        {"h", {200, 135}},
                        {"v", {319, 100}},
                        {"v", {200, 140}},
                        {"h", {319, 135}}};
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    ChooseFlip(s, c.axis);
    FlipBox(s, {150, 60}, c.to);
    s.run();
    EXPECT_EQ(s.row(24), Row("Error Number 5 - Command Cancelled.")) << c.axis << c.to.x;
    EXPECT_EQ(CanvasMismatches(s, Pattern), 0) << c.axis << c.to.x;
  }
}

TEST(FlipTool, InTheFullScreenAnyRectangleOnTheScreenFlips) {
  // Across the canvas edge: the black picture left of the canvas comes in from the left.
  Scenario s;
  FillCanvas(s);
  ChooseFlip(s, "h");
  s.move(200, 100).escape().move(201, 100);
  FlipBox(s, {40, 30}, {61, 40});
  s.move(200, 100);
  s.run();
  ASSERT_TRUE(s.state().fullScreen);
  for (int y = 30; y <= 40; ++y) {
    for (int x = 40; x <= 61; ++x) {
      const int mirror = 101 - x;
      EXPECT_EQ(s.pixel(x, y), mirror >= 51 ? Pattern(mirror, y) : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(s.pixel(62, 30), Pattern(62, 30));
}

TEST(FlipTool, EntryWritesTheUndoAndBlockFiles) {
  Scenario s;
  s.click(FlipButton.x, FlipButton.y).move(200, 100);
  s.run();
  EXPECT_EQ(s.fileSize("UNDO2.BSV"), 64011u);
  EXPECT_EQ(s.fileSize("BLOCK.TMP"), 64011u);
  EXPECT_EQ(s.row(24).substr(0, 10), " 149  99  ");
}

}  // namespace

}  // namespace morvin
