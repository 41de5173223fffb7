#include "loadsave/loadsave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// Keys reach the type-ahead only at mouse reads, and the tool loops drop keys, so the answers
// of a load are typed just before the click that starts it.
void Load(Scenario& s, const std::string& keys) {
  s.type(keys);
  s.click(LoadButton.x, LoadButton.y);
}

// A box dragged from one corner to the other. The release lasts one read, which the wait for
// movement takes, so the name typed next goes to the name prompt instead of the loop.
void SelectBox(Scenario& s, Point from, Point to, const std::string& name) {
  s.press(from.x, from.y).move(to.x, to.y).release(1).type(name + "\r");
}

// Paints the canvas through an in-box load of a canvas-sized picture; colour is given in screen
// coordinates.
void PaintCanvas(Scenario& s, const std::function<int(int, int)>& colour) {
  s.writeFile("PAINT.BSV",
              PaintedBsv(268, 134, [&](int x, int y) { return colour(x + 51, y + 1); }));
  Load(s, "B\rPAINT\rN\rY\r");
}

// The files of a run that has saved nothing.
std::vector<std::string> BaseFiles() {
  return {"DEFAULT.PAL", "FULL.TMP", "NFULL.TMP", "TOOLS.ICO", "UNDO.BSV", "UNDO2.BSV"};
}

int Pattern(int x, int y) {
  return (x * 7 + y * 13) % 256;
}
int OtherPattern(int x, int y) {
  return (x * 3 + y * 5 + 1) % 256;
}

std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

// The full picture as the work file that holds it stores it.
int StoredPixel(const std::vector<std::uint8_t>& file, int x, int y) {
  return file.at(7 + 4 + static_cast<std::size_t>(y * 320 + x));
}

TEST(WithExtension, AddsTheExtensionOnlyToNamesWithoutAPoint) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const Case cases[] = {{"PIC", "PIC.BSV"}, {"pic", "pic.BSV"}, {"PIC.", "PIC."},
                        {"A.B", "A.B"},     {".X", ".X"},       {"", ".BSV"}};
  for (const Case& c : cases) EXPECT_EQ(WithExtension(c.typed, ".BSV"), c.name) << c.typed;
}

TEST(BsvLoad, WholeScreenPictureReplacesTheFullPicture) {
  Scenario s;
  s.writeFile("WHOLE.BSV", PaintedBsv(320, 200, Pattern));
  Load(s, "b\rwhole\rN\rN\r");
  s.run();
  for (int y = 1; y <= 134; y += 19) {
    for (int x = 51; x <= 318; x += 23) ASSERT_EQ(s.pixel(x, y), Pattern(x, y)) << x << "," << y;
  }
  // Outside the canvas the normal view keeps its toolbar, while the stored picture is the file's.
  EXPECT_EQ(s.pixel(50, 0), 15);
  const auto full = s.fileBytes("FULL.TMP");
  for (const Point at : {Point{0, 0}, Point{10, 150}, Point{319, 199}, Point{49, 60}}) {
    EXPECT_EQ(StoredPixel(full, at.x, at.y), Pattern(at.x, at.y)) << at.x << "," << at.y;
  }
  EXPECT_EQ(s.row(24), std::string(40, ' '));
}

TEST(BsvLoad, AppendCombinesByXorSoTwiceRestoresThePicture) {
  for (const int times : {1, 2}) {
    Scenario s;
    s.writeFile("A.BSV", PaintedBsv(320, 200, Pattern));
    s.writeFile("B.BSV", PaintedBsv(320, 200, OtherPattern));
    Load(s, "B\rA\rN\rN\r");
    for (int i = 0; i < times; ++i) Load(s, "B\rB\ry\rN\r");
    s.run();
    for (int y = 1; y <= 134; y += 7) {
      for (int x = 51; x <= 318; x += 11) {
        const int want = times == 1 ? Pattern(x, y) ^ OtherPattern(x, y) : Pattern(x, y);
        ASSERT_EQ(s.pixel(x, y), want) << times << ": " << x << "," << y;
      }
    }
  }
}

TEST(BsvLoad, InBoxPutsThePictureAtTheCanvasCorner) {
  Scenario s;
  s.writeFile("SMALL.BSV", PaintedBsv(10, 5, [](int x, int y) { return 100 + x + 10 * y; }));
  Load(s, "B\rsmall.bsv\rn\ry\r");
  s.run();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(s.pixel(51 + x, 1 + y), 100 + x + 10 * y);
  }
  EXPECT_EQ(s.pixel(61, 1), 0);
  EXPECT_EQ(s.pixel(51, 6), 0);
}

