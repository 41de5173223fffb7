// What a crash, a link or the program's own names could do to a user's files: a save stopped
// at any step leaves the old file or the new one under the name, never a part or nothing; no
// name leads out of the directory; the program's own files are not the user's to overwrite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/canvas.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"
#include "harness/tempdir.h"
#include "loadsave/gif_test_util.h"

namespace morvin {

namespace fs = std::filesystem;
using giftest::BuildGif;
using giftest::ImageLayout;
using giftest::Ramp;
using giftest::ReadFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

void PaintCanvas(Scenario& s) {
  s.writeFile("PAINT.BSV", PaintedBsv(268, 134, [](int x, int y) { return (x * 7 + y) % 200; }));
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

// The Save tool's kind chosen with the right button, then a box selected and named.
void SaveAs(Scenario& s, const std::string& kind, const std::string& name) {
  if (kind == "P") {
    s.type("P\r" + name + "\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
    return;
  }
  s.type(kind == "M" ? "M\rN\r" : "B\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
  s.press(100, 50).move(110, 60).release(1).type(name + "\r");
}

fs::perms Mode(const fs::path& path) {
  return fs::symlink_status(path).permissions() & fs::perms::mask;
}

struct Killed {};

TEST(KilledSave, EveryStepLeavesTheOldOrTheNewFileWithItsMode) {
  struct Case {
    std::string kind;
    std::string file;
    Bytes old;
  };
  Bytes longPalette(40000);
  for (std::size_t i = 0; i < longPalette.size(); ++i)
    longPalette[i] = static_cast<std::uint8_t>(i * 13);
  const Case cases[] = {
      {"B", "PIC.BSV", PaintedBsv(3, 2, [](int x, int) { return x + 1; })},
      {"M", "PIC.MRG", Bytes{'O', 'L', 'D', '\r', '\n'}},
      {"P", "PIC.PAL", longPalette},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::optional<Bytes> complete;  // the file a save that was not stopped leaves
    for (int stopAt = 0;; ++stopAt) {
      ASSERT_LT(stopAt, 200);
      Scenario s;
      s.writeFile(c.file, c.old);
      fs::permissions(s.dir() / c.file, fs::perms::owner_read | fs::perms::owner_write);
      bool armed = false;
      int steps = 0;
      s.program().dir.SetStepObserver([&](DosDir::Step) {
        if (armed && steps++ == stopAt) throw Killed{};
      });
      PaintCanvas(s);
      s.then([&] { armed = true; });
      SaveAs(s, c.kind, "PIC");
      s.then([&] { armed = false; });
      s.move(150, 100);
      bool killed = false;
      try {
        s.run();
      } catch (const Killed&) {
        killed = true;
      }
      ASSERT_TRUE(s.exists(c.file)) << "stopped after step " << stopAt;
      const Bytes now = s.fileBytes(c.file);
      EXPECT_EQ(Mode(s.dir() / c.file), fs::perms::owner_read | fs::perms::owner_write);
      if (!killed) {
        EXPECT_NE(now, c.old);
        if (c.kind == "P") {
          // The entries changed, every other byte of the longer file kept.
          ASSERT_EQ(now.size(), c.old.size());
          for (std::size_t i = 32644; i < now.size(); ++i) ASSERT_EQ(now[i], c.old[i]) << i;
        }
        if (complete) {
          EXPECT_EQ(now, *complete);
        }
        EXPECT_GT(stopAt, 3);
        break;
      }
      if (now != c.old) {
        // Once the new file is in place, every later stop finds it as well.
        if (!complete) complete = now;
        EXPECT_EQ(now, *complete) << "stopped after step " << stopAt;
      } else {
        EXPECT_FALSE(complete.has_value()) << "the old file came back after step " << stopAt;
      }
    }
  }
}

// A start removes only what the program itself recorded as its temporaries, where it is still
// a regular file of the user's; a name that merely looks like one is the user's own file.
TEST(KilledSave, OnlyRecordedTemporariesOfADeadRunAreRemovedAtStart) {
  struct Case {
    std::string path;
    bool recorded;
    bool removed;
  };
  const std::vector<Case> cases = {
      {".morvin-123-0123456789abcdef", true, true},
      {"SUB/DEEPER/.morvin-7-fedcba9876543210", true, true},  // a save through a link
      {".morvin-2024-notes.txt", false, false},
      {"old/.morvin-1-backup.bsv", false, false},
      {".morvin-999999999-4", false, false},
      {".morvin-5-00000000000000aa", false, false},  // the right form, but never recorded
      {"notes.txt", true, false},                    // recorded, but no name of the program's
      {"SUB/../.morvin-9-0123456789abcdef", true, false},
  };
  Scenario s;
  std::string list;
  for (const Case& c : cases) {
    if (c.path.find("..") == std::string::npos) {
      fs::create_directories((s.dir() / c.path).parent_path());
      s.writeFile(c.path, {1, 2, 3});
    }
    if (c.recorded) list += c.path + "\n";
  }
  s.writeFile(".morvin-9-0123456789abcdef", {4});
  s.writeFile(DosDir::TemporaryList, Bytes(list.begin(), list.end()));
  s.move(150, 100);
  s.run();
  for (const Case& c : cases) {
    if (c.path.find("..") != std::string::npos) continue;
    EXPECT_EQ(s.exists(c.path), !c.removed) << c.path;
  }
  EXPECT_TRUE(s.exists(".morvin-9-0123456789abcdef")) << "reached through ..";
  EXPECT_FALSE(s.exists(DosDir::TemporaryList));
}

// A recorded name that is a link, a directory or another user's file is not the program's
// temporary and stays.
TEST(KilledSave, ARecordedNameThatIsNoRegularFileOfTheUsersStays) {
  Scenario s;
  fs::create_directory(s.dir() / ".morvin-1-aaaaaaaaaaaaaaaa");
  s.writeFile("TARGET", {1});
  fs::create_symlink("TARGET", s.dir() / ".morvin-2-bbbbbbbbbbbbbbbb");
  s.writeFile(".morvin-3-cccccccccccccccc", {2});
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((s.dir() / ".morvin-3-cccccccccccccccc").c_str(), 65534, 65534), 0);
  }
  const std::string list =
      ".morvin-1-aaaaaaaaaaaaaaaa\n.morvin-2-bbbbbbbbbbbbbbbb\n.morvin-3-cccccccccccccccc\n";
  s.writeFile(DosDir::TemporaryList, Bytes(list.begin(), list.end()));
  s.move(150, 100);
  s.run();
  EXPECT_TRUE(fs::is_directory(s.dir() / ".morvin-1-aaaaaaaaaaaaaaaa"));
  EXPECT_TRUE(fs::is_symlink(s.dir() / ".morvin-2-bbbbbbbbbbbbbbbb"));
  EXPECT_TRUE(s.exists("TARGET"));
  // As root the file is nobody's; as another user it is the user's own and goes.
  EXPECT_EQ(s.exists(".morvin-3-cccccccccccccccc"), root);
}

// The tool work files a killed run left are not kept past the next start: each is written
// before it is read again.
TEST(KilledSave, ToolWorkFilesOfAKilledRunAreRemovedAtStart) {
  Scenario s;
  for (const char* left : {"ICON.TMP", "BLOCK.TMP", "ZOOM.TMP", "MERGE.TMP"}) {
    s.writeFile(left, {1, 2, 3});
  }
  s.move(150, 100);
  s.run();
  for (const char* left : {"ICON.TMP", "BLOCK.TMP", "ZOOM.TMP", "MERGE.TMP"}) {
    EXPECT_FALSE(s.exists(left)) << left;
  }
  EXPECT_TRUE(s.exists("FULL.TMP"));
}

// A directory beside the scenario's, holding what no name of the program may reach.
class Outside {
 public:
  fs::path put(const std::string& name, const Bytes& bytes) const {
    fs::path file = dir_.path() / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return file;
  }

 private:
  TempDir dir_{"morvin-outside-"};
};

struct LinkCase {
  std::string what;
  std::string link;  // the name in the directory
  std::function<void(Scenario&)> script;
  std::string message;      // row 24 when the link leads outside
  std::string answer = {};  // typed once the message has been read
};

std::vector<LinkCase> LinkCases() {
  return {
      {"BSV load", "PIC.BSV",
       [](Scenario& s) { s.type("B\rPIC\rN\rY\r").click(LoadButton.x, LoadButton.y); },
       "PIC is an illegal filename."},
      {"GIF load", "PIC.gif",
       [](Scenario& s) { s.type("G\rPIC\r").click(LoadButton.x, LoadButton.y); },
       "PIC.GIF is an illegal filename."},
      {"palette load", "LEAK.PAL",
       [](Scenario& s) { s.type("P\rLEAK\r").click(LoadButton.x, LoadButton.y); },
       "LEAK.PAL is an illegal filename.", "N\r"},
      {"BSV save", "PIC.BSV", [](Scenario& s) { SaveAs(s, "B", "PIC"); },
       "PIC is an illegal filename."},
      {"MRG save", "PIC.MRG", [](Scenario& s) { SaveAs(s, "M", "PIC"); },
       "PIC is an illegal filename."},
      {"palette save", "LEAK.PAL", [](Scenario& s) { SaveAs(s, "P", "LEAK"); },
       "LEAK.PAL is an illegal filename."},
  };
}

// What each kind of file holds for the links' targets: a picture, a GIF, a palette.
Bytes TargetBytes(const std::string& link) {
  if (link == "PIC.gif") return BuildGif(ImageLayout(2, 1, {1, 0}, Ramp(2), 2));
  if (link == "LEAK.PAL") {
    Bytes palette(32644, 0);
    for (std::size_t i = 0; i < 256; ++i) {
      for (std::size_t k = 0; k < 3; ++k) palette[128 * i + k] = 7;
    }
    return palette;
  }
  return PaintedBsv(268, 134, [](int x, int) { return 40 + x % 3; });
}

TEST(Links, ALinkLeadingOutsideIsRefusedAsAnIllegalNameAndNothingOutsideChanges) {
  for (const LinkCase& c : LinkCases()) {
    for (const bool absolute : {true, false}) {
      SCOPED_TRACE(c.what + (absolute ? ", absolute link" : ", relative link"));
      Outside outside;
      const Bytes secret = TargetBytes(c.link);
      const fs::path target = outside.put("SECRET", secret);
      Scenario s;
      fs::create_symlink(absolute ? target : fs::relative(target, s.dir()), s.dir() / c.link);
      std::string message;
      std::vector<std::uint8_t> canvas;
      PaintCanvas(s);
      s.then([&] { canvas = Canvas(s); });
      c.script(s);
      s.move(150, 100);
      s.then([&] { message = s.message(24); });
      if (!c.answer.empty()) s.type(c.answer);
      s.click(150, 100).move(150, 101);
      s.run();
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(Canvas(s), canvas);
      EXPECT_TRUE(fs::is_symlink(s.dir() / c.link));
      EXPECT_EQ(ReadFile(target), secret);
      EXPECT_EQ(Mode(target), fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

TEST(Links, ALinkStayingInsideIsFollowedAndASaveKeepsTheLinkAndTheTargetsMode) {
  for (const LinkCase& c : LinkCases()) {
    for (const bool absolute : {true, false}) {
      SCOPED_TRACE(c.what + (absolute ? ", absolute link" : ", relative link"));
      Scenario s;
      fs::create_directory(s.dir() / "KEPT");
      const Bytes before = TargetBytes(c.link);
      const fs::path target = s.dir() / "KEPT" / ("REAL" + fs::path(c.link).extension().string());
      {
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(before.data()),
                  static_cast<std::streamsize>(before.size()));
      }
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
      fs::create_symlink(absolute ? target : fs::path("KEPT") / target.filename(),
                         s.dir() / c.link);
      std::string message = "not read";
      c.script(s);
      s.move(150, 100);
      s.then([&] { message = s.message(24); });
      if (!c.answer.empty()) s.type(c.answer);
      s.click(150, 100).move(150, 101);
      s.run();
      EXPECT_EQ(message.find("illegal"), std::string::npos) << message;
      EXPECT_TRUE(fs::is_symlink(s.dir() / c.link));
      EXPECT_EQ(Mode(target), fs::perms::owner_read | fs::perms::owner_write);
      const bool save = c.what.find("save") != std::string::npos;
      EXPECT_EQ(ReadFile(target) != before, save);
      if (c.what == "BSV load") {
        EXPECT_EQ(s.pixel(51, 1), 40);
      }
      if (c.what == "palette load") {
        EXPECT_EQ(s.program().palette.current[0], 0x070707);
      }
    }
  }
}

TEST(OwnFiles, NoSavePromptTakesTheNameOfAWorkFileTheToolbarOrTheDefaultPalette) {
  const std::vector<std::string> names = {"UNDO.BSV",  "undo2.bsv",   "FULL.TMP",    "nfull.tmp",
                                          "ICON.TMP",  "BLOCK.TMP",   "ZOOM.TMP",    "merge.tmp",
                                          "TOOLS.ICO", "Default.Pal", "DEFAULT.PAL."};
  for (const std::string kind : {"B", "M", "P", "G"}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(kind + " " + name);
      Scenario s;
      std::vector<Bytes> before;
      std::string message;
      // The GIF import takes its undo snapshot and switches views, which write the undo files.
      std::vector<std::string> own = {"TOOLS.ICO", "DEFAULT.PAL"};
      if (kind != "G") own.insert(own.end(), {"UNDO.BSV", "UNDO2.BSV"});
      s.move(150, 100).then([&] {
        for (const std::string& f : own) before.push_back(s.fileBytes(f));
      });
      if (kind == "G") {
        s.writeFile("A.gif", BuildGif(ImageLayout(2, 1, {1, 0}, Ramp(2), 2)));
        s.type("G\rA\r").click(LoadButton.x, LoadButton.y).type(name + "\r");
      } else {
        SaveAs(s, kind, name);
      }
      s.move(150, 100);
      s.then([&] { message = s.message(24); });
      s.click(150, 100).move(150, 101);
      // Quit: the next start would need TOOLS.ICO and DEFAULT.PAL as they were.
      s.click(QuitButton.x, QuitButton.y).click(150, 60);
      EXPECT_EQ(s.run(), std::optional<int>(0));
      // Every refusal names the file refused, which here is the name as typed; the palette
      // save has its own refusal of the default palette's name.
      const std::string typed = DosDir::Upper(name);
      if (kind == "P" && typed == "DEFAULT.PAL") {
        EXPECT_EQ(message, "Can't save over the Default palette.");
      } else {
        EXPECT_EQ(message, typed + " is an illegal filename.");
      }
      for (std::size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(s.fileBytes(own[i]), before[i]) << own[i];
    }
  }
}

TEST(OwnFiles, ALinkToOneOfThemOrASecondNameIsRefusedToo) {
  for (const std::string kind : {"B", "M", "P"}) {
    SCOPED_TRACE(kind);
    Scenario s;
    fs::create_symlink("TOOLS.ICO", s.dir() / "PIC.BSV");
    fs::create_hard_link(s.dir() / "DEFAULT.PAL", s.dir() / "PIC.MRG");
    fs::create_symlink("UNDO.BSV", s.dir() / "PIC.PAL");
    const Bytes tools = s.fileBytes("TOOLS.ICO");
    const Bytes palette = s.fileBytes("DEFAULT.PAL");
    std::string message;
    s.move(150, 100);
    std::vector<std::uint8_t> undo;
    s.then([&] { undo = s.fileBytes("UNDO.BSV"); });
    SaveAs(s, kind, "PIC");
    s.move(150, 100);
    s.then([&] { message = s.message(24); });
    s.click(150, 100).move(150, 101);
    s.run();
    // The palette save names the file with the extension it gave the name.
    EXPECT_EQ(message, (kind == "P" ? "PIC.PAL" : "PIC") + std::string(" is an illegal filename."));
    EXPECT_EQ(s.fileBytes("TOOLS.ICO"), tools);
    EXPECT_EQ(s.fileBytes("DEFAULT.PAL"), palette);
    EXPECT_EQ(s.fileBytes("UNDO.BSV"), undo);
  }
}

TEST(LongPalette, SavingOverATwoGigabyteSparseFileKeepsItsTailInBoundedMemory) {
  Scenario s;
  constexpr off_t Length = off_t{2} << 30;
  const fs::path file = s.dir() / "BIG.PAL";
  {
    std::ofstream out(file, std::ios::binary);
    out.seekp(Length - 4);
    out.write("TAIL", 4);
  }
  SaveAs(s, "P", "BIG");
  s.move(150, 100);
  s.run();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "kilobytes at the peak";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, Length);
  EXPECT_LT(st.st_blocks * 512, 16 << 20) << "the holes were written out";
  std::ifstream in(file, std::ios::binary);
  char entry[4] = {};
  in.read(entry, 4);
  EXPECT_EQ(static_cast<std::uint8_t>(entry[0]), s.palette(0).r);
  in.seekg(Length - 4);
  char tail[5] = {};
  in.read(tail, 4);
  EXPECT_EQ(std::string(tail), "TAIL");
}

}  // namespace

}  // namespace morvin
