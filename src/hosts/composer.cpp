/*
 * Turns a frame into a picture of 32-bit pixels and sends its changed parts to a presenter.
 * Compose builds the picture, row by row as needed in graphics and entirely in text, and records
 * the changed columns of each band of eight rows in dirty_. Paint scales those spans into a
 * centred 4:3 area and clears them only after the presenter has finished, so a failed update stays
 * pending and later frames add to it. The first frame and a change of picture size mark every
 * band, while a fresh or invalidated output is repainted whole.
 */
#include "hosts/composer.h"

#include <algorithm>
#include <cmath>

#include "formats/palette.h"
#include "machine/bytes.h"

namespace morvin {

namespace {

void FillBlack(const OutputPixels& out) {
  for (int y = 0; y < out.height; ++y) {
    // pitch counts pixels, not bytes, and may differ from width, so each row is filled on its own.
    std::fill_n(out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch, out.width,
                FrameComposer::Black);
  }
}

}  // namespace

// With the default shifts, 8-bit levels of 255, 0 and 128 give FFFF0080.
std::uint32_t FrameComposer::Colour(const Rgb& c) const {
  return Black | static_cast<std::uint32_t>(Level8(c.r)) << layout_.redShift |
         static_cast<std::uint32_t>(Level8(c.g)) << layout_.greenShift |
         static_cast<std::uint32_t>(Level8(c.b)) << layout_.blueShift;
}

void FrameComposer::Compose(const Frame& frame) {
  const bool graphics = frame.screen->mode() == Screen::Mode::Graphics;
  const int w = graphics ? Screen::Width : Screen::TextColumns * 8;
  const int h = graphics ? Screen::Height : Screen::TextRows * 8;
  // Worked out before the members below take their new values.
  const bool whole = !haveFrame_ || w != width_ || h != height_;
  haveFrame_ = true;
  width_ = w;
  height_ = h;
  if (whole) dirty_.fill({0, w - 1});
  if (graphics) {
    ComposeGraphics(frame, whole);
    return;
  }
  // With no shown pixels left, the next graphics frame fails the size comparison and composes
  // every row.
  shownPixels_.clear();
  // The old picture becomes the one to compare with, and its former buffer is reused for the new
  // one.
  previous_.swap(picture_);
  picture_.resize(static_cast<std::size_t>(w) * h);
  ComposeText(*frame.screen);
  // previous_ may have another size here, and every band is already marked.
  if (whole) return;
  for (int y = 0; y < h; ++y) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * w;
    MarkChanged(y, picture_.data() + at, previous_.data() + at);
  }
}

void FrameComposer::MarkChanged(int y, const std::uint32_t* now, const std::uint32_t* was) {
  if (SameBytes(now, was, static_cast<std::size_t>(width_) * sizeof *now)) return;
  // The rows differ somewhere, so both searches below stop inside the row.
  int first = 0, last = width_ - 1;
  while (now[first] == was[first]) ++first;
  while (now[last] == was[last]) --last;
  Span& band = dirty_[static_cast<std::size_t>(y / BandRows)];
  // An empty band takes the span as it is; merging with its first of 0 would stretch it to the
  // left edge. Otherwise 40 to 60 joined with 10 to 45 gives 10 to 60.
  if (band.last < 0) {
    band = {first, last};
  } else {
    band = {std::min(band.first, first), std::max(band.last, last)};
  }
}

// Only the rows that can differ from the last frame are composed: those whose pixels changed,
// every row under the pointer now or before, and all of them when a colour changed.
void FrameComposer::ComposeGraphics(const Frame& frame, bool whole) {
  std::array<std::uint32_t, 256> colours{};
  const auto& palette = frame.screen->palette();
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = Colour(palette[i]);
  const bool all = whole || shownPixels_.size() != frame.pixels.size() || colours != colours_;
  colours_ = colours;
  shownPixels_.resize(frame.pixels.size());
  picture_.resize(static_cast<std::size_t>(Screen::Width) * Screen::Height);
  const auto underPointer = [](bool visible, int top, int y) {
    return visible && y >= top && y < top + 16;
  };
  std::array<std::uint32_t, Screen::Width> row{};
  for (int y = 0; y < Screen::Height; ++y) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * Screen::Width;
    const std::uint8_t* source = frame.pixels.data() + at;
    std::uint8_t* shown = shownPixels_.data() + at;
    // The rows the pointer has left are composed again even with equal pixels, as that is what
    // erases it from the picture.
    if (!all && !underPointer(frame.pointerVisible, frame.pointerTop, y) &&
        !underPointer(pointerShown_, pointerTop_, y) && SameBytes(source, shown, Screen::Width)) {
      continue;
    }
    std::copy_n(source, Screen::Width, shown);
    for (int x = 0; x < Screen::Width; ++x) row[static_cast<std::size_t>(x)] = colours[source[x]];
    if (underPointer(frame.pointerVisible, frame.pointerTop, y)) PointerRow(frame, y, row);
    std::uint32_t* out = picture_.data() + at;
    // Compared before the copy below, while the picture still holds the old row.
    if (!whole) MarkChanged(y, row.data(), out);
    std::copy(row.begin(), row.end(), out);
  }
  pointerShown_ = frame.pointerVisible;
  pointerTop_ = frame.pointerTop;
}

