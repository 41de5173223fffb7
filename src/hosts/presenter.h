#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hosts/scaler.h"

namespace morvin {

// The output pixels of one update: 32 bits each, pitch counted in pixels.
struct OutputPixels {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
};

// Where a host's picture goes: a window's surface, a texture, a page's canvas. One update is
// Begin, the composer painting into the pixels, then Finish with the rectangles it changed.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // The output's size in pixels now.
  virtual void Size(int& width, int& height) const = 0;
  // The pixels to paint into, or false when the output has none now. `fresh` is set when they
  // hold nothing shown before (a new buffer), so that everything is painted.
  virtual bool Begin(OutputPixels& out, bool& fresh) = 0;
  // Shows the changed rectangles; false when that failed, and everything is painted again.
  virtual bool Finish(std::span<const PictureScaler::Rect> changed) = 0;
  // How it shows the picture, for the update statistics.
  virtual std::string Name() const = 0;
};

// Output pixels in memory, kept at the output's size, for presenters that copy them out.
class OutputBuffer {
 public:
  // Fits the buffer to the output, black when made anew; true then (nothing of it shown yet).
  bool Fit(int width, int height, std::uint32_t black) {
    if (width == width_ && height == height_) return false;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), black);
    width_ = width;
    height_ = height;
    return true;
  }
  OutputPixels pixels() { return {pixels_.data(), width_, width_, height_}; }
  const std::uint32_t* at(int x, int y) const {
    return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_ + x;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<std::uint32_t> pixels_;
  int width_ = 0, height_ = 0;
};

}  // namespace morvin
