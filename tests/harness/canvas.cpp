/*
 * Paints the canvas rectangle and reads it back, so a tool's result can be set against an expected
 * one. Canvas and Painted take pixels from a screen, while Reference gets the expected set by
 * running draw on a fresh Screen.
 */
#include "harness/canvas.h"

namespace morvin {

// For screen coordinates the values run from 16 to 215: at (10, 5) it is 16 + 65 % 200 = 81.
int Pattern(int x, int y) {
  return 16 + (x * 3 + y * 7) % 200;
}

void FillCanvas(Scenario& s, const std::function<int(int, int)>& colour) {
  // The step runs later, during run(), so colour is captured by copy.
  s.then([&s, colour] {
    Screen& screen = s.program().screen();
    for (int y = CanvasRect.y1; y <= CanvasRect.y2; ++y) {
      for (int x = CanvasRect.x1; x <= CanvasRect.x2; ++x) screen.SetPixel(x, y, colour(x, y));
    }
  });
}

std::vector<std::uint8_t> Canvas(const Scenario& s) {
  std::vector<std::uint8_t> c;
  for (int y = CanvasRect.y1; y <= CanvasRect.y2; ++y) {
    for (int x = CanvasRect.x1; x <= CanvasRect.x2; ++x) {
      c.push_back(static_cast<std::uint8_t>(s.pixel(x, y)));
    }
  }
  return c;
}

PixelSet Painted(const Screen& screen) {
  PixelSet set;
  for (int y = CanvasRect.y1; y <= CanvasRect.y2; ++y) {
    for (int x = CanvasRect.x1; x <= CanvasRect.x2; ++x) {
      if (screen.pixels()[static_cast<std::size_t>(y * Screen::Width + x)] != 0) {
        set.insert({x, y});
      }
    }
  }
  return set;
}

PixelSet Reference(const std::function<void(Screen&)>& draw) {
  Screen ref;
  ref.SetGraphicsMode();
  ref.SetClip(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2);
  draw(ref);
  return Painted(ref);
}

Scenario& ChooseNoWait(Scenario& s, Point button, int reads, int buttons) {
  return s.press(button.x, button.y, buttons, reads).release();
}

}  // namespace morvin
