#include "hosts/composer.h"

#include <algorithm>
#include <cmath>

#include "formats/palette.h"

namespace morvin {

namespace {

void FillBlack(const OutputPixels& out) {
  for (int y = 0; y < out.height; ++y) {
    std::fill_n(out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch, out.width,
                FrameComposer::Black);
  }
}

}  // namespace

std::uint32_t FrameComposer::Colour(const Rgb& c) const {
  return Black | static_cast<std::uint32_t>(Level8(c.r)) << layout_.redShift |
         static_cast<std::uint32_t>(Level8(c.g)) << layout_.greenShift |
         static_cast<std::uint32_t>(Level8(c.b)) << layout_.blueShift;
}

void FrameComposer::Compose(const Frame& frame) {
  const bool graphics = frame.screen->mode() == Screen::Mode::Graphics;
  const int w = graphics ? Screen::Width : Screen::TextColumns * 8;
  const int h = graphics ? Screen::Height : Screen::TextRows * 8;
  previous_.swap(picture_);
  picture_.resize(static_cast<std::size_t>(w) * h);
  if (graphics) {
    ComposeGraphics(frame);
  } else {
    ComposeText(*frame.screen);
  }
  const bool whole = !haveFrame_ || w != width_ || h != height_;
  haveFrame_ = true;
  width_ = w;
  height_ = h;
  for (int y = 0; y < h; ++y) {
    Span& band = dirty_[static_cast<std::size_t>(y / BandRows)];
    if (whole) {
      band = {0, w - 1};
      continue;
    }
    // The columns of this row that differ from the last frame.
    const std::uint32_t* a = picture_.data() + static_cast<std::ptrdiff_t>(y) * w;
    const std::uint32_t* b = previous_.data() + static_cast<std::ptrdiff_t>(y) * w;
    if (std::equal(a, a + w, b)) continue;
    int first = 0, last = w - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    if (band.last < 0) {
      band = {first, last};
    } else {
      band = {std::min(band.first, first), std::max(band.last, last)};
    }
  }
}

void FrameComposer::ComposeGraphics(const Frame& frame) {
  std::array<std::uint32_t, 256> colours{};
  const auto& palette = frame.screen->palette();
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = Colour(palette[i]);
  std::uint32_t* out = picture_.data();
  for (std::size_t i = 0; i < picture_.size(); ++i) out[i] = colours[frame.pixels[i]];
  if (!frame.pointerVisible) return;
  // A cleared screen bit shows black, or white with the cursor bit; a set cursor bit over a
  // set screen bit inverts, so the pointer stays visible on any palette.
  for (int r = 0; r < 16; ++r) {
    const int y = frame.pointerTop + r;
    if (y < 0 || y >= Screen::Height) continue;
    for (int c = 0; c < 16; ++c) {
      const int x = frame.pointerLeft + c;
      if (x < 0 || x >= Screen::Width) continue;
      const bool screenBit = (frame.pointer[static_cast<std::size_t>(r)] >> (15 - c) & 1) != 0;
      const bool cursorBit = (frame.pointer[static_cast<std::size_t>(16 + r)] >> (15 - c) & 1) != 0;
      std::uint32_t& pixel = out[y * Screen::Width + x];
      if (!screenBit) {
        pixel = cursorBit ? White : Black;
      } else if (cursorBit) {
        pixel ^= 0x00FFFFFFu;
      }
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
  return haveFrame_ && (clearBars_ || std::any_of(dirty_.begin(), dirty_.end(),
                                                  [](const Span& b) { return b.last >= 0; }));
}

PictureScaler::Rect FrameComposer::PictureArea(int width, int height) {
  PictureScaler::Rect r{0, 0, width, height};
  if (width * 3 > height * 4) {
    r.w = height * 4 / 3;
  } else {
    r.h = width * 3 / 4;
  }
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

void FrameComposer::DevicePosition(double outX, double outY, int width, int height, int& rawX,
                                   int& y) {
  const PictureScaler::Rect r = PictureArea(width, height);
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
    const PictureScaler::Rect scaled = scaler_.Affected(
        {band.first, top, band.last - band.first + 1, std::min(BandRows, height_ - top)});
    scaler_.Scale(picture_.data(), width_, scaled, picture, out.pitch);
    updates_.push_back({place.x + scaled.x, place.y + scaled.y, scaled.w, scaled.h});
  }
  if (clearBars_) updates_.assign(1, PictureScaler::Rect{0, 0, out.width, out.height});
  if (!presenter.Finish(updates_)) return false;
  dirty_.fill({});
  clearBars_ = false;
  return true;
}

}  // namespace morvin
