// Every press and release counts: what a quick hand does while the program is busy reaches the
// host as one burst between two polls, and whichever poll takes it (a mouse read, or the key
// check of a tool's pass), the program reads each state of it in turn.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

using State = Scenario::State;

// Moves there with no button, presses, passes through the points and lets go at the last one.
std::vector<State> Stroke(Point from, const std::vector<Point>& through) {
  std::vector<State> states{{from.x, from.y, 0}, {from.x, from.y, Scenario::Left}};
  for (const Point& p : through) states.push_back({p.x, p.y, Scenario::Left});
  const Point end = through.empty() ? from : through.back();
  states.push_back({end.x, end.y, 0});
  return states;
}

std::vector<State> Click(Point at) {
  return Stroke(at, {});
}

struct Case {
  const char* what;
  std::function<void(Scenario&, PollKind)> script;
  std::vector<Point> lit;    // white afterwards
  std::vector<Point> unlit;  // black afterwards
  std::function<bool(Scenario&)> also = nullptr;
};

// A line from (60,20) to (100,20) drawn the slow way, for the tools that move pictures.
void SlowLine(Scenario& s) {
  s.click(LineButton.x, LineButton.y).drag({60, 20}, {100, 20});
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"line",
       [](Scenario& s, PollKind k) {
         s.click(LineButton.x, LineButton.y).move(150, 60);
         s.burst(Stroke({60, 20}, {{80, 25}, {100, 30}}), k).move(200, 100);
       },
       {{60, 20}, {80, 25}, {100, 30}},
       {{150, 60}}},
      {"box",
       [](Scenario& s, PollKind k) {
         ChooseNoWait(s, BoxButton, MainLoopFirst).move(250, 100);
         s.burst(Stroke({140, 30}, {{150, 35}, {160, 40}}), k).move(200, 100);
       },
       {{140, 30}, {160, 40}, {150, 30}, {140, 35}},
       {{150, 35}}},
      {"circle",
       [](Scenario& s, PollKind k) {
         ChooseNoWait(s, CircleButton, MainLoopFirst).move(250, 100);
         s.burst(Stroke({120, 80}, {{130, 80}, {140, 80}}), k).move(200, 120);
       },
       {{140, 80}, {100, 80}},
       {{120, 80}}},
      {"ellipse",
       [](Scenario& s, PollKind k) {
         ChooseNoWait(s, EllipseButton, MainLoopFirst).move(150, 60);
         s.burst(Stroke({220, 90}, {{240, 100}, {260, 110}}), k).move(150, 60);
       },
       {{260, 90}, {180, 90}, {220, 110}, {220, 70}},
       {{220, 90}}},
      {"brush",
       [](Scenario& s, PollKind k) {
         s.click(BrushButton.x, BrushButton.y).move(150, 60);
         s.burst(Stroke({60, 100}, {{75, 100}, {90, 100}}), k).move(200, 120);
       },
       {{60, 100}, {75, 100}, {90, 100}},
       {{150, 60}}},
      {"fill",
       [](Scenario& s, PollKind k) {
         ChooseNoWait(s, BoxButton, MainLoopFirst).drag({140, 30}, {160, 40});
         ChooseNoWait(s, FillButton, MainLoopSecond).move(250, 100);
         s.burst(Click({150, 35}), k).move(250, 100);
       },
       {{150, 35}, {141, 31}, {159, 39}},
       {{200, 100}, {139, 35}}},
      {"block: a selection and a paste, each one burst",
       [](Scenario& s, PollKind k) {
         SlowLine(s);
         s.click(BlockButton.x, BlockButton.y).move(150, 100);
         s.burst(Stroke({56, 15}, {{63, 20}, {70, 25}}), k).move(190, 60);
         s.burst(Click({200, 60}), k).move(250, 110);
       },
       // Row 20 of the picture is row 5 of the block, columns 4..14 of it lit.
       {{204, 65}, {214, 65}, {60, 20}, {100, 20}},
       {{203, 65}, {215, 65}, {204, 60}}},
      {"flip: the selection one burst",
       [](Scenario& s, PollKind k) {
         SlowLine(s);
         s.click(FlipButton.x, FlipButton.y).move(150, 100);
         s.burst(Stroke({56, 15}, {{80, 25}, {104, 35}}), k).move(200, 100);
       },
       // Rows 15..35 mirrored: row 20 becomes row 30.
       {{60, 30}, {100, 30}},
       {{60, 20}, {100, 20}}},
      {"zoom: the pick, a cell and the end target, each one burst",
       [](Scenario& s, PollKind k) {
         s.click(ZoomButton.x, ZoomButton.y).move(250, 120);
         s.burst(Click({100, 50}), k).move(150, 100);
         // The edit reads only the mouse.
         s.burst(Click({67, 46}), PollKind::MouseRead).move(150, 100);  // cell (3,2): (104,53)
         s.burst(Click({60, 10}), PollKind::MouseRead).move(250, 110);
       },
       {{104, 53}},
       {{105, 53}, {104, 52}, {201, 100}}},
      {"a toolbar click from the main loop chooses the tool",
       [](Scenario& s, PollKind) {
         s.move(150, 60);
         s.burst(Click(LineButton), PollKind::MouseRead).move(150, 60);  // it checks no key
         s.drag({60, 50}, {100, 50});
       },
       {{60, 50}, {80, 50}, {100, 50}},
       {},
       [](Scenario& s) { return s.pixel(20, 39) == 7; }},  // the line's button highlighted
      {"a toolbar click in a running tool ends it and chooses a tool later in the table",
       [](Scenario& s, PollKind k) {
         s.click(LineButton.x, LineButton.y).move(150, 60);
         s.burst(Click(ZoomButton), k).move(150, 60);
         s.click(100, 50).move(150, 100);  // a zoom pick, which a line tool would draw
       },
       {{201, 100}, {120, 34}},  // the zoom display's frames
       {{100, 50}},
       [](Scenario& s) { return s.pixel(20, 132) == 7 && s.pixel(20, 39) == 0; }},
  };
  return cases;
}

}  // namespace

TEST(Bursts, EveryStateOfABurstIsReadWhicheverPollTakesIt) {
  for (const PollKind arrivesAt : {PollKind::KeyCheck, PollKind::MouseRead}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.what) +
                   (arrivesAt == PollKind::KeyCheck ? ", in a key check" : ", in a mouse read"));
      Scenario s;
      c.script(s, arrivesAt);
      s.run();
      for (const Point& p : c.lit) EXPECT_EQ(s.pixel(p.x, p.y), 15) << p.x << "," << p.y;
      for (const Point& p : c.unlit) EXPECT_EQ(s.pixel(p.x, p.y), 0) << p.x << "," << p.y;
      if (c.also) {
        EXPECT_TRUE(c.also(s));
      }
    }
  }
}

}  // namespace morvin
