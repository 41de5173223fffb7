// The program through the window system only, at a person's timings: clicks of 0.02 s to 0.6 s,
// bursts of events, pauses; the screen read back from the window.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "window/session.h"

namespace {

struct Button {
  const char* name;
  int x, y;          // a point inside the button
  int seedX, seedY;  // where the highlight shows
};

constexpr Button Quit{"L1", 9, 9, 1, 1}, Ellipse{"L2", 9, 28, 1, 20}, Box{"L3", 9, 47, 1, 39},
    Erase{"L4", 9, 66, 1, 58}, Load{"L5", 9, 85, 1, 77}, Undo{"L6", 9, 104, 1, 96},
    Spray{"L7", 9, 122, 1, 114}, Flip{"L8", 9, 140, 1, 132}, Brush{"R1", 29, 9, 20, 1},
    Circle{"R2", 29, 28, 20, 20}, Line{"R3", 29, 47, 20, 39}, Fill{"R4", 29, 66, 20, 58},
    Save{"R5", 29, 85, 20, 77}, Eraser{"R6", 29, 104, 20, 96}, Block{"R7", 29, 122, 20, 114},
    Zoom{"R8", 29, 140, 20, 132};

constexpr int Left = 1, Middle = 2, Right = 3;  // X's button numbers

// Row 24 of the message rows: the pointer readout of a running tool, or a prompt.
bool Row24(WindowSession& w) {
  return w.anyLit(0, 184, 79, 191);
}

// A tool is running when the pointer over the canvas shows its position on row 24.
bool ToolRuns(WindowSession& w, int x = 150, int y = 60) {
  w.move(x, y);
  return w.waitFor([&] { return Row24(w); }, 3.0);
}

// Leaves the canvas for the button, which clears the readout of a running tool.
void BackTo(WindowSession& w, const Button& b) {
  w.move(b.x, b.y);
  w.waitFor([&] { return !Row24(w); }, 1.0);
}

void Drag(WindowSession& w, int x1, int y1, int x2, int y2) {
  w.move(x1, y1);
  w.pause(0.05);
  w.down();
  for (int i = 1; i <= 5; ++i) {
    w.move(x1 + (x2 - x1) * i / 5, y1 + (y2 - y1) * i / 5);
    w.pause(0.03);
  }
  w.up();
  w.pause(0.05);
  w.move(x2 + 1, y2 + 1);  // a rubber band ends at the first movement after the release
  w.pause(0.1);
}

}  // namespace

// The four tools that do not wait for the release, ten clicks of each length in a row: after
// every one the tool is highlighted and running; then each draws, the box chosen with the right
// button filled.
TEST(RealWindow, NoWaitToolsStartOnEveryClick) {
  WindowSession w;
  for (const Button& b : {Ellipse, Box, Circle, Fill}) {
    for (double hold : {0.02, 0.1, 0.3, 0.6}) {
      for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(std::string(b.name) + " click of " + std::to_string(hold) + " s, number " +
                     std::to_string(i + 1));
        BackTo(w, b);
        w.click(b.x, b.y, hold);
        EXPECT_TRUE(w.waitFor([&] { return w.highlighted(b.seedX, b.seedY); }, 2.0));
        EXPECT_TRUE(ToolRuns(w, 100 + 10 * i, 60));
      }
    }
    SCOPED_TRACE(b.name);
    if (b.name == Ellipse.name) {
      Drag(w, 100, 30, 120, 40);  // half-axes 20 and 10
      EXPECT_TRUE(w.waitFor([&] { return w.white(120, 30) && w.white(100, 40); }));
      EXPECT_TRUE(w.black(100, 30));
    } else if (b.name == Box.name) {
      Drag(w, 140, 30, 160, 40);
      EXPECT_TRUE(w.waitFor([&] { return w.white(140, 30) && w.white(160, 40); }));
      EXPECT_TRUE(w.black(150, 35));
      BackTo(w, b);
      w.click(b.x, b.y, 0.1, Right);
      EXPECT_TRUE(w.waitFor([&] { return w.highlighted(b.seedX, b.seedY); }, 2.0));
      Drag(w, 180, 30, 200, 40);
      EXPECT_TRUE(w.waitFor([&] { return w.white(190, 35); }));
    } else if (b.name == Circle.name) {
      Drag(w, 240, 40, 250, 40);
      EXPECT_TRUE(w.waitFor([&] { return w.white(250, 40) && w.white(230, 40); }));
      EXPECT_TRUE(w.black(240, 40));
    } else {
      w.click(200, 100, 0.1);  // white up to the white shapes and the frame
      EXPECT_TRUE(w.waitFor([&] { return w.white(200, 100) && w.white(300, 120); }));
      EXPECT_TRUE(w.black(150, 35));  // inside the outline box
    }
  }
}