void FrameComposer::PointerRow(const Frame& frame, int y,
                               std::array<std::uint32_t, Screen::Width>& row) {
  // A cleared screen bit shows black, or white with the cursor bit; a set cursor bit over a
  // set screen bit inverts, so the pointer stays visible on any palette.
  const auto r = static_cast<std::size_t>(y - frame.pointerTop);
  for (int c = 0; c < 16; ++c) {
    const int x = frame.pointerLeft + c;
    // A pointer partly over the left or right edge loses just the columns outside.
    if (x < 0 || x >= Screen::Width) continue;
    // Bit 15 is the leftmost column; the sixteen screen words come first, then the sixteen cursor
    // words.
    const bool screenBit = (frame.pointer[r] >> (15 - c) & 1) != 0;
    const bool cursorBit = (frame.pointer[16 + r] >> (15 - c) & 1) != 0;
    std::uint32_t& pixel = row[static_cast<std::size_t>(x)];
    if (!screenBit) {
      pixel = cursorBit ? White : Black;
    } else if (cursorBit) {
      // Inverts the colour channels and leaves alpha alone: FF0000AA becomes FFFFFF55.
      pixel ^= 0x00FFFFFFu;
    }
  }
}

void FrameComposer::ComposeText(const Screen& screen) {
  const auto& cells = screen.textCells();
  const int w = Screen::TextColumns * 8;
  std::uint32_t* out = picture_.data();
  for (int row = 0; row < Screen::TextRows; ++row) {
    for (int column = 0; column < Screen::TextColumns; ++column) {
      const auto& glyph =
          Glyph(cells[static_cast<std::size_t>(row * Screen::TextColumns + column)]);
      for (int gy = 0; gy < 8; ++gy) {
        std::uint32_t* dest = out + (row * 8 + gy) * w + column * 8;
        const std::uint8_t bits = glyph[static_cast<std::size_t>(gy)];
        for (int gx = 0; gx < 8; ++gx) dest[gx] = (bits >> (7 - gx) & 1) ? TextColour : Black;
      }
    }
  }
}

bool FrameComposer::Pending() const {
  // Before the first frame nothing counts as pending, even though clearBars_ starts out true.
  return haveFrame_ && (clearBars_ || std::any_of(dirty_.begin(), dirty_.end(),
                                                  [](const Span& b) { return b.last >= 0; }));
}

PictureScaler::Rect FrameComposer::PictureArea(int width, int height) {
  PictureScaler::Rect r{0, 0, width, height};
  // Compares the shapes without division. For 1920x1080, 5760 > 4320, so the height decides: w is
  // 1440 and x is 240.
  if (width * 3 > height * 4) {
    r.w = height * 4 / 3;
  } else {
    r.h = width * 3 / 4;
  }
  // A very narrow or flat output can round a side to 0, by which DevicePosition would divide.
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

void FrameComposer::DevicePosition(double outX, double outY, int width, int height, int& rawX,
                                   int& y) {
  const PictureScaler::Rect r = PictureArea(width, height);
  // In a 1920x1080 output, outX 960 gives (960 - 240) * 320 / 1440 = 160, so rawX is 320.
  const int column = static_cast<int>(std::floor((outX - r.x) * Screen::Width / r.w));
  rawX = 2 * std::clamp(column, 0, Screen::Width - 1);
  y = std::clamp(static_cast<int>(std::floor((outY - r.y) * DriverHeight / r.h)), 0,
                 DriverHeight - 1);
}

bool FrameComposer::Paint(Presenter& presenter) {
  OutputPixels out;
  bool fresh = false;
  if (!presenter.Begin(out, fresh) || out.width <= 0 || out.height <= 0) return false;
  if (!haveFrame_) {  // black until the first frame
    FillBlack(out);
    const PictureScaler::Rect whole{0, 0, out.width, out.height};
    return presenter.Finish({&whole, 1});
  }
  // Kept in the member, so a fresh output whose update fails is still painted whole next time.
  clearBars_ = clearBars_ || fresh;
  PictureScaler::Rect place = PictureArea(out.width, out.height);
  place.w = std::min(place.w, out.width - place.x);
  place.h = std::min(place.h, out.height - place.y);
  scaler_.Resize(width_, height_, place.w, place.h);
  updates_.clear();
  if (clearBars_) {
    FillBlack(out);
    dirty_.fill({0, width_ - 1});
  }
  // One update per band of rows, each as wide as that band's change: a slanted line or a brush
  // stroke sends little more than the pixels it changed.
  std::uint32_t* picture = out.pixels + static_cast<std::ptrdiff_t>(place.y) * out.pitch + place.x;
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    const Span& band = dirty_[i];
    const int top = static_cast<int>(i) * BandRows;
    if (band.last < 0 || top >= height_) continue;
    // The scaled rectangle is relative to the picture area; place is added below to give output
    // coordinates.
    const PictureScaler::Rect scaled = scaler_.Affected(
        {band.first, top, band.last - band.first + 1, std::min(BandRows, height_ - top)});
    scaler_.Scale(picture_.data(), width_, scaled, picture, out.pitch);
    updates_.push_back({place.x + scaled.x, place.y + scaled.y, scaled.w, scaled.h});
  }
  // The bars were painted as well, so one rectangle over the whole output replaces the bands.
  if (clearBars_) updates_.assign(1, PictureScaler::Rect{0, 0, out.width, out.height});
  if (!presenter.Finish(updates_)) return false;
  dirty_.fill({});
  clearBars_ = false;
  return true;
}

}  // namespace morvin
