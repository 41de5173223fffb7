/*
 * Checks how a screen becomes a 32-bit picture, how its changes reach an output, and how host key
 * events become program keys. Scene supplies the frames; FrameComposer composes each into
 * picture(), marks changed column spans in dirty(), and Paint scales what is pending into a
 * Presenter, here MemoryPresenter, which records the rectangles it was told of. Compose has to
 * come before Paint, and a test of a small update first needs a successful Paint, or the whole
 * first picture would still be pending. The key test at the end uses none of this.
 */
#include "hosts/composer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/palette.h"
#include "hosts/keys.h"

namespace morvin {

namespace {

// The numbers are the bit positions of red, green and blue; the top byte is alpha, expected as
// 0xFF throughout.
constexpr PixelLayout Argb{16, 8, 0};
constexpr PixelLayout Rgba{0, 8, 16};  // a canvas's bytes R, G, B, A as a little-endian word

// A frame of a screen of its own; the pointer masks are empty until set.
struct Scene {
  Scene() { screen.SetGraphicsMode(); }
  Frame frame() const {
    Frame f;
    // The frame points at this Scene's own screen, so it must not outlive the Scene.
    f.screen = &screen;
    f.pixels = screen.pixels();
    f.pointerVisible = pointerVisible;
    f.pointerLeft = left;
    f.pointerTop = top;
    f.pointer = masks;
    return f;
  }
  Screen screen;
  bool pointerVisible = false;
  int left = 0, top = 0;
  PointerMasks masks{};
};

// An output in memory, keeping what each update said it changed.
class MemoryPresenter : public Presenter {
 public:
  // The filler equals no colour the tests expect, so an output pixel that Paint left unwritten
  // fails its comparison.
  MemoryPresenter(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, 0x12345678u) {}
  void Size(int& w, int& h) const override {
    w = width;
    h = height;
  }
  bool Begin(OutputPixels& out, bool& fresh) override {
    out = {pixels.data(), width, width, height};
    // True for the first Begin alone: later calls hand out the same buffer with the earlier paint
    // still in it.
    fresh = std::exchange(fresh_, false);
    return true;
  }
  bool Finish(std::span<const PictureScaler::Rect> changed) override {
    updates.emplace_back(changed.begin(), changed.end());
    // With failNext set one update fails and the flag clears itself, so the retry succeeds. The
    // rectangles are recorded either way.
    return !failNext || !std::exchange(failNext, false);
  }
  std::string Name() const override { return "memory"; }
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

  int width, height;
  std::vector<std::uint32_t> pixels;
  std::vector<std::vector<PictureScaler::Rect>> updates;
  bool failNext = false;

