#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/presenter.h"
#include "hosts/scaler.h"
#include "machine/backend.h"

namespace morvin {

// Where the three 8-bit colour channels sit in an output pixel; the top byte is alpha, FF.
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
};

// Composes what every host shows from a frame: the palette's levels as 8-bit colours, the
// pointer from its masks (never written into the screen bytes), the text mode's glyphs, and
// which bands of rows changed since the last update. Paint scales what changed onto a
// presenter at 4:3, letterboxed in black.
class FrameComposer {
 public:
  static constexpr int BandRows = 8;  // both modes are 200 rows high
  static constexpr std::uint32_t Black = 0xFF000000u;
  static constexpr std::uint32_t White = 0xFFFFFFFFu;
  static constexpr std::uint32_t TextColour = 0xFFAAAAAAu;  // light grey

  explicit FrameComposer(PixelLayout layout) : layout_(layout) {}

  void Compose(const Frame& frame);
  // Whether a composed frame, or part of one, is not yet shown.
  bool Pending() const;
  // The whole output is painted at the next update (exposed, resized, full screen).
  void Invalidate() { clearBars_ = true; }
  // Shows what is pending; false when the presenter could not, and it stays pending.
  bool Paint(Presenter& presenter);

  // The picture before scaling: 320x200 in graphics, 640x200 (80x25 cells of 8x8) in text.
  const std::vector<std::uint32_t>& picture() const { return picture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The columns of each band of rows not yet shown; none when last < 0.
  struct Span {
    int first = 0, last = -1;
  };
  const std::array<Span, Screen::Height / BandRows>& dirty() const { return dirty_; }

  // The 4:3 area of the picture in an output of width x height.
  static PictureScaler::Rect PictureArea(int width, int height);
  // Driver units of the picture pixel under an output position, clamped to the picture. x is
  // even, twice the pixel, so that the pixel the program takes (x halved, ties to even) is the
  // one under the pointer's hot spot.
  static void DevicePosition(double outX, double outY, int width, int height, int& rawX, int& y);

 private:
  std::uint32_t Colour(const Rgb& c) const;
  void ComposeGraphics(const Frame& frame, bool whole);
  static void PointerRow(const Frame& frame, int y, std::array<std::uint32_t, Screen::Width>& row);
  void ComposeText(const Screen& screen);
  // Widens row y's band to the columns where `now` differs from `was`.
  void MarkChanged(int y, const std::uint32_t* now, const std::uint32_t* was);

  PixelLayout layout_;
  std::vector<std::uint32_t> picture_, previous_;
  // What the graphics picture was composed from: its pixels (none after text), its colours and
  // the pointer's rows.
  std::vector<std::uint8_t> shownPixels_;
  std::array<std::uint32_t, 256> colours_{};
  bool pointerShown_ = false;
  int pointerTop_ = 0;
  int width_ = 0, height_ = 0;
  bool haveFrame_ = false;
  std::array<Span, Screen::Height / BandRows> dirty_{};
  bool clearBars_ = true;  // the letterbox bars need painting
  PictureScaler scaler_;
  std::vector<PictureScaler::Rect> updates_;
};

}  // namespace morvin
