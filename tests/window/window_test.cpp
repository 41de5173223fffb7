// The program through the window system only, at a person's timings: clicks of 0.02 s to 0.6 s,
// bursts of events, pauses; the screen read back from the window.
#include <gtest/gtest.h>
#include <signal.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/buttons.h"
#include "window/session.h"

namespace morvin {

namespace {

using namespace button;  // the buttons by what they do, from the table the scenarios share

constexpr int Middle = 2, Right = 3;  // X's button numbers; the left, 1, is the default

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
void BackTo(WindowSession& w, const ToolbarButton& b) {
  w.move(b.at.x, b.at.y);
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

// Press, steps to the end with the button down, release there and rest: the program has seen
// every position and the release before the pointer moves again.
void Select(WindowSession& w, int x1, int y1, int x2, int y2) {
  w.move(x1, y1);
  w.pause(0.1);
  w.down();
  w.pause(0.1);
  for (int i = 1; i <= 4; ++i) {
    w.move(x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4);
    w.pause(0.05);
  }
  w.pause(0.1);
  w.up();
  w.pause(0.2);
}

// The pointer away to (250,120) and shown there, so that no spot read next is under it.
void PointerAway(WindowSession& w) {
  w.move(250, 120);
  ASSERT_TRUE(w.waitFor([&] { return w.brightestColumn(120, 242, 258) != -1; }));
}

// Whether a prompt reaches column x of row 24 (the pointer readout stays left of x = 72).
bool PromptReaches(WindowSession& w, int x) {
  return w.anyLit(x - 8, 184, x, 191);
}

// A pixel as the window shows it, 8-bit levels.
struct ShownRgb {
  int r, g, b;
};

ShownRgb At(const WindowSession::Capture& c, int x, int y) {
  const auto i = static_cast<std::size_t>((y * c.width + x) * 3);
  return {c.rgb[i], c.rgb[i + 1], c.rgb[i + 2]};
}

void WritePng(const WindowSession::Capture& c, const std::filesystem::path& path) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                          spng_ctx_free);
  ASSERT_TRUE(ctx);
  std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "wb"), fclose);
  ASSERT_TRUE(file) << path;
  spng_set_png_file(ctx.get(), file.get());
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(c.width);
  ihdr.height = static_cast<std::uint32_t>(c.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx.get(), &ihdr);
  ASSERT_EQ(
      spng_encode_image(ctx.get(), c.rgb.data(), c.rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
      0);
}

}  // namespace