// Answers are compared upper-cased and whole: "YES" is not "Y", "BSV" not "B".
TEST(BsvLoad, LongerAnswersMatchNothing) {
  {
    Scenario s;
    s.writeFile("SMALL.BSV", PaintedBsv(10, 5, [](int, int) { return 9; }));
    Load(s, "BSV\rSMALL\rY\rY\r");
    s.run();
    EXPECT_EQ(s.pixel(51, 1), 0);
    EXPECT_EQ(s.row(24), std::string(40, ' '));
  }
  {
    Scenario s;  // append "YES" puts with PSET, in-box "YES" at (0,0)
    s.writeFile("A.BSV", PaintedBsv(320, 200, Pattern));
    s.writeFile("B.BSV", PaintedBsv(320, 200, OtherPattern));
    Load(s, "B\rA\rN\rN\r");
    Load(s, "B\rB\rYES\rYES\r");
    s.run();
    EXPECT_EQ(s.pixel(60, 10), OtherPattern(60, 10));
    EXPECT_EQ(s.pixel(300, 120), OtherPattern(300, 120));
  }
}

TEST(BsvLoad, MissingFileIsReportedByTheNameAsTyped) {
  Scenario s;
  Load(s, "B\rpic\rN\rN\r");
  s.run();
  EXPECT_EQ(s.message(24), "File PIC not found.");
  EXPECT_FALSE(s.state().fullScreen);
}

TEST(BsvLoad, PictureThatDoesNotFitIsRefused) {
  Scenario s;
  s.writeFile("WHOLE.BSV", PaintedBsv(320, 200, Pattern));
  Load(s, "B\rWHOLE\rN\rY\r");
  s.run();
  EXPECT_EQ(s.message(24), "Error Number 5 - Command Cancelled.");
  EXPECT_FALSE(s.state().fullScreen);
  EXPECT_EQ(s.pixel(51, 1), 0);
}

TEST(BsvLoad, EmptyNameCancelsAfterTheUndoSnapshot) {
  Scenario s;
  PaintCanvas(s, Pattern);
  Load(s, "B\r\rB\rN\rN\r");
  s.run();
  // The snapshot holds the painted canvas; the answers after the empty name were never asked
  // for, so the next keys went nowhere and nothing changed.
  const auto undo = s.fileBytes("UNDO2.BSV");
  EXPECT_EQ(Word(undo, 7), 2144);
  EXPECT_EQ(undo.at(7 + 4), Pattern(51, 1));
  EXPECT_EQ(s.pixel(51, 1), Pattern(51, 1));
  EXPECT_EQ(s.row(24), std::string(40, ' '));
}

TEST(BsvSave, BoxIsWrittenWithItsBlockLength) {
  Scenario s;
  PaintCanvas(s, Pattern);
  s.click(SaveButton.x, SaveButton.y);
  SelectBox(s, {60, 20}, {69, 24}, "pic");
  s.run();
  const auto file = s.fileBytes("PIC.BSV");
  ASSERT_EQ(file.size(), 61u);
  EXPECT_EQ(file[0], 0xFD);
  EXPECT_EQ(Word(file, 5), 54);
  EXPECT_EQ(Word(file, 7), 80);
  EXPECT_EQ(Word(file, 9), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(file[11 + static_cast<std::size_t>(y * 10 + x)], Pattern(60 + x, 20 + y));
    }
  }
  // The outline is gone from the screen as from the file.
  EXPECT_EQ(s.pixel(60, 20), Pattern(60, 20));
  EXPECT_EQ(s.pixel(69, 24), Pattern(69, 24));
  EXPECT_EQ(s.state().save.saveKind, "B");
}

