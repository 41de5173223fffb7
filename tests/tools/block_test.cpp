#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/canvas.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

// Chooses the tool with the right button and answers both prompts.
void ChooseBlock(Scenario& s, const std::string& action, const std::string& mode) {
  s.press(BlockButton.x, BlockButton.y, Scenario::Right).release(1);
  s.type(action + "\r" + mode + "\r");
}

// One block cycle: press at from, drag to corner, release, move off, click at to.
void CopyBlock(Scenario& s, Point from, Point corner, Point to) {
  s.press(from.x, from.y).move(corner.x, corner.y).release().move(to.x, to.y);
  s.click(to.x, to.y);
}

// Canvas pixels that differ from expected(x, y).
int CanvasMismatches(const Scenario& s, const std::function<int(int, int)>& expected) {
  int wrong = 0;
  for (int y = 1; y <= 134; ++y) {
    for (int x = 51; x <= 318; ++x) wrong += s.pixel(x, y) != expected(x, y);
  }
  return wrong;
}

bool Inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

TEST(BlockTool, PromptsAreAskedOnTheRightButtonAndAnswersStoredAsTyped) {
  {
    Scenario s;
    s.press(BlockButton.x, BlockButton.y, Scenario::Right).release(1);
    s.run();
    std::string expected = "(P)SET, (X)OR, (A)ND, P(R)ESET, (O)R? ";
    expected.resize(40, ' ');
    EXPECT_EQ(s.row(24), expected);
  }
  {
    Scenario s;
    s.press(BlockButton.x, BlockButton.y, Scenario::Right).release(1).type("x\r");
    s.run();
    std::string expected = "(C)ut or Co(P)y? ";
    expected.resize(40, ' ');
    EXPECT_EQ(s.row(24), expected);
  }
  {
    Scenario s;
    ChooseBlock(s, "x", "c");
    s.move(150, 60);
    s.run();
    EXPECT_EQ(s.state().block.putAction, "x");
    EXPECT_EQ(s.state().block.blockMode, "c");
    EXPECT_EQ(s.row(24).substr(0, 10), " 99  59   ");  // prompts cleared, readout shown
    EXPECT_EQ(s.fileSize("UNDO2.BSV"), 64011u);
    EXPECT_EQ(s.fileSize("BLOCK.TMP"), 64011u);
  }
}

TEST(BlockTool, PastesWithEachRasterAction) {
  struct Case {
    std::string answer;
    std::function<int(int, int)> combine;  // screen byte, block byte
  };
  const Case cases[] = {
      {"p", [](int, int b) { return b; }},
      {"X", [](int d, int b) { return d ^ b; }},
      {"a", [](int d, int b) { return d & b; }},
      {"R", [](int, int b) { return 255 - b; }},
      {"o", [](int d, int b) { return d | b; }},
      {"z", [](int d, int) { return d; }},  // no such action: nothing placed
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    ChooseBlock(s, c.answer, "");
    CopyBlock(s, {200, 60}, {229, 79}, {100, 30});
    s.run();
    EXPECT_EQ(CanvasMismatches(s,
                               [&](int x, int y) {
                                 if (!Inside(x, y, 100, 30, 129, 49)) return Pattern(x, y);
                                 return c.combine(Pattern(x, y), Pattern(x + 100, y + 30));
                               }),
              0)
        << c.answer;
  }
}

TEST(BlockTool, XorTwiceRestoresAndTheRightButtonTakesBackTheLastPaste) {
  const auto afterOne = [](int x, int y) {
    if (!Inside(x, y, 100, 30, 129, 49)) return Pattern(x, y);
    return Pattern(x, y) ^ Pattern(x + 100, y + 30);
  };
  {
    Scenario s;
    FillCanvas(s);
    ChooseBlock(s, "x", "");
    CopyBlock(s, {200, 60}, {229, 79}, {100, 30});
    CopyBlock(s, {200, 60}, {229, 79}, {100, 30});
    s.run();
    EXPECT_EQ(CanvasMismatches(s, Pattern), 0);
  }
  {
    Scenario s;
    FillCanvas(s);
    ChooseBlock(s, "x", "");
    CopyBlock(s, {200, 60}, {229, 79}, {100, 30});
    CopyBlock(s, {200, 60}, {229, 79}, {100, 30});
    s.click(150, 100, Scenario::Right).click(150, 100, Scenario::Right);
    s.run();
    EXPECT_EQ(CanvasMismatches(s, afterOne), 0);
  }
}

