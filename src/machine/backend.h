#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/screen.h"

namespace morvin {

// One graphics pointer shape: 16 screen-mask words, then 16 cursor-mask words; bit 15 is the
// leftmost column.
using PointerMasks = std::array<std::uint16_t, 32>;

// What the host shows: the screen's mode, palette and text, its pixels (or a moment's snapshot
// of them), and the pointer composited over it.
struct Frame {
  const Screen* screen = nullptr;
  std::span<const std::uint8_t> pixels;  // Screen::Width x Screen::Height bytes
  bool pointerVisible = false;
  int pointerLeft = 0;  // screen pixel of pointer column 0, row 0
  int pointerTop = 0;
  PointerMasks pointer{};
};

// The mouse driver's units in the 320x200 mode: two horizontal units per screen pixel.
inline constexpr int DriverWidth = 640;
inline constexpr int DriverHeight = 200;

// One state of the pointing device: the position in driver units (x 0..639, y 0..199) and the
// buttons down (1 left, 2 right, 4 middle).
struct MouseReading {
  int rawX = 0;
  int y = 0;
  int buttons = 0;
  bool operator==(const MouseReading&) const = default;
};

// What the host reports: the device as it is now, the keys typed since the last poll (a key
// without a character as NUL then its scan code), whether the user closed the window, and the
// states the device went through since the last poll before the one it is in now, oldest
// first: every movement and every press and release the window system delivered, so that none
// is lost however long the program was busy.
struct DeviceInput {
  int rawX = 0;
  int y = 0;
  int buttons = 0;
  std::string keys;
  bool windowClosed = false;
  std::vector<MouseReading> earlier;
};

// Why the program polls: a mouse read (which may wait for the next event when nothing changed),
// a look at the keyboard (which never waits while graphics run), or the wait for the next key of
// a typed line, while nothing but the keyboard matters.
enum class PollKind { MouseRead, KeyCheck, LineInput };

struct Backend {
  virtual ~Backend() = default;
  // The host may hold a frame back for the display's next refresh, at most one frame long; the
  // frame's buffers last only for the call.
  virtual void present(const Frame& frame) = 0;
  // mayWait: nothing changed and nothing is to be presented, so the host may block until the
  // next event (at most about one display frame, and never past a held-back frame's refresh).
  virtual DeviceInput poll(PollKind kind, bool mayWait) = 0;
  virtual double secondsSinceMidnight() = 0;
};

// Thrown out of a poll when the user closes the window: the program then quits as if Quit
// had been confirmed.
struct WindowClosed {};

}  // namespace morvin
