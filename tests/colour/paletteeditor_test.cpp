#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/palettefile.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// Swatch 1 of bank 0 shows colour 1, which the default palette has as (0, 0, 42).
constexpr Point Swatch1{85, 150};
constexpr Point RedUp{55, 150};
constexpr Point RedDown{55, 170};
constexpr Point GreenDown{105, 170};
constexpr Point BlueUp{155, 150};
constexpr Point BlueDown{155, 170};
constexpr Point ColourBox{240, 160};
// The clock starts at noon and moves 0.01 s per mouse read.
constexpr double Noon = 12 * 3600.0;

std::string Trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

void OpenOnColour1(Scenario& s) {
  s.click(Swatch1.x, Swatch1.y, Scenario::LeftRight);
}

std::string Levels(int r, int g, int b) {
  return "RED" + NumberText(r) + "GREEN" + NumberText(g) + "BLUE" + NumberText(b);
}

void ExpectRegister(const Scenario& s, int reg, int r, int g, int b) {
  const Rgb got = s.palette(reg);
  EXPECT_EQ(got.r, r);
  EXPECT_EQ(got.g, g);
  EXPECT_EQ(got.b, b);
}

TEST(PaletteEditor, OpensWithThePanelAndTheLevels) {
  Scenario s;
  OpenOnColour1(s);
  s.run();
  EXPECT_EQ(s.message(24), Trimmed(Levels(0, 0, 42)));
  EXPECT_EQ(s.state().foreColor, 1);
  for (const int a : {50, 100, 150}) {
    EXPECT_EQ(s.pixel(a, 144), 15) << a;
    EXPECT_EQ(s.pixel(a + 10, 182), 15) << a;
    EXPECT_EQ(s.pixel(a + 5, 163), 15) << a;
    EXPECT_EQ(s.pixel(a + 5, 147), 15) << a;
    EXPECT_EQ(s.pixel(a + 2, 150), 15) << a;
    EXPECT_EQ(s.pixel(a + 8, 176), 15) << a;
    EXPECT_EQ(s.pixel(a + 4, 178), 15) << a;
    EXPECT_EQ(s.pixel(a + 1, 145), 0) << a;
  }
  // The swatches are gone; the current-colour box stays.
  EXPECT_EQ(s.pixel(62, 146), 0);
  EXPECT_EQ(s.pixel(120, 170), 0);
  EXPECT_EQ(s.pixel(240, 160), 1);
}

// One step at the press; the repeat starts once the clock's whole seconds are two past those of
// the press, and then steps on every reading, the releasing one included.
TEST(PaletteEditor, HoldingAnArrowStepsOnceThenRepeatsAfterTwoWholeSeconds) {
  Scenario s;
  OpenOnColour1(s);
  s.press(RedUp.x, RedUp.y, Scenario::Left, 4);
  s.clock(Noon + 1.5).hold(20);  // one whole second on: no repeat yet
  s.clock(Noon + 2.0).hold(3);   // four readings at two seconds on
  s.release(1);
  s.run();
  ExpectRegister(s, 1, 1 + 4 + 1, 0, 42);
  EXPECT_EQ(s.message(24), Trimmed(Levels(6, 0, 42)));
  // The edit is live only: the table keeps its entry until the editor closes.
  EXPECT_EQ(s.program().palette.current[1], PackColour(0, 0, 42));
}

TEST(PaletteEditor, LevelsStayWithinTheirRange) {
  struct Case {
    Point arrow;
    int r, g, b;
  };
  const Case cases[] = {
      {RedUp, 63, 0, 42},
      {BlueDown, 0, 0, 0},
      {GreenDown, 0, 0, 42},  // already at 0: the lower arrow does nothing
      {BlueUp, 0, 0, 63},
  };
  for (const Case& c : cases) {
    Scenario s;
    OpenOnColour1(s);
    s.press(c.arrow.x, c.arrow.y, Scenario::Left, 2);
    s.clock(Noon + 5).hold(100);
    s.release(1);
    s.run();
    SCOPED_TRACE(c.arrow.x * 1000 + c.arrow.y);
    ExpectRegister(s, 1, c.r, c.g, c.b);
    EXPECT_EQ(s.message(24), Trimmed(Levels(c.r, c.g, c.b)));
  }
}