 private:
  bool fresh_ = true;
};

// Reads the composed picture before scaling, whereas MemoryPresenter::at reads the scaled output.
std::uint32_t At(const FrameComposer& c, int x, int y) {
  return c.picture()[std::size_t(y) * c.width() + x];
}

}  // namespace

TEST(FrameComposer, SixBitLevelsRoundToNearestInTheOutputsChannelOrder) {
  struct Case {
    int level, eight;
  };
  // 13 and 32 are two of the levels that rounding down would show one lower.
  for (const Case c : {Case{0, 0}, Case{1, 4}, Case{13, 53}, Case{32, 130}, Case{63, 255}}) {
    SCOPED_TRACE(c.level);
    Scene s;
    // Green is 0 and blue full, so a swapped channel order shows up at once: level 13 gives 53, or
    // 0x35, hence 0xFF3500FF in Argb and 0xFFFF0035 in Rgba.
    s.screen.SetPaletteEntry(5, PackColour(c.level, 0, 63));
    s.screen.SetPixel(3, 4, 5);
    FrameComposer argb(Argb), rgba(Rgba);
    argb.Compose(s.frame());
    rgba.Compose(s.frame());
    const auto eight = static_cast<std::uint32_t>(c.eight);
    EXPECT_EQ(At(argb, 3, 4), 0xFF0000FFu | eight << 16);
    EXPECT_EQ(At(rgba, 3, 4), 0xFFFF0000u | eight);
    EXPECT_EQ(eight, static_cast<std::uint32_t>(Level8(c.level)));
  }
}

TEST(FrameComposer, ThePointerComesFromItsMasksAndNeverIntoTheScreen) {
  Scene s;
  s.screen.SetPaletteEntry(7, PackColour(63, 0, 0));  // red
  s.screen.FillBox(0, 0, 319, 199, 7);
  // Row 0 of the shape: columns 0..3 are screen/cursor 0/0, 0/1, 1/1, 1/0.
  s.masks[0] = 0x3FFF;
  // Words 0 to 15 are the screen masks and 16 to 31 the cursor masks, with bit 15 leftmost. A
  // screen bit of 0 blacks the pixel out, then a cursor bit of 1 inverts it: 0x3FFF clears columns
  // 0 and 1, and 0x6000 inverts columns 1 and 2.
  s.masks[16] = 0x6000;
  // Needed because masks start at zero, and a screen word of zero would draw a black row.
  for (int r = 1; r < 16; ++r) s.masks[std::size_t(r)] = 0xFFFF;  // transparent elsewhere
  s.pointerVisible = true;
  s.left = 318;  // two columns off the right edge: clipped, not wrapped
  s.top = 10;
  FrameComposer c(Argb);
  c.Compose(s.frame());
  EXPECT_EQ(At(c, 318, 10), FrameComposer::Black);
  EXPECT_EQ(At(c, 319, 10), FrameComposer::White);
  // Column 2 of the shape would land here if the row ran on past x 319, and its inversion would
  // turn the red to cyan.
  EXPECT_EQ(At(c, 0, 11), 0xFFFF0000u);  // nothing wrapped onto the next row
  s.left = 100;
  c.Compose(s.frame());
  EXPECT_EQ(At(c, 100, 10), FrameComposer::Black);
  EXPECT_EQ(At(c, 101, 10), FrameComposer::White);
  EXPECT_EQ(At(c, 102, 10), 0xFF00FFFFu);  // red inverted
  EXPECT_EQ(At(c, 103, 10), 0xFFFF0000u);  // the picture shows through
  EXPECT_EQ(s.screen.GetPixel(100, 10), 7);
}

// A composer that has shown frame after frame holds what one shown only the last would, and
// marks every pixel that differs from what it showed before.
TEST(FrameComposer, EachFrameComposesAsIfFreshWithEveryChangedPixelPending) {
  Scene s;
  for (int r = 0; r < 16; ++r) {
    // Together the two words give four columns each of black, white, see-through and inverted, so
    // every row of the pointer exercises all four combinations.
    s.masks[std::size_t(r)] = 0x00FF;
    s.masks[std::size_t(16 + r)] = 0x0F0F;
  }
  s.screen.FillBox(10, 10, 200, 150, 4);
  // The steps build on one another: each changes the Scene the one before left behind, so their
  // order matters. Moving the pointer, for instance, must also restore the picture where it stood.
  const std::vector<std::pair<std::string, std::function<void(Scene&)>>> steps = {
      {"pointer shown",
       [](Scene& t) {
         t.pointerVisible = true;
         t.left = 40;
         t.top = 30;
       }},
      {"pointer moved down", [](Scene& t) { t.top = 100; }},
      {"pointer moved along its rows", [](Scene& t) { t.left = 300; }},
      {"a pixel far from it", [](Scene& t) { t.screen.SetPixel(5, 190, 9); }},
      {"a colour changed alone",
       [](Scene& t) { t.screen.SetPaletteEntry(4, PackColour(1, 2, 3)); }},
      {"pointer hidden", [](Scene& t) { t.pointerVisible = false; }},
      {"text mode",
       [](Scene& t) {
         t.screen.SetTextMode();
         t.screen.PrintText("AB", false);
       }},
      {"graphics again",
       [](Scene& t) {
         t.screen.SetGraphicsMode();
         t.screen.SetPixel(7, 7, 2);
       }},
      {"pointer over the edge",
       [](Scene& t) {
         // Only columns 5 to 15 and rows 0 to 9 of the shape fall inside the picture here.
         t.pointerVisible = true;
         t.left = -5;
         t.top = 190;
       }},
  };
  FrameComposer shown(Argb);
  MemoryPresenter out(640, 480);
  shown.Compose(s.frame());
  // Clears what the first frame left pending, so that dirty() then tells of a single step's
  // change.
  ASSERT_TRUE(shown.Paint(out));
  for (const auto& [what, change] : steps) {
    SCOPED_TRACE(what);
    const std::vector<std::uint32_t> before = shown.picture();
    change(s);
    shown.Compose(s.frame());
    FrameComposer fresh(Argb);
    fresh.Compose(s.frame());
    ASSERT_EQ(shown.picture(), fresh.picture());
    // Switching between graphics and text changes the picture from 320 to 640 pixels wide, so the
    // old and new pixels no longer correspond and only the comparison with the fresh composer
    // applies.
    if (before.size() == shown.picture().size()) {
      for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == shown.picture()[i]) continue;
        const int x = int(i) % shown.width(), y = int(i) / shown.width();
        // A band is a group of BandRows rows sharing one inclusive column span. Index 60805 in a
        // 320-wide picture is x 5, y 190, which must lie in the span of band 190 / BandRows.
        // Unchanged pixels may lie in it too.
        const auto band = shown.dirty()[std::size_t(y / FrameComposer::BandRows)];
        ASSERT_TRUE(x >= band.first && x <= band.last) << x << "," << y;
      }
    }
    ASSERT_TRUE(shown.Paint(out));
  }
}

