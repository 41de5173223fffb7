#pragma once

#include <array>

#include "machine/screen.h"

namespace morvin {

// Where the program puts everything on the 320x200 screen, named as the program names it. The
// program and its tests take the coordinates from here.

struct Point {
  int x, y;
};

// Whether (x, y) lies strictly inside r, its edges excluded: the hit tests of the editors.
constexpr bool StrictlyInside(Screen::Rect r, int x, int y) {
  return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2;
}

// The drawing area of the normal view, inclusive; its frame of colour 15 runs one pixel outside.
inline constexpr int CanvasLeft = 51, CanvasTop = 1, CanvasRight = 318, CanvasBottom = 134;

inline constexpr Screen::Rect CanvasRect{CanvasLeft, CanvasTop, CanvasRight, CanvasBottom};

constexpr bool OnCanvas(int x, int y) {
  return CanvasLeft <= x && x <= CanvasRight && CanvasTop <= y && y <= CanvasBottom;
}

// The message rows: text rows MessageRow and LastMessageRow of the 40x25 grid of 8x8 cells,
// pixel rows MessageTop to the bottom. Prompts, answers, messages and the pointer's canvas
// position (the readout, from column 1 of MessageRow) go there.
inline constexpr int MessageRow = 24, LastMessageRow = 25;
inline constexpr int MessageTop = 8 * (MessageRow - 1);
// The normal view above the message rows: what ICON.TMP keeps while the full-screen view is up.
inline constexpr Screen::Rect NormalSurroundings{0, 0, Screen::Width - 1, MessageTop - 1};
// What Undo keeps of it instead, down into the first message row.
inline constexpr Screen::Rect UndoSurroundings{0, 0, Screen::Width - 1, 190};

// The colour strip below the canvas, rows StripTop..StripBottom divided at StripDivide: the bank
// arrows from ArrowsLeft, then two rows of eight swatches, SwatchWidth apart, from SwatchesLeft
// to SwatchesRight. The palette editor opens its panel in the same rows.
inline constexpr int StripTop = 144, StripDivide = 163, StripBottom = 182;
inline constexpr int ArrowsLeft = 50, SwatchesLeft = 60, SwatchesRight = 212, SwatchWidth = 19;
// Right of the strip: foreColor inside an outline of backColor.
inline constexpr Screen::Rect CurrentColourBox{225, 152, 260, 175};

// The brush editor's preview box over the canvas's top-left corner: its outline, the area inside
// it and the centre, around which a pointer within BrushPreviewReach sets the size.
inline constexpr Screen::Rect BrushPreviewBox{50, 0, 75, 24};
inline constexpr Screen::Rect BrushPreviewArea{51, 1, 74, 23};
inline constexpr Point BrushPreviewCentre{62, 12};
inline constexpr int BrushPreviewReach = 8;  // the largest size, and the half side of the area

// The zoom editor: the picked area at its true size over the canvas's top-left corner (the
// preview) in its frame, and magnified in a grid of ZoomCell by ZoomCell cells from ZoomGrid in
// the grid's frame. A left click strictly inside ZoomEndTarget ends the edit; a button strictly
// inside ZoomEditArea paints a cell.
inline constexpr Screen::Rect ZoomPreview{51, 1, 80, 20};
inline constexpr Screen::Rect ZoomPreviewFrame{50, 0, 81, 21};
inline constexpr int ZoomCell = 5;
inline constexpr Point ZoomGrid{51, 35};
inline constexpr Screen::Rect ZoomGridFrame{50, 34, 201, 135};
inline constexpr Screen::Rect ZoomEndTarget{51, 1, 81, 20};
inline constexpr Screen::Rect ZoomEditArea{51, 34, 200, 135};
// Where the picker outline's top-left may lie: in the normal view inside ZoomPickerBounds, which
// keeps the zoom area on the canvas; in the full-screen view left of and above ZoomPickerLimit,
// which keeps it on the screen.
inline constexpr Screen::Rect ZoomPickerBounds{50, 0, 288, 114};
inline constexpr Point ZoomPickerLimit{290, 180};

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

// The block tool's take-back in the normal view: right of the toolbar's middle line and above its
// last line, x >= BlockTakeBackLeft and y < BlockTakeBackBelow.
inline constexpr int BlockTakeBackLeft = ColumnLine + 1;
inline constexpr int BlockTakeBackBelow = ButtonRowLines.back();

// Where the fills of the toolbar start, by column and by row. The fill that lights a button
// starts at its top left pixel; the fills that put every button out start there too but for the
// last two rows, a row and two rows lower. With a TOOLS.ICO that parts those pixels from the
// rest of the button the two differ, as they always have.
inline constexpr std::array SeedColumns{1, ColumnLine + 1};
inline constexpr std::array HighlightSeedRows{1, 20, 39, 58, 77, 96, 114, 132};
inline constexpr std::array RepaintSeedRows{1, 20, 39, 58, 77, 96, 115, 134};
static_assert(HighlightSeedRows.size() == ButtonRows);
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
