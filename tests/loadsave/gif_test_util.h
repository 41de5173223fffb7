#pragma once

// Helpers of the GIF import tests: the GIF files of formats/gif_build.h, a text row read back,
// and a started program whose GIF routines are called directly.

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/gif_build.h"
#include "harness/scenario.h"
#include "harness/script_backend.h"
#include "harness/tempdir.h"
#include "loadsave/gif.h"

namespace morvin {

namespace giftest {

// A text row (1..25) of the graphics screen read back through the font, trailing blanks
// dropped.
inline std::string RowText(const Screen& screen, int textRow) {
  static const auto index = [] {
    std::map<std::array<std::uint8_t, 8>, char> m;
    for (int c = 126; c >= 32; --c) m[Glyph(static_cast<char>(c))] = static_cast<char>(c);
    m[std::array<std::uint8_t, 8>{}] = ' ';
    return m;
  }();
  std::string text;
  for (int col = 0; col < Screen::GraphicsColumns; ++col) {
    std::array<std::uint8_t, 8> bits{};
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (screen.pixels()[static_cast<std::size_t>(((textRow - 1) * 8 + r) * Screen::Width +
                                                     col * 8 + c)] != 0) {
          bits[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x80 >> c);
        }
      }
    }
    auto it = index.find(bits);
    text += it == index.end() ? '?' : it->second;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A host for calling the GIF routines directly: typed lines go only to the program's line
// input, so answers are never taken by the decoder's key checks; a key can be given at a chosen
// key check. A program that waits for more than it was given ends the test with ScriptEnded.
class GifHost : public Backend {
 public:
  std::deque<std::string> lines;  // one for each line the program reads
  std::string busyKey;            // typed at key check number busyKeyAt after the start
  long busyKeyAt = -1;
  int buttons = 0;
  long busyChecks = 0;
  long mouseReads = 0;

  void present(const Frame&) override {}
  DeviceInput poll(PollKind kind, bool) override {
    DeviceInput in;
    in.rawX = 320;
    in.y = 100;
    in.buttons = buttons;
    if (kind == PollKind::MouseRead) {
      if (++mouseReads > 100000) throw ScriptEnded{};
    } else if (kind == PollKind::LineInput) {
      // One key per poll, as a person types.
      if (lines.empty()) throw ScriptEnded{};
      in.keys = lines.front().substr(0, 1);
      lines.front().erase(0, 1);
      if (lines.front().empty()) lines.pop_front();
    } else if (!welcomed_) {
      in.keys = " ";
      welcomed_ = true;
    } else if (++busyChecks == busyKeyAt) {
      in.keys = busyKey;
    }
    return in;
  }
  double secondsSinceMidnight() override { return 43200.0; }

 private:
  bool welcomed_ = false;
};

// A started program in a fresh directory, as the main loop leaves it before a tool runs.
class GifProgram {
 public:
  GifProgram() : dir_(MakeDir()), program_(host, dir_) {
    StartProgram(program_);
    program_.screen().ClearClip();
  }
  ~GifProgram() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  GifProgram(const GifProgram&) = delete;
  GifProgram& operator=(const GifProgram&) = delete;

  Program& p() { return program_; }
  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  Bytes file(const std::string& name) const { return ReadFile(dir_ / name); }
  // The full picture: FULL.TMP holds it while the normal view is up.
  Bytes picture() const {
    const Bytes full = file("FULL.TMP");
    return Bytes(full.begin() + 11, full.begin() + 11 + 64000);
  }
  // Imports the file under the typed name, answering the palette prompt with paletteName.
  void import(const std::string& typed, const std::string& paletteName = "") {
    host.lines.push_back(typed + "\r");
    host.lines.push_back(paletteName + "\r");
    LoadGif(program_);
  }

  GifHost host;

 private:
  static std::filesystem::path MakeDir() {
    std::filesystem::path dir = MakeTempDir("morvin-gif-");
    std::filesystem::copy_file(DataDir() / "TOOLS.ICO", dir / "TOOLS.ICO");
    std::filesystem::copy_file(DataDir() / "DEFAULT.PAL", dir / "DEFAULT.PAL");
    return dir;
  }

  std::filesystem::path dir_;
  Program program_;
};

}  // namespace giftest

}  // namespace morvin
