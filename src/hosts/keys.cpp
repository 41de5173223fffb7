#include "hosts/keys.h"

#include <algorithm>
#include <array>

namespace morvin {

namespace {

struct Key {
  int usage;
  std::string_view code;
  char character;  // 0 when the key gives a scan code
  int scan;
  bool keypad;  // gives its scan code only while Num Lock is off
};

constexpr std::array<Key, 35> Keys = {{
    {0x28, "Enter", 13, 0, false},        {0x58, "NumpadEnter", 13, 0, false},
    {0x29, "Escape", 27, 0, false},       {0x2A, "Backspace", 8, 0, false},
    {0x2B, "Tab", 9, 0, false},           {0x3A, "F1", 0, 59, false},
    {0x3B, "F2", 0, 60, false},           {0x3C, "F3", 0, 61, false},
    {0x3D, "F4", 0, 62, false},           {0x3E, "F5", 0, 63, false},
    {0x3F, "F6", 0, 64, false},           {0x40, "F7", 0, 65, false},
    {0x41, "F8", 0, 66, false},           {0x42, "F9", 0, 67, false},
    {0x43, "F10", 0, 68, false},          {0x52, "ArrowUp", 0, 72, false},
    {0x51, "ArrowDown", 0, 80, false},    {0x50, "ArrowLeft", 0, 75, false},
    {0x4F, "ArrowRight", 0, 77, false},   {0x4A, "Home", 0, 71, false},
    {0x4D, "End", 0, 79, false},          {0x4B, "PageUp", 0, 73, false},
    {0x4E, "PageDown", 0, 81, false},     {0x49, "Insert", 0, 82, false},
    {0x4C, "Delete", 0, 83, false},       {0x60, "Numpad8", 0, 72, true},
    {0x5A, "Numpad2", 0, 80, true},       {0x5C, "Numpad4", 0, 75, true},
    {0x5E, "Numpad6", 0, 77, true},       {0x5F, "Numpad7", 0, 71, true},
    {0x59, "Numpad1", 0, 79, true},       {0x61, "Numpad9", 0, 73, true},
    {0x5B, "Numpad3", 0, 81, true},       {0x62, "Numpad0", 0, 82, true},
    {0x63, "NumpadDecimal", 0, 83, true},
}};

constexpr int F11Usage = 0x44;

std::string ProgramKey(const Key* key, bool numLock) {
  if (key == nullptr || (key->keypad && numLock)) return {};
  if (key->character != 0) return std::string(1, key->character);
  return std::string{'\0', static_cast<char>(key->scan)};
}

template <typename Match>
const Key* Find(Match match) {
  const auto* it = std::find_if(Keys.begin(), Keys.end(), match);
  return it == Keys.end() ? nullptr : &*it;
}

bool IsEnter(const Key* key) {
  return key != nullptr && key->character == 13;
}

}  // namespace

std::string ProgramKeyOfUsage(int usage, bool numLock) {
  return ProgramKey(Find([&](const Key& k) { return k.usage == usage; }), numLock);
}

std::string ProgramKeyOfCode(std::string_view code, bool numLock) {
  return ProgramKey(Find([&](const Key& k) { return k.code == code; }), numLock);
}

bool TogglesFullScreen(int usage, bool alt) {
  return usage == F11Usage ||
         (alt && IsEnter(Find([&](const Key& k) { return k.usage == usage; })));
}

bool TogglesFullScreen(std::string_view code, bool alt) {
  return code == "F11" || (alt && IsEnter(Find([&](const Key& k) { return k.code == code; })));
}

void AppendTyped(std::string_view text, std::string& keys) {
  for (const char c : text) {
    if (c >= 32 && c < 127) keys.push_back(c);
  }
}

}  // namespace morvin
