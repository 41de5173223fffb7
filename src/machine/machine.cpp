#include "machine/machine.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "machine/bytes.h"

namespace morvin {

namespace {

constexpr char Enter = 13;
constexpr char Backspace = 8;

// How long a change may wait for its present while the program reads no mouse.
constexpr auto PresentInterval = std::chrono::microseconds(1'000'000 / 60);

// The kernel's coarse clock: a few nanoseconds to read, precise to a few milliseconds, which is
// plenty for the interval between frames and cheap enough for a check once per GIF code.
std::chrono::nanoseconds CoarseNow() {
  timespec t{};
#ifdef __EMSCRIPTEN__
  clock_gettime(CLOCK_MONOTONIC, &t);  // the page has no coarse clock
#else
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
#endif
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

bool IsBlank(char c) {
  return c == ' ';
}

}  // namespace

std::optional<std::string> ParseInputAnswer(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return std::string();
  line.remove_prefix(start);

  std::string_view item;
  std::string_view rest;
  if (line.front() == '"') {
    line.remove_prefix(1);
    std::size_t close = line.find('"');
    item = line.substr(0, close);
    rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
  } else {
    std::size_t comma = line.find(',');
    item = line.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
  }
  for (char c : rest) {
    if (!IsBlank(c)) return std::nullopt;
  }
  return std::string(item);
}

Machine::Machine(Backend& backend) : backend_(backend) {}

std::int16_t Machine::MouseReset() {
  return mouse_.Reset();
}

void Machine::MouseVisible(int flag) {
  mouse_.Visible(flag);
}

void Machine::MouseShape(const PointerMasks& masks, int hotX, int hotY) {
  mouse_.Shape(masks, hotX, hotY);
}

void Machine::MouseRead(std::int16_t& rawX, std::int16_t& y, std::int16_t& buttons) {
  AgeTransient();
  Present();
  // Readings still waiting are the program's next ones: no wait for more.
  Pump(PollKind::MouseRead, !mouse_.pending() && !FrameChanged());
  mouse_.Read();
  Present();  // the pointer follows the device at once
  rawX = static_cast<std::int16_t>(mouse_.rawX());
  y = static_cast<std::int16_t>(mouse_.y());
  buttons = static_cast<std::int16_t>(mouse_.buttons());
}

void Machine::WaitButtonsUp() {
  std::int16_t rawX = 0, y = 0, buttons = 0;
  do {
    MouseRead(rawX, y, buttons);
  } while (buttons != 0);
}

std::string Machine::PollKey() {
  PresentIfDue();
  // Only the welcome and closing screens may let the host sleep here: graphics loops poll the
  // keyboard between units of work and must never be held up.
  if (typeAhead_.empty()) {
    Pump(PollKind::KeyCheck, screen.mode() == Screen::Mode::Text && !FrameChanged());
  }
  return TakeKey();
}

std::string Machine::InputLine(std::string_view prompt) {
  for (;;) {
    screen.PrintText(prompt, false);
    std::string line;
    for (;;) {
      if (typeAhead_.empty()) {
        // Nothing else runs while a line is typed, so the host may sleep until the next key.
        Present();
        Pump(PollKind::LineInput, !FrameChanged());
      }
      std::string key = TakeKey();
      if (key.size() != 1) continue;
      char c = key.front();
      if (c == Enter) break;
      if (c == Backspace) {
        if (!line.empty()) {
          line.pop_back();
          EraseLastCell();
        }
      } else if (c >= 32 && c < 127) {
        screen.PrintText(key, false);
        line.push_back(c);
      }
    }
    screen.PrintText("", true);
    if (std::optional<std::string> answer = ParseInputAnswer(line)) return *answer;
    screen.PrintText("Redo from start", true);
  }
}

double Machine::ReadClock() {
  double hundredths = std::round(backend_.secondsSinceMidnight() * 100.0);
  if (hundredths >= 8'640'000.0) hundredths -= 8'640'000.0;
  return hundredths / 100.0;
}

void Machine::Present() {
  if (!FrameChanged()) return;
  const Frame frame = Compose();
  backend_.present(frame);
  shown_.valid = true;
  shown_.mode = screen.mode();
  std::copy(frame.pixels.begin(), frame.pixels.end(), shown_.pixels.begin());
  shown_.palette = screen.palette();
  shown_.textCells = screen.textCells();
  shown_.pointerVisible = frame.pointerVisible;
  shown_.pointerLeft = frame.pointerLeft;
  shown_.pointerTop = frame.pointerTop;
  shown_.pointer = frame.pointer;
  matchedVersion_ = screen.version();
  matchedTransients_ = transients_;
  lastPresent_ = CoarseNow();
}

void Machine::ShowTransient() {
  const auto pixels = screen.pixels();
  std::copy(pixels.begin(), pixels.end(), transient_.begin());
  transientLive_ = true;
  transientRead_ = false;
  ++transients_;
}

void Machine::Pump(PollKind kind, bool mayWait) {
  DeviceInput in = backend_.poll(kind, mayWait);
  if (in.windowClosed) throw WindowClosed{};
  // Every kind of poll hands the device's states to the driver, which keeps them for the mouse
  // reads: a key check or a typed line never takes a press or a release from the program.
  for (const MouseReading& state : in.earlier) mouse_.Deliver(state);
  mouse_.Deliver({in.rawX, in.y, in.buttons});
  // Like the keyboard buffer it stands in for, the type-ahead holds 15 keys and drops more.
  for (std::size_t i = 0; i < in.keys.size(); ++i) {
    std::string key(1, in.keys[i]);
    if (key.front() == '\0' && i + 1 < in.keys.size()) key.push_back(in.keys[++i]);
    if (typeAhead_.size() < TypeAheadKeys) typeAhead_.push_back(std::move(key));
  }
}

Frame Machine::Compose() const {
  Frame frame;
  frame.screen = &screen;
  const bool transient = transientLive_ && screen.mode() == Screen::Mode::Graphics;
  frame.pixels = transient ? std::span<const std::uint8_t>(transient_) : screen.pixels();
  frame.pointerVisible = mouse_.shown();
  // The driver draws the pointer where the device is, ahead of the readings still waiting.
  frame.pointerLeft = mouse_.device().rawX / 2 - mouse_.hotX() / 2;
  frame.pointerTop = mouse_.device().y - mouse_.hotY();
  frame.pointer = mouse_.masks();
  return frame;
}

bool Machine::FrameChanged() {
  if (!shown_.valid || screen.mode() != shown_.mode) return true;
  const Frame frame = Compose();
  if (frame.pointerVisible != shown_.pointerVisible) return true;
  // A hidden pointer may move or change shape without anything to show.
  if (frame.pointerVisible &&
      (frame.pointerLeft != shown_.pointerLeft || frame.pointerTop != shown_.pointerTop ||
       frame.pointer != shown_.pointer)) {
    return true;
  }
  if (screen.version() == matchedVersion_ && transients_ == matchedTransients_) return false;
  // Loops that draw and restore in one pass change the version without changing the picture.
  const bool same = SameBytes(frame.pixels.data(), shown_.pixels.data(), frame.pixels.size()) &&
                    screen.palette() == shown_.palette && screen.textCells() == shown_.textCells;
  if (same) {
    matchedVersion_ = screen.version();
    matchedTransients_ = transients_;
  }
  return !same;
}

// A transient stays on show through the mouse read after it; a pass that reads the mouse again
// without drawing it anew has taken it away.
void Machine::AgeTransient() {
  if (!transientLive_) return;
  if (!transientRead_) {
    transientRead_ = true;
    return;
  }
  transientLive_ = false;
  ++transients_;
}

void Machine::PresentIfDue() {
  // The welcome and closing screens show at once; they wait for nothing but a key.
  if (screen.mode() == Screen::Mode::Text) {
    Present();
    return;
  }
  // In graphics a key check comes once per unit of work (a GIF code): the clock is read on
  // every 16th only, which is still many times a frame.
  if ((++keyChecks_ & 15) != 0 || CoarseNow() - lastPresent_ < PresentInterval) return;
  Present();
}

std::string Machine::TakeKey() {
  if (typeAhead_.empty()) return {};
  std::string key = std::move(typeAhead_.front());  // a key without a character: NUL, scan code
  typeAhead_.pop_front();
  return key;
}

void Machine::EraseLastCell() {
  const int columns =
      screen.mode() == Screen::Mode::Text ? Screen::TextColumns : Screen::GraphicsColumns;
  int row = screen.cursorRow();
  int column = screen.cursorColumn() - 1;
  if (column < 1) {
    // The character ended the row above; when that row has scrolled away there is nothing
    // left to blank.
    if (row <= screen.windowTop()) return;
    --row;
    column = columns;
  }
  column = std::min(column, columns);
  screen.MoveCursor(row, column);
  screen.PrintText(" ", false);
  screen.MoveCursor(row, column);
}

}  // namespace morvin