TEST(FrameComposer, TheTextModeShowsEachCellsGlyphLightGreyOnBlack) {
  Scene s;
  s.screen.SetTextMode();
  // Row 2, column 3, both counted from 1: the cell starts at x (3 - 1) * 8 = 16 and y (2 - 1) * 8
  // = 8.
  s.screen.MoveCursor(2, 3);
  s.screen.PrintText("A", false);
  FrameComposer c(Argb);
  c.Compose(s.frame());
  ASSERT_EQ(c.width(), 640);
  ASSERT_EQ(c.height(), 200);
  const auto& glyph = Glyph('A');
  int lit = 0;
  for (int gy = 0; gy < 8; ++gy) {
    for (int gx = 0; gx < 8; ++gx) {
      // Bit 7 of a glyph row is its leftmost pixel.
      const bool set = (glyph[std::size_t(gy)] >> (7 - gx) & 1) != 0;
      lit += set;
      EXPECT_EQ(At(c, 16 + gx, 8 + gy), set ? FrameComposer::TextColour : FrameComposer::Black);
    }
  }
  // Without this a blank glyph would pass the loop above while showing nothing.
  EXPECT_GT(lit, 8);
  EXPECT_EQ(At(c, 8, 8), FrameComposer::Black);  // the cell before is blank
}

TEST(FrameComposer, OnlyTheChangedColumnsOfTheChangedBandsArePending) {
  Scene s;
  FrameComposer c(Argb);
  MemoryPresenter out(640, 480);
  c.Compose(s.frame());
  ASSERT_TRUE(c.Paint(out));
  EXPECT_FALSE(c.Pending());
  c.Compose(s.frame());
  EXPECT_FALSE(c.Pending());  // the same frame again

  // Both rows must lie in the same band, so that one span from 100 to 130 covers the two pixels.
  s.screen.SetPixel(100, 50, 15);
  s.screen.SetPixel(130, 52, 15);
  c.Compose(s.frame());
  ASSERT_TRUE(c.Pending());
  for (std::size_t band = 0; band < c.dirty().size(); ++band) {
    SCOPED_TRACE(band);
    const auto span = c.dirty()[band];
    if (band == 50 / FrameComposer::BandRows) {
      EXPECT_EQ(span.first, 100);
      EXPECT_EQ(span.last, 130);
    } else {
      // A negative last marks a band with nothing pending.
      EXPECT_LT(span.last, 0);
    }
  }
  // The update shows that part alone, scaled: a picture pixel is 2 x 2.4 output pixels here.
  ASSERT_TRUE(c.Paint(out));
  ASSERT_EQ(out.updates.back().size(), 1u);
  const auto r = out.updates.back()[0];
  // Columns 100 to 130 scale to output x 200 up to, but not including, 131 * 2 = 262. The
  // rectangle may be somewhat larger, but must stay below a hundredth of the output.
  EXPECT_LE(r.x, 200);
  EXPECT_GE(r.x + r.w, 262);
  EXPECT_LT(r.w * r.h, 640 * 480 / 100);
  // Traced back, (201, 121) is picture pixel (100, 50), as 121 / 2.4 is 50.4, and (261, 126) is
  // (130, 52). At x 202 the unlit column 101 begins.
  EXPECT_EQ(out.at(201, 121), FrameComposer::White);
  EXPECT_EQ(out.at(261, 126), FrameComposer::White);
  EXPECT_EQ(out.at(202, 121), FrameComposer::Black);
}