TEST(BlockTool, InTheNormalViewABlockIsPlacedOnlyWhollyInsideTheCanvas) {
  // A 30 x 20 block fits with its top-left in 51..289, 1..115.
  struct Case {
    Point to;
    bool placed;
  };
  const Case cases[] = {
      {{51, 1}, true},     {{289, 115}, true}, {{290, 115}, false},
      {{289, 116}, false}, {{50, 20}, false},  {{100, 0}, false},
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    s.click(BlockButton.x, BlockButton.y);
    CopyBlock(s, {200, 60}, {229, 79}, c.to);
    s.move(150, 100);
    s.run();
    EXPECT_EQ(
        CanvasMismatches(s,
                         [&](int x, int y) {
                           if (c.placed && Inside(x, y, c.to.x, c.to.y, c.to.x + 29, c.to.y + 19)) {
                             return Pattern(x - c.to.x + 200, y - c.to.y + 60);
                           }
                           return Pattern(x, y);
                         }),
        0)
        << c.to.x << "," << c.to.y;
  }
}

TEST(BlockTool, CornerIsTheLastOutlineRightOfAndBelowThePress) {
  struct Case {
    std::vector<Point> path;  // left button held from (100,50)
    int w, h;                 // 0: no selection
  };
  const Case cases[] = {
      {{{101, 51}}, 2, 2},  // the smallest block
      {{{100, 60}}, 0, 0},  // own column: no outline, no selection
      {{{120, 50}}, 0, 0},  // own row
      {{{90, 40}}, 0, 0},
      {{{120, 70}, {90, 40}}, 21, 21},   // up-left keeps the last outline
      {{{90, 40}, {110, 60}}, 11, 11},   // the outline comes back
      {{{110, 60}, {130, 60}}, 31, 11},  // a purely horizontal drag
  };
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    s.click(BlockButton.x, BlockButton.y);
    s.press(100, 50);
    for (const Point& pt : c.path) s.move(pt.x, pt.y);
    s.release().move(200, 80).click(200, 80).move(210, 90);
    s.run();
    EXPECT_EQ(CanvasMismatches(s,
                               [&](int x, int y) {
                                 if (Inside(x, y, 200, 80, 199 + c.w, 79 + c.h)) {
                                   return Pattern(x - 100, y - 30);
                                 }
                                 return Pattern(x, y);
                               }),
              0)
        << c.path.back().x << "," << c.path.back().y;
  }
}

TEST(BlockTool, CutClearsTheSelectionAndOtherAnswersCopy) {
  struct Case {
    std::string answer;
    bool cut;
  };
  const Case cases[] = {{"c", true}, {"C", true}, {"p", false}, {"", false}, {"x", false}};
  for (const Case& c : cases) {
    Scenario s;
    FillCanvas(s);
    ChooseBlock(s, "P", c.answer);
    CopyBlock(s, {100, 50}, {129, 69}, {200, 60});
    s.run();
    EXPECT_EQ(CanvasMismatches(s,
                               [&](int x, int y) {
                                 if (Inside(x, y, 200, 60, 229, 79))
                                   return Pattern(x - 100, y - 10);
                                 if (c.cut && Inside(x, y, 100, 50, 129, 69)) return 0;
                                 return Pattern(x, y);
                               }),
              0)
        << c.answer;
  }
}

TEST(BlockTool, ADroppedCutStaysAndIsNeverTakenBack) {
  Scenario s;
  FillCanvas(s);
  ChooseBlock(s, "P", "c");
  s.press(100, 50).move(129, 69).release().move(200, 60);
  s.click(200, 60, Scenario::Right);   // drops the moving block
  s.click(150, 100, Scenario::Right);  // take-back: the picture after the cut
  s.run();
  EXPECT_EQ(CanvasMismatches(
                s, [](int x, int y) { return Inside(x, y, 100, 50, 129, 69) ? 0 : Pattern(x, y); }),
            0);
}

TEST(BlockTool, ASelectionBeyondTheCanvasTakesWhatItCoversAndFitsOnlyInTheFullScreen) {
  // Down to the colour bar and the message rows; the cut clears only the canvas part.
  Scenario s;
  FillCanvas(s);
  ChooseBlock(s, "p", "c");
  s.press(51, 1).move(300, 170).release().move(200, 100);
  s.click(51, 1);  // too tall for the canvas: dropped, the cut stays
  s.move(150, 50).press(150, 50).move(300, 170).release().move(100, 50);
  s.escape().move(0, 2).click(0, 2);
  s.run();
  EXPECT_TRUE(s.state().fullScreen);
  // The second selection holds the cleared canvas part and the frame row y = 135.
  EXPECT_EQ(s.pixel(0, 2), 0);
  EXPECT_EQ(s.pixel(0, 2 + 85), 15);
  EXPECT_EQ(s.pixel(150, 2 + 85), 15);
  // Beside the cut, the canvas kept its picture.
  EXPECT_EQ(s.pixel(310, 100), Pattern(310, 100));
}

