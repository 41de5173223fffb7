// The whole program under a long run of random mouse states and keys: it must neither crash
// nor hang, touch no file outside its directory, and still quit cleanly at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harness/fixtures.h"
#include "harness/scenario.h"
#include "loadsave/loadsave.h"
#include "machine/dosfiles.h"
#include "machine/machine.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t DefaultSoakReads = 30'000;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::stoull(text);
}

using namespace std::literals;

// Answers typed at the prompts: one-letter options, plain and odd file names, names no DOS
// directory can hold, and lines that hold nothing.
constexpr std::string_view Answers[] = {
    "B"sv,     "b"sv,        "G"sv,      "P"sv,       "M"sv,       "Y"sv,       "y"sv,
    "N"sv,     "V"sv,        "H"sv,      "C"sv,       "X"sv,       "O"sv,       "A"sv,
    "R"sv,     "L"sv,        "PIC"sv,    "pic."sv,    "A.B"sv,     "DEFAULT"sv, "DEFAULT."sv,
    "SEED"sv,  "seed.pal"sv, "ANIM"sv,   "a/b"sv,     "..\\x"sv,   "c:pic"sv,   "\x01\x02"sv,
    ".."sv,    "   "sv,      ""sv,       "up/../x"sv, "\"Q,R\""sv, "a,b"sv,     "\x7f"sv,
    "x.y.z"sv, "/abs"sv,     "\0Hpic"sv,
};
// Keys typed on their own: Enter, Backspace, Escape, Tab, Up (a key without a character). No
// printable key, so every typed name is one of the answers.
constexpr std::string_view LoneKeys[] = {"\r"sv, "\b"sv, "\x1b"sv, "\t"sv, "\0H"sv, "\r\r"sv};

// The line InputLine makes of the keys: printable characters only, a NUL and the scan code
// after it being one key without a character.
std::string EditedLine(std::string_view keys) {
  std::string line;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0') {
      ++i;
    } else if (keys[i] >= 32 && keys[i] < 127) {
      line.push_back(keys[i]);
    }
  }
  return line;
}

// The files the run may leave: the data files, the undo files, the seeds, and what the user
// may have saved under a typed name with the extension a tool adds. A loop that looks at the
// keyboard takes typed keys one by one, so a name may be the tail of any answer.
std::set<std::string> AllowedFiles() {
  std::set<std::string> names = {"TOOLS.ICO", "DEFAULT.PAL", "UNDO.BSV", "UNDO2.BSV",
                                 "SEED.BSV",  "SEED.PAL",    "SEED.GIF"};
  for (std::string_view answer : Answers) {
    const std::string line = EditedLine(answer);
    for (std::size_t from = 0; from < line.size(); ++from) {
      const std::optional<std::string> typed = ParseInputAnswer(line.substr(from));
      if (!typed || !DosDir::IsLegalName(*typed)) continue;
      for (std::string_view ext : {".BSV", ".MRG", ".PAL"}) {
        std::string name = DosDir::Upper(WithExtension(*typed, ext));
        while (!name.empty() && name.back() == '.') name.pop_back();
        names.insert(name);
      }
    }
  }
  return names;
}

// Names the run could make anywhere: those of the directory's files, any case.
bool CouldBeOurs(const std::string& name) {
  static const std::set<std::string> allowed = AllowedFiles();
  return allowed.count(DosDir::Upper(name)) != 0 || name.rfind(".morvin-", 0) == 0;
}

std::set<std::string> OurNamesIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (CouldBeOurs(name)) names.insert(name);
  }
  return names;
}

std::vector<std::uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A tiny two-colour GIF87a picture for the import to find.
const std::vector<std::uint8_t> SeedGif = {
    0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x04, 0x00, 0x04, 0x00, 0x80, 0x00, 0x00,
    0x00, 0x00, 0xff, 0x25, 0x5b, 0xfe, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
    0x04, 0x00, 0x00, 0x02, 0x05, 0x44, 0x7c, 0x67, 0xb8, 0x05, 0x00, 0x3b};

// Random device states and keys, seeded, until the reads are used up.
class RandomScript {
 public:
  RandomScript(Scenario& s, std::uint32_t seed) : s_(s), rng_(seed) {}