TEST(FrameComposer, PaintLetterboxesAt4To3AndRepaintsAfterAFailureOrANewBuffer) {
  Scene s;
  s.screen.SetPaletteEntry(1, PackColour(63, 63, 63));
  s.screen.FillBox(0, 0, 319, 199, 1);
  FrameComposer c(Argb);
  MemoryPresenter out(1000, 600);  // wider than 4:3: bars of 100 left and right
  c.Compose(s.frame());
  ASSERT_TRUE(c.Paint(out));
  ASSERT_EQ(out.updates.back().size(), 1u);
  // The first paint covers the full output width, bars included, since the buffer is fresh.
  EXPECT_EQ(out.updates.back()[0].w, 1000);
  EXPECT_EQ(out.at(99, 300), FrameComposer::Black);
  EXPECT_EQ(out.at(100, 0), FrameComposer::White);
  EXPECT_EQ(out.at(899, 599), FrameComposer::White);
  EXPECT_EQ(out.at(900, 300), FrameComposer::Black);

  s.screen.SetPixel(0, 0, 0);
  c.Compose(s.frame());
  out.failNext = true;
  // The pixels were already written when Finish failed; its result alone keeps the change pending.
  EXPECT_FALSE(c.Paint(out));
  EXPECT_TRUE(c.Pending());  // tried again at the next update
  ASSERT_TRUE(c.Paint(out));
  EXPECT_EQ(out.at(100, 0), FrameComposer::Black);
  EXPECT_FALSE(c.Pending());

  c.Invalidate();
  EXPECT_TRUE(c.Pending());
  ASSERT_TRUE(c.Paint(out));
  // Invalidate brings the bars back into the update too, not just the picture's 800 columns.
  EXPECT_EQ(out.updates.back()[0].w, 1000);
}

