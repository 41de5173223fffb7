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
// A row of buttons lies between its line and the next one, so there is one line more than rows.
inline constexpr int ButtonRows = 8;
static_assert(ButtonRowLines.size() == ButtonRows + 1, "InButton reads the line below a row");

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

// The top left pixel inside a button, where the fills that light it and put it out start.
constexpr Point ButtonSeed(ButtonPlace b) {
  return {b.column == ToolColumn::Left ? 1 : ColumnLine + 1, ButtonRowLines[b.row] + 1};
}

}  // namespace morvin
