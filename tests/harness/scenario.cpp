/*
 * Runs the program against a script of device input in a temporary directory of its own, then lets
 * a test read the screen, palette and files. The script methods append steps to the backend and
 * return the Scenario for chaining; nothing is played until run(), which may be called once. Steps
 * that give no position or buttons reuse those of the step before. Text is read off the graphics
 * screen by matching its pixels against the glyph bitmaps.
 */
#include "harness/scenario.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "app/app.h"
#include "harness/tempdir.h"

namespace morvin {

void StartProgram(Program& p) {
  StartUp(p);
}

namespace fs = std::filesystem;

fs::path DataDir() {
  return fs::path(MORVIN_DATA_DIR);
}

namespace {

// Glyph bitmaps back to characters, for reading text off the screen.
const std::map<std::array<std::uint8_t, 8>, char>& GlyphIndex() {
  static const auto index = [] {
    std::map<std::array<std::uint8_t, 8>, char> m;
    // Codes go downwards so that, where two characters share a bitmap, the lower one is kept. The
    // blank bitmap is set last, so an empty cell reads as a space.
    for (int c = 126; c >= 32; --c) m[Glyph(static_cast<char>(c))] = static_cast<char>(c);
    m[std::array<std::uint8_t, 8>{}] = ' ';
    return m;
  }();
  return index;
}

}  // namespace

ParentDir::ParentDir() : path_(MakeTempDir("morvin-parent-")) {}

ParentDir::~ParentDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::unique_ptr<Scenario> ParentDir::makeScenario() const {
  const char* old = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  // TMPDIR points into this directory only while the Scenario is constructed, then gets its old
  // value back or is unset again.
  setenv("TMPDIR", path_.c_str(), 1);
  auto s = std::make_unique<Scenario>();
  if (saved) {
    setenv("TMPDIR", saved->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  return s;
}

Scenario::Scenario() : dir_(MakeTempDir("morvin-test-")) {
  // Both files must be in place before the Program is constructed on the directory.
  fs::copy_file(DataDir() / "TOOLS.ICO", dir_ / "TOOLS.ICO");
  fs::copy_file(DataDir() / "DEFAULT.PAL", dir_ / "DEFAULT.PAL");
  program_ = std::make_unique<Program>(backend_, dir_);
}

Scenario::~Scenario() {
  // The program goes before its directory does. Owner permissions are added back in case a test
  // took them away, and the error codes keep the destructor from throwing.
  program_.reset();
  std::error_code ec;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

// Every scripted step but the welcome key is added here, which keeps the last position and buttons
// up to date for the steps that follow.
Scenario& Scenario::atRaw(int rawX, int y, int buttons, int reads) {
  ScriptBackend::Step step;
  step.rawX = rawX;
  step.y = y;
  step.buttons = buttons;
  step.reads = reads;
  backend_.add(step);
  lastRawX_ = rawX;
  lastY_ = y;
  lastButtons_ = buttons;
  return *this;
}

Scenario& Scenario::burst(const std::vector<State>& states, PollKind arrivesAt, int reads) {
  if (states.empty()) throw std::logic_error("a burst of no states");
  // The last state becomes the step itself and the earlier ones go into its before list, in order:
  // of three states, two land there.
  const State& last = states.back();
  atRaw(2 * last.x, last.y, last.buttons, reads);
  ScriptBackend::Step& step = backend_.steps().back();
  for (std::size_t i = 0; i + 1 < states.size(); ++i) {
    step.before.push_back({2 * states[i].x, states[i].y, states[i].buttons});
  }
  step.beginsAt = arrivesAt;
  return *this;
}

Scenario& Scenario::at(int x, int y, int buttons, int reads) {
  // Raw x counts two units to a screen pixel, so x 160 is sent as 320.
  return atRaw(2 * x, y, buttons, reads);
}

Scenario& Scenario::move(int x, int y, int reads) {
  return at(x, y, lastButtons_, reads);
}

Scenario& Scenario::press(int x, int y, int buttons, int reads) {
  return at(x, y, buttons, reads);
}

Scenario& Scenario::release(int reads) {
  return atRaw(lastRawX_, lastY_, 0, reads);
}

Scenario& Scenario::hold(int reads) {
  return atRaw(lastRawX_, lastY_, lastButtons_, reads);
}

Scenario& Scenario::click(int x, int y, int buttons) {
  press(x, y, buttons);
  return release();
}

Scenario& Scenario::drag(Point from, Point to, int buttons) {
  press(from.x, from.y, buttons);
  move(to.x, to.y);
  release();
  // A release without movement leaves a rubber band open until the pointer moves.
  return move(from.x, from.y);
}

Scenario& Scenario::type(std::string_view keys) {
  // All the keys ride on a single step of one reading, with the pointer left as it was.
  atRaw(lastRawX_, lastY_, lastButtons_, 1);
  backend_.steps().back().keys = std::string(keys);
  return *this;
}

Scenario& Scenario::clock(double secondsSinceMidnight) {
  atRaw(lastRawX_, lastY_, lastButtons_, 1);
  backend_.steps().back().clock = secondsSinceMidnight;
  return *this;
}

Scenario& Scenario::then(std::function<void()> action) {
  atRaw(lastRawX_, lastY_, lastButtons_, 1);
  // The action is stored and called during run(), so whatever it captures by reference must live
  // until then.
  backend_.steps().back().onBegin = std::move(action);
  return *this;
}

Scenario& Scenario::noMouse() {
  mouse_ = false;
  return *this;
}

Scenario& Scenario::noWelcomeKey() {
  welcomeKey_ = false;
  return *this;
}

std::optional<int> Scenario::run() {
  if (ran_) throw std::logic_error("a scenario runs once");
  ran_ = true;
  // The welcome key goes in front of the whole script, which is why noWelcomeKey() works at any
  // point before run().
  if (welcomeKey_) {
    ScriptBackend::Step welcome;
    welcome.reads = 1;
    welcome.keys = " ";
    auto& steps = backend_.steps();
    steps.insert(steps.begin(), welcome);
  }
  program_->machine.setMousePresent(mouse_);
  stderr_.clear();
  stdout_.clear();
  std::optional<int> status;
  try {
    status = RunProgram(*program_, stdout_, stderr_);
  } catch (const ScriptEnded&) {
  }
  return status;
}

int Scenario::pixel(int x, int y) const {
  return screen().pixels()[static_cast<std::size_t>(y * Screen::Width + x)];
}

Rgb Scenario::palette(int reg) const {
  return screen().palette()[static_cast<std::size_t>(reg)];
}

// Each cell is 8 x 8 pixels and rows count from 1: column 2 of row 25 covers x 16 to 23 and y 192
// to 199. Any colour but 0 counts as a set bit, the leftmost pixel being 0x80, so text on a
// coloured background does not match and reads as '?'.
std::string Scenario::row(int textRow) const {
  std::string text;
  const auto& index = GlyphIndex();
  for (int col = 0; col < Screen::GraphicsColumns; ++col) {
    std::array<std::uint8_t, 8> bits{};
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (pixel(col * 8 + c, (textRow - 1) * 8 + r) != 0) {
          bits[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x80 >> c);
        }
      }
    }
    auto it = index.find(bits);
    text += it == index.end() ? '?' : it->second;
  }
  return text;
}

std::string Scenario::message(int textRow) const {
  const std::string text = row(textRow);
  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the message is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Scenario::textModeRow(int row) const {
  const auto& cells = screen().textCells();
  const auto begin = cells.begin() + (row - 1) * Screen::TextColumns;
  std::string text(begin, begin + Screen::TextColumns);
  // Cells holding NUL read as spaces, so the row compares as plain text.
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

bool Scenario::exists(std::string_view name) const {
  return fs::exists(dir_ / name);
}

std::uintmax_t Scenario::fileSize(std::string_view name) const {
  return fs::file_size(dir_ / name);
}

std::vector<std::uint8_t> Scenario::fileBytes(std::string_view name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  // A missing file throws, so it can't be mistaken for an empty one.
  if (!in) throw std::runtime_error("no file " + std::string(name));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Scenario::writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Scenario::files() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace morvin