// The driver's x is twice the picture's: 102.6 is 2.6 into the picture, 2.6 / 2.5 falls in pixel
// 1, so rawX is 2. Points on the bars or outside take the nearest edge, which makes 638 the
// largest rawX.
TEST(FrameComposer, DevicePositionIsThePixelUnderThePointClampedToThePicture) {
  struct Case {
    double x, y;
    int rawX, rawY;
  };
  // 1000x600: the picture is 800x600 from x 100; a pixel is 2.5 wide and 3 tall.
  for (const Case c :
       {Case{100, 0, 0, 0}, Case{102.4, 2.9, 0, 0}, Case{102.6, 3.1, 2, 1},
        Case{899.9, 599.9, 638, 199}, Case{50, 300, 0, 100}, Case{990, -5, 638, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // No case expects -1, so a result left unset fails.
    int rawX = -1, y = -1;
    FrameComposer::DevicePosition(c.x, c.y, 1000, 600, rawX, y);
    EXPECT_EQ(rawX, c.rawX);
    EXPECT_EQ(y, c.rawY);
  }
}

// Enter, Backspace, Tab and Escape by what the keymap makes of the key, the others by its place:
// one table for the window's usages and keycodes and the page's codes and keys.
TEST(Keys, OneTableForTheWindowsUsagesAndThePagesCodes) {
  struct Case {
    const char* what;
    int usage;
    int keycode;  // SDL's: the character, or the usage with bit 30 for a key without one
    const char* code;
    const char* key;
    bool numLock;
    // Empty when the event gives no key here, as for letters, which arrive as text. Keys without a
    // character are NUL and a scan code, written with the s suffix because a plain literal would
    // end at the NUL.
    std::string expected;
  };
  using std::string_literals::operator""s;
  constexpr int NoChar = 1 << 30;
  // The remapped rows tell the two rules apart: usage 0x39 with '\x1b' counts as Escape, while
  // usage 0x52 stays Up whatever its keycode.
  const std::vector<Case> cases = {
      {"Enter", 0x28, '\r', "Enter", "Enter", false, "\r"},
      {"the keypad's Enter", 0x58, NoChar | 0x58, "NumpadEnter", "Enter", true, "\r"},
      {"Backspace", 0x2A, '\b', "Backspace", "Backspace", false, "\b"},
      {"Tab", 0x2B, '\t', "Tab", "Tab", false, "\t"},
      {"Escape", 0x29, '\x1b', "Escape", "Escape", false, "\x1b"},
      {"Caps Lock made Escape", 0x39, '\x1b', "CapsLock", "Escape", false, "\x1b"},
      {"Escape made Caps Lock", 0x29, NoChar | 0x39, "Escape", "CapsLock", false, ""},
      {"Enter made a letter", 0x28, 'a', "Enter", "a", false, ""},
      {"Up", 0x52, NoChar | 0x52, "ArrowUp", "ArrowUp", true, "\0\x48"s},
      {"Up made another key: still by its place", 0x52, NoChar | 0x4F, "ArrowUp", "ArrowRight",
       false, "\0\x48"s},
      {"Delete", 0x4C, '\x7f', "Delete", "Delete", false, "\0\x53"s},
      {"F1", 0x3A, NoChar | 0x3A, "F1", "F1", false, "\0\x3b"s},
      {"F10", 0x43, NoChar | 0x43, "F10", "F10", false, "\0\x44"s},
      {"keypad 8 without Num Lock", 0x60, NoChar | 0x52, "Numpad8", "ArrowUp", false, "\0\x48"s},
      {"keypad 8 types 8 as text", 0x60, NoChar | 0x60, "Numpad8", "8", true, ""},
      {"keypad point", 0x63, NoChar | 0x4C, "NumpadDecimal", "Delete", false, "\0\x53"s},
      {"F11", 0x44, NoChar | 0x44, "F11", "F11", false, ""},
      {"a letter", 0x04, 'a', "KeyA", "a", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProgramKey(c.usage, c.keycode, c.numLock), c.expected);
    EXPECT_EQ(ProgramKey(c.code, c.key, c.numLock), c.expected);
  }
  EXPECT_TRUE(TogglesFullScreen(0x44, NoChar | 0x44, false));
  EXPECT_TRUE(TogglesFullScreen("F11", "F11", false));
  // Enter toggles only with the last argument true, and is known by its keycode, not its place:
  // 0x39 with '\r' counts, 0x28 with 'a' does not. F11 needs no such flag.
  EXPECT_TRUE(TogglesFullScreen(0x58, NoChar | 0x58, true));
  EXPECT_TRUE(TogglesFullScreen(0x39, '\r', true));  // Enter on another key
  EXPECT_TRUE(TogglesFullScreen("Enter", "Enter", true));
  EXPECT_FALSE(TogglesFullScreen("Enter", "Enter", false));
  EXPECT_FALSE(TogglesFullScreen(0x28, 'a', true));
  EXPECT_FALSE(TogglesFullScreen(0x04, 'a', true));
  std::string keys = "x";
  // Typed text is added after what is already there, keeping printable ASCII: the two bytes of the
  // accented letter and 0x7F are dropped, the space and '~' stay.
  AppendTyped("a\xc3\xa9 b~\x7f", keys);
  EXPECT_EQ(keys, "xa b~");
}

}  // namespace morvin