// The four tools that do not wait for the release, ten clicks of each length in a row: after
// every one the tool is highlighted and running; then each draws, the box chosen with the right
// button filled.
TEST(RealWindow, NoWaitToolsStartOnEveryClick) {
  WindowSession w;
  for (const ToolbarButton& b : {Ellipse, Box, Circle, Fill}) {
    for (double hold : {0.02, 0.1, 0.3, 0.6}) {
      for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(std::string(b.name) + " click of " + std::to_string(hold) + " s, number " +
                     std::to_string(i + 1));
        BackTo(w, b);
        w.click(b.at.x, b.at.y, hold);
        EXPECT_TRUE(w.waitFor([&] { return w.highlighted(b.seed.x, b.seed.y); }, 2.0));
        EXPECT_TRUE(ToolRuns(w, 100 + 10 * i, 60));
      }
    }
    SCOPED_TRACE(b.name);
    if (IsButton(b, Ellipse)) {
      Drag(w, 100, 30, 120, 40);  // half-axes 20 and 10
      EXPECT_TRUE(w.waitFor([&] { return w.white(120, 30) && w.white(100, 40); }));
      EXPECT_TRUE(w.black(100, 30));
    } else if (IsButton(b, Box)) {
      Drag(w, 140, 30, 160, 40);
      EXPECT_TRUE(w.waitFor([&] { return w.white(140, 30) && w.white(160, 40); }));
      EXPECT_TRUE(w.black(150, 35));
      BackTo(w, b);
      w.click(b.at.x, b.at.y, 0.1, Right);
      EXPECT_TRUE(w.waitFor([&] { return w.highlighted(b.seed.x, b.seed.y); }, 2.0));
      Drag(w, 180, 30, 200, 40);
      EXPECT_TRUE(w.waitFor([&] { return w.white(190, 35); }));
    } else if (IsButton(b, Circle)) {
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
  for (const ToolbarButton& b : {Quit, Ellipse, Box, Erase, Load, Undo, Spray, Flip, Brush, Circle,
                                 Line, Fill, Save, Eraser, Block, Zoom}) {
    for (double hold : {0.02, 0.15, 0.6}) {
      SCOPED_TRACE(std::string(b.name) + " click of " + std::to_string(hold) + " s");
      BackTo(w, b);
      w.click(b.at.x, b.at.y, hold);
      EXPECT_TRUE(w.waitFor([&] { return w.highlighted(b.seed.x, b.seed.y); }, 2.0));
      if (IsButton(b, Quit) || IsButton(b, Erase) || IsButton(b, Undo)) {
        EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));  // the question
        w.click(150, 60, 0.1, Right);                      // no
        EXPECT_TRUE(w.waitFor([&] { return !w.highlighted(b.seed.x, b.seed.y); }));
      } else if (IsButton(b, Load)) {
        EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));
        w.type("x\r");  // no such kind: back to the main loop
        EXPECT_TRUE(w.waitFor([&] { return !w.highlighted(b.seed.x, b.seed.y); }));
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
  w.click(Line.at.x, Line.at.y, 0.1);
  Drag(w, 60, 20, 100, 20);
  EXPECT_TRUE(w.waitFor([&] { return w.white(60, 20) && w.white(80, 20) && w.white(100, 20); }));

  w.click(Spray.at.x, Spray.at.y, 0.1);
  w.click(150, 60, 0.05);  // one puff or a few, on the same nine dots
  EXPECT_TRUE(w.waitFor([&] { return w.white(150, 60) && w.white(153, 66) && w.white(144, 60); }));

  w.click(Eraser.at.x, Eraser.at.y, 0.1);
  w.click(78, 18, 0.05);  // a 5 x 5 square right and down from the hot spot
  EXPECT_TRUE(w.waitFor([&] { return w.black(80, 20); }));
  EXPECT_TRUE(w.white(60, 20));

  w.click(Brush.at.x, Brush.at.y, 0.1);
  Drag(w, 60, 100, 90, 100);
  EXPECT_TRUE(w.waitFor([&] { return w.white(75, 100); }));

  // Save a box of the picture as a BSV file, then erase the screen and load it back in its box.
  w.click(Save.at.x, Save.at.y, 0.1);
  Drag(w, 55, 15, 110, 30);
  EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));  // "Save:BSV:Name? "
  w.type("pic\r");
  EXPECT_TRUE(w.waitFor([&] { return std::filesystem::exists(w.dir() / "PIC.BSV"); }));

  w.click(Erase.at.x, Erase.at.y, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));
  w.click(150, 60, 0.1);  // yes
  EXPECT_TRUE(w.waitFor([&] { return w.black(60, 20) && w.black(75, 100); }));

  w.click(Undo.at.x, Undo.at.y, 0.1);  // the canvas as before the erase
  EXPECT_TRUE(w.waitFor([&] { return Row24(w); }));
  w.click(150, 60, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return w.white(60, 20) && w.white(75, 100); }));

  w.click(Erase.at.x, Erase.at.y, 0.1);
  w.waitFor([&] { return Row24(w); });
  w.click(150, 60, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return w.black(60, 20); }));
  w.click(Load.at.x, Load.at.y, 0.1);
  w.waitFor([&] { return Row24(w); });
  w.type("b\rpic\rn\ry\r");  // BSV, not appended, in the canvas box
  // The saved box (55,15)-(110,30) now at the canvas corner: the line of row 20 on row 6.
  EXPECT_TRUE(w.waitFor([&] { return w.white(56, 6) && w.white(90, 6); }));

  w.click(Quit.at.x, Quit.at.y, 0.1);
  w.waitFor([&] { return Row24(w); });
  w.click(200, 100, 0.1, Right);  // no
  w.pause(0.3);
  EXPECT_TRUE(w.running());
  w.click(Quit.at.x, Quit.at.y, 0.3);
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
  w.click(Line.at.x, Line.at.y, 0.1);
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