// Past midnight the whole seconds fall below those of the press: no repeat until the release.
TEST(PaletteEditor, RepeatDoesNotStartWhenTheClockPassesMidnight) {
  Scenario s;
  OpenOnColour1(s);
  s.move(RedUp.x, RedUp.y).clock(86399.2);
  s.press(RedUp.x, RedUp.y, Scenario::Left, 4);
  s.clock(1.0).hold(10).clock(5.0).hold(10);
  s.release(1);
  s.run();
  ExpectRegister(s, 1, 1, 0, 42);
}

TEST(PaletteEditor, LowerHalfIsTestedAfterTheUpperOneWithTheLatestY) {
  struct Case {
    Point press, release;
    int red;
  };
  const Case cases[] = {
      {RedUp, RedUp, 1},         {RedUp, RedDown, 0},  // up once, then down once on the releasing y
      {RedDown, RedDown, 0},                           // red 0: the lower arrow does nothing
      {RedDown, RedUp, 1},        // held onto the upper arrow, which then steps
      {{55, 163}, {55, 163}, 0},  // the divider
      {{50, 150}, {50, 150}, 0},  // the outline
      {{60, 150}, {60, 150}, 0},
  };
  for (const Case& c : cases) {
    Scenario s;
    OpenOnColour1(s);
    s.press(c.press.x, c.press.y).move(c.release.x, c.release.y).release(1).move(200, 60);
    s.run();
    EXPECT_EQ(s.palette(1).r, c.red) << c.press.y << " to " << c.release.y << " at " << c.press.x;
  }
}

struct Closing {
  int buttons;
  int registerRed;  // after the close
  PackedColor table;
};

// Colour 1 is first loaded as (10, 10, 10), stepped to red 11, then the editor is closed.
Scenario& EditAndClose(Scenario& s, int buttons, const std::function<void()>& beforeClose = {}) {
  std::vector<std::uint8_t> grey(32644, 0);
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) grey[static_cast<std::size_t>(128 * i + k)] = 10;
  }
  s.writeFile("GREY.PAL", grey);
  s.type("P\rGREY\rN\r").click(LoadButton.x, LoadButton.y);
  OpenOnColour1(s);
  s.click(RedUp.x, RedUp.y);
  if (beforeClose) s.then(beforeClose);
  s.click(ColourBox.x, ColourBox.y, buttons).move(200, 60);
  return s;
}

TEST(PaletteEditor, ClosingButtonDecidesWhatIsKept) {
  const Closing cases[] = {
      {Scenario::Left, 11, PackColour(11, 10, 10)},
      {Scenario::Right, 0, PackColour(10, 10, 10)},  // DEFAULT.PAL's (0, 0, 42)
      {Scenario::Middle, 11, PackColour(10, 10, 10)},
      {Scenario::LeftRight, 11, PackColour(10, 10, 10)},
  };
  for (const Closing& c : cases) {
    Scenario s;
    EditAndClose(s, c.buttons).run();
    SCOPED_TRACE(c.buttons);
    EXPECT_EQ(s.palette(1).r, c.registerRed);
    if (c.buttons == Scenario::Right) ExpectRegister(s, 1, 0, 0, 42);
    EXPECT_EQ(s.program().palette.current[1], c.table);
    // Closed: the strip is back, the rows are cleared.
    EXPECT_EQ(s.pixel(62, 146), 0);
    EXPECT_EQ(s.pixel(81, 146), 1);
    EXPECT_EQ(s.pixel(100, 150), 2);
    EXPECT_EQ(s.message(24), "");
    EXPECT_EQ(s.message(25), "");
  }
}

TEST(PaletteEditor, RightCloseWithoutDefaultPaletteGivesBlack) {
  Scenario s;
  EditAndClose(s, Scenario::Right, [&] { std::filesystem::remove(s.dir() / "DEFAULT.PAL"); });
  s.run();
  ExpectRegister(s, 1, 0, 0, 0);
  EXPECT_EQ(s.fileSize("DEFAULT.PAL"), 0u);
}

}  // namespace

}  // namespace morvin
