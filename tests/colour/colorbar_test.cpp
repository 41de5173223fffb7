/*
 * Drives the colour strip with scripted mouse input and checks the pixels and state it leaves. A
 * test queues its clicks on a Scenario, run() plays them through the program, and the checks come
 * last because they read the final screen. Each case gets a fresh Scenario, which starts with bank
 * 0 and both colours at 15, so picks and bank steps are measured against those values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "harness/scenario.h"

namespace morvin {

namespace {

constexpr Point UpArrow{55, 150};
constexpr Point DownArrow{55, 170};
// Both lie in column 4, whose interior runs from x = 137 to 154; the lower row adds 8 to the
// swatch number.
constexpr Point Swatch4{142, 150};
constexpr Point Swatch12{140, 170};

// Both corners of every swatch's interior, so a fill that stopped short shows.
void ExpectBank(const Scenario& s, int bank) {
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    // A swatch is 18 pixels wide plus a one-pixel divider, hence the step of 19: swatch 12 is in
    // column 4 of the lower row, at left 61 + 76 = 137 and top 164.
    const int left = 61 + 19 * (k % 8);
    const int top = k < 8 ? 145 : 164;
    EXPECT_EQ(s.pixel(left, top), bank * 16 + k);
    EXPECT_EQ(s.pixel(left + 17, top + 17), bank * 16 + k);
  }
}

// The foreground patch overlaps the background one: (226, 153) is inside its corner, and (225,
// 152), one step out diagonally, must show the background.
void ExpectCurrentColourBox(const Scenario& s, int fore, int back) {
  EXPECT_EQ(s.pixel(240, 160), fore);
  EXPECT_EQ(s.pixel(226, 153), fore);
  EXPECT_EQ(s.pixel(225, 152), back);
  EXPECT_EQ(s.pixel(260, 175), back);
  EXPECT_EQ(s.pixel(240, 175), back);
}

bool ClipIsCanvas(const Scenario& s) {
  const auto clip = s.screen().clip();
  return clip && clip->x1 == CanvasRect.x1 && clip->y1 == CanvasRect.y1 &&
         clip->x2 == CanvasRect.x2 && clip->y2 == CanvasRect.y2;
}

}  // namespace

TEST(DrawColorBar, LaysOutArrowsFramesAndSwatches) {
  Scenario s;
  s.run();
  // Probes of 15 lie on drawn lines; those of 0 lie off them, so a line too long or a filled arrow
  // head shows as well.
  struct Probe {
    Point at;
    int colour;
  };
  const std::vector<Probe> probes{
      // arrow column outline and divider
      {{50, 144}, 15},
      {{60, 182}, 15},
      {{50, 170}, 15},
      {{57, 163}, 15},
      // upper arrow: shaft and head
      {{55, 147}, 15},
      {{55, 160}, 15},
      {{55, 161}, 0},
      {{55, 146}, 0},
      {{54, 148}, 15},
      {{56, 148}, 15},
      {{53, 148}, 0},
      {{52, 150}, 15},
      {{58, 150}, 15},
      {{51, 150}, 0},
      {{53, 151}, 0},
      // lower arrow
      {{55, 166}, 15},
      {{55, 179}, 15},
      {{55, 180}, 0},
      {{52, 176}, 15},
      {{58, 176}, 15},
      {{54, 178}, 15},
      {{56, 178}, 15},
      {{57, 178}, 0},
      {{53, 175}, 0},
      // swatch frame, row divider, column dividers
      {{212, 144}, 15},
      {{212, 182}, 15},
      {{136, 163}, 15},
      {{79, 145}, 15},
      {{79, 181}, 15},
      {{193, 170}, 15},
      {{212, 150}, 15},
      {{213, 150}, 0},
  };
  for (const Probe& pr : probes) {
    EXPECT_EQ(s.pixel(pr.at.x, pr.at.y), pr.colour) << pr.at.x << "," << pr.at.y;
  }
  ExpectBank(s, 0);
  ExpectCurrentColourBox(s, 15, 15);
}

// The up arrow lowers the bank and the down arrow raises it, modulo 16: one step up from 0 gives
// 15, and sixteen steps either way return to 0.
TEST(ColorBarClick, ArrowsStepTheBankWithWrap) {
  struct Case {
    const char* name;
    std::vector<Point> clicks;
    int buttons;
    int bank;
  };
  const std::vector<Case> cases{
      {"up from bank 0", {UpArrow}, Scenario::Left, 15},
      {"sixteen up", std::vector<Point>(16, UpArrow), Scenario::Left, 0},
      {"down", {DownArrow}, Scenario::Left, 1},
      {"sixteen down", std::vector<Point>(16, DownArrow), Scenario::Left, 0},
      {"down, down, up", {DownArrow, DownArrow, UpArrow}, Scenario::Left, 1},
      {"divider", {DownArrow, {55, 163}}, Scenario::Left, 1},
      {"right button", {UpArrow, DownArrow}, Scenario::Right, 0},
      {"middle button", {UpArrow}, Scenario::Middle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    for (const Point& at : c.clicks) s.click(at.x, at.y, c.buttons);
    s.run();
    EXPECT_EQ(s.state().colorBank, c.bank);
    ExpectBank(s, c.bank);
  }
}

TEST(ColorBarClick, HeldArrowStepsOncePerPress) {
  Scenario s;
  // 200 readings at 0.01 s each come to two seconds, when the palette editor's arrows would begin
  // to repeat; these must not.
  s.press(DownArrow.x, DownArrow.y, Scenario::Left, 200).release();
  s.run();
  EXPECT_EQ(s.state().colorBank, 1);
}

// The pick takes the colour of the pixel itself, so a divider inside the frame gives 15, while the
// outer frame picks nothing. As 15 is also the starting colour, the divider and frame cases first
// pick another one, or a wrong result would go unseen.
TEST(ColorBarClick, SwatchesPickTheColourUnderThePointer) {
  struct Click {
    Point at;
    int buttons;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    int fore;
    int back;
  };
  const std::vector<Case> cases{
      {"left", {{Swatch4, Scenario::Left}}, 4, 15},
      {"right", {{Swatch12, Scenario::Right}}, 15, 12},
      {"column divider", {{Swatch4, Scenario::Left}, {{79, 150}, Scenario::Left}}, 15, 15},
      {"row divider",
       {{Swatch12, Scenario::Right}, {Swatch4, Scenario::Left}, {{100, 163}, Scenario::Right}},
       4,
       15},
      {"middle", {{Swatch4, Scenario::Left}, {{180, 170}, Scenario::Middle}}, 4, 15},
      {"another bank", {{DownArrow, Scenario::Left}, {Swatch4, Scenario::Left}}, 20, 15},
      {"frame left", {{Swatch4, Scenario::Left}, {{60, 150}, Scenario::Right}}, 4, 15},
      {"frame right", {{Swatch4, Scenario::Left}, {{212, 150}, Scenario::Left}}, 4, 15},
      {"frame top", {{Swatch4, Scenario::Left}, {{100, 144}, Scenario::Left}}, 4, 15},
      {"frame bottom", {{Swatch4, Scenario::Left}, {{100, 182}, Scenario::Right}}, 4, 15},
      {"arrow frame", {{Swatch4, Scenario::Left}, {{50, 150}, Scenario::Left}}, 4, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    for (const Click& k : c.clicks) s.click(k.at.x, k.at.y, k.buttons);
    s.run();
    EXPECT_EQ(s.state().foreColor, c.fore);
    EXPECT_EQ(s.state().backColor, c.back);
    // The std::string makes this compare the text; two char pointers would compare addresses.
    EXPECT_EQ(s.state().colorBank, c.name == std::string("another bank") ? 1 : 0);
    ExpectCurrentColourBox(s, c.fore, c.back);
  }
}

TEST(ColorBarClick, SetsTheCanvasClipOnlyWhenItActs) {
  struct Case {
    Point at;
    int buttons;
    bool acts;
  };
  // Acting is wider than picking: the middle button on a swatch changes no colour yet sets the
  // clip, while the right button on an arrow does not.
  const std::vector<Case> cases{
      {Swatch4, Scenario::Left, true},     {Swatch12, Scenario::Middle, true},
      {UpArrow, Scenario::Left, true},     {UpArrow, Scenario::Right, false},
      {{60, 150}, Scenario::Left, false},  {{212, 150}, Scenario::Left, false},
      {{100, 144}, Scenario::Left, false}, {{100, 182}, Scenario::Right, false},
      {{50, 170}, Scenario::Left, false},  {{300, 150}, Scenario::Left, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    Scenario s;
    s.click(c.at.x, c.at.y, c.buttons);
    s.run();
    // The main loop leaves the clip cleared; only the strip sets it again here.
    EXPECT_EQ(ClipIsCanvas(s), c.acts);
  }
}

TEST(ColorBarClick, LeftAndRightTogetherOpenThePaletteEditorOnTheSwatch) {
  Scenario s;
  s.click(160, 150, Scenario::LeftRight);  // swatch 5
  s.click(240, 160);                       // the current-colour box closes the editor
  s.run();
  EXPECT_EQ(s.state().foreColor, 5);
  ExpectCurrentColourBox(s, 5, 15);
  // The editor's panel takes the place of the swatches, so a complete bank proves that closing
  // drew the strip again.
  ExpectBank(s, 0);
}

TEST(ColorBarClick, NothingReactsInTheFullScreenView) {
  Scenario s;
  s.click(25, 45).escape();  // the line tool, then the full-screen view
  s.click(Swatch4.x, Swatch4.y).click(Swatch12.x, Swatch12.y, Scenario::Right);
  s.click(DownArrow.x, DownArrow.y);
  // Had the strip reacted, these clicks would leave foreground 4, background 12 and bank 1.
  s.run();
  EXPECT_TRUE(s.state().fullScreen);
  EXPECT_EQ(s.state().foreColor, 15);
  EXPECT_EQ(s.state().backColor, 15);
  EXPECT_EQ(s.state().colorBank, 0);
}

}  // namespace morvin
