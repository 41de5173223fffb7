// Faults from outside: a full disk, a directory that cannot be written, damaged work files and
// typed names no directory can hold. Each is reported and the program goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/canvas.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> BaseFiles() {
  return {"DEFAULT.PAL", "FULL.TMP", "NFULL.TMP", "TOOLS.ICO", "UNDO.BSV", "UNDO2.BSV"};
}

// The canvas painted with a pattern through an in-box load.
void PaintCanvas(Scenario& s) {
  s.writeFile("PAINT.BSV",
              PaintedBsv(268, 134, [](int x, int y) { return (x * 5 + y * 3) % 200; }));
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

// A box selected with the Save tool's last kind and named; the release lasts one read, which
// the wait for movement takes, so the name goes to the name prompt.
void SaveBox(Scenario& s, const std::string& name) {
  s.click(SaveButton.x, SaveButton.y);
  s.press(100, 50).move(110, 60).release(1).type(name + "\r");
}

// Names in the temporary root and the directory's parent, to see nothing was made beside the
// scenario's directory.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

bool HasTemporary(const Scenario& s) {
  for (const std::string& name : s.files()) {
    if (name.rfind(".morvin-", 0) == 0) return true;
  }
  return false;
}

TEST(FullDisk, FailedSavesKeepTheEarlierFileLeaveNoPartAndTheNextSaveWorks) {
  struct Case {
    std::string kind;  // typed at the right-button question
    std::string file;
    bool earlier;  // a file of that name is there before
    // Typed for the failing save: an export writes its text before it asks for the name, and
    // that write failing ends it.
    std::string name;
  };
  const Case cases[] = {{"B\r", "PIC.BSV", false, "PIC\r"},
                        {"B\r", "PIC.BSV", true, "PIC\r"},
                        {"M\rN\r", "PIC.MRG", false, ""},
                        {"M\rN\r", "PIC.MRG", true, ""},
                        // A palette save asks for its name only: no box is chosen.
                        {"P\rPIC\r", "PIC.PAL", false, ""},
                        {"P\rPIC\r", "PIC.PAL", true, ""}};
  const std::vector<std::uint8_t> earlier = {'O', 'L', 'D', '\r', '\n'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Scenario s;
    if (c.earlier) s.writeFile(c.file, earlier);
    std::optional<FileSizeLimit> full;
    std::string message;
    std::vector<std::string> filesAfterFailure;
    std::optional<std::vector<std::uint8_t>> fileAfterFailure;
    const bool palette = c.file == "PIC.PAL";
    PaintCanvas(s);
    if (palette) s.then([&] { full.emplace(10); });
    s.type(c.kind).click(SaveButton.x, SaveButton.y, Scenario::Right);
    if (!palette) {
      s.then([&] { full.emplace(10); });
      s.press(100, 50).move(110, 60).release(1).type(c.name);
    }
    s.then([&] {
      full.reset();
      message = s.message(24);
      filesAfterFailure = s.files();
      if (s.exists(c.file)) fileAfterFailure = s.fileBytes(c.file);
    });
    // Answered, and the same save again with room on the disk.
    s.click(150, 100);
    if (palette) {
      s.type(c.kind).click(SaveButton.x, SaveButton.y, Scenario::Right);
    } else {
      SaveBox(s, "PIC");
    }
    s.run();
    EXPECT_EQ(message, "Error Number 61 - Command Cancelled.");
    if (c.earlier) {
      EXPECT_EQ(fileAfterFailure, earlier);
    } else {
      EXPECT_FALSE(fileAfterFailure.has_value());
    }
    for (const std::string& name : filesAfterFailure) {
      EXPECT_NE(name.rfind(".morvin-", 0), 0u) << "temporary left: " << name;
    }
    ASSERT_TRUE(s.exists(c.file));
    EXPECT_NE(s.fileBytes(c.file), earlier);
    EXPECT_GT(s.fileSize(c.file), 10u);
  }
}

TEST(FullDisk, LeavingTheFullScreenViewWaitsForRoomAndKeepsThePicture) {
  Scenario s;
  std::optional<FileSizeLimit> full;
  std::vector<std::uint8_t> picture;
  std::string fullScreenMessage, normalMessage;
  bool fullScreenAtMessage = false;
  PaintCanvas(s);
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(151, 60);
  s.drag({10, 160}, {40, 190});  // outside the canvas and across the message rows
  s.then([&] {
    picture.assign(s.screen().pixels().begin(), s.screen().pixels().end());
    full.emplace(1000);
  });
  s.escape().move(150, 61);
  s.then([&] {
    fullScreenMessage = s.message(24);
    fullScreenAtMessage = s.state().fullScreen;
  });
  // Still no room: asked again. Then room, and the view goes back and reports the error.
  s.click(150, 60).move(150, 62);
  s.then([&] { full.reset(); });
  s.click(150, 60).move(150, 63);
  s.then([&] { normalMessage = s.message(24); });
  s.click(150, 60).move(150, 64);
  // The full-screen view again: the whole picture as it was, message rows included.
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(150, 60);
  s.run();
  EXPECT_TRUE(fullScreenAtMessage);
  EXPECT_EQ(fullScreenMessage, "Error Number 61 - Command Cancelled.");
  EXPECT_EQ(normalMessage, "Error Number 61 - Command Cancelled.");
  EXPECT_TRUE(s.state().fullScreen);
  const auto pixels = s.screen().pixels();
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.begin(), picture.end()));
  EXPECT_EQ(s.pixel(40, 190), 15);
}

