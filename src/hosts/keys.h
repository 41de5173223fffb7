#pragma once

#include <string>
#include <string_view>

namespace morvin {

// The keys that type no printable character, in one table for every host. A key is named by its
// USB HID usage, which SDL's scancodes are, or by the browser's KeyboardEvent.code, which names
// the same physical keys. Printable characters come from the hosts' text input instead.

// What the program reads for the key: Enter 13, Backspace 8, Tab 9, Escape 27, or a NUL then
// the PC scan code of a key without a character (the keypad's only while Num Lock is off: it
// types digits then). Empty for any other key.
std::string ProgramKeyOfUsage(int usage, bool numLock);
std::string ProgramKeyOfCode(std::string_view code, bool numLock);
// F11 or Alt+Enter, which switch the window or the page to full screen and back.
bool TogglesFullScreen(std::string_view code, bool alt);
bool TogglesFullScreen(int usage, bool alt);
// Appends the printable ASCII characters of typed text (UTF-8) to keys; others are dropped.
void AppendTyped(std::string_view text, std::string& keys);

}  // namespace morvin
