/*
 * Checks when the machine hands a frame to its backend and what that frame holds, how the pacer
 * spaces refreshes, and how the scaler enlarges a picture. The presentation tests run a Machine
 * over a backend that records frames: a test changes the screen, the pointer or the input, calls
 * MouseRead, then counts or inspects the record. Frames pile up from construction on, so a test
 * has to clear them or count the first one in. The pacer and scaler tests need no machine and work
 * on time points and pixel buffers made by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/pacer.h"
#include "hosts/scaler.h"
#include "machine/dot_pointer.h"
#include "machine/machine.h"

namespace morvin {

namespace {

// Keeps a copy of every frame presented, as a window would show it.
class CopyingBackend : public Backend {
 public:
  struct Shown {
    std::vector<std::uint8_t> pixels;
    std::array<Rgb, 256> palette{};
    bool pointerVisible = false;
    int pointerLeft = 0, pointerTop = 0;
  };
  // Pixels and palette are copied, so drawing done after the call cannot alter what a test
  // compares later.
  void present(const Frame& frame) override {
    frames.push_back({std::vector<std::uint8_t>(frame.pixels.begin(), frame.pixels.end()),
                      frame.screen->palette(), frame.pointerVisible, frame.pointerLeft,
                      frame.pointerTop});
  }
  DeviceInput poll(PollKind, bool) override { return device; }
  double secondsSinceMidnight() override { return 0; }

  // Handed out unchanged at every poll, so the pointer rests until a test alters it.
  DeviceInput device{320, 100, 0, {}, false, {}};
  std::vector<Shown> frames;
};

// The values read are dropped; the tests call this because a changed picture has reached the
// backend once a mouse read is over.
void Read(Machine& m) {
  std::int16_t x = 0, y = 0, b = 0;
  m.MouseRead(x, y, b);
}

// A machine in the graphics mode whose first frame has been shown, the pointer visible.
struct Shown {
  Shown() : m(b) {
    m.screen.SetGraphicsMode();
    m.MouseShape(FirstPointer, 14, 7);
    m.MouseVisible(1);
    Read(m);
  }
  // Must stay declared before m: members are constructed in this order, and m is built on b.
  CopyingBackend b;
  Machine m;
};

}  // namespace

// Every case gets a fresh machine, one change and then two reads. The second read must add
// nothing, so a case that shows something gives exactly one frame, not two.
TEST(Present, ShowsWhatTheWindowWouldShowDifferentlyAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(Shown&)> change;
    bool presented;
  };
  const std::vector<Case> cases = {
      {"a pixel", [](Shown& t) { t.m.screen.SetPixel(10, 10, 4); }, true},
      {"a palette register", [](Shown& t) { t.m.screen.SetPaletteEntry(0, 5); }, true},
      {"the pointer moved", [](Shown& t) { t.b.device.rawX = 100; }, true},
      {"the pointer shape", [](Shown& t) { t.m.MouseShape(SecondPointer, 14, 8); }, true},
      {"the pointer hidden", [](Shown& t) { t.m.MouseVisible(0); }, true},
      {"a message printed", [](Shown& t) { t.m.screen.PrintText("RED", false); }, true},
      {"drawn and restored in one pass",
       [](Shown& t) {
         // No read comes between the two boxes, and the second puts colour 0 back, so the read
         // finds the picture it showed last.
         t.m.screen.DrawBox(60, 20, 91, 41, 15);
         t.m.screen.DrawBox(60, 20, 91, 41, 0);
       },
       false},
      {"a register set to its own colour",
       [](Shown& t) {
         const Rgb c = t.m.screen.palette()[7];
         // Packs red in the low byte, then green, then blue: a colour of 1, 2, 3 becomes 1 + 512 +
         // 196608 = 197121.
         t.m.screen.SetPaletteEntry(7, c.r + 256 * c.g + 65536 * c.b);
       },
       false},
      {"the same line printed again on the scrolling rows",
       [](Shown& t) {
         // Two prints bring the rows to a state that a third equal line reproduces after
         // scrolling. The frame of getting there is read and cleared, so the last print alone is
         // counted.
         t.m.screen.PrintText("RED 1", true);
         t.m.screen.PrintText("RED 1", true);
         Read(t.m);
         t.b.frames.clear();
         t.m.screen.PrintText("RED 1", true);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shown t;
    t.m.screen.SetMessageArea(24, 25);
    Read(t.m);
    t.b.frames.clear();
    c.change(t);
    Read(t.m);
    Read(t.m);
    EXPECT_EQ(t.b.frames.size(), c.presented ? 1u : 0u);
    // The expectation above does not end the test when it fails, so back() still needs the check
    // for an empty record.
    if (c.presented && !t.b.frames.empty()) {
      const auto shown = t.m.screen.pixels();
      EXPECT_TRUE(std::equal(shown.begin(), shown.end(), t.b.frames.back().pixels.begin()));
      EXPECT_EQ(t.b.frames.back().palette, t.m.screen.palette());
    }
  }
}

TEST(Present, ATransientStaysOnShowThroughTheNextReadAndGoesWhenNotDrawnAgain) {
  Shown t;
  Screen& s = t.m.screen;
  // A pass: draw, show that moment, restore; the screen ends as it was.
  auto pass = [&](int x) {
    // Both ends are inclusive: x = 100 fills columns 100 to 109 and rows 50 to 59, so (105, 55)
    // lies inside and the later box at 150 does not touch it.
    s.FillBox(x, 50, x + 9, 59, 12);
    t.m.ShowTransient();
    s.FillBox(x, 50, x + 9, 59, 0);
  };
  auto shownAt = [&](int x, int y) {
    return t.b.frames.back().pixels[static_cast<std::size_t>(y * Screen::Width + x)];
  };
  pass(100);
  Read(t.m);
  // The first frame dates from the construction of t; the transient adds one.
  ASSERT_EQ(t.b.frames.size(), 2u);
  EXPECT_EQ(shownAt(105, 55), 12);
  EXPECT_EQ(s.GetPixel(105, 55), 0);  // the screen itself is untouched

  // Drawn again at the same place: nothing new to show.
  pass(100);
  Read(t.m);
  pass(100);
  Read(t.m);
  EXPECT_EQ(t.b.frames.size(), 2u);

  // Drawn elsewhere: shown there, and gone from the old place.
  pass(150);
  Read(t.m);
  ASSERT_EQ(t.b.frames.size(), 3u);
  EXPECT_EQ(shownAt(155, 55), 12);
  EXPECT_EQ(shownAt(105, 55), 0);

  // A pass that does not draw it: the read after it shows the screen alone.
  Read(t.m);
  ASSERT_EQ(t.b.frames.size(), 4u);
  EXPECT_EQ(shownAt(155, 55), 0);
  Read(t.m);
  EXPECT_EQ(t.b.frames.size(), 4u);
}

// The transient is taken in the graphics mode and the mode changes before any read, so the frame
// shown next must equal the text screen pixel for pixel.
TEST(Present, ATransientIsNeverShownOverTheTextMode) {
  Shown t;
  t.m.screen.FillBox(0, 0, 319, 199, 9);
  t.m.ShowTransient();
  t.m.screen.SetTextMode();
  t.m.screen.PrintText("A", false);
  Read(t.m);
  ASSERT_FALSE(t.b.frames.empty());
  const auto shown = t.m.screen.pixels();
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), t.b.frames.back().pixels.begin()));
}

TEST(FramePacer, AtMostOneUpdateARefreshAndNoFrameHeldLongerThanOne) {
  using namespace std::chrono_literals;
  // Time points are built by hand, so no real waiting takes place and the results do not depend on
  // the speed of the host.
  const FramePacer::Clock::time_point t0{};
  FramePacer pacer(16ms);
  const auto start = t0 + 1s;
  ASSERT_TRUE(pacer.Due(start));
  pacer.Shown(start);
  // A burst of changes within the frame: none may go out, each wait ends at the refresh.
  for (auto at : {1ms, 5ms, 15ms}) {
    EXPECT_FALSE(pacer.Due(start + at));
    // A change held at 5 ms has 11 ms left until the refresh.
    EXPECT_EQ(pacer.WaitFor(start + at, 16ms, true), 16ms - at);
  }
  EXPECT_TRUE(pacer.Due(start + 16ms));
  // At 20 ms the refresh is 4 ms overdue, and the wait is 0, not negative.
  EXPECT_EQ(pacer.WaitFor(start + 20ms, 16ms, true), 0ms);
  // Nothing held: the idle wait is the longest allowed.
  EXPECT_EQ(pacer.WaitFor(start + 1ms, 16ms, false), 16ms);
}

TEST(PictureScaler, WholeFactorsAreSharpCopies) {
  std::vector<std::uint32_t> source(320 * 200);
  // The multiplier is odd, so the low 24 bits differ for all 64000 pixels and a copy of the wrong
  // source pixel cannot pass unnoticed.
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
  PictureScaler scaler;
  scaler.Resize(320, 200, 1280, 800);
  std::vector<std::uint32_t> out(1280 * 800);
  scaler.Scale(source.data(), 320, {0, 0, 1280, 800}, out.data(), 1280);
  int wrong = 0;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x) {
      // Both factors are 4: output (7, 9) must equal source (1, 2).
      wrong += out[static_cast<std::size_t>(y * 1280 + x)] !=
               source[static_cast<std::size_t>((y / 4) * 320 + x / 4)];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PictureScaler, TheSmoothedStepBlendsOnlyWhereTwoSourcePixelsMeet) {
  // 200 rows shown at 960: a sharp copy of 1000 rows taken down by 4 %; columns 320 at 1280
  // are whole.
  std::vector<std::uint32_t> source(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      source[static_cast<std::size_t>(y * 320 + x)] = y % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  PictureScaler scaler;
  scaler.Resize(320, 200, 1280, 960);
  std::vector<std::uint32_t> out(1280 * 960);
  scaler.Scale(source.data(), 320, {0, 0, 1280, 960}, out.data(), 1280);
  int pure = 0, mixed = 0;
  for (int y = 0; y < 960; ++y) {
    const std::uint32_t v = out[static_cast<std::size_t>(y * 1280)];
    const std::uint32_t level = v & 0xFF;
    EXPECT_EQ(v, 0xFF000000u | level * 0x010101u) << "row " << y;  // grey, alpha set
    (level == 0 || level == 255) ? ++pure : ++mixed;
    for (int x = 1; x < 1280; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y * 1280 + x)], v);
  }
  // Each source row covers 4.8 output rows: at most one row per source row is a blend.
  EXPECT_GT(pure, 700);
  EXPECT_LE(mixed, 200);
}

// Affected maps a changed source rectangle to the output rectangle to redraw. If it came out too
// small, stale pixels would remain at its edges and part would differ from whole.
TEST(PictureScaler, ScalingTheAffectedPartAloneGivesTheWholeScaledPicture) {
  std::vector<std::uint32_t> source(320 * 200, 0xFF102030u);
  PictureScaler scaler;
  // The factors are 2 by 2.4, 4 by 4.8 and 4.5 by 5.4, so the last size blends in both directions.
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 960}, std::pair{1440, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    scaler.Resize(320, 200, w, h);
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(w) * h);
    scaler.Scale(source.data(), 320, {0, 0, w, h}, whole.data(), w);
    std::vector<std::uint32_t> changed = source;
    for (int y = 77; y <= 79; ++y) {
      for (int x = 130; x <= 141; ++x) changed[static_cast<std::size_t>(y * 320 + x)] = 0xFFFFFFFFu;
    }
    std::vector<std::uint32_t> part = whole;
    const PictureScaler::Rect out = scaler.Affected({130, 77, 12, 3});
    EXPECT_GT(out.w, 0);
    // Keeps Affected from passing by returning the whole picture: at 640 x 480 the limit is 3072
    // pixels, while the 12 x 3 block covers about 24 x 7.
    EXPECT_LT(out.w * out.h, w * h / 100);
    scaler.Scale(changed.data(), 320, out, part.data(), w);
    scaler.Scale(changed.data(), 320, {0, 0, w, h}, whole.data(), w);
    EXPECT_EQ(part, whole);
  }
}

}  // namespace morvin
