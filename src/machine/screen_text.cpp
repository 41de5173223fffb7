// Text output: the 40x25 grid of 8x8 cells in the graphics mode, the 80x25 text mode.

#include <algorithm>

#include "formats/errors.h"
#include "machine/screen.h"

namespace morvin {

// Codes outside 32 to 126 get the blank glyph; 'A', code 65, is entry 33. The cast to unsigned
// char keeps codes above 127 from turning negative. Both tables are static, so the returned
// reference stays valid.
const std::array<std::uint8_t, 8>& Glyph(char c) {
  static const std::array<std::array<std::uint8_t, 8>, 95> kFont = {{
#include "font_glyphs.inc"
  }};
  static const std::array<std::uint8_t, 8> kBlank{};
  const auto code = static_cast<unsigned char>(c);
  return code >= 32 && code <= 126 ? kFont[code - 32u] : kBlank;
}

// Clearing a grid that is already blank leaves version_ alone, so the counter moves only on a
// visible change.
void Screen::ClearTextCells() {
  if (std::any_of(textCells_.begin(), textCells_.end(), [](char c) { return c != ' '; })) {
    textCells_.fill(' ');
    ++version_;
  }
}

void Screen::DrawGlyph(int row, int column, char c) {
  if (mode_ == Mode::Text) {
    // Rows and columns count from 1: row 2, column 3 is cell 82 of the 80-column grid.
    char& cell = textCells_[static_cast<std::size_t>((row - 1) * TextColumns + column - 1)];
    if (cell != c) {
      cell = c;
      ++version_;
    }
    return;
  }
  const std::array<std::uint8_t, 8>& glyph = Glyph(c);
  bool changed = false;
  for (int gy = 0; gy < 8; ++gy) {
    std::uint8_t* out = pixels_.data() + (8 * (row - 1) + gy) * Width + 8 * (column - 1);
    for (int gx = 0; gx < 8; ++gx) {
      // The high bit is the leftmost pixel. Clear bits are written as 0, so a glyph replaces the
      // whole cell under it.
      const std::uint8_t colour = (glyph[static_cast<std::size_t>(gy)] & (0x80 >> gx)) ? 15 : 0;
      changed |= out[gx] != colour;
      out[gx] = colour;
    }
  }
  if (changed) ++version_;
}

void Screen::ScrollWindow() {
  const int top = ScrollTop(), bottom = ScrollBottom();
  bool changed = false;
  if (mode_ == Mode::Text) {
    const auto first = textCells_.begin() + (top - 1) * TextColumns;
    const auto last = textCells_.begin() + bottom * TextColumns;
    // Compared before the copy overwrites the rows. In a window of one row the first range is
    // empty, and only the blank test decides.
    changed = !std::equal(first, last - TextColumns, first + TextColumns) ||
              std::any_of(last - TextColumns, last, [](char c) { return c != ' '; });
    // The ranges overlap; a forward copy is right because the destination starts before the
    // source.
    std::copy(first + TextColumns, last, first);
    std::fill(last - TextColumns, last, ' ');
  } else {
    const auto first = pixels_.begin() + 8 * (top - 1) * Width;
    const auto last = pixels_.begin() + 8 * bottom * Width;
    const int cellRow = 8 * Width;
    changed = !std::equal(first, last - cellRow, first + cellRow) ||
              std::any_of(last - cellRow, last, [](std::uint8_t p) { return p != 0; });
    std::copy(first + cellRow, last, first);
    std::fill(last - cellRow, last, std::uint8_t{0});
  }
  if (changed) ++version_;
}

void Screen::NewLine() {
  cursorColumn_ = 1;
  // The cursor can stand below the window, since MoveCursor also accepts row TextRows; the window
  // then scrolls and the cursor returns to its bottom row.
  if (cursorRow_ >= ScrollBottom()) {
    ScrollWindow();
    cursorRow_ = ScrollBottom();
  } else {
    ++cursorRow_;
  }
}

void Screen::SetMessageArea(int top, int bottom) {
  if (top < 1 || bottom > TextRows || top > bottom) RaiseError(err::IllegalFunctionCall);
  windowTop_ = top;
  windowBottom_ = bottom;
  cursorRow_ = top;
  cursorColumn_ = 1;
}

void Screen::ClearMessages() {
  if (mode_ == Mode::Text) {
    ClearTextCells();
  } else {
    FillRect(0, 8 * (windowTop_ - 1), Width - 1, 8 * windowBottom_ - 1, 0);
  }
  cursorRow_ = ScrollTop();
  cursorColumn_ = 1;
}

void Screen::ClearDrawArea() {
  if (mode_ == Mode::Text) {
    ClearTextCells();
  } else if (clip_) {
    FillRect(clipX1_, clipY1_, clipX2_, clipY2_, 0);
    // With a clip set the cursor stays where it was.
    return;
  } else {
    FillRect(0, 0, Width - 1, Height - 1, 0);
  }
  cursorRow_ = ScrollTop();
  cursorColumn_ = 1;
}

void Screen::MoveCursor(int row, int column) {
  const bool rowOk = (row >= ScrollTop() && row <= ScrollBottom()) || row == TextRows;
  if (!rowOk || column < 1 || column > Columns()) RaiseError(err::IllegalFunctionCall);
  cursorRow_ = row;
  cursorColumn_ = column;
}

// Wrapping waits for the next character, so 40 characters from column 1 of a 40-column row, ended
// with lineEnd, move down one row and not two.
void Screen::PrintText(std::string_view text, bool lineEnd) {
  for (const char c : text) {
    // The cursor may stand just past the last column; the next character goes to the next row.
    if (cursorColumn_ > Columns()) NewLine();
    DrawGlyph(cursorRow_, cursorColumn_, c);
    ++cursorColumn_;
  }
  if (lineEnd) NewLine();
}

void Screen::PrintNumber(long value, bool lineEnd) {
  PrintText(NumberText(value), lineEnd);
}

}  // namespace morvin
