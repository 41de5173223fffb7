#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/buttons.h"
#include "harness/script_backend.h"
#include "program/program.h"

namespace morvin {

class Scenario;

// Starts a program as the main loop finds it, its backend giving the welcome key: for tests
// that call one operation directly.
void StartProgram(Program& p);

// A private directory for a scenario's own directory to be made in, so that what appears beside
// the scenario's directory is the program's doing and no other process's; removed with all in it.
class ParentDir {
 public:
  ParentDir();
  ~ParentDir();
  ParentDir(const ParentDir&) = delete;
  ParentDir& operator=(const ParentDir&) = delete;

  std::unique_ptr<Scenario> makeScenario() const;  // TMPDIR points here while it is set up
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Drives the whole program headless: scripted device states, each held for a number of mouse
// reads, then the screen, the palette and the files read back.
class Scenario {
 public:
  static constexpr int DefaultReads = 8;
  enum Button { Left = 1, Right = 2, LeftRight = 3, Middle = 4 };

  // A fresh temporary directory with TOOLS.ICO and DEFAULT.PAL; the welcome key is queued.
  Scenario();
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Script steps, in screen pixels (the driver's x is twice the screen x).
  Scenario& at(int x, int y, int buttons, int reads = DefaultReads);  // one device state
  Scenario& move(int x, int y, int reads = DefaultReads);             // buttons as they are
  Scenario& press(int x, int y, int buttons = Left, int reads = DefaultReads);
  Scenario& release(int reads = DefaultReads);        // buttons up where the pointer is
  Scenario& hold(int reads);                          // the last state, longer
  Scenario& click(int x, int y, int buttons = Left);  // press, then release in place
  // Press at from, jump to to and release there, then move back to from: a rubber band ends
  // only when the pointer moves after the release.
  Scenario& drag(Point from, Point to, int buttons = Left);
  Scenario& type(std::string_view keys);  // "\r" is Enter, "\x1b" Escape
  Scenario& answer(std::string_view text) { return type(std::string(text) + "\r"); }
  Scenario& escape() { return type("\x1b"); }
  Scenario& clock(double secondsSinceMidnight);
  // Runs the action when this point of the script is reached (files changed under the program).
  Scenario& then(std::function<void()> action);
  // Raw driver x for the rounding cases.
  Scenario& atRaw(int rawX, int y, int buttons, int reads = DefaultReads);
  // Device states that all come in one poll, as a window system hands over what a quick hand
  // did while the program was busy: in the first poll of that kind once the steps before are
  // done. The last state is then held for reads mouse reads.
  struct State {
    int x, y, buttons;
  };
  Scenario& burst(const std::vector<State>& states, PollKind arrivesAt, int reads = DefaultReads);

  // Before run: start without a mouse driver, or without the welcome key.
  Scenario& noMouse();
  Scenario& noWelcomeKey();

  // Runs the program until the script is used up (or the program ends). Returns the exit
  // status when the program ended, nothing when the script ran out first.
  std::optional<int> run();

  // Results.
  Program& program() { return *program_; }
  const Screen& screen() const { return program_->machine.screen; }
  DrawState& state() { return program_->state; }
  int pixel(int x, int y) const;
  Rgb palette(int reg) const;
  // Text of a text row (1..25) of the graphics screen, read back through the font; trailing
  // blanks kept (40 characters).
  std::string row(int textRow) const;
  // The text of a message row (24 or 25) as the user reads it: trailing blanks dropped.
  std::string message(int textRow) const;
  // Text of a row of the 80-column text mode.
  std::string textModeRow(int row) const;
  const std::filesystem::path& dir() const { return dir_; }
  bool exists(std::string_view name) const;
  std::uintmax_t fileSize(std::string_view name) const;
  std::vector<std::uint8_t> fileBytes(std::string_view name) const;
  void writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::string> files() const;  // names in the directory, sorted
  std::string stderrText() const { return stderr_; }
  std::string stdoutText() const { return stdout_; }
  ScriptBackend& backend() { return backend_; }

 private:
  ScriptBackend backend_;
  std::filesystem::path dir_;
  std::unique_ptr<Program> program_;
  int lastRawX_ = 320, lastY_ = 100, lastButtons_ = 0;
  bool mouse_ = true;
  bool welcomeKey_ = true;
  bool ran_ = false;
  std::string stderr_;
  std::string stdout_;
};

// The data files the build made.
std::filesystem::path DataDir();

}  // namespace morvin