// What a quick hand does in one go reaches the program as one burst of events: a whole stroke
// (move, press, movements, release) and a move-and-click on a button, each sent at once with no
// pause. Every press and release in it is seen, where it happened.
TEST(RealWindow, AStrokeOrAClickInOneBurstIsSeenWhole) {
  WindowSession w;
  w.click(Line.at.x, Line.at.y, 0.1);
  ASSERT_TRUE(ToolRuns(w));
  w.pause(0.2);
  w.burst([&] {
    w.move(60, 20);
    w.down();
    w.move(70, 22);
    w.move(80, 25);
    w.move(100, 30);
    w.up();
  });
  w.pause(0.2);
  w.move(250, 120);  // the first movement after the release ends the stroke
  EXPECT_TRUE(w.waitFor([&] { return w.white(60, 20) && w.white(80, 25) && w.white(100, 30); }));

  // The zoom's button comes after the line's in the table: the click ends the line tool and
  // starts the zoom in the same pass.
  w.burst([&] {
    w.move(Zoom.at.x, Zoom.at.y);
    w.down();
    w.up();
  });
  EXPECT_TRUE(w.waitFor([&] {
    return w.highlighted(Zoom.seed.x, Zoom.seed.y) && !w.highlighted(Line.seed.x, Line.seed.y);
  }));
  w.pause(0.2);
  w.burst([&] {
    w.move(150, 80);
    w.down();
    w.up();
  });
  w.pause(0.2);
  w.move(250, 120);
  EXPECT_TRUE(w.waitFor([&] { return w.white(201, 100) && w.white(120, 34); }));  // its frames
}

// A quick flick: the last movements and the release at the end point come in one burst. Each
// shape tool's stroke ends at the release point, the last step drawn with the button down.
TEST(RealWindow, BurstFlicksEndEveryShapeAtTheReleasePoint) {
  struct Flick {
    const ToolbarButton& tool;
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> lit;  // on the shape only when it reaches the end point
  };
  const Flick flicks[] = {
      {Line, 60, 10, 120, 30, {{120, 30}, {105, 25}}},
      {Box, 140, 10, 200, 40, {{200, 25}, {170, 40}, {200, 40}}},
      {Circle, 100, 90, 125, 90, {{125, 90}, {75, 90}}},  // radius 25
      {Ellipse, 220, 90, 260, 110, {{260, 90}, {180, 90}, {220, 110}}},
  };
  WindowSession w;
  for (const Flick& f : flicks) {
    SCOPED_TRACE(f.tool.name);
    BackTo(w, f.tool);
    w.click(f.tool.at.x, f.tool.at.y, 0.1);
    ASSERT_TRUE(ToolRuns(w, f.x1, f.y1));
    w.pause(0.2);
    const auto step = [&](int i) {
      w.move(f.x1 + (f.x2 - f.x1) * i / 3, f.y1 + (f.y2 - f.y1) * i / 3);
    };
    // The press and a first step, seen and drawn; then the last steps and the release together.
    w.burst([&] {
      w.down();
      step(1);
    });
    w.pause(0.05);
    w.burst([&] {
      step(2);
      step(3);
      w.up();
    });
    w.pause(0.2);
    w.move(250, 130);  // the first movement after the release ends the stroke
    EXPECT_TRUE(w.waitFor([&] {
      return std::all_of(f.lit.begin(), f.lit.end(),
                         [&](const std::pair<int, int>& p) { return w.white(p.first, p.second); });
    }));
  }
}

