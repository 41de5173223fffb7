#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "hosts/scaler.h"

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