// Makes a directory read-only for as long as it lives. Root ignores the permission bits, so
// for root the directory is also made immutable, where the file system allows it.
class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(fs::path dir) : dir_(std::move(dir)) {
    fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (::geteuid() == 0) immutable_ = SetImmutable(true);
  }
  ~ReadOnlyDir() {
    if (immutable_) SetImmutable(false);
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
  }
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

  // Whether a write is refused as it would be for a user without the write bit.
  bool effective() const { return ::geteuid() != 0 || immutable_; }

 private:
  bool SetImmutable(bool on) const {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  fs::path dir_;
  bool immutable_ = false;
};

TEST(ReadOnlyDirectory, SavesAndToolsReportTheErrorAndQuitStillEnds) {
  Scenario s;
  std::unique_ptr<ReadOnlyDir> readOnly;
  bool effective = true;
  std::vector<std::uint8_t> undo2;
  std::string saveMessage, toolMessage;
  PaintCanvas(s);
  s.then([&] {
    undo2 = s.fileBytes("UNDO2.BSV");
    readOnly = std::make_unique<ReadOnlyDir>(s.dir());
    effective = readOnly->effective();
  });
  SaveBox(s, "PIC");
  s.then([&] { saveMessage = s.message(24); });
  s.click(150, 100).move(150, 101);
  s.click(LineButton.x, LineButton.y).move(150, 60);
  s.then([&] { toolMessage = s.message(24); });
  s.click(150, 100).move(150, 62);
  // Quit, although its temporary files cannot be removed.
  s.click(QuitButton.x, QuitButton.y).click(150, 60);
  const std::optional<int> status = s.run();
  if (!effective) GTEST_SKIP() << "running as root on a file system without immutable files";
  // A directory that may not be written is BASIC's Permission denied, not an illegal name.
  EXPECT_EQ(saveMessage, "Error Number 70 - Command Cancelled.");
  EXPECT_EQ(toolMessage, "Error Number 70 - Command Cancelled.");  // the tool's snapshot
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_EQ(s.screen().mode(), Screen::Mode::Text);
  readOnly.reset();
  EXPECT_EQ(s.fileBytes("UNDO2.BSV"), undo2);
  EXPECT_FALSE(s.exists("PIC.BSV"));
  EXPECT_FALSE(HasTemporary(s));
}