// Escape and middle clicks of several lengths switch the view once each.
TEST(RealWindow, EachEscapeAndMiddleClickSwitchesTheViewOnce) {
  WindowSession w;
  w.click(Line.at.x, Line.at.y, 0.1);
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
  w.click(Line.at.x, Line.at.y, 0.1);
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

// On a 16-bit display the window offers no surface the program draws into, and the picture goes
// through a renderer instead: the same strokes, colours and highlight show, also after a resize,
// which makes the renderer's picture anew. How it was shown is in the program's closing figures.
TEST(RealWindow, EveryDepthOfDisplayShowsThePicture) {
  struct Case {
    int depth;
    bool surface;
  };
  for (const Case c : {Case{24, true}, Case{16, false}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits per pixel");
    setenv("MORVIN_PRESENT_STATS", "1", 1);
    WindowSession w(c.depth);
    unsetenv("MORVIN_PRESENT_STATS");
    w.click(Line.at.x, Line.at.y, 0.1);
    EXPECT_TRUE(w.waitFor([&] { return w.highlighted(Line.seed.x, Line.seed.y); }));
    EXPECT_TRUE(w.level(88, 153) > 40 && w.level(88, 153) < 120);  // colour 1, dark blue
    ASSERT_TRUE(ToolRuns(w));
    Drag(w, 60, 20, 120, 20);
    PointerAway(w);
    EXPECT_TRUE(w.waitFor([&] { return w.white(60, 20) && w.white(90, 20) && w.white(120, 20); }));
    EXPECT_TRUE(w.black(90, 25));
    w.resize(997, 601);
    // The line, and the frame's left edge, which this width smooths across two window columns.
    EXPECT_TRUE(w.waitFor([&] { return w.white(90, 20) && w.level(50, 60) > 100; }));
    Drag(w, 60, 40, 120, 40);
    PointerAway(w);
    EXPECT_TRUE(w.waitFor([&] { return w.white(60, 40) && w.white(120, 40); }));
    EXPECT_TRUE(w.highlighted(Line.seed.x, Line.seed.y));
    w.signal(SIGTERM);
    ASSERT_EQ(w.waitForExit(), 0);
    std::ifstream in(w.dir() / "stderr.txt");
    const std::string figures{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(figures.find("MORVIN present:"), std::string::npos) << figures;
    EXPECT_EQ(figures.find("(window surface)") != std::string::npos, c.surface) << figures;
  }
}

// A window destroyed under the program, the display lost, SIGTERM and SIGHUP end it as a
// confirmed Quit.
TEST(RealWindow, TheWindowLostEndsAsQuitDoes) {
  for (const int how : {0, -1, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(how == 0  ? "window destroyed"
                 : how < 0 ? "display lost"
                           : "signal " + std::to_string(how));
    WindowSession w;
    w.click(Line.at.x, Line.at.y, 0.1);
    if (how == 0) {
      w.destroyWindow();
    } else if (how < 0) {
      w.loseDisplay();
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

// SDL's drivers that show nothing are refused with a message, never run unseen.
TEST(RealWindow, AVideoDriverWithoutAWindowIsAClearError) {
  for (const char* driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(driver);
    const std::string command = std::string("SDL_VIDEODRIVER=") + driver +
                                " DISPLAY=:" + std::to_string(getpid() % 1000 + 2000) + " " +
                                MORVIN_EXE + " 2>&1 </dev/null";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.find(std::string("video driver \"") + driver + "\" shows no window"),
              std::string::npos)
        << text;
  }
}

// The block tool: a copy of a line pasted elsewhere with PSET, the original left in place; then,
// with the choices asked after a right click, the same box cut and pasted with XOR onto the
// copy, which clears it; a right click takes that paste back but not the cut.
TEST(RealWindow, BlockPastesACopyAndACutWithTheChosenAction) {
  WindowSession w;
  w.click(Line.at.x, Line.at.y, 0.1);
  Drag(w, 60, 10, 80, 20);
  w.click(Block.at.x, Block.at.y, 0.1);
  ASSERT_TRUE(ToolRuns(w));
  Select(w, 54, 5, 86, 25);
  w.move(150, 60);  // the block follows, its top left at the pointer
  w.pause(0.2);
  w.click(150, 60, 0.1);
  PointerAway(w);
  // The line (60,10)-(80,20) is at (6,5)-(26,15) in the block.
  EXPECT_TRUE(w.waitFor([&] { return w.white(156, 65) && w.white(166, 70) && w.white(176, 75); }));
  EXPECT_TRUE(w.black(176, 65) && w.black(156, 75) && w.black(155, 65) && w.black(166, 69));
  EXPECT_TRUE(w.white(60, 10) && w.white(70, 15) && w.white(80, 20));
  EXPECT_TRUE(w.black(86, 15) && w.black(70, 25));  // no outline left

  BackTo(w, Block);
  w.click(Block.at.x, Block.at.y, 0.3, Right);
  ASSERT_TRUE(w.waitFor([&] { return PromptReaches(w, 300); }));  // "(P)SET, (X)OR, ..."
  w.type("x\r");
  // "(C)ut or Co(P)y? " on the cleared rows.
  ASSERT_TRUE(w.waitFor([&] { return PromptReaches(w, 130) && !w.anyLit(150, 184, 319, 199); }));
  w.type("c\r");
  ASSERT_TRUE(ToolRuns(w));
  Select(w, 54, 5, 86, 25);
  w.move(150, 60);
  w.pause(0.2);
  w.click(150, 60, 0.1);
  PointerAway(w);
  EXPECT_TRUE(w.waitFor([&] { return w.black(156, 65) && w.black(166, 70) && w.black(176, 75); }));
  EXPECT_TRUE(w.black(60, 10) && w.black(70, 15) && w.black(80, 20));  // the cut

  w.click(250, 120, 0.1, Right);
  PointerAway(w);
  EXPECT_TRUE(w.waitFor([&] { return w.white(156, 65) && w.white(166, 70) && w.white(176, 75); }));
  EXPECT_TRUE(w.black(70, 15));
}

// The flip tool, vertical as at start-up, then horizontal as typed after a right click. The
// outline stays up after the release until the pointer moves, and the rectangle flipped reaches
// to where that movement went, not to the release point.
TEST(RealWindow, FlipMirrorsUpToThePointerAfterTheRelease) {
  WindowSession w;
  w.click(Line.at.x, Line.at.y, 0.1);
  Drag(w, 200, 30, 206, 30);
  w.click(Flip.at.x, Flip.at.y, 0.1);
  ASSERT_TRUE(ToolRuns(w));
  Select(w, 194, 25, 210, 35);
  EXPECT_TRUE(w.waitFor([&] { return w.white(210, 35) && w.white(194, 35); }));
  w.pause(0.3);
  EXPECT_TRUE(w.white(210, 35) && w.white(200, 30));  // still the outline, nothing flipped
  w.move(210, 41);                                    // rows 25..41: row 30 goes to row 36
  // The outline's lower edge gone, away from the pointer's arms.
  EXPECT_TRUE(w.waitFor([&] { return w.black(202, 35) && w.white(202, 36); }));
  PointerAway(w);
  EXPECT_TRUE(w.white(200, 36) && w.white(206, 36));
  EXPECT_TRUE(w.black(200, 30) && w.black(206, 30) && w.black(200, 35));

  w.click(150, 100, 0.1, Right);  // takes the flip back
  PointerAway(w);
  EXPECT_TRUE(w.waitFor([&] { return w.white(200, 30) && w.white(206, 30); }));
  EXPECT_TRUE(w.black(200, 36));

  BackTo(w, Flip);
  w.click(Flip.at.x, Flip.at.y, 0.3, Right);
  ASSERT_TRUE(w.waitFor([&] { return PromptReaches(w, 215); }));  // "(V)ertical or (H)orizontal? "
  w.type("h\r");
  ASSERT_TRUE(ToolRuns(w));
  Select(w, 194, 25, 214, 35);
  EXPECT_TRUE(w.waitFor([&] { return w.white(214, 35); }));
  w.move(220, 35);  // columns 194..220: 200..206 go to 208..214
  EXPECT_TRUE(w.waitFor([&] { return w.black(204, 35); }));
  PointerAway(w);
  EXPECT_TRUE(w.waitFor([&] { return w.white(208, 30) && w.white(214, 30); }));
  EXPECT_TRUE(w.black(200, 30) && w.black(206, 30) && w.black(207, 30) && w.black(215, 30));
}

// The zoom editor: a long picking click over what becomes the grid paints nothing; a left click
// on a cell paints it white, a right click black; a long click on the preview ends the edit for
// good, and the picture shows both changes in the normal view.
TEST(RealWindow, ZoomEditPaintsCellsIntoThePicture) {
  WindowSession w;
  w.click(Line.at.x, Line.at.y, 0.1);
  Drag(w, 160, 70, 170, 70);
  w.click(Zoom.at.x, Zoom.at.y, 0.1);
  ASSERT_TRUE(ToolRuns(w));
  w.click(150, 60, 0.3);  // the area (151,61)-(180,80); the pointer over cell (19,5)
  ASSERT_TRUE(w.waitFor([&] { return w.white(201, 100) && w.white(81, 10); }));  // the frames
  EXPECT_TRUE(w.white(121, 80) && w.white(101, 80));  // cells (14,9) and (10,9): the line
  EXPECT_TRUE(w.black(147, 61));                      // cell (19,5) unpainted
  w.click(62, 52, 0.1);                               // cell (2,3)
  EXPECT_TRUE(w.waitFor([&] { return w.white(61, 50) && w.white(53, 4); }));  // cell and preview
  w.click(122, 82, 0.1, Right);                                               // cell (14,9)
  EXPECT_TRUE(w.waitFor([&] { return w.black(121, 80) && w.black(65, 10); }));
  w.click(70, 10, 0.3);
  EXPECT_TRUE(w.waitFor([&] { return w.black(201, 100) && w.black(81, 10); }));
  w.pause(0.3);
  EXPECT_TRUE(w.black(201, 100));  // not picked again by the ending click
  PointerAway(w);
  EXPECT_TRUE(w.white(153, 64));                      // cell (2,3)
  EXPECT_TRUE(w.black(165, 70));                      // cell (14,9)
  EXPECT_TRUE(w.white(161, 70) && w.white(166, 70));  // the rest of the line
  EXPECT_TRUE(w.black(170, 66) && w.black(53, 4));
}

// The brush editor opened by a right click sets the round brush's size from the pointer, and
// after a right click in it the checker brush's; the save kind asked after a right click holds
// for the next left click.
TEST(RealWindow, RightButtonChoicesOfBrushAndSave) {
  WindowSession w;
  w.click(Brush.at.x, Brush.at.y, 0.1, Right);
  EXPECT_TRUE(w.waitFor([&] { return w.white(75, 12) && w.white(62, 24) && w.white(62, 12); }));
  w.move(66, 16);  // radius 4
  EXPECT_TRUE(w.waitFor([&] { return w.white(58, 12); }));
  EXPECT_TRUE(w.black(60, 12) && w.black(57, 12));
  w.click(66, 16, 0.1);
  EXPECT_TRUE(w.waitFor([&] { return w.black(75, 12) && w.black(58, 12); }));  // preview gone
  Drag(w, 100, 100, 140, 100);
  PointerAway(w);
  EXPECT_TRUE(w.waitFor([&] { return w.white(120, 96) && w.white(120, 104); }));
  EXPECT_TRUE(w.black(120, 95) && w.black(120, 105));

  BackTo(w, Brush);
  w.click(Brush.at.x, Brush.at.y, 0.1, Right);
  EXPECT_TRUE(w.waitFor([&] { return w.white(75, 12); }));
  w.move(64, 14);
  EXPECT_TRUE(w.waitFor([&] { return w.white(62, 10); }));  // the circle of radius 2
  w.click(64, 14, 0.1, Right);                              // the checker brush, size 2
  EXPECT_TRUE(w.waitFor([&] { return w.white(60, 10) && w.black(61, 10) && w.white(62, 10); }));
  EXPECT_TRUE(w.white(61, 11) && w.black(62, 11));
  w.click(64, 14, 0.1);
  w.click(150, 80, 0.1);  // one dab, or the same one a few times
  PointerAway(w);
  EXPECT_TRUE(w.waitFor([&] { return w.white(148, 78) && w.white(152, 82) && w.white(149, 79); }));
  EXPECT_TRUE(w.black(149, 78) && w.black(150, 79) && w.black(146, 78) && w.black(154, 80));

  w.click(Save.at.x, Save.at.y, 0.1, Right);
  ASSERT_TRUE(w.waitFor([&] { return PromptReaches(w, 160); }));  // "(B)SV, (M)RG, (P)AL? "
  w.type("m\r");
  ASSERT_TRUE(w.waitFor([&] { return w.anyLit(0, 192, 130, 199); }));  // "MRG Remove Black? "
  w.type("n\r");
  Select(w, 96, 90, 150, 110);
  w.move(152, 112);
  ASSERT_TRUE(w.waitFor([&] { return PromptReaches(w, 110); }));  // "Save:MRG:Name? "
  w.type("pic\r");
  ASSERT_TRUE(w.waitFor([&] { return std::filesystem::exists(w.dir() / "PIC.MRG"); }));
  w.click(Save.at.x, Save.at.y, 0.1);  // the kind of the last time, not asked
  ASSERT_TRUE(ToolRuns(w));
  Select(w, 96, 90, 150, 110);
  w.move(152, 112);
  ASSERT_TRUE(w.waitFor([&] { return PromptReaches(w, 110); }));
  w.type("two\r");
  EXPECT_TRUE(w.waitFor([&] { return std::filesystem::exists(w.dir() / "TWO.MRG"); }));
  EXPECT_FALSE(std::filesystem::exists(w.dir() / "TWO.BSV"));
  std::ifstream in(w.dir() / "PIC.MRG");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("LINE ( 96 , 100 )-( 144 , 100 ), 15 \r\n"), std::string::npos) << text;
}

// The metainfo's screenshot: a small picture painted as a person paints it, the window read
// back and written as a PNG into the build tree.
TEST(RealWindow, PaintsTheMetainfoScreenshot) {
  WindowSession w;
  w.resize(960, 720);
  // Colours by their swatch in the strip's first bank.
  const auto colour = [&](int index) {
    w.click(70 + 19 * (index % 8), index < 8 ? 154 : 172, 0.08);
    w.pause(0.1);
  };
  w.click(Box.at.x, Box.at.y, 0.1, Right);  // filled boxes
  colour(1);
  Drag(w, 51, 1, 318, 95);  // sky
  colour(2);
  Drag(w, 51, 96, 318, 134);  // grass
  colour(4);
  Drag(w, 150, 70, 200, 110);  // a house
  colour(6);
  Drag(w, 168, 88, 182, 110);  // its door
  w.click(Circle.at.x, Circle.at.y, 0.1);
  colour(14);
  Drag(w, 270, 30, 285, 30);  // the sun
  w.click(Line.at.x, Line.at.y, 0.1);
  colour(12);
  Drag(w, 145, 70, 175, 45);  // the roof
  Drag(w, 175, 45, 205, 70);
  w.move(250, 120);
  w.pause(0.3);

  const WindowSession::Capture shot = w.capture();
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  // As shown: blue sky, green grass, the red house, the black beside the message rows.
  const auto near = [](ShownRgb got, ShownRgb want) {
    return std::abs(got.r - want.r) < 40 && std::abs(got.g - want.g) < 40 &&
           std::abs(got.b - want.b) < 40;
  };
  const auto point = [&](int x, int y) { return At(shot, x * 3 + 1, y * 36 / 10 + 1); };
  EXPECT_TRUE(near(point(100, 40), {0, 0, 170}));
  EXPECT_TRUE(near(point(100, 120), {0, 170, 0}));
  EXPECT_TRUE(near(point(155, 100), {170, 0, 0}));
  EXPECT_TRUE(near(point(300, 195), {0, 0, 0}));
  const std::filesystem::path dir = MORVIN_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  WritePng(shot, dir / "morvin.png");
  EXPECT_GT(std::filesystem::file_size(dir / "morvin.png"), 1000u);
}

}  // namespace morvin
