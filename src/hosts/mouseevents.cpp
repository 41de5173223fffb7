#include "hosts/mouseevents.h"

namespace morvin {

void MouseEvents::Motion(int rawX, int y) {
  events_.push_back({rawX, y, 0, false});
}

void MouseEvents::Button(int rawX, int y, int bit, bool down) {
  events_.push_back({rawX, y, bit, down});
}

namespace {

int After(int buttons, int bit, bool down) {
  return down ? buttons | bit : buttons & ~bit;
}

}  // namespace

void MouseEvents::Apply(int& rawX, int& y, int& buttons) {
  while (!events_.empty()) {
    const Event e = events_.front();
    events_.pop_front();
    const bool moved = e.rawX != rawX || e.y != y;
    rawX = e.rawX;
    y = e.y;
    if (e.bit == 0) {
      // A movement just before a transition is a reading of its own, with the buttons as they
      // were: the last step of a drag is seen with the button still down.
      const bool transitionNext =
          !events_.empty() && events_.front().bit != 0 &&
          After(buttons, events_.front().bit, events_.front().down) != buttons;
      if (moved && transitionNext) return;
      continue;
    }
    const int before = buttons;
    buttons = After(buttons, e.bit, e.down);
    if (buttons != before) return;
  }
}

}  // namespace morvin