  // Adds steps until they hold at least this many reads; returns how many they hold.
  std::uint64_t add(std::uint64_t reads) {
    const auto& steps = s_.backend().steps();
    std::uint64_t total = 0;
    for (std::size_t counted = steps.size(); total < reads;) {
      next();
      for (; counted < steps.size(); ++counted)
        total += static_cast<std::uint64_t>(steps[counted].reads);
    }
    return total;
  }

 private:
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool chance(int percent) { return between(0, 99) < percent; }
  std::size_t pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng_);
  }

  // Weighted: none most, left often, right, middle and left with right now and then.
  int randomButtons() {
    const int r = between(0, 99);
    if (r < 45) return 0;
    if (r < 75) return Scenario::Left;
    if (r < 87) return Scenario::Right;
    if (r < 93) return Scenario::Middle;
    return Scenario::LeftRight;
  }

  Point randomPoint() {
    for (;;) {
      const int r = between(0, 99);
      Point p{};
      if (r < 40) {  // a stroke: close to where the pointer is
        p = {std::clamp(x_ + between(-6, 6), 0, 319), std::clamp(y_ + between(-6, 6), 0, 199)};
      } else if (r < 55) {  // the toolbar
        p = {between(1, 38), between(1, 148)};
      } else if (r < 65) {  // the colour strip and the current-colour box
        p = {between(40, 319), between(136, 199)};
      } else {
        p = {between(0, 319), between(0, 199)};
      }
      // Quit would end the run before its time.
      if (!(p.x < 19 && p.y < 19)) return p;
    }
  }

  std::string randomAnswer() { return std::string(Answers[pick(std::size(Answers))]) + "\r"; }
  std::string randomYesNo() { return chance(50) ? "Y\r" : "N\r"; }

  // The Load tool with its answers typed while its button is held, after the click has ended
  // any tool (whose loop would take the keys): the kind, a name, then the kind's questions.
  void loadEpisode() {
    static constexpr std::string_view Kinds[] = {"B"sv, "G"sv, "P"sv, "b"sv, "g"sv, "X"sv};
    const std::string kind(Kinds[pick(std::size(Kinds))]);
    std::string keys = kind + "\r" + (chance(50) ? std::string("SEED\r") : randomAnswer());
    keys += DosDir::Upper(kind) == "G" ? randomAnswer() : randomYesNo() + randomYesNo();
    s_.press(9, 85).type(keys).release();
  }

  // The Save tool chosen with the right button: the kind, then a box dragged on the canvas and
  // its name, or the palette's name.
  void saveEpisode() {
    static constexpr std::string_view Kinds[] = {"B"sv, "M"sv, "P"sv, "m"sv, "Z"sv};
    const std::string kind(Kinds[pick(std::size(Kinds))]);
    std::string keys = kind + "\r";
    if (DosDir::Upper(kind) == "M") keys += randomYesNo();
    if (DosDir::Upper(kind) == "P") keys += randomAnswer();
    s_.press(25, 85, Scenario::Right).type(keys).release();
    const Point from{between(52, 250), between(2, 100)};
    const Point to{between(from.x + 1, 317), between(from.y + 1, 133)};
    s_.press(from.x, from.y).move(to.x, to.y).release(1).type(randomAnswer());
    x_ = to.x;
    y_ = to.y;
    buttons_ = 0;
  }

  void next() {
    const int r = between(0, 999);
    if (r < 30) {
      loadEpisode();
    } else if (r < 55) {
      saveEpisode();
    } else if (r < 145) {
      s_.type(chance(70) ? randomAnswer() : std::string(LoneKeys[pick(std::size(LoneKeys))]));
    } else {
      randomState();
    }
  }

  void randomState() {
    const Point p = randomPoint();
    x_ = p.x;
    y_ = p.y;
    if (!chance(50)) buttons_ = randomButtons();
    s_.at(x_, y_, buttons_, chance(8) ? between(20, 150) : between(1, 10));
  }

  Scenario& s_;
  std::mt19937 rng_;
  int x_ = 150, y_ = 60, buttons_ = 0;
};

// Rounds of: Enter for any prompt, the clicks that close the palette editor, the zoom editor and
// the brush editor, the middle button when the full-screen view is up, then Quit answered yes.
// The first round that reaches the question ends the program. The middle button rather than
// Escape: keys typed while nothing reads the keyboard wait in the type-ahead, and an Escape
// could come up long after.
void AddEndingSequence(Scenario& s, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    s.release();
    for (int k = 0; k < 4; ++k) s.type("\r").move(150, 60, 2);
    s.click(240, 160).click(60, 10).move(150, 60);
    const std::size_t switchStep = s.backend().steps().size() + 1;
    s.then([&s, switchStep] {
      if (s.state().fullScreen) s.backend().steps()[switchStep].buttons = Scenario::Middle;
    });
    s.at(150, 61, 0, 1).move(150, 61, 4);
    s.click(9, 9).click(150, 60, Scenario::Left).move(150, 60);
  }
}