TEST(BlockTool, TheBlockFollowsThePointerIntoTheOtherViewAndIsTakenBackThere) {
  {
    Scenario s;
    FillCanvas(s);
    s.click(BlockButton.x, BlockButton.y);
    s.press(200, 60).move(229, 79).release().move(150, 100);
    s.escape().move(5, 170).click(5, 170);  // off the canvas: fits only in the full screen
    s.run();
    EXPECT_TRUE(s.state().fullScreen);
    for (const Point& pt : {Point{0, 0}, Point{29, 19}, Point{13, 7}}) {
      EXPECT_EQ(s.pixel(5 + pt.x, 170 + pt.y), Pattern(200 + pt.x, 60 + pt.y));
    }
    EXPECT_EQ(s.pixel(35, 170), 0);
    EXPECT_EQ(s.fileSize("BLOCK.TMP"), 64011u);
  }
  {
    Scenario s;  // the full screen takes back anywhere, also left of x = 20 and below y = 149
    FillCanvas(s);
    s.click(BlockButton.x, BlockButton.y);
    s.press(200, 60).move(229, 79).release().move(150, 100);
    s.escape().move(5, 170).click(5, 170).click(5, 190, Scenario::Right);
    s.run();
    EXPECT_EQ(s.pixel(5, 170), 0);
    EXPECT_EQ(s.pixel(20, 180), 0);
    EXPECT_EQ(s.pixel(200, 60), Pattern(200, 60));
  }
}

TEST(BlockTool, TheToolColumnEndsTheToolAndTheColourBarDoesNotReact) {
  Scenario s;
  FillCanvas(s);
  s.click(BlockButton.x, BlockButton.y);
  s.click(142, 150);  // swatch 4
  s.press(100, 50).move(129, 69).release().move(200, 60);
  s.click(19, 50);  // between buttons: drops the block, leaves the tool
  s.move(200, 100);
  s.run();
  EXPECT_EQ(s.state().foreColor, 15);
  EXPECT_EQ(CanvasMismatches(s, Pattern), 0);
  EXPECT_EQ(s.pixel(20, 114), 0);  // the highlight is gone
  EXPECT_TRUE(s.program().machine.mouse().shown());
}

}  // namespace

namespace {

// The pixel of the last frame presented: what the window shows.
int Shown(Scenario& s, int x, int y) {
  return s.backend().shownPixels()[static_cast<std::size_t>(y * Screen::Width + x)];
}

}  // namespace

TEST(BlockTool, TheWindowShowsTheMovingBlockAtThePointerWhileTheScreenKeepsTheBackground) {
  struct Case {
    const char* what;
    std::function<void(Scenario&)> after;  // after the block has been moved to (100, 30)
    bool blockShown;
  };
  const std::vector<Case> cases = {
      {"resting at the pointer", [](Scenario& s) { s.hold(20); }, true},
      {"followed to the pointer's new place",
       [](Scenario& s) { s.move(100, 30, 1).move(140, 60, 20); }, false},
      {"dropped with the right button",
       [](Scenario& s) { s.press(100, 30, Scenario::Right).release(20); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    FillCanvas(s);
    s.click(BlockButton.x, BlockButton.y);
    s.press(200, 60).move(229, 79).release().move(100, 30);
    c.after(s);
    s.run();
    // The screen holds the background alone: the block is put and taken away in each pass.
    EXPECT_EQ(CanvasMismatches(s, Pattern), 0);
    int blockPixels = 0, backgroundPixels = 0;
    for (int y = 30; y <= 49; ++y) {
      for (int x = 100; x <= 129; ++x) {
        blockPixels += Shown(s, x, y) == Pattern(x + 100, y + 30);
        backgroundPixels += Shown(s, x, y) == Pattern(x, y);
      }
    }
    EXPECT_EQ(blockPixels, c.blockShown ? 600 : 0);
    EXPECT_EQ(backgroundPixels, c.blockShown ? 0 : 600);
  }
}

}  // namespace morvin
