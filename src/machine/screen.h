#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/basicnumber.h"
#include "formats/palette.h"

namespace morvin {

// PUT actions, numbered as BASIC numbers them.
enum class PutAction : std::uint8_t { Or = 0, And = 1, Preset = 2, Pset = 3, Xor = 4 };

// The 320x200 256-colour screen with its palette registers, clip and text window, and the
// 80x25 text mode the program starts and ends in. Pure logic: the backend only shows it.
class Screen {
 public:
  static constexpr int Width = 320;
  static constexpr int Height = 200;
  static constexpr int TextColumns = 80;  // text mode
  static constexpr int TextRows = 25;
  static constexpr int GraphicsColumns = 40;

  enum class Mode { Text, Graphics };

  struct Rect {
    int x1, y1, x2, y2;  // inclusive, x1 <= x2, y1 <= y2
  };

  Screen();

  // Mode and clip.
  void SetGraphicsMode();
  void SetTextMode();
  void SetClip(int x1, int y1, int x2, int y2);
  void ClearClip();

  // Pixels and shapes; all drawing stays inside the clip.
  void SetPixel(int x, int y, int colour);
  int GetPixel(int x, int y) const;
  void DrawLine(int x1, int y1, int x2, int y2, int colour);
  void DrawBox(int x1, int y1, int x2, int y2, int colour);
  void FillBox(int x1, int y1, int x2, int y2, int colour);
  void DrawCircle(int cx, int cy, double radius, int colour,
                  std::optional<double> aspect = std::nullopt);
  void FloodFill(int x, int y, int paint, int border);

  // Blocks as BASIC's GET and PUT lay them out (formats/bsv.h): width in bits, height, rows of
  // bytes.
  void CaptureBlock(int x1, int y1, int x2, int y2, std::span<std::uint8_t> dest) const;
  void PutBlock(int x, int y, std::span<const std::uint8_t> block, PutAction action);

  // Palette.
  void SetPaletteEntry(int reg, PackedColor colour);
  void SetPalette(std::span<const PackedColor, 256> table);

  // Text window and cursor (rows and columns count from 1).
  void SetMessageArea(int top, int bottom);
  void ClearMessages();
  void ClearDrawArea();
  void MoveCursor(int row, int column);
  void PrintText(std::string_view text, bool lineEnd);
  void PrintNumber(long value, bool lineEnd);

  // Read-back for presenting and for tests.
  Mode mode() const { return mode_; }
  std::span<const std::uint8_t, Width * Height> pixels() const { return pixels_; }
  const std::array<Rgb, 256>& palette() const { return palette_; }
  std::optional<Rect> clip() const { return clip_; }
  // After a character in the last column the cursor stands one past it until the next
  // character or line end moves it to the next row.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  // Characters of the text mode, row by row (space where nothing was printed).
  const std::array<char, TextColumns * TextRows>& textCells() const { return textCells_; }
  // Rises whenever a pixel, a register, a text cell or the mode actually changes.
  std::uint64_t version() const { return version_; }

 private:
  struct FillEntry {
    int y, a, b, dir;  // dir: -1 up, +1 down
  };

  bool InClip(int x, int y) const;
  void Plot(int x, int y, std::uint8_t colour);                        // inside the clip already
  void FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour);  // on the screen already
  void DrawGlyph(int row, int column, char c);
  void NewLine();
  void ScrollWindow();
  int Columns() const { return mode_ == Mode::Text ? TextColumns : GraphicsColumns; }
  int ScrollTop() const { return mode_ == Mode::Text ? 1 : windowTop_; }
  int ScrollBottom() const { return mode_ == Mode::Text ? TextRows : windowBottom_; }
  void ClearTextCells();
  void ProcessFillEntry(const FillEntry& entry, std::uint8_t paint, std::uint8_t border,
                        bool& changed);
  int PaintRight(std::uint8_t* row, int x, std::uint8_t paint, std::uint8_t border, bool& changed);
  int PaintLeft(std::uint8_t* row, int x, std::uint8_t paint, std::uint8_t border, bool& changed);

  Mode mode_ = Mode::Text;
  std::array<std::uint8_t, Width * Height> pixels_{};
  std::array<Rgb, 256> palette_{};
  std::optional<Rect> clip_;
  int windowTop_ = 1, windowBottom_ = 24;
  int cursorRow_ = 1, cursorColumn_ = 1;
  std::array<char, TextColumns * TextRows> textCells_{};
  std::uint64_t version_ = 0;
  // The drawable rectangle: the clip, or the whole screen when none is set.
  int clipX1_ = 0, clipY1_ = 0, clipX2_ = Width - 1, clipY2_ = Height - 1;
  std::vector<FillEntry> fillQueue_;
};

// The per-pixel operations are the program's innermost loops, so they stay inline.
inline bool Screen::InClip(int x, int y) const {
  // The clip always lies on the screen; the screen test is spelled out as well so that the
  // compiler sees every pixel index in range.
  return static_cast<unsigned>(x) < Width && static_cast<unsigned>(y) < Height && x >= clipX1_ &&
         x <= clipX2_ && y >= clipY1_ && y <= clipY2_;
}

inline void Screen::Plot(int x, int y, std::uint8_t colour) {
  std::uint8_t& cell = pixels_[static_cast<std::size_t>(y * Width + x)];
  if (cell != colour) {
    cell = colour;
    ++version_;
  }
}

inline void Screen::SetPixel(int x, int y, int colour) {
  if (InClip(x, y)) Plot(x, y, static_cast<std::uint8_t>(colour));
}

inline int Screen::GetPixel(int x, int y) const {
  return InClip(x, y) ? pixels_[static_cast<std::size_t>(y * Width + x)] : -1;
}

// The 8x8 glyph of a printable character: 8 rows, bit 7 the leftmost pixel. Other characters
// draw as a blank cell.
const std::array<std::uint8_t, 8>& Glyph(char c);

}  // namespace morvin
