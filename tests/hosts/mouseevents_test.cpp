#include "hosts/mouseevents.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machine/mouse.h"

namespace morvin {

namespace {

using Reading = MouseReading;

// What the program reads: the events reported to the mouse driver at one poll, then that many
// mouse reads.
std::vector<Reading> Readings(MouseEvents& events, int reads) {
  MouseDriver driver;
  DeviceInput in;
  events.Report(in);
  for (const Reading& state : in.earlier) driver.Deliver(state);
  driver.Deliver({in.rawX, in.y, in.buttons});
  std::vector<Reading> out;
  for (int i = 0; i < reads; ++i) {
    driver.Read();
    out.push_back({driver.rawX(), driver.y(), driver.buttons()});
  }
  EXPECT_FALSE(driver.pending());
  return out;
}

}  // namespace

// A burst of events between two polls comes out one button transition per read, each where it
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
      {"a lifted finger: the release, then a movement a pixel aside",
       [](MouseEvents& e) {
         e.Button(100, 40, 1, true);
         e.Button(100, 40, 1, false);
         e.Lifted();
       },
       {{100, 40, 1}, {100, 40, 0}, {102, 40, 0}}},
      {"lifted at the right edge: aside inwards",
       [](MouseEvents& e) {
         e.Button(638, 40, 1, true);
         e.Button(638, 40, 1, false);
         e.Lifted();
       },
       {{638, 40, 1}, {638, 40, 0}, {636, 40, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MouseEvents events;
    c.burst(events);
    EXPECT_EQ(Readings(events, static_cast<int>(c.expected.size())), c.expected);
    EXPECT_TRUE(events.empty());
  }
}

// The driver keeps what it was given until the program reads the mouse: polls that read no
// mouse (key checks, typed lines) in between lose no press or release, however many there are.
TEST(MouseDriver, ReadingsWaitThroughPollsThatReadNoMouse) {
  MouseDriver driver;
  const std::vector<std::vector<Reading>> polls{
      {{100, 50, 0}},
      {{100, 50, 1}},
      {},  // a poll with nothing new reports the device as it stands
      {{120, 60, 1}, {140, 70, 1}},
      {{140, 70, 0}, {160, 80, 0}},
      {{160, 80, 2}, {160, 80, 0}},
  };
  Reading device{320, 100, 0};
  for (const auto& states : polls) {
    for (const Reading& r : states) {
      driver.Deliver(r);
      device = r;
    }
    if (states.empty()) driver.Deliver(device);
    EXPECT_EQ(driver.device(), device);
  }
  const std::vector<Reading> expected{{100, 50, 0}, {100, 50, 1}, {140, 70, 1}, {140, 70, 0},
                                      {160, 80, 0}, {160, 80, 2}, {160, 80, 0}, {160, 80, 0}};
  for (const Reading& e : expected) {
    ASSERT_TRUE(driver.pending() || e == expected.back());
    driver.Read();
    EXPECT_EQ((Reading{driver.rawX(), driver.y(), driver.buttons()}), e);
  }
  // The reset forgets what came before it.
  driver.Deliver({10, 10, 1});
  ASSERT_EQ(driver.Reset(), -1);
  EXPECT_FALSE(driver.pending());
  driver.Read();
  EXPECT_EQ(driver.rawX(), 320);
  EXPECT_EQ(driver.y(), 100);
}

}  // namespace morvin
