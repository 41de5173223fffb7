/*
 * Turns a host's key events into what the program reads from its keyboard. Events come as numbers
 * or as strings, and both forms of ProgramKey look them up in the same two tables, Meanings and
 * Keys, then leave the choice to one shared function. The full-screen test uses Meanings too, for
 * its Enter. Typed text takes a separate path through AppendTyped.
 */
#include "hosts/keys.h"

#include <algorithm>
#include <array>

namespace morvin {

namespace {

// A key read by its place.
struct Key {
  int usage;
  std::string_view code;
  int scan;
  bool keypad;  // gives its scan code only while Num Lock is off
};

constexpr std::array<Key, 30> Keys = {{
    {0x3A, "F1", 59, false},        {0x3B, "F2", 60, false},
    {0x3C, "F3", 61, false},        {0x3D, "F4", 62, false},
    {0x3E, "F5", 63, false},        {0x3F, "F6", 64, false},
    {0x40, "F7", 65, false},        {0x41, "F8", 66, false},
    {0x42, "F9", 67, false},        {0x43, "F10", 68, false},
    {0x52, "ArrowUp", 72, false},   {0x51, "ArrowDown", 80, false},
    {0x50, "ArrowLeft", 75, false}, {0x4F, "ArrowRight", 77, false},
    {0x4A, "Home", 71, false},      {0x4D, "End", 79, false},
    {0x4B, "PageUp", 73, false},    {0x4E, "PageDown", 81, false},
    {0x49, "Insert", 82, false},    {0x4C, "Delete", 83, false},
    {0x60, "Numpad8", 72, true},    {0x5A, "Numpad2", 80, true},
    {0x5C, "Numpad4", 75, true},    {0x5E, "Numpad6", 77, true},
    {0x5F, "Numpad7", 71, true},    {0x59, "Numpad1", 79, true},
    {0x61, "Numpad9", 73, true},    {0x5B, "Numpad3", 81, true},
    {0x62, "Numpad0", 82, true},    {0x63, "NumpadDecimal", 83, true},
}};

// SDL's keycode of a key without a character is its usage with bit 30 set.
constexpr int KeycodeOfUsage(int usage) {
  // The shift binds tighter than the or: usage 0x58 gives 0x40000058.
  return usage | 1 << 30;
}

// A key read by its meaning.
struct Meaning {
  int keycode;
  std::string_view key;
  char character;
};

// Enter has two rows because its two keys differ in keycode; a search by name stops at the first,
// which gives the same character.
constexpr std::array<Meaning, 5> Meanings = {{
    {'\r', "Enter", 13},
    {KeycodeOfUsage(0x58), "Enter", 13},  // the keypad's Enter
    {'\b', "Backspace", 8},
    {'\t', "Tab", 9},
    {'\x1b', "Escape", 27},
}};

constexpr int F11Usage = 0x44;

template <typename Table, typename Match>
const typename Table::value_type* Find(const Table& table, Match match) {
  const auto* it = std::find_if(table.begin(), table.end(), match);
  // The result points into the table, so the table must outlive it; both tables here are constants
  // of the file.
  return it == table.end() ? nullptr : &*it;
}

std::string ProgramKey(const Meaning* meaning, const Key* key, bool numLock) {
  // Meaning goes first, so a key the keymap turns into Escape gives 27 even if its place is in
  // Keys.
  if (meaning != nullptr) return std::string(1, meaning->character);
  if (key == nullptr || (key->keypad && numLock)) return {};
  // The braces list two characters, so the NUL is kept as the first one: ArrowUp gives NUL, 72.
  return std::string{'\0', static_cast<char>(key->scan)};
}

const Meaning* MeaningOf(int keycode) {
  return Find(Meanings, [&](const Meaning& m) { return m.keycode == keycode; });
}

const Meaning* MeaningOf(std::string_view key) {
  return Find(Meanings, [&](const Meaning& m) { return m.key == key; });
}

bool IsEnter(const Meaning* meaning) {
  // Testing the character covers both Enter rows.
  return meaning != nullptr && meaning->character == 13;
}

}  // namespace

std::string ProgramKey(int usage, int keycode, bool numLock) {
  return ProgramKey(MeaningOf(keycode), Find(Keys, [&](const Key& k) { return k.usage == usage; }),
                    numLock);
}

std::string ProgramKey(std::string_view code, std::string_view key, bool numLock) {
  return ProgramKey(MeaningOf(key), Find(Keys, [&](const Key& k) { return k.code == code; }),
                    numLock);
}

bool TogglesFullScreen(int usage, int keycode, bool alt) {
  return usage == F11Usage || (alt && IsEnter(MeaningOf(keycode)));
}

bool TogglesFullScreen(std::string_view code, std::string_view key, bool alt) {
  return code == "F11" || (alt && IsEnter(MeaningOf(key)));
}

void AppendTyped(std::string_view text, std::string& keys) {
  for (const char c : text) {
    // The bytes of a non-ASCII UTF-8 character fail this test whether char is signed (below 0) or
    // unsigned (above 127). Control characters and DEL are dropped too.
    if (c >= 32 && c < 127) keys.push_back(c);
  }
}

}  // namespace morvin
