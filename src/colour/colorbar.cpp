#include "colour/colorbar.h"

#include "colour/paletteeditor.h"
#include "program/pointer.h"

namespace morvin {

namespace {

constexpr int StripColour = 15;

}  // namespace

void DrawColorBar(Program& p) {
  Screen& sc = p.screen();
  const PointerHidden hidden(p.machine);

  // The arrow column: up arrow above the divider, down arrow below it.
  DrawArrowPair(sc, ArrowsLeft);

  // The swatch frame: two rows of eight.
  sc.DrawBox(SwatchesLeft, StripTop, SwatchesRight, StripBottom, StripColour);
  sc.DrawLine(SwatchesLeft, StripDivide, SwatchesRight, StripDivide, StripColour);
  for (int x = SwatchesLeft; x <= SwatchesRight; x += SwatchWidth) {
    sc.DrawLine(x, StripTop + 1, x, StripBottom - 1, StripColour);
  }

  const int first = p.state.colorBank * 16;
  for (int k = 0; k <= 14; ++k) {
    const int seedX = SwatchesLeft + 1 + SwatchWidth * (k % 8);
    const int seedY = (k < 8 ? StripTop : StripDivide) + 1;
    sc.FloodFill(seedX, seedY, first + k, StripColour);
  }
  // Bank 0's last colour is the border colour itself, which a fill cannot paint.
  sc.FillBox(SwatchesRight - SwatchWidth + 1, StripDivide + 1, SwatchesRight - 1, StripBottom - 1,
             first + 15);
}

void ColorBarClick(Program& p) {
  if (InFullScreen(p)) return;
  Screen& sc = p.screen();
  const MouseState click = p.state.mouse;
  const int x = click.x;
  const int y = click.y;
  const int buttons = click.buttons;

  if (SwatchesLeft < x && x < SwatchesRight && StripTop < y && y < StripBottom && buttons != 0) {
    sc.ClearClip();
    p.machine.MouseVisible(0);
    // The colour is read from the screen, so a divider line gives its own colour.
    if (buttons == 1 || buttons == 3)
      p.state.foreColor = static_cast<std::int16_t>(sc.GetPixel(x, y));
    if (buttons == 2) p.state.backColor = static_cast<std::int16_t>(sc.GetPixel(x, y));
    if (buttons == 3) {
      sc.FillBox(CurrentColourBox.x1, CurrentColourBox.y1, CurrentColourBox.x2, CurrentColourBox.y2,
                 p.state.foreColor);
      PaletteEditor(p);
      // The editor returns with the canvas clip, which would hide the box's repaint.
      sc.ClearClip();
    }
    sc.FillBox(CurrentColourBox.x1, CurrentColourBox.y1, CurrentColourBox.x2, CurrentColourBox.y2,
               p.state.foreColor);
    sc.DrawBox(CurrentColourBox.x1, CurrentColourBox.y1, CurrentColourBox.x2, CurrentColourBox.y2,
               p.state.backColor);
    p.machine.MouseVisible(1);
    SetCanvasClip(sc);
  }

  if (ArrowsLeft < x && x < SwatchesLeft && StripTop < y && y < StripBottom && buttons == 1) {
    sc.ClearClip();
    // One step per press.
    p.machine.WaitButtonsUp();
    if (y < StripDivide)
      p.state.colorBank =
          static_cast<std::int16_t>(p.state.colorBank == 0 ? 15 : p.state.colorBank - 1);
    if (y > StripDivide)
      p.state.colorBank =
          static_cast<std::int16_t>(p.state.colorBank == 15 ? 0 : p.state.colorBank + 1);
    DrawColorBar(p);
    SetCanvasClip(sc);
  }
}

void DrawArrowPair(Screen& screen, int left) {
  const int a = left;
  screen.DrawBox(a, StripTop, a + 10, StripBottom, StripColour);
  screen.DrawLine(a, StripDivide, a + 10, StripDivide, StripColour);
  screen.DrawLine(a + 5, 147, a + 5, 160, StripColour);
  screen.DrawLine(a + 4, 148, a + 6, 148, StripColour);
  screen.DrawLine(a + 3, 149, a + 7, 149, StripColour);
  screen.DrawLine(a + 2, 150, a + 8, 150, StripColour);
  screen.DrawLine(a + 5, 166, a + 5, 179, StripColour);
  screen.DrawLine(a + 2, 176, a + 8, 176, StripColour);
  screen.DrawLine(a + 3, 177, a + 7, 177, StripColour);
  screen.DrawLine(a + 4, 178, a + 6, 178, StripColour);
}

}  // namespace morvin
