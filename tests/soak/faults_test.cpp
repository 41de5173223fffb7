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

#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace fs = std::filesystem;

namespace {

constexpr Point LoadButton{9, 85};
constexpr Point SaveButton{25, 85};
constexpr Point LineButton{25, 45};
constexpr Point UndoButton{9, 102};

std::string Trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::vector<std::string> BaseFiles() {
  return {"DEFAULT.PAL", "FULL.TMP", "NFULL.TMP", "TOOLS.ICO", "UNDO.BSV", "UNDO2.BSV"};
}

std::vector<std::uint8_t> Canvas(const Scenario& s) {
  std::vector<std::uint8_t> c;
  for (int y = 1; y <= 134; ++y)
    for (int x = 51; x <= 318; ++x) c.push_back(static_cast<std::uint8_t>(s.pixel(x, y)));
  return c;
}

// The canvas painted with a pattern through an in-box load.
void PaintCanvas(Scenario& s) {
  s.writeFile("PAINT.BSV", BsvFile(268, 134, [](int x, int y) { return (x * 5 + y * 3) % 200; }));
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
                        {"M\rN\r", "PIC.MRG", true, ""}};
  const std::vector<std::uint8_t> earlier = {'O', 'L', 'D', '\r', '\n'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Scenario s;
    if (c.earlier) s.writeFile(c.file, earlier);
    std::optional<FileSizeLimit> full;
    std::string message;
    std::vector<std::string> filesAfterFailure;
    std::optional<std::vector<std::uint8_t>> fileAfterFailure;
    PaintCanvas(s);
    s.type(c.kind).click(SaveButton.x, SaveButton.y, Scenario::Right);
    s.then([&] { full.emplace(10); });
    s.press(100, 50).move(110, 60).release(1).type(c.name);
    s.then([&] {
      full.reset();
      message = Trimmed(s.row(24));
      filesAfterFailure = s.files();
      if (s.exists(c.file)) fileAfterFailure = s.fileBytes(c.file);
    });
    // Answered, and the same save again with room on the disk.
    s.click(150, 100);
    SaveBox(s, "PIC");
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
  std::string fullScreenMessage, normalMessage, viewAtMessage;
  PaintCanvas(s);
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(151, 60);
  s.drag({10, 160}, {40, 190});  // outside the canvas and across the message rows
  s.then([&] {
    picture.assign(s.screen().pixels().begin(), s.screen().pixels().end());
    full.emplace(1000);
  });
  s.escape().move(150, 61);
  s.then([&] {
    fullScreenMessage = Trimmed(s.row(24));
    viewAtMessage = s.state().fullScreen;
  });
  // Still no room: asked again. Then room, and the view goes back and reports the error.
  s.click(150, 60).move(150, 62);
  s.then([&] { full.reset(); });
  s.click(150, 60).move(150, 63);
  s.then([&] { normalMessage = Trimmed(s.row(24)); });
  s.click(150, 60).move(150, 64);
  // The full-screen view again: the whole picture as it was, message rows included.
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(150, 60);
  s.run();
  EXPECT_EQ(viewAtMessage, "Y");
  EXPECT_EQ(fullScreenMessage, "Error Number 61 - Command Cancelled.");
  EXPECT_EQ(normalMessage, "Error Number 61 - Command Cancelled.");
  EXPECT_EQ(s.state().fullScreen, "Y");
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
  s.then([&] { saveMessage = Trimmed(s.row(24)); });
  s.click(150, 100).move(150, 101);
  s.then([&] { s.program().s.fileName = "LINE"; });  // tells the tool's message from the save's
  s.click(LineButton.x, LineButton.y).move(150, 60);
  s.then([&] { toolMessage = Trimmed(s.row(24)); });
  s.click(150, 100).move(150, 62);
  // Quit, although its temporary files cannot be removed.
  s.click(9, 9).click(150, 60);
  const std::optional<int> status = s.run();
  if (!effective) GTEST_SKIP() << "running as root on a file system without immutable files";
  EXPECT_EQ(saveMessage, "PIC is an illegal filename.");
  EXPECT_EQ(toolMessage, "LINE is an illegal filename.");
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
  s.move(200, 60).click(9, 9).click(150, 60);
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
       "File PAINT not found."},  // the name last typed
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
    s.then([&] { message = Trimmed(s.row(24)); });
    s.click(150, 60).move(160, 170);
    s.run();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Canvas(s), canvas);
    EXPECT_EQ(s.fileBytes("FULL.TMP"), full);
    EXPECT_EQ(s.state().fullScreen, "N");
    EXPECT_EQ(s.pixel(50, 0), 15);
  }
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
      Scenario s;
      const std::set<std::string> parentBefore = Entries(s.dir().parent_path());
      std::string message;
      if (save) {
        SaveBox(s, c.typed);
      } else {
        s.type("B\r" + c.typed + "\rN\rN\r").click(LoadButton.x, LoadButton.y);
      }
      s.move(150, 100);
      s.then([&] { message = Trimmed(s.row(24)); });
      s.click(150, 100).move(150, 101);
      s.run();
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(s.state().fullScreen, "N");
      std::vector<std::string> expected = BaseFiles();
      if (save || c.message.empty()) {
        EXPECT_EQ(s.files(), expected);
      } else {
        // The load switched views before it tried the name: the work files of the switch.
        expected.insert(expected.end(), {"BLOCK.TMP", "ICON.TMP"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.files(), expected);
      }
      // Other tests may make their own directories beside ours, but none of these names.
      const std::set<std::string> parentAfter = Entries(s.dir().parent_path());
      for (const std::string& name : parentAfter) {
        if (parentBefore.count(name) != 0) continue;
        EXPECT_EQ(name.rfind("morvin-", 0), 0u) << "made beside the directory: " << name;
      }
    }
  }
}

}  // namespace
