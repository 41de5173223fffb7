#pragma once

#include <array>

namespace morvin {

// Where the normal view puts everything on the 320x200 screen. The program and its tests take
// the coordinates of the canvas and the toolbar from here. Plain numbers only: the real-window
// suite reads them beside Xlib, whose Screen would clash with the machine's.

struct Point {
  int x, y;
};

// The drawing area of the normal view, inclusive; its frame of colour 15 runs one pixel outside.
inline constexpr int CanvasLeft = 51, CanvasTop = 1, CanvasRight = 318, CanvasBottom = 134;

constexpr bool OnCanvas(int x, int y) {
  return CanvasLeft <= x && x <= CanvasRight && CanvasTop <= y && y <= CanvasBottom;
}

// The colour strip below the canvas, rows StripTop..StripBottom divided at StripDivide: the bank
// arrows from ArrowsLeft, then two rows of eight swatches, SwatchWidth apart, from SwatchesLeft
// to SwatchesRight. The palette editor opens its panel in the same rows.
inline constexpr int StripTop = 144, StripDivide = 163, StripBottom = 182;
inline constexpr int ArrowsLeft = 50, SwatchesLeft = 60, SwatchesRight = 212, SwatchWidth = 19;

// The toolbar: two columns of eight buttons left of the canvas, divided by lines of colour 15 at
// x = 0, ColumnLine and ToolbarEnd and at the rows of ButtonRowLines.
inline constexpr int ColumnLine = 19;
inline constexpr int ToolbarEnd = 39;
inline constexpr std::array ButtonRowLines{0, 19, 38, 57, 76, 95, 113, 131, 149};

// Between the toolbar's outer lines, where a click chooses a button. (A press anywhere left of
// ToolbarEnd ends a tool.)
constexpr bool InToolColumns(int x) {
  return 0 < x && x < ToolbarEnd;
}

enum class ToolColumn { Left, Right };
// A button's place: its column and its row, 0 to 7 from the top.
struct ButtonPlace {
  ToolColumn column;
  int row;
};

constexpr bool InButton(ButtonPlace b, int x, int y) {
  const bool inColumn = b.column == ToolColumn::Left ? x < ColumnLine : x > ColumnLine;
  return InToolColumns(x) && inColumn && ButtonRowLines[b.row] < y && y < ButtonRowLines[b.row + 1];
}

// Where the fills of the toolbar start, by column and by row. The fill that lights a button
// starts at its top left pixel; the fills that put every button out start there too but for the
// last two rows, a row and two rows lower. With a TOOLS.ICO that parts those pixels from the
// rest of the button the two differ, as they always have.
inline constexpr std::array SeedColumns{1, ColumnLine + 1};
inline constexpr std::array HighlightSeedRows{1, 20, 39, 58, 77, 96, 114, 132};
inline constexpr std::array RepaintSeedRows{1, 20, 39, 58, 77, 96, 115, 134};
static_assert(HighlightSeedRows.size() + 1 == ButtonRowLines.size());
static_assert(RepaintSeedRows.size() == HighlightSeedRows.size());

constexpr int ColumnIndex(ToolColumn c) {
  return c == ToolColumn::Left ? 0 : 1;
}

// Where the fill that lights the button starts.
constexpr Point ButtonSeed(ButtonPlace b) {
  return {SeedColumns[ColumnIndex(b.column)], HighlightSeedRows[b.row]};
}
// Where the fill that puts the button out starts.
constexpr Point RepaintSeed(ButtonPlace b) {
  return {SeedColumns[ColumnIndex(b.column)], RepaintSeedRows[b.row]};
}

}  // namespace morvin
