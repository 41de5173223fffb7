// Typed answers: the answer rule on the raw line, then the same bytes typed into InputLine on
// the message rows, then the answer used as a file name.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "formats/errors.h"
#include "fuzz/fuzz_dir.h"
#include "machine/backend.h"
#include "machine/dosfiles.h"
#include "machine/machine.h"

namespace morvin {

namespace {

// Types the keys one per poll; a wait for keys after the last means InputLine asks again.
class KeysBackend : public Backend {
 public:
  struct Exhausted {};
  void give(std::string keys) {
    keys_ = std::move(keys);
    next_ = 0;
  }
  void present(const Frame&) override {}
  DeviceInput poll(PollKind kind, bool) override {
    DeviceInput in;
    in.rawX = 320;
    in.y = 100;
    if (kind != PollKind::MouseRead) {
      if (next_ >= keys_.size()) throw Exhausted{};
      const std::size_t length = keys_[next_] == '\0' && next_ + 1 < keys_.size() ? 2 : 1;
      in.keys = keys_.substr(next_, length);
      next_ += length;
    }
    return in;
  }
  double secondsSinceMidnight() override { return 0; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

struct Edited {
  std::string line;
  std::size_t keysUsed;  // up to and with the Enter
};

// The line InputLine builds from the keys up to the first Enter: printable characters,
// Backspace taking the last one back; a NUL and the scan code after it are one key without a
// character.
std::optional<Edited> EditedLine(std::string_view keys) {
  std::string line;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char c = keys[i];
    if (c == '\0') {
      ++i;
      continue;
    }
    if (c == '\r') return Edited{line, i + 1};
    if (c == '\b') {
      if (!line.empty()) line.pop_back();
    } else if (c >= 32 && c < 127) {
      line.push_back(c);
    }
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  static const DosDir dos(dir.path());
  static KeysBackend backend;

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> raw = ParseInputAnswer(bytes);
  // The answer is a piece of the line, never more.
  if (raw && raw->size() > size) std::abort();

  // Keys without a character come as NUL and a scan code; InputLine skips both.
  const std::optional<Edited> edited = EditedLine(bytes);
  if (!edited) return 0;
  Machine machine(backend);
  machine.screen.SetGraphicsMode();
  machine.screen.SetMessageArea(24, 25);
  machine.screen.MoveCursor(24, 1);
  backend.give(std::string(bytes.substr(0, edited->keysUsed)));
  std::optional<std::string> typed;
  try {
    typed = machine.InputLine("Load:BSV? ");
  } catch (const KeysBackend::Exhausted&) {
  }
  const std::optional<std::string> expected = ParseInputAnswer(edited->line);
  if (typed != expected) std::abort();
  if (!typed) return 0;

  // As a file name it stays inside the directory or is refused with error 64.
  try {
    const std::filesystem::path path = dos.Resolve(*typed);
    if (path.parent_path() != dir.path() || path.filename() == "." || path.filename() == "..") {
      std::abort();
    }
  } catch (const NumberedError& e) {
    if (e.number() != err::BadFileName) std::abort();
  }
  return 0;
}

}  // namespace morvin
