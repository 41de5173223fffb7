#include "colour/paletteeditor.h"

#include <array>
#include <cmath>

#include "colour/colorbar.h"
#include "colour/palettefile.h"
#include "formats/ownfiles.h"
#include "program/input.h"

namespace morvin {

namespace {

// Left edges of the red, green and blue arrow pairs.
constexpr std::array<int, 3> PairLeft{50, 100, 150};
constexpr std::array<int ColourLevels::*, 3> PairLevel{&ColourLevels::red, &ColourLevels::green,
                                                       &ColourLevels::blue};

void ClearStrip(Screen& scr) {
  scr.FillBox(ArrowsLeft, StripTop, SwatchesRight, StripBottom, 0);
}

bool InPair(int a, int x, int y) {
  return a < x && x < a + 10 && StripTop < y && y < StripBottom;
}

bool InClosingArea(int x, int y) {
  return 225 < x && x < 260 && 152 < y && y < 175;
}

// Levels counted out of the packed value: a negative value has none.
ColourLevels OpeningLevels(PackedColor value) {
  return value < 0 ? ColourLevels{} : SplitColour(value);
}

PackedColor Packed(const ColourLevels& lv) {
  return PackColour(lv.red, lv.green, lv.blue);
}

void PrintLevels(Screen& scr, const ColourLevels& lv) {
  scr.PrintText("RED", false);
  scr.PrintNumber(lv.red, false);
  scr.PrintText("GREEN", false);
  scr.PrintNumber(lv.green, false);
  scr.PrintText("BLUE", false);
  scr.PrintNumber(lv.blue, true);
}

long WholeSeconds(Machine& m) {
  return static_cast<long>(std::floor(m.ReadClock()));
}

// One step at the press, then, once the clock's whole seconds have gone on by two, one step per
// reading until the release.
void HoldStep(Program& p, ColourLevels& lv, int ColourLevels::*level, int delta, int limit) {
  const MouseState& m = p.state.mouse;
  Screen& scr = p.screen();
  lv.*level += delta;
  scr.SetPaletteEntry(p.state.foreColor, Packed(lv));
  const long t0 = WholeSeconds(p.machine);
  do {
    ReadMouse(p);
    if (WholeSeconds(p.machine) - t0 > 1) {
      if (lv.*level != limit) lv.*level += delta;
      scr.SetPaletteEntry(p.state.foreColor, Packed(lv));
      PrintLevels(scr, lv);
    }
  } while (m.buttons != 0);
}

// The lower half is tested after the upper one, with the y of the latest reading.
void StepLevel(Program& p, ColourLevels& lv, int ColourLevels::*level) {
  const MouseState& m = p.state.mouse;
  if (m.y < StripDivide && lv.*level < 63) HoldStep(p, lv, level, +1, 63);
  if (m.y > StripDivide && lv.*level > 0) HoldStep(p, lv, level, -1, 0);
}

}  // namespace

void PaletteEditor(Program& p) {
  Screen& scr = p.screen();
  DrawState& s = p.state;
  const MouseState& m = s.mouse;
  scr.ClearClip();
  ClearStrip(scr);
  for (const int a : PairLeft) DrawArrowPair(scr, a);
  SetCanvasClip(scr);
  ColourLevels lv = OpeningLevels(p.palette.current[s.foreColor]);
  p.machine.MouseVisible(1);
  for (;;) {
    ReadMouse(p);
    for (std::size_t k = 0; k < PairLeft.size(); ++k) {
      if (InPair(PairLeft[k], m.x, m.y) && m.buttons == 1) StepLevel(p, lv, PairLevel[k]);
    }
    PrintLevels(scr, lv);
    if (m.buttons != 0 && InClosingArea(m.x, m.y)) break;
  }
  if (m.buttons == 1) p.palette.current[s.foreColor] = Packed(lv);
  if (m.buttons == 2) {
    scr.SetPaletteEntry(s.foreColor, ReadPaletteEntry(p, DefaultPaletteFile, s.foreColor));
  }
  // Hidden for the repaint; the caller shows the pointer again.
  p.machine.MouseVisible(0);
  scr.ClearClip();
  ClearStrip(scr);
  DrawColorBar(p);
  scr.ClearMessages();
  SetCanvasClip(scr);
}

}  // namespace morvin
