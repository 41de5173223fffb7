#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "machine/backend.h"
#include "machine/mouse.h"
#include "machine/screen.h"

namespace morvin {

// The answer InputLine takes from a typed line: leading blanks, tabs and line feeds dropped;
// a quoted item up to the next quote, else up to the first comma with trailing blanks dropped.
// Nothing when more than blanks follows the item (the line must be typed again).
std::optional<std::string> ParseInputAnswer(std::string_view line);

// The machine the program runs on: the screen, the mouse driver, the keyboard's type-ahead and
// the clock, all reached through one backend.
class Machine {
 public:
  explicit Machine(Backend& backend);

  Screen screen;

  // Mouse (the driver's four functions and the wait for release).
  std::int16_t MouseReset();
  void MouseVisible(int flag);
  void MouseRead(std::int16_t& rawX, std::int16_t& y, std::int16_t& buttons);
  void MouseShape(const PointerMasks& masks, int hotX, int hotY);
  void WaitButtonsUp();
  bool TakeMiddlePress() { return mouse_.TakeMiddlePress(); }
  const MouseDriver& mouse() const { return mouse_; }
  void setMousePresent(bool present) { mouse_.setPresent(present); }

  // Keyboard and clock.
  std::string PollKey();
  std::string InputLine(std::string_view prompt);
  double ReadClock();

  // Hands the frame to the host now if it differs from the one last handed over; the host puts
  // it on the display by its next refresh.
  void Present();
  // Keeps the screen as it is at this moment on show until the next pass: for an image that a
  // loop draws and takes away again before it reads the mouse (the moving block, the zoom
  // picker's outline), which the window would otherwise never show. The screen is untouched.
  void ShowTransient();

 private:
  // What the window was last given to show.
  struct ShownFrame {
    bool valid = false;
    Screen::Mode mode = Screen::Mode::Text;
    std::array<std::uint8_t, Screen::Width * Screen::Height> pixels{};
    std::array<Rgb, 256> palette{};
    std::array<char, Screen::TextColumns * Screen::TextRows> textCells{};
    bool pointerVisible = false;
    int pointerLeft = 0, pointerTop = 0;
    PointerMasks pointer{};
  };

  void Pump(PollKind kind, bool mayWait);
  Frame Compose() const;
  bool FrameChanged();
  void PresentIfDue();
  void AgeTransient();
  std::string TakeKey();
  void EraseLastCell();

  Backend& backend_;
  MouseDriver mouse_;
  static constexpr std::size_t TypeAheadKeys = 15;
  std::deque<std::string> typeAhead_;  // one key each
  ShownFrame shown_;
  // The screen's version and the transient's count when the frame last matched the shown one,
  // so that an unchanged screen costs no compare.
  std::uint64_t matchedVersion_ = ~std::uint64_t{0};
  std::uint64_t matchedTransients_ = 0;
  std::array<std::uint8_t, Screen::Width * Screen::Height> transient_{};
  bool transientLive_ = false;
  bool transientRead_ = false;    // a mouse read has come since it was taken
  std::uint64_t transients_ = 0;  // counts every snapshot taken and dropped
  std::chrono::nanoseconds lastPresent_{};
  unsigned keyChecks_ = 0;
};

}  // namespace morvin
