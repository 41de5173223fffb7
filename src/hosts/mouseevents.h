#pragma once

#include <deque>

namespace morvin {

// The mouse events a window system delivers, in the order they came, turned into device
// readings one button transition at a time: each press and each release is reported at its own
// position, so a stroke starts where the button went down even when the program was busy, and a
// click that came in whole between two readings is still seen. A movement that came before a
// transition is its own reading first, with the buttons unchanged, so a quick flick's last drag
// step is drawn where the button went up.
class MouseEvents {
 public:
  void Motion(int rawX, int y);
  void Button(int rawX, int y, int bit, bool down);
  bool empty() const { return events_.empty(); }
  // Applies the waiting events to the device state, up to and with the first button transition.
  void Apply(int& rawX, int& y, int& buttons);

 private:
  struct Event {
    int rawX, y;
    int bit;  // 0 for a motion
    bool down;
  };
  std::deque<Event> events_;
};

}  // namespace morvin
