#include "program/input.h"

namespace morvin {

void ReadMouse(Program& p) {
  MouseState& m = p.state.mouse;
  p.machine.MouseRead(m.rawX, m.y, m.buttons);
  m.x = HalveX(m.rawX);
}

void WaitFor(Program& p, WaitEnd end) {
  const MouseState& m = p.state.mouse;
  for (;;) {
    ReadMouse(p);
    const bool key = end != WaitEnd::AnyButton && !p.machine.PollKey().empty();
    if (key || (end == WaitEnd::KeyOrLeft ? m.buttons == 1 : m.buttons != 0)) return;
  }
}

void WaitForKeyOrLeft(Program& p, std::string_view message) {
  p.screen().PrintText(message, true);
  // A button still held from what led here (the click that said yes) must not end the wait
  // before the message is seen.
  p.machine.WaitButtonsUp();
  WaitFor(p, WaitEnd::KeyOrLeft);
}

}  // namespace morvin
