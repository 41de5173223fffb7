/*
 * Keeps the latest mouse state in now_ and queues the unreported ones before it, so a report
 * carries them in order.
 */
#include "hosts/mouseevents.h"

#include <utility>

namespace morvin {

void MouseEvents::Add(const MouseReading& state) {
  // A state already reported is replaced, not queued, so it is not delivered twice.
  if (fresh_) passed_.push_back(now_);
  now_ = state;
  fresh_ = true;
}

void MouseEvents::Motion(int rawX, int y) {
  Add({rawX, y, now_.buttons});
}

void MouseEvents::Button(int rawX, int y, int bit, bool down) {
  Add({rawX, y, down ? now_.buttons | bit : now_.buttons & ~bit});
}

void MouseEvents::Lifted() {
  // Two driver units are one screen pixel; inwards at the right edge.
  const int aside = now_.rawX + 2 < DriverWidth ? now_.rawX + 2 : now_.rawX - 2;
  Add({aside, now_.y, now_.buttons});
}

void MouseEvents::Report(DeviceInput& in) {
  in.rawX = now_.rawX;
  in.y = now_.y;
  in.buttons = now_.buttons;
  in.earlier = std::move(passed_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  passed_.clear();
  fresh_ = false;
}

}  // namespace morvin