TEST(Soak, RandomInputNeitherCrashesNorHangsAndTheProgramStillQuits) {
  const std::uint64_t reads = EnvNumber("MORVIN_SOAK_READS", DefaultSoakReads);
  const auto seed = static_cast<std::uint32_t>(EnvNumber("MORVIN_SOAK_SEED", 1));
  SCOPED_TRACE("MORVIN_SOAK_SEED=" + std::to_string(seed) +
               " MORVIN_SOAK_READS=" + std::to_string(reads));

  const fs::path tempRoot = fs::temp_directory_path();
  const fs::path cwd = fs::current_path();
  const std::set<std::string> rootBefore = OurNamesIn(tempRoot);
  const std::set<std::string> cwdBefore = OurNamesIn(cwd);
  const std::vector<std::uint8_t> toolsBefore = Bytes(DataDir() / "TOOLS.ICO");
  const std::vector<std::uint8_t> paletteBefore = Bytes(DataDir() / "DEFAULT.PAL");

  ParentDir parent;
  std::unique_ptr<Scenario> scenario = parent.makeScenario();
  Scenario& s = *scenario;
  // The welcome key as the first step of our own, so that step indices stay as counted.
  s.noWelcomeKey().type(" ");
  ASSERT_EQ(s.dir().parent_path(), parent.path());
  // Something for the loads to find.
  s.writeFile("SEED.BSV", PaintedBsv(20, 12, [](int x, int y) { return x * 12 + y; }));
  s.writeFile("SEED.PAL", s.fileBytes("DEFAULT.PAL"));
  s.writeFile("SEED.GIF", SeedGif);

  const std::uint64_t randomReads = RandomScript(s, seed).add(reads);
  bool randomPartDone = false;
  std::uint64_t readsAtEnd = 0;
  s.then([&] {
    randomPartDone = true;
    readsAtEnd = s.backend().mouseReads() + s.backend().skippedReads();
  });
  AddEndingSequence(s, 12);
  const std::optional<int> status = s.run();

  // The script was used up: the program went on reading the mouse to the end of the random
  // part, every scripted read taken or cut short by a typed line.
  EXPECT_TRUE(randomPartDone) << "the program stopped after " << s.backend().mouseReads()
                              << " mouse reads";
  EXPECT_EQ(readsAtEnd, randomReads + 1);  // and the welcome key's
  RecordProperty("ScriptedReads", std::to_string(randomReads));
  RecordProperty("MouseReads", std::to_string(readsAtEnd));

  ASSERT_EQ(status, std::optional<int>(0))
      << "no clean quit; full screen " << s.state().fullScreen << ", rows 24/25 \"" << s.row(24)
      << "\" \"" << s.row(25) << "\"";

  const std::set<std::string> allowed = AllowedFiles();
  for (const std::string& name : s.files()) {
    EXPECT_TRUE(allowed.count(name) != 0) << "left behind: " << name;
  }
  for (const char* kept : {"UNDO.BSV", "UNDO2.BSV", "TOOLS.ICO", "DEFAULT.PAL"}) {
    EXPECT_TRUE(s.exists(kept)) << kept;
  }

  // Nothing outside the directory: the parent holds it alone, and no name the run could make
  // appeared in the temporary root or the working directory; the data files are as they were.
  std::vector<std::string> inParent;
  for (const auto& e : fs::directory_iterator(parent.path())) {
    inParent.push_back(e.path().filename().string());
  }
  EXPECT_EQ(inParent, std::vector<std::string>{s.dir().filename().string()});
  EXPECT_EQ(OurNamesIn(tempRoot), rootBefore);
  EXPECT_EQ(OurNamesIn(cwd), cwdBefore);
  EXPECT_EQ(Bytes(DataDir() / "TOOLS.ICO"), toolsBefore);
  EXPECT_EQ(Bytes(DataDir() / "DEFAULT.PAL"), paletteBefore);
}

}  // namespace

}  // namespace morvin
