/*
 * Checks that Escape switches between the normal and full-screen views without losing the drawing,
 * and that a switch failing on a full disk changes nothing. Each test scripts input on a Scenario,
 * with callbacks capturing screen state between steps, then compares the captures after run().
 */
#include <gtest/gtest.h>

#include "harness/canvas.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

TEST(SwitchView, RoundTripKeepsTheCanvasAndWhatWasDrawnOutsideIt) {
  Scenario s;
  s.click(LineButton.x, LineButton.y).drag({60, 10}, {300, 120});
  s.move(150, 60).escape().move(151, 61);
  s.drag({10, 160}, {40, 170});  // outside the canvas, in the full-screen view
  // Filled by reference from a callback, so it must outlive run().
  std::vector<std::uint8_t> inFull;
  s.then([&] { inFull = Canvas(s); });
  s.escape().move(150, 62);
  std::vector<std::uint8_t> backInNormal;
  int normalOutside = -1;
  s.then([&] {
    backInNormal = Canvas(s);
    normalOutside = s.pixel(10, 160);
  });
  // Third Escape: full, normal, then full again, which the closing pixel checks rely on.
  s.escape().move(150, 63);
  s.run();
  EXPECT_EQ(inFull, backInNormal);
  EXPECT_EQ(s.pixel(60, 10), 15);
  EXPECT_NE(normalOutside, 15);     // the toolbar's surroundings are back in the normal view
  EXPECT_EQ(s.pixel(10, 160), 15);  // and the line outside the canvas reappears full screen
  EXPECT_EQ(s.pixel(40, 170), 15);
  EXPECT_TRUE(s.state().fullScreen);
}

TEST(SwitchView, AFullDiskLeavesTheNormalViewAsItWas) {
  Scenario s;
  std::vector<std::uint8_t> before;
  std::unique_ptr<FileSizeLimit> full;
  std::string message;
  s.click(LineButton.x, LineButton.y).drag({60, 10}, {300, 120});
  s.then([&] {
    before = Canvas(s);
    // Created mid-script so the limit covers the Escape but not the drawing before it.
    full = std::make_unique<FileSizeLimit>(1000);
  });
  s.escape().move(150, 61);
  s.then([&] {
    full->lift();
    message = s.row(24);
  });
  s.click(150, 60).move(150, 62);
  s.run();
  // The expected text is exactly 36 characters; the rest of the row is ignored.
  EXPECT_EQ(message.substr(0, 36), "Error Number 61 - Command Cancelled.");
  EXPECT_FALSE(s.state().fullScreen);
  EXPECT_EQ(Canvas(s), before);
  EXPECT_EQ(s.pixel(50, 0), 15);
}

}  // namespace

}  // namespace morvin
