#include "hosts/mouseevents.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace morvin {

namespace {

struct Reading {
  int rawX, y, buttons;
  bool operator==(const Reading&) const = default;
};

std::vector<Reading> Readings(MouseEvents& events, int polls) {
  std::vector<Reading> out;
  Reading r{320, 100, 0};
  for (int i = 0; i < polls; ++i) {
    events.Apply(r.rawX, r.y, r.buttons);
    out.push_back(r);
  }
  return out;
}

}  // namespace

// A burst of events between two polls comes out one button transition per poll, each where it
// happened; motions between transitions move the pointer on.
TEST(MouseEvents, EachTransitionIsReportedAtItsOwnPositionInOrder) {
  struct Case {
    const char* what;
    std::function<void(MouseEvents&)> burst;
    std::vector<Reading> expected;
  };
  const std::vector<Case> cases{
      {"motions only: the last position",
       [](MouseEvents& e) {
         e.Motion(10, 10);
         e.Motion(20, 30);
       },
       {{20, 30, 0}, {20, 30, 0}}},
      {"a drag: the press at the press point, the last step held, the release at the end",
       [](MouseEvents& e) {
         e.Motion(200, 50);
         e.Button(200, 50, 1, true);
         e.Motion(220, 60);
         e.Motion(240, 70);
         e.Button(240, 70, 1, false);
       },
       {{200, 50, 0}, {200, 50, 1}, {240, 70, 1}, {240, 70, 0}, {240, 70, 0}}},
      {"a movement at the place already read is no reading of its own",
       [](MouseEvents& e) {
         e.Motion(320, 100);
         e.Button(320, 100, 1, true);
         e.Button(330, 100, 1, false);
       },
       {{320, 100, 1}, {330, 100, 0}}},
      {"a movement before a button already down is only a movement",
       [](MouseEvents& e) {
         e.Button(320, 100, 1, true);
         e.Motion(300, 90);
         e.Button(300, 90, 1, true);
         e.Motion(280, 80);
       },
       {{320, 100, 1}, {280, 80, 1}}},
      {"two clicks: none lost",
       [](MouseEvents& e) {
         e.Button(50, 40, 1, true);
         e.Button(50, 40, 1, false);
         e.Button(60, 40, 2, true);
         e.Button(60, 40, 2, false);
       },
       {{50, 40, 1}, {50, 40, 0}, {60, 40, 2}, {60, 40, 0}, {60, 40, 0}}},
      {"two buttons overlapping",
       [](MouseEvents& e) {
         e.Button(50, 40, 1, true);
         e.Button(52, 40, 2, true);
         e.Button(54, 40, 1, false);
         e.Button(56, 40, 2, false);
       },
       {{50, 40, 1}, {52, 40, 3}, {54, 40, 2}, {56, 40, 0}}},
      {"a release of a button not down changes nothing and ends no poll",
       [](MouseEvents& e) {
         e.Button(50, 40, 4, false);
         e.Motion(70, 40);
         e.Button(70, 40, 4, true);
       },
       {{70, 40, 0}, {70, 40, 4}, {70, 40, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MouseEvents events;
    c.burst(events);
    EXPECT_EQ(Readings(events, static_cast<int>(c.expected.size())), c.expected);
    EXPECT_TRUE(events.empty());
  }
}

}  // namespace morvin