// Every button by left clicks of three lengths, highlighted each time, and the operation
// running: a tool shows the pointer readout, a command asks its question, answered no.
TEST(RealWindow, EveryButtonStartsOnClicksOfThreeLengths) {
  WindowSession w;
  for (const Button& b : {Quit, Ellipse, Box, Erase, Load, Undo, Spray, Flip, Brush, Circle, Line,
                          Fill, Save, Eraser, Block, Zoom}) {
    for (double hold : {0.02, 0.15, 0.6}) {
      SCOPED_TRACE(std::string(b.name) + " click of " + std::to_string(hold) + " s");
      BackTo(w, b);
      w.click(b.x, b.y, hold);
      EXPECT_TRUE(w.waitFor([&] { return w.highlighted(b.seedX, b.seedY); }, 2.0));
      if (b.name == Quit.name || b.name == Erase.name || b.name == Undo.name) {
        EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));  // the question
        w.click(150, 60, 0.1, Right);                      // no
        EXPECT_TRUE(w.waitFor([&] { return !w.highlighted(b.seedX, b.seedY); }));
      } else if (b.name == Load.name) {
        EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));
        w.type("x\r");  // no such kind: back to the main loop
        EXPECT_TRUE(w.waitFor([&] { return !w.highlighted(b.seedX, b.seedY); }));
      } else {
        EXPECT_TRUE(ToolRuns(w));
      }
    }
  }
  EXPECT_TRUE(w.running());
}

// One action of each remaining operation, checked on the screen, and Quit answered yes.
TEST(RealWindow, StrokesCommandsFilesAndQuit) {
  WindowSession w;
  w.click(Line.x, Line.y, 0.1);
  Drag(w, 60, 20, 100, 20);
  EXPECT_TRUE(w.waitFor([&] { return w.white(60, 20) && w.white(80, 20) && w.white(100, 20); }));

  w.click(Spray.x, Spray.y, 0.1);
  w.click(150, 60, 0.05);  // one puff or a few, on the same nine dots
  EXPECT_TRUE(w.waitFor([&] { return w.white(150, 60) && w.white(153, 66) && w.white(144, 60); }));

  w.click(Eraser.x, Eraser.y, 0.1);
  w.click(78, 18, 0.05);  // a 5 x 5 square right and down from the hot spot
  EXPECT_TRUE(w.waitFor([&] { return w.black(80, 20); }));
  EXPECT_TRUE(w.white(60, 20));

  w.click(Brush.x, Brush.y, 0.1);
  Drag(w, 60, 100, 90, 100);
  EXPECT_TRUE(w.waitFor([&] { return w.white(75, 100); }));

  // Save a box of the picture as a BSV file, then erase the screen and load it back in its box.
  w.click(Save.x, Save.y, 0.1);
  Drag(w, 55, 15, 110, 30);
  EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));  // "Save:BSV:Name? "
  w.type("pic\r");
  EXPECT_TRUE(w.waitFor([&] { return std::filesystem::exists(w.dir() / "PIC.BSV"); }));

  w.click(Erase.x, Erase.y, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));
  w.click(150, 60, 0.1);  // yes
  EXPECT_TRUE(w.waitFor([&] { return w.black(60, 20) && w.black(75, 100); }));

  w.click(Undo.x, Undo.y, 0.1);  // the canvas as before the erase
  EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));
  w.click(150, 60, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return w.white(60, 20) && w.white(75, 100); }));

  w.click(Erase.x, Erase.y, 0.1);
  w.waitFor([&] { return Row24(w); });
  w.click(150, 60, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return w.black(60, 20); }));
  w.click(Load.x, Load.y, 0.1);
  w.waitFor([&] { return Row24(w); });
  w.type("b\rpic\rn\ry\r");  // BSV, not appended, in the canvas box
  // The saved box (55,15)-(110,30) now at the canvas corner: the line of row 20 on row 6.
  EXPECT_TRUE(w.waitFor([&] { return w.white(56, 6) && w.white(90, 6); }));

  w.click(Quit.x, Quit.y, 0.1);
  w.waitFor([&] { return Row24(w); });
  w.click(200, 100, 0.1, Right);  // no
  w.pause(0.3);
  EXPECT_TRUE(w.running());
  w.click(Quit.x, Quit.y, 0.3);
  w.pause(0.2);
  w.click(200, 100, 0.1);  // yes
  EXPECT_EQ(w.waitForExit(), 0);
  EXPECT_EQ(w.output(), "MORVIN has ended. Your pictures are in this directory.\n");
  for (const auto& e : std::filesystem::directory_iterator(w.dir())) {
    EXPECT_NE(e.path().extension(), ".TMP") << e.path();
  }
  EXPECT_TRUE(std::filesystem::exists(w.dir() / "UNDO.BSV"));
}

