#include "hosts/mouseevents.h"

void MouseEvents::Motion(int rawX, int y) {
  events_.push_back({rawX, y, 0, false});
}

void MouseEvents::Button(int rawX, int y, int bit, bool down) {
  events_.push_back({rawX, y, bit, down});
}

void MouseEvents::Apply(int& rawX, int& y, int& buttons) {
  while (!events_.empty()) {
    const Event e = events_.front();
    events_.pop_front();
    rawX = e.rawX;
    y = e.y;
    if (e.bit == 0) continue;
    const int before = buttons;
    buttons = e.down ? buttons | e.bit : buttons & ~e.bit;
    if (buttons != before) return;
  }
}
