#pragma once

#include <string>
#include <string_view>

namespace morvin {

// The keys that type no printable character, in one table for every host. Enter, Backspace, Tab
// and Escape are read by their meaning, what the user's keymap makes of the key (SDL's keycode,
// which for these is their character, or the browser's KeyboardEvent.key): a keymap that puts
// Escape on Caps Lock gives Escape there. The arrows, the editing keys, the keypad and the
// function keys are read by their place on the keyboard, as the PC's scan codes are: by the USB
// HID usage, which SDL's scancodes are, or the browser's KeyboardEvent.code, which names the
// same physical keys. Printable characters come from the hosts' text input instead.

// What the program reads for the key: Enter 13, Backspace 8, Tab 9, Escape 27, or a NUL then
// the PC scan code of a key without a character (the keypad's only while Num Lock is off: it
// types digits then). Empty for any other key.
std::string ProgramKey(int usage, int keycode, bool numLock);
std::string ProgramKey(std::string_view code, std::string_view key, bool numLock);
// F11 by its place, or Alt with Enter by its meaning: they switch the window or the page to
// full screen and back.
bool TogglesFullScreen(int usage, int keycode, bool alt);
bool TogglesFullScreen(std::string_view code, std::string_view key, bool alt);
// Appends the printable ASCII characters of typed text (UTF-8) to keys; others are dropped.
void AppendTyped(std::string_view text, std::string& keys);

}  // namespace morvin
