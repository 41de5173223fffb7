// Undo and Erase screen: the toolbar's two commands over the undo files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness/canvas.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

int Stripes(int x, int y) {
  return (x * 3 + y) % 11 + 1;
}
int Dots(int x, int y) {
  return (x + 2 * y) % 5 == 0 ? 200 : 40;
}

// The previous run left a picture in the undo files.
void SeedUndoFiles(Scenario& s) {
  s.writeFile("UNDO.BSV", PaintedBsv(320, 200, Stripes, 64004));
  s.writeFile("UNDO2.BSV", PaintedBsv(268, 134, Dots, 64004));
}

// Pixel (x, y) of the whole picture as FULL.TMP stores it.
int StoredPixel(const Scenario& s, int x, int y) {
  return s.fileBytes("FULL.TMP")[static_cast<std::size_t>(7 + 4 + y * 320 + x)];
}

TEST(Undo, RightAfterStartUpRestoresThePreviousRunsPicture) {
  Scenario s;
  SeedUndoFiles(s);
  s.click(UndoButton.x, UndoButton.y).click(150, 60).move(160, 170);
  s.run();
  EXPECT_EQ(s.pixel(51, 1), Dots(0, 0));
  EXPECT_EQ(s.pixel(200, 100), Dots(149, 99));
  // Outside the canvas the picture is the stored one, the normal view is back around it.
  EXPECT_EQ(StoredPixel(s, 10, 150), Stripes(10, 150));
  EXPECT_EQ(s.pixel(50, 0), 15);
  EXPECT_FALSE(s.state().fullScreen);
  EXPECT_EQ(s.row(24), std::string(40, ' '));
}

TEST(Undo, FirstRunGivesABlackCanvasAndTwiceGivesTheSamePicture) {
  Scenario s;
  s.click(LineButton.x, LineButton.y).drag({60, 10}, {300, 120});
  s.click(UndoButton.x, UndoButton.y).click(150, 60).move(160, 170);
  s.then([] {});
  s.click(UndoButton.x, UndoButton.y).click(150, 60).move(160, 170);
  s.run();
  EXPECT_EQ(Canvas(s), std::vector<std::uint8_t>(268 * 134, 0));
}

TEST(Undo, AnyAnswerButTheLeftButtonChangesNothing) {
  for (int answer : {Scenario::Right, Scenario::Middle, Scenario::LeftRight}) {
    Scenario s;
    SeedUndoFiles(s);
    s.click(UndoButton.x, UndoButton.y).click(150, 60, answer).move(160, 170);
    s.run();
    EXPECT_EQ(s.pixel(51, 1), 0) << answer;
    EXPECT_EQ(s.row(24), std::string(40, ' '));
  }
}

TEST(Undo, TheAnsweringClickGoesOnToALaterButton) {
  Scenario s;
  s.click(UndoButton.x, UndoButton.y).click(LineButton.x, LineButton.y).move(150, 60);
  s.run();
  // The line tool runs (its entry wrote BLOCK.TMP) and shows the readout. Undo's toolbar reset
  // set the clip again, so its button is not highlighted.
  EXPECT_TRUE(s.exists("BLOCK.TMP"));
  EXPECT_EQ(s.row(24).substr(0, 8), " 99  59 ");
}

TEST(Undo, AMissingOrDamagedUndoFileIsReportedAndThePictureStays) {
  struct Case {
    std::function<void(Scenario&)> damage;
    std::string message;
  };
  const Case cases[] = {
      {[](Scenario& s) { std::filesystem::remove(s.dir() / "UNDO.BSV"); },
       "File UNDO.BSV not found."},
      {[](Scenario& s) {
         s.writeFile("UNDO2.BSV", {0xFD, 0, 0, 0, 0, 0x04, 0xFA, 1, 2});
       },
       "Error Number 54 - Command Cancelled."},
  };
  for (const Case& c : cases) {
    Scenario s;
    std::string message;
    s.click(LineButton.x, LineButton.y).drag({60, 10}, {300, 120});
    s.then([&] { c.damage(s); });
    // Answered with a short click: a button still down would end the error's wait at once.
    s.click(UndoButton.x, UndoButton.y).press(150, 60, Scenario::Left, 1).release();
    s.then([&] { message = s.row(24); });
    s.click(150, 60).move(160, 170);
    s.run();
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(s.pixel(60, 10), 15);  // the line is still on the canvas
    EXPECT_EQ(s.pixel(50, 0), 15);   // and the frame around it
    EXPECT_FALSE(s.state().fullScreen);
  }
}

TEST(EraseScreen, ClearsTheWholePictureAndUndoBringsItBack) {
  Scenario s;
  SeedUndoFiles(s);
  s.click(UndoButton.x, UndoButton.y).click(150, 60).move(160, 170);
  s.click(EraseButton.x, EraseButton.y).click(150, 60).move(160, 170);
  std::vector<std::uint8_t> erasedCanvas;
  int erasedOutside = -1;
  s.then([&] {
    erasedCanvas = Canvas(s);
    erasedOutside = StoredPixel(s, 10, 150);
  });
  s.click(UndoButton.x, UndoButton.y).click(150, 60).move(160, 170);
  s.run();
  EXPECT_EQ(erasedCanvas, std::vector<std::uint8_t>(268 * 134, 0));
  EXPECT_EQ(erasedOutside, 0);
  EXPECT_EQ(s.pixel(51, 1), Dots(0, 0));
  EXPECT_EQ(StoredPixel(s, 10, 150), Stripes(10, 150));
}

TEST(EraseScreen, AnsweredNoStillTakesTheUndoSnapshot) {
  Scenario s;
  s.click(LineButton.x, LineButton.y).drag({60, 10}, {300, 120});
  s.click(EraseButton.x, EraseButton.y).click(150, 60, Scenario::Right).move(160, 170);
  s.click(UndoButton.x, UndoButton.y).click(150, 60).move(160, 170);
  s.run();
  EXPECT_EQ(s.pixel(60, 10), 15);  // undo now restores the canvas as it was at the erase
}

}  // namespace

}  // namespace morvin