TEST(BsvSave, WholeCanvasBox) {
  Scenario s;
  s.click(SaveButton.x, SaveButton.y);
  SelectBox(s, {51, 1}, {318, 134}, "CANVAS");
  s.run();
  const auto file = s.fileBytes("CANVAS.BSV");
  ASSERT_EQ(file.size(), 7u + 35916u);
  EXPECT_EQ(Word(file, 5), 35916);
  EXPECT_EQ(Word(file, 7), 2144);
  EXPECT_EQ(Word(file, 9), 134);
  for (std::size_t i = 11; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;
}

TEST(BsvSave, TypedNameFollowsTheExtensionRule) {
  struct Case {
    const char* typed;
    const char* file;
  };
  for (const Case& c : {Case{"pic", "PIC.BSV"}, Case{"PIC.", "PIC"}, Case{"a.b", "A.B"}}) {
    Scenario s;
    s.click(SaveButton.x, SaveButton.y);
    SelectBox(s, {100, 50}, {101, 51}, c.typed);
    s.run();
    EXPECT_EQ(s.fileSize(c.file), 15u) << c.typed;
    EXPECT_EQ(s.state().fileName, c.typed);
  }
}

TEST(BsvSave, BoxCornerStaysInsideTheCanvasInTheNormalView) {
  Scenario s;
  s.click(SaveButton.x, SaveButton.y);
  // The release off the canvas is read at the top of the loop, which drops one key.
  s.press(300, 120).move(318, 134).move(319, 135).release(1).type("xEDGE\r");
  s.run();
  const auto file = s.fileBytes("EDGE.BSV");
  EXPECT_EQ(Word(file, 5), 19 * 15 + 4);
  EXPECT_EQ(Word(file, 7), 8 * 19);
  EXPECT_EQ(Word(file, 9), 15);
}

TEST(BsvSave, FullScreenViewAllowsTheWholeScreen) {
  Scenario s;
  s.writeFile("WHOLE.BSV", PaintedBsv(320, 200, Pattern));
  Load(s, "B\rWHOLE\rN\rN\r");
  s.click(SaveButton.x, SaveButton.y);
  s.move(100, 60).escape().move(110, 60);
  SelectBox(s, {0, 0}, {319, 199}, "ALL");
  s.run();
  const auto file = s.fileBytes("ALL.BSV");
  ASSERT_EQ(file.size(), 64011u);
  EXPECT_EQ(Word(file, 7), 2560);
  EXPECT_EQ(Word(file, 9), 200);
  for (const Point at : {Point{0, 0}, Point{10, 150}, Point{319, 199}, Point{200, 100}}) {
    EXPECT_EQ(file[11 + static_cast<std::size_t>(at.y * 320 + at.x)], Pattern(at.x, at.y));
  }
  EXPECT_FALSE(s.state().fullScreen);
}

TEST(BsvSave, TheColumnPastTheScreensEdgeIsNeverPartOfABox) {
  Scenario s;
  s.click(SaveButton.x, SaveButton.y);
  s.move(100, 60).escape().move(110, 60);
  s.press(0, 0).move(319, 199).atRaw(639, 199, Scenario::Left).release(2).type("EDGE\r");
  s.run();
  EXPECT_EQ(s.fileSize("EDGE.BSV"), 64011u);
  EXPECT_EQ(Word(s.fileBytes("EDGE.BSV"), 7), 2560);
}

TEST(BsvSave, PressWithoutABoxSelectsNothing) {
  {
    Scenario s;  // dragged up and to the left: no box, the loop goes on
    s.click(SaveButton.x, SaveButton.y);
    SelectBox(s, {100, 50}, {90, 40}, "NONE");
    s.move(120, 60);
    s.run();
    EXPECT_FALSE(s.exists("NONE.BSV"));
    EXPECT_NE(s.row(24).substr(0, 8), "Save:BSV");
  }
  {
    Scenario s;  // a click in place, then a real box
    s.click(SaveButton.x, SaveButton.y);
    s.click(100, 50);
    SelectBox(s, {120, 60}, {122, 61}, "BOX");
    s.run();
    EXPECT_EQ(Word(s.fileBytes("BOX.BSV"), 5), 3 * 2 + 4);
  }
}

TEST(BsvSave, OtherKindSavesNothingAndKeepsSelecting) {
  Scenario s;
  s.type("YES\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
  SelectBox(s, {100, 50}, {110, 60}, "X");
  s.move(130, 70);
  SelectBox(s, {100, 50}, {110, 60}, "Y");
  s.run();
  EXPECT_EQ(s.state().save.saveKind, "YES");
  EXPECT_EQ(s.files(), BaseFiles());
  // Still in the selection loop: the pointer readout, not a prompt.
  EXPECT_EQ(s.message(24), " 59  59");
}

TEST(BsvSave, EmptyNameWritesNothing) {
  Scenario s;
  s.click(SaveButton.x, SaveButton.y);
  SelectBox(s, {100, 50}, {110, 60}, "");
  s.run();
  EXPECT_EQ(s.files(), BaseFiles());
}

}  // namespace

}  // namespace morvin