// Press, movements and release in one burst, with no pause: the line starts at the press point.
TEST(RealWindow, BurstDragDrawsFromThePressPoint) {
  WindowSession w;
  w.click(Line.x, Line.y, 0.1);
  w.move(100, 40);
  w.pause(0.2);
  w.down();
  w.move(110, 45);
  w.move(130, 55);
  w.move(150, 65);
  w.up();
  w.pause(0.2);
  w.move(250, 120);
  EXPECT_TRUE(w.waitFor([&] { return w.white(100, 40) && w.white(120, 50) && w.white(150, 65); }));
}

// Escape and middle clicks of several lengths switch the view once each.
TEST(RealWindow, EachEscapeAndMiddleClickSwitchesTheViewOnce) {
  WindowSession w;
  w.click(Line.x, Line.y, 0.1);
  w.move(150, 60);
  auto full = [&] { return w.black(50, 60) && w.black(319, 60); };  // no canvas frame
  auto normal = [&] { return w.white(50, 60) && w.white(319, 60); };
  bool fullScreen = false;
  for (int i = 0; i < 2; ++i) {
    w.key("Escape");
    fullScreen = !fullScreen;
    EXPECT_TRUE(w.waitFor(fullScreen ? std::function<bool()>(full) : normal)) << "Escape " << i;
  }
  for (double hold : {0.02, 0.05, 0.1, 0.2, 0.3, 0.6}) {
    SCOPED_TRACE("middle click of " + std::to_string(hold) + " s");
    w.click(150, 60, hold, Middle);
    fullScreen = !fullScreen;
    EXPECT_TRUE(w.waitFor(fullScreen ? std::function<bool()>(full) : normal));
    w.pause(0.3);
    EXPECT_TRUE(fullScreen ? full() : normal());
  }
}

// The pointer on the right half of a pixel: the line lands on the pixel under the hot spot, also
// in windows of odd sizes.
TEST(RealWindow, ClicksLandOnThePixelUnderThePointer) {
  WindowSession w;
  w.click(Line.x, Line.y, 0.1);
  struct Size {
    int width, height;
  };
  int row = 10;  // 24 strokes of four rows each, all on the canvas (y < 135)
  for (const Size size : {Size{0, 0}, Size{997, 601}, Size{641, 777}, Size{1203, 901}}) {
    if (size.width != 0) w.resize(size.width, size.height);
    for (const int x : {151, 153, 200}) {
      for (const int eighth : {1, 6}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", pixel " +
                     std::to_string(x) + ", eighth " + std::to_string(eighth));
        w.move(x, row, eighth, 4);
        w.pause(0.05);
        w.down();
        w.pause(0.1);
        w.up();
        w.pause(0.05);
        w.move(x, row + 3);  // ends the stroke of one pixel
        w.pause(0.05);
        // The pointer away from it, and shown there: until then the pointer itself, drawn at
        // the pixel under the hot spot, would pass for the line.
        w.move(250, 120);
        ASSERT_TRUE(w.waitFor([&] { return w.brightestColumn(120, 242, 258) != -1; }));
        EXPECT_TRUE(w.waitFor([&] { return w.brightestColumn(row, x - 4, x + 4) == x; }))
            << w.brightestColumn(row, x - 4, x + 4);
        row += 5;
      }
    }
  }
}

// A window destroyed under the program, SIGTERM and SIGHUP end it as a confirmed Quit.
TEST(RealWindow, TheWindowLostEndsAsQuitDoes) {
  for (const int how : {0, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(how == 0 ? "window destroyed" : "signal " + std::to_string(how));
    WindowSession w;
    w.click(Line.x, Line.y, 0.1);
    if (how == 0) {
      w.destroyWindow();
    } else {
      w.signal(how);
    }
    EXPECT_EQ(w.waitForExit(), 0);
    EXPECT_EQ(w.output(), "MORVIN has ended. Your pictures are in this directory.\n");
    for (const auto& e : std::filesystem::directory_iterator(w.dir())) {
      EXPECT_NE(e.path().extension(), ".TMP") << e.path();
    }
  }
}
