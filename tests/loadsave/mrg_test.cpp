#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// Paints the canvas through an in-box load of a canvas-sized picture; colour is given in screen
// coordinates. The answers are typed before the click: the tool loops drop keys.
void PaintCanvas(Scenario& s, const std::function<int(int, int)>& colour) {
  s.writeFile("PAINT.BSV",
              PaintedBsv(268, 134, [&](int x, int y) { return colour(x + 51, y + 1); }));
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

// Chooses the MRG kind with the right button and answers the black question.
void ChooseMrg(Scenario& s, const std::string& removeBlack) {
  s.type("M\r" + removeBlack + "\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
}

// A box dragged from one corner to the other. The release lasts one read, which the wait for
// movement takes, so the name typed next goes to the name prompt instead of the loop.
void SelectBox(Scenario& s, Point from, Point to, const std::string& name) {
  s.press(from.x, from.y).move(to.x, to.y).release(1).type(name + "\r");
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Row 10 from x = 60 holds 4, 4, 4, 0, 7 and then atRight at x = 65; row 11 holds 9, 5, 5, 5, 5
// and 3 right of the box.
int Example(int x, int y, int atRight) {
  if (y == 10 && x >= 60 && x <= 65) {
    const int row[] = {4, 4, 4, 0, 7, atRight};
    return row[x - 60];
  }
  if (y == 11 && x >= 60 && x <= 65) {
    const int row[] = {9, 5, 5, 5, 5, 3};
    return row[x - 60];
  }
  return 0;
}

std::string ExportExample(const std::string& removeBlack, int atRight) {
  Scenario s;
  PaintCanvas(s, [&](int x, int y) { return Example(x, y, atRight); });
  ChooseMrg(s, removeBlack);
  SelectBox(s, {60, 10}, {64, 11}, "EXAMPLE");
  s.run();
  EXPECT_FALSE(s.exists("MERGE.TMP"));
  return Text(s.fileBytes("EXAMPLE.MRG"));
}

TEST(MrgExport, WorkedExampleLineForLine) {
  struct Case {
    const char* removeBlack;
    int atRight;
    const char* text;
  };
  const Case cases[] = {
      {"N", 7,
       "LINE ( 60 , 10 )-( 62 , 10 ), 4 \r\n"
       "PSET( 63 , 10 ), 0 \r\n"
       "LINE ( 64 , 10 )-( 65 , 10 ), 7 \r\n"
       "PSET( 60 , 11 ), 9 \r\n"
       "LINE ( 61 , 11 )-( 64 , 11 ), 5 \r\n"},
      {"y", 7,
       "LINE ( 60 , 10 )-( 62 , 10 ), 4 \r\n"
       "LINE ( 64 , 10 )-( 65 , 10 ), 7 \r\n"
       "PSET( 60 , 11 ), 9 \r\n"
       "LINE ( 61 , 11 )-( 64 , 11 ), 5 \r\n"},
      {"N", 2,
       "LINE ( 60 , 10 )-( 62 , 10 ), 4 \r\n"
       "PSET( 63 , 10 ), 0 \r\n"
       "PSET( 64 , 10 ), 7 \r\n"
       "PSET( 60 , 11 ), 9 \r\n"
       "LINE ( 61 , 11 )-( 64 , 11 ), 5 \r\n"},
      {"YES", 7,
       "LINE ( 60 , 10 )-( 62 , 10 ), 4 \r\n"
       "PSET( 63 , 10 ), 0 \r\n"
       "LINE ( 64 , 10 )-( 65 , 10 ), 7 \r\n"
       "PSET( 60 , 11 ), 9 \r\n"
       "LINE ( 61 , 11 )-( 64 , 11 ), 5 \r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportExample(c.removeBlack, c.atRight), c.text) << c.removeBlack << " " << c.atRight;
  }
}

TEST(MrgExport, BlackBoxWithoutBlackIsAnEmptyFile) {
  Scenario s;
  ChooseMrg(s, "Y");
  SelectBox(s, {100, 50}, {120, 60}, "BLACK");
  s.run();
  EXPECT_EQ(s.fileSize("BLACK.MRG"), 0u);
}

// The pixel right of a box reaching x = 318 is outside the clip, so it ends every row's run; the
// coordinates are those of the screen.
TEST(MrgExport, WholeCanvasInTheNormalView) {
  Scenario s;
  ChooseMrg(s, "N");
  SelectBox(s, {51, 1}, {318, 134}, "CANVAS");
  s.run();
  std::string expected;
  for (int y = 1; y <= 134; ++y) {
    expected += "LINE ( 51 ," + NumberText(y) + ")-( 318 ," + NumberText(y) + "), 0 \r\n";
  }
  EXPECT_EQ(Text(s.fileBytes("CANVAS.MRG")), expected);
}

TEST(MrgExport, FullScreenBoxAtTheRightEdge) {
  Scenario s;
  ChooseMrg(s, "N");
  s.move(100, 60).escape().move(110, 60);
  SelectBox(s, {316, 197}, {319, 199}, "EDGE");
  s.run();
  EXPECT_EQ(Text(s.fileBytes("EDGE.MRG")),
            "LINE ( 316 , 197 )-( 319 , 197 ), 0 \r\n"
            "LINE ( 316 , 198 )-( 319 , 198 ), 0 \r\n"
            "LINE ( 316 , 199 )-( 319 , 199 ), 0 \r\n");
  EXPECT_FALSE(s.state().fullScreen);
}

// A black box on black: each row's run takes in the black pixel right of the box.
TEST(MrgExport, ExistingFileIsReplacedWhateverItsCase) {
  Scenario s;
  s.writeFile("pic.mrg", std::vector<std::uint8_t>(500, 'x'));
  ChooseMrg(s, "N");
  SelectBox(s, {100, 50}, {101, 50 + 1}, "pic");
  s.run();
  EXPECT_FALSE(s.exists("pic.mrg"));
  EXPECT_EQ(Text(s.fileBytes("PIC.MRG")),
            "LINE ( 100 , 50 )-( 102 , 50 ), 0 \r\nLINE ( 100 , 51 )-( 102 , 51 ), 0 \r\n");
  EXPECT_FALSE(s.exists("MERGE.TMP"));
}

TEST(MrgExport, NameWithAPointIsUsedAsTyped) {
  Scenario s;
  ChooseMrg(s, "Y");
  SelectBox(s, {100, 50}, {101, 51}, "a.b");
  s.run();
  EXPECT_TRUE(s.exists("A.B"));
  EXPECT_FALSE(s.exists("A.B.MRG"));
}

TEST(MrgExport, EmptyNameKeepsTheWorkFile) {
  Scenario s;
  ChooseMrg(s, "N");
  SelectBox(s, {100, 50}, {101, 51}, "");
  s.run();
  EXPECT_EQ(Text(s.fileBytes("MERGE.TMP")),
            "LINE ( 100 , 50 )-( 102 , 50 ), 0 \r\nLINE ( 100 , 51 )-( 102 , 51 ), 0 \r\n");
}

TEST(MrgExport, LeftButtonRepeatsTheLastKindAndAnswer) {
  Scenario s;
  PaintCanvas(s, [](int x, int) { return x == 100 ? 0 : 6; });
  ChooseMrg(s, "Y");
  SelectBox(s, {100, 50}, {101, 51}, "ONE");
  s.click(SaveButton.x, SaveButton.y);
  SelectBox(s, {100, 60}, {101, 60 + 1}, "TWO");
  s.run();
  EXPECT_EQ(Text(s.fileBytes("TWO.MRG")),
            "LINE ( 101 , 60 )-( 102 , 60 ), 6 \r\nLINE ( 101 , 61 )-( 102 , 61 ), 6 \r\n");
}

TEST(MrgExport, IllegalNameOrProtectedTargetIsReported) {
  struct Case {
    const char* typed;
    const char* message;
  };
  for (const Case c : {Case{"a/b", "A/B is an illegal filename."},
                       Case{"locked", "Error Number 70 - Command Cancelled."}}) {
    Scenario s;
    const std::vector<std::uint8_t> before(10, 'x');
    s.writeFile("LOCKED.MRG", before);
    std::filesystem::permissions(s.dir() / "LOCKED.MRG", std::filesystem::perms::owner_read);
    ChooseMrg(s, "N");
    SelectBox(s, {100, 50}, {101, 51}, c.typed);
    s.run();
    const std::string row = s.row(24);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.message);
    EXPECT_TRUE(s.exists("MERGE.TMP")) << c.typed;
    EXPECT_EQ(s.fileBytes("LOCKED.MRG"), before) << c.typed;
  }
}

}  // namespace

}  // namespace morvin
