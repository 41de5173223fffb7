#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/mouse.h"
#include "platform/screen.h"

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

  // Shows the frame now if anything changed since it was last shown.
  void Present();

 private:
  void Pump(PollKind kind, bool mayWait);
  bool FrameChanged() const;
  void PresentIfDue();
  std::string TakeKey();
  void EraseLastCell();

  Backend& backend_;
  MouseDriver mouse_;
  static constexpr std::size_t TypeAheadKeys = 15;
  std::deque<std::string> typeAhead_;  // one key each
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  bool shownPointerVisible_ = false;
  int shownPointerLeft_ = 0, shownPointerTop_ = 0;
  PointerMasks shownMasks_{};
  std::chrono::nanoseconds lastPresent_{};
  unsigned keyChecks_ = 0;
};