TEST(ReadOnlyDirectory, ClosingTheWindowStillEnds) {
  Scenario s;
  std::unique_ptr<ReadOnlyDir> readOnly;
  bool effective = true;
  s.move(150, 60).then([&] {
    readOnly = std::make_unique<ReadOnlyDir>(s.dir());
    effective = readOnly->effective();
  });
  // What the window's host reports when it is closed.
  s.move(150, 61).then([] { throw WindowClosed{}; });
  const std::optional<int> status = s.run();
  if (!effective) GTEST_SKIP() << "running as root on a file system without immutable files";
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_EQ(s.screen().mode(), Screen::Mode::Text);
}

TEST(ReadOnlyDefaultPalette, IsReadAtStartAndByThePaletteEditorAndLeftAsItIs) {
  Scenario s;
  const std::vector<std::uint8_t> before = s.fileBytes("DEFAULT.PAL");
  fs::permissions(s.dir() / "DEFAULT.PAL", fs::perms::owner_read | fs::perms::group_read);
  // The editor on colour 1, red raised, closed with the right button: DEFAULT.PAL's colour.
  s.click(85, 150, Scenario::LeftRight).click(55, 150).click(240, 160, Scenario::Right);
  s.move(200, 60).click(QuitButton.x, QuitButton.y).click(150, 60);
  const std::optional<int> status = s.run();
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_EQ(s.palette(1), (Rgb{0, 0, 42}));
  EXPECT_EQ(s.fileBytes("DEFAULT.PAL"), before);
  EXPECT_EQ(fs::status(s.dir() / "DEFAULT.PAL").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST(Undo, UndoFilesDamagedWhileRunningAreReportedAndThePictureStays) {
  struct Case {
    std::string name;
    std::function<void(Scenario&)> damage;
    std::string message;
  };
  const Case cases[] = {
      {"UNDO.BSV cut short",
       [](Scenario& s) {
         std::vector<std::uint8_t> bytes = s.fileBytes("UNDO.BSV");
         bytes.resize(30000);
         s.writeFile("UNDO.BSV", bytes);
       },
       "Error Number 54 - Command Cancelled."},
      {"UNDO.BSV emptied", [](Scenario& s) { s.writeFile("UNDO.BSV", {}); },
       "Error Number 54 - Command Cancelled."},
      {"UNDO2.BSV deleted", [](Scenario& s) { fs::remove(s.dir() / "UNDO2.BSV"); },
       "File UNDO2.BSV not found."},
      // Whole files whose blocks do not fit where they are put, or are not all there.
      {"UNDO.BSV 330 x 193",
       [](Scenario& s) {
         s.writeFile("UNDO.BSV", PaintedBsv(330, 193, [](int, int) { return 9; }));
       },
       "Error Number 54 - Command Cancelled."},
      {"UNDO2.BSV a whole screen",
       [](Scenario& s) {
         s.writeFile("UNDO2.BSV", PaintedBsv(320, 200, [](int, int) { return 9; }));
       },
       "Error Number 54 - Command Cancelled."},
      {"UNDO2.BSV no pixels",
       [](Scenario& s) { s.writeFile("UNDO2.BSV", PaintedBsv(0, 5, [](int, int) { return 9; })); },
       "Error Number 54 - Command Cancelled."},
      {"UNDO.BSV shorter than its block",
       [](Scenario& s) {
         std::vector<std::uint8_t> bytes = PaintedBsv(100, 100, [](int, int) { return 9; });
         bytes.resize(7 + 4 + 50);
         bytes[5] = static_cast<std::uint8_t>(bytes.size() - 7);
         bytes[6] = 0;
         s.writeFile("UNDO.BSV", bytes);
       },
       "Error Number 54 - Command Cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    std::vector<std::uint8_t> canvas;
    std::vector<std::uint8_t> full;
    std::string message;
    PaintCanvas(s);
    s.click(LineButton.x, LineButton.y).drag({60, 10}, {300, 120});
    s.then([&] {
      c.damage(s);
      canvas = Canvas(s);
      full = s.fileBytes("FULL.TMP");
    });
    s.click(UndoButton.x, UndoButton.y).press(150, 60, Scenario::Left, 1).release();
    s.then([&] { message = s.message(24); });
    s.click(150, 60).move(160, 170);
    s.run();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Canvas(s), canvas);
    EXPECT_EQ(s.fileBytes("FULL.TMP"), full);
    EXPECT_FALSE(s.state().fullScreen);
    EXPECT_EQ(s.pixel(50, 0), 15);
  }
}

TEST(Undo, TheErrorOfAYesStillHeldWaitsForTheButtonToBeUp) {
  for (const Point command : {UndoButton, EraseButton}) {  // Undo, Erase Screen
    Scenario s;
    std::string held, after;
    PaintCanvas(s);
    s.then([&] { s.writeFile(command.y == UndoButton.y ? "UNDO.BSV" : "FULL.TMP", {}); });
    if (command.y != UndoButton.y) s.then([&] { s.program().workCopies.clear(); });
    s.click(command.x, command.y).press(150, 60, Scenario::Left, 30);
    s.then([&] { held = s.message(24); });
    s.release();
    s.then([&] { after = s.message(24); });
    s.click(150, 60).move(160, 170);
    s.run();
    EXPECT_EQ(held, "Error Number 54 - Command Cancelled.") << command.y;
    EXPECT_EQ(after, held) << command.y;
    EXPECT_EQ(s.message(24), "");
  }
}

// The normal view above the message rows, and the whole screen.
std::vector<std::uint8_t> Rows(const Scenario& s, int lastRow) {
  const auto pixels = s.screen().pixels();
  return {pixels.begin(), pixels.begin() + (lastRow + 1) * 320};
}

// The first pixel that differs, as y * 320 + x; -1 when none does.
int Mismatch(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return -2;
  const auto at = std::mismatch(a.begin(), a.end(), b.begin());
  return at.first == a.end() ? -1 : static_cast<int>(at.first - a.begin());
}

TEST(WorkFiles, AWorkFileLostBeforeTheStepThatNeedsItIsRebuiltAndReportedOnce) {
  struct Case {
    std::string what;
    std::string file;
    bool inFullScreen;  // lost while the full-screen view is up
    std::function<void(Scenario&)> damage;
    std::string message;
  };
  const auto deleted = [](const std::string& file) {
    return [file](Scenario& s) { fs::remove(s.dir() / file); };
  };
  const auto cut = [](const std::string& file) {
    return [file](Scenario& s) {
      std::vector<std::uint8_t> bytes = s.fileBytes(file);
      bytes.resize(100);
      s.writeFile(file, bytes);
    };
  };
  const auto oversized = [](const std::string& file) {
    return [file](Scenario& s) {
      s.writeFile(file, PaintedBsv(
                            330, 193, [](int, int) { return 9; }, 64004));
    };
  };
  const auto zeros = [](const std::string& file) {
    return [file](Scenario& s) { s.writeFile(file, std::vector<std::uint8_t>(64011, 0)); };
  };
  const auto small = [](const std::string& file) {
    return
        [file](Scenario& s) { s.writeFile(file, PaintedBsv(10, 5, [](int, int) { return 9; })); };
  };
  const Case cases[] = {
      {"ICON.TMP deleted", "ICON.TMP", true, deleted("ICON.TMP"),
       "ICON.TMP was missing and is rebuilt."},
      {"ICON.TMP cut short", "ICON.TMP", true, cut("ICON.TMP"),
       "ICON.TMP was damaged and is rebuilt."},
      {"ICON.TMP oversized", "ICON.TMP", true, oversized("ICON.TMP"),
       "ICON.TMP was damaged and is rebuilt."},
      {"ICON.TMP of zeros", "ICON.TMP", true, zeros("ICON.TMP"),
       "ICON.TMP was damaged and is rebuilt."},
      {"FULL.TMP deleted", "FULL.TMP", false, deleted("FULL.TMP"),
       "FULL.TMP was missing and is rebuilt."},
      {"FULL.TMP cut short", "FULL.TMP", false, cut("FULL.TMP"),
       "FULL.TMP was damaged and is rebuilt."},
      {"FULL.TMP of zeros", "FULL.TMP", false, zeros("FULL.TMP"),
       "FULL.TMP was damaged and is rebuilt."},
      // A whole picture file, but not the one the program wrote.
      {"FULL.TMP a valid 10x5 BSV", "FULL.TMP", false, small("FULL.TMP"),
       "FULL.TMP was damaged and is rebuilt."},
      // Files the switch writes before it reads them.
      {"FULL.TMP deleted in the full-screen view", "FULL.TMP", true, deleted("FULL.TMP"), ""},
      {"NFULL.TMP deleted", "NFULL.TMP", false, deleted("NFULL.TMP"), ""},
      {"NFULL.TMP deleted in the full-screen view", "NFULL.TMP", true, deleted("NFULL.TMP"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    std::vector<std::uint8_t> normal, full;
    std::vector<std::string> messages;
    PaintCanvas(s);
    s.click(LineButton.x, LineButton.y).move(150, 60);
    s.then([&] { normal = Rows(s, 183); });
    s.escape().move(151, 60);
    s.drag({10, 160}, {40, 190});  // outside the canvas, kept by FULL.TMP
    s.then([&] { full = Rows(s, 199); });
    if (!c.inFullScreen) s.escape().move(150, 61);
    s.then([&] { c.damage(s); });
    // The step that needs the file: the switch to the other view.
    s.escape().move(150, 62);
    s.then([&] { messages.push_back(s.message(24)); });
    // Answered; a file the switch writes before it reads it is never missed.
    if (!c.message.empty()) s.click(150, 62).move(150, 63);
    // More switches, ending in the normal view: nothing more to report.
    const int more = c.inFullScreen ? 4 : 3;
    for (int i = 0; i < more; ++i) {
      s.escape().move(150, 64 + i);
      s.then([&] { messages.push_back(s.message(24)); });
    }
    s.then([&] {
      EXPECT_FALSE(s.state().fullScreen);
      EXPECT_EQ(Mismatch(Rows(s, 183), normal), -1);
    });
    s.escape().move(150, 70);
    s.then([&] { EXPECT_EQ(Mismatch(Rows(s, 199), full), -1); });
    s.escape().move(150, 71);
    s.click(QuitButton.x, QuitButton.y).click(150, 60);
    EXPECT_EQ(s.run(), std::optional<int>(0));
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(more + 1));
    if (!c.message.empty()) {
      EXPECT_EQ(messages[0], c.message);
    }
    for (std::size_t i = c.message.empty() ? 0 : 1; i < messages.size(); ++i) {
      EXPECT_EQ(messages[i].find("Error"), std::string::npos) << messages[i];
      EXPECT_EQ(messages[i].find("not found"), std::string::npos) << messages[i];
    }
  }
}

TEST(WorkFiles, BlockTmpLostDuringAZoomEditIsRebuiltAndTheEditPutBack) {
  Scenario s;
  FillCanvas(s);
  std::string message;
  s.click(ZoomButton.x, ZoomButton.y);
  s.move(100, 50).click(100, 50);
  s.click(52 + 5 * 3, 36 + 5 * 2);
  s.then([&] { fs::remove(s.dir() / "BLOCK.TMP"); });
  s.click(60, 10).move(250, 110);
  s.then([&] { message = s.message(24); });
  s.click(250, 110).move(251, 110);
  s.run();
  EXPECT_EQ(message, "BLOCK.TMP was missing and is rebuilt.");
  int wrong = 0;
  for (int y = 1; y <= 134; ++y) {
    for (int x = 51; x <= 318; ++x) {
      wrong += s.pixel(x, y) != (x == 104 && y == 53 ? 15 : Pattern(x, y));
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(s.exists("BLOCK.TMP"));
}

TEST(ReadOnlyDirectory, LeavingTheFullScreenViewReportsOnceAndQuitStillEnds) {
  Scenario s;
  std::unique_ptr<ReadOnlyDir> readOnly;
  bool effective = true;
  std::vector<std::uint8_t> canvas;
  std::vector<std::string> messages;
  PaintCanvas(s);
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(151, 60);
  s.then([&] {
    canvas = Canvas(s);
    readOnly = std::make_unique<ReadOnlyDir>(s.dir());
    effective = readOnly->effective();
  });
  s.escape().move(150, 61);
  s.then([&] { messages.push_back(s.message(24)); });
  s.click(150, 61).move(150, 62);
  s.then([&] {
    messages.push_back(s.message(24));
    EXPECT_FALSE(s.state().fullScreen);
    EXPECT_EQ(Canvas(s), canvas);
    EXPECT_EQ(s.pixel(50, 0), 15);
  });
  s.click(QuitButton.x, QuitButton.y).click(150, 60);
  const std::optional<int> status = s.run();
  if (!effective) GTEST_SKIP() << "running as root on a file system without immutable files";
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_EQ(messages, (std::vector<std::string>{"Error Number 70 - Command Cancelled.", ""}));
}

TEST(TypedNames, NamesNoDirectoryHoldsAreRefusedAndNothingIsTouched) {
  struct Case {
    std::string typed;
    std::string message;  // empty: the answer is empty and the command ends quietly
  };
  const Case cases[] = {
      {"a/b", "A/B is an illegal filename."},
      {"..\\x", "..\\X is an illegal filename."},
      {"c:pic", "C:PIC is an illegal filename."},
      {"..", ".. is an illegal filename."},
      {"../up", "../UP is an illegal filename."},
      {"/abs", "/ABS is an illegal filename."},
      {"   ", ""},
      {"\x01\x02\x7f", ""},
  };
  for (const Case& c : cases) {
    for (const bool save : {false, true}) {
      SCOPED_TRACE((save ? "save " : "load ") + c.typed);
      // In a directory of its own: other processes make files in the shared temporary one.
      const ParentDir parent;
      const std::unique_ptr<Scenario> scenario = parent.makeScenario();
      Scenario& s = *scenario;
      const std::set<std::string> parentBefore = Entries(s.dir().parent_path());
      std::string message;
      if (save) {
        SaveBox(s, c.typed);
      } else {
        s.type("B\r" + c.typed + "\rN\rN\r").click(LoadButton.x, LoadButton.y);
      }
      s.move(150, 100);
      s.then([&] { message = s.message(24); });
      s.click(150, 100).move(150, 101);
      s.run();
      EXPECT_EQ(message, c.message);
      EXPECT_FALSE(s.state().fullScreen);
      std::vector<std::string> expected = BaseFiles();
      if (save || c.message.empty()) {
        EXPECT_EQ(s.files(), expected);
      } else {
        // The load switched views before it tried the name: the work files of the switch.
        expected.insert(expected.end(), {"BLOCK.TMP", "ICON.TMP"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.files(), expected);
      }
      // Nothing but directories of ours beside the scenario's.
      const std::set<std::string> parentAfter = Entries(s.dir().parent_path());
      for (const std::string& name : parentAfter) {
        if (parentBefore.count(name) != 0) continue;
        EXPECT_EQ(name.rfind("morvin-", 0), 0u) << "made beside the directory: " << name;
      }
    }
  }
}

}  // namespace

}  // namespace morvin
