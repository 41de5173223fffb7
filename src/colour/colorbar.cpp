#include "colour/colorbar.h"

#include <array>

#include "colour/paletteeditor.h"

namespace {

constexpr int StripColour = 15;
constexpr Screen::Rect CurrentColourBox{225, 152, 260, 175};
constexpr std::array<int, 9> ColumnDividers{60, 79, 98, 117, 136, 155, 174, 193, 212};

}  // namespace

void DrawColorBar(Program& p) {
  Screen& sc = p.screen();
  p.machine.MouseVisible(0);

  // The arrow column: up arrow above the divider, down arrow below it.
  DrawArrowPair(sc, 50);

  // The swatch frame: two rows of eight.
  sc.DrawBox(60, 144, 212, 182, StripColour);
  sc.DrawLine(60, 163, 212, 163, StripColour);
  for (const int x : ColumnDividers) sc.DrawLine(x, 145, x, 181, StripColour);

  const int first = p.state.colorBank * 16;
  for (int k = 0; k <= 14; ++k) {
    const int seedX = 61 + 19 * (k % 8);
    const int seedY = k < 8 ? 145 : 164;
    sc.FloodFill(seedX, seedY, first + k, StripColour);
  }
  // Bank 0's last colour is the border colour itself, which a fill cannot paint.
  sc.FillBox(194, 164, 211, 181, first + 15);

  p.machine.MouseVisible(1);
}

void ColorBarClick(Program& p) {
  if (FullScreen(p)) return;
  Screen& sc = p.screen();
  const MouseState click = p.state.mouse;
  const int x = click.x;
  const int y = click.y;
  const int buttons = click.buttons;

  if (60 < x && x < 212 && 144 < y && y < 182 && buttons != 0) {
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

  if (50 < x && x < 60 && 144 < y && y < 182 && buttons == 1) {
    sc.ClearClip();
    // One step per press.
    p.machine.WaitButtonsUp();
    if (y < 163)
      p.state.colorBank =
          static_cast<std::int16_t>(p.state.colorBank == 0 ? 15 : p.state.colorBank - 1);
    if (y > 163)
      p.state.colorBank =
          static_cast<std::int16_t>(p.state.colorBank == 15 ? 0 : p.state.colorBank + 1);
    DrawColorBar(p);
    SetCanvasClip(sc);
  }
}

void DrawArrowPair(Screen& screen, int left) {
  const int a = left;
  screen.DrawBox(a, 144, a + 10, 182, StripColour);
  screen.DrawLine(a, 163, a + 10, 163, StripColour);
  screen.DrawLine(a + 5, 147, a + 5, 160, StripColour);
  screen.DrawLine(a + 4, 148, a + 6, 148, StripColour);
  screen.DrawLine(a + 3, 149, a + 7, 149, StripColour);
  screen.DrawLine(a + 2, 150, a + 8, 150, StripColour);
  screen.DrawLine(a + 5, 166, a + 5, 179, StripColour);
  screen.DrawLine(a + 2, 176, a + 8, 176, StripColour);
  screen.DrawLine(a + 3, 177, a + 7, 177, StripColour);
  screen.DrawLine(a + 4, 178, a + 6, 178, StripColour);
}
