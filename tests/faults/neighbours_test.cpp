// Another user sharing the directory, and things that are no files under the program's own
// names: planted links, pipes, sockets and directories at the work files, links in a directory
// anyone may write to, a hard link slipped under MERGE.TMP, a name flipped to the toolbar
// while it is saved, a read-only disk under a drawing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formats/errors.h"
#include "formats/ownfiles.h"
#include "harness/buttons.h"
#include "harness/canvas.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"
#include "harness/tempdir.h"
#include "machine/dosfiles.h"
#include "machine/imagefile.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr uid_t Nobody = 65534;

void Put(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct stat Lstat(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Runs a shell command as the second user, as a neighbour in a shared directory would.
bool AsNobody(const std::string& command) {
  const std::string line =
      "setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c '" + command + "'";
  return std::system(line.c_str()) == 0;
}

// The scenario's directory shared as /tmp is: anyone may make names in it, only owners remove.
void Share(const Scenario& s) {
  for (fs::path dir = s.dir(); dir != fs::temp_directory_path() && dir.has_parent_path();
       dir = dir.parent_path()) {
    fs::permissions(dir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  }
  fs::permissions(s.dir(), static_cast<fs::perms>(01777));
}

void PaintCanvas(Scenario& s) {
  s.writeFile("PAINT.BSV", PaintedBsv(268, 134, [](int x, int y) { return (x * 3 + y) % 200; }));
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

// The line tool, then the full-screen view with a line drawn outside the canvas.
void DrawInFullScreen(Scenario& s) {
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(151, 60);
  s.drag({10, 160}, {40, 190});
}

enum class Kind { Fifo, Socket, EmptyDirectory, LinkToFile, DanglingLink };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Fifo:
      return "a pipe";
    case Kind::Socket:
      return "a socket";
    case Kind::EmptyDirectory:
      return "an empty directory";
    case Kind::LinkToFile:
      return "a link to a file";
    case Kind::DanglingLink:
      return "a link to nothing";
  }
  return "";
}

// Puts the thing under the name; a link leads to VICTIM.BSV beside it.
void Plant(const fs::path& dir, const std::string& name, Kind kind) {
  const fs::path at = dir / name;
  std::error_code ec;
  fs::remove(at, ec);
  switch (kind) {
    case Kind::Fifo:
      ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
      break;
    case Kind::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(at.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, at.c_str());
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ::close(fd);
      break;
    }
    case Kind::EmptyDirectory:
      fs::create_directory(at);
      break;
    case Kind::LinkToFile:
      fs::create_symlink("VICTIM.BSV", at);
      break;
    case Kind::DanglingLink:
      fs::create_symlink("NOWHERE.BSV", at);
      break;
  }
}

}  // namespace

// Whatever stands at a work file's name before the start is replaced by the program's own
// regular file: the link itself, never what it leads to. The picture drawn in the full-screen
// view survives the switches, and no message is given.
TEST(PlantedWorkFiles, ANonFileAtAWorkFileNameIsReplacedAndNeverWrittenThrough) {
  const Bytes victim(100, 'V');
  for (const char* name : {FullFile, NFullFile, IconFile, BlockFile, UndoFile, Undo2File}) {
    for (const Kind kind :
         {Kind::Fifo, Kind::Socket, Kind::EmptyDirectory, Kind::LinkToFile, Kind::DanglingLink}) {
      SCOPED_TRACE(std::string(name) + " is " + KindName(kind));
      Scenario s;
      s.writeFile("VICTIM.BSV", victim);
      Plant(s.dir(), name, kind);
      std::vector<std::string> messages;
      PaintCanvas(s);
      DrawInFullScreen(s);
      s.escape().move(150, 61);
      s.then([&] { messages.push_back(s.message(24)); });
      s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(150, 62);
      const std::optional<int> status = s.run();
      EXPECT_EQ(status, std::nullopt);
      EXPECT_TRUE(s.state().fullScreen);
      EXPECT_EQ(s.pixel(40, 190), 15);  // the line outside the canvas came back
      // Only the pointer's position: no report.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].find_first_not_of(" 0123456789"), std::string::npos) << messages[0];
      EXPECT_EQ(Get(s.dir() / "VICTIM.BSV"), victim);
      EXPECT_FALSE(fs::exists(s.dir() / "NOWHERE.BSV"));
      EXPECT_TRUE(S_ISREG(Lstat(s.dir() / name).st_mode));
    }
  }
}

// A pipe put under FULL.TMP while the program runs: the next entry to the full-screen view
// takes the picture from the program's own copy, says so once, and the file is whole again.
TEST(PlantedWorkFiles, APipeAtFullTmpWhileRunningKeepsTheDrawingAndIsReportedOnce) {
  Scenario s;
  std::vector<std::string> messages;
  PaintCanvas(s);
  DrawInFullScreen(s);
  s.escape().move(150, 61);
  s.then([&] { Plant(s.dir(), FullFile, Kind::Fifo); });
  s.escape().move(150, 62);
  s.then([&] { messages.push_back(s.message(24)); });
  s.click(150, 60).move(150, 70);  // answers the report
  s.then([&] {
    EXPECT_TRUE(s.state().fullScreen);
    EXPECT_EQ(s.pixel(40, 190), 15);
    EXPECT_TRUE(S_ISREG(Lstat(s.dir() / FullFile).st_mode));
  });
  // Once rebuilt, FULL.TMP serves the next entry without a word.
  s.escape().move(150, 64).escape().move(150, 65);
  s.run();
  EXPECT_EQ(messages, std::vector<std::string>{"FULL.TMP was missing and is rebuilt."});
  EXPECT_TRUE(s.state().fullScreen);
  EXPECT_EQ(s.pixel(40, 190), 15);
}

// A directory that holds something is the user's: it is refused naming it, and the picture
// stays.
TEST(PlantedWorkFiles, AFullDirectoryAtAWorkFileIsRefusedNamingItAndThePictureStays) {
  Scenario s;
  std::string message;
  std::vector<std::uint8_t> canvas;
  PaintCanvas(s);
  s.click(LineButton.x, LineButton.y).move(150, 60);
  s.then([&] {
    canvas = Canvas(s);
    fs::remove(s.dir() / IconFile);
    fs::create_directory(s.dir() / IconFile);
    Put(s.dir() / IconFile / "KEEP", {1});
  });
  s.escape().move(150, 61);
  s.then([&] { message = s.message(24); });
  s.click(150, 60).move(150, 62);
  s.run();
  EXPECT_EQ(message, "ICON.TMP is an illegal filename.");
  EXPECT_FALSE(s.state().fullScreen);
  EXPECT_EQ(Canvas(s), canvas);
  EXPECT_EQ(Get(s.dir() / IconFile / "KEEP"), Bytes{1});
}

// A work file made read-only while the program runs is still the program's to replace.
TEST(PlantedWorkFiles, AReadOnlyUndo2IsReplacedByTheNextTool) {
  Scenario s;
  std::vector<std::string> messages;
  PaintCanvas(s);
  s.then([&] { fs::permissions(s.dir() / Undo2File, static_cast<fs::perms>(0444)); });
  for (const Point button : {LineButton, BoxButton}) {
    s.click(button.x, button.y).move(150, 60);
    s.then([&] { messages.push_back(s.message(24)); });
  }
  s.run();
  // Only the pointer's position each time: no report.
  for (const std::string& m : messages) {
    EXPECT_EQ(m.find_first_not_of(" 0123456789"), std::string::npos) << m;
  }
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(s.fileBytes(Undo2File).size(), 64011u);
}

// Links in a directory anyone may write to but only owners delete from are followed only
// when they are the user's or the directory owner's, as the kernel follows them there.
TEST(SharedDirectory, ALinkOfAnotherUserIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as a second user";
  struct Case {
    fs::perms mode;
    uid_t linkOwner;
    uid_t dirOwner;
    bool followed;
  };
  const uid_t me = ::geteuid();
  const Case cases[] = {
      {static_cast<fs::perms>(01777), Nobody, me, false},
      {static_cast<fs::perms>(01777), me, me, true},
      {static_cast<fs::perms>(01777), Nobody, Nobody, true},  // the directory owner's link
      {static_cast<fs::perms>(00777), Nobody, me, true},      // not sticky
      {static_cast<fs::perms>(01755), Nobody, me, true},      // not writable by others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << static_cast<int>(c.mode) << std::dec
                                    << " link of " << c.linkOwner << " dir of " << c.dirOwner);
    TempDir base;
    const fs::path dir = base.path() / "shared";
    fs::create_directory(dir);
    const Bytes victim(64, 'V');
    Put(dir / "VICTIM.BSV", victim);
    fs::create_symlink("VICTIM.BSV", dir / "PIC.BSV");
    ASSERT_EQ(::lchown((dir / "PIC.BSV").c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(dir.c_str(), c.dirOwner, c.dirOwner), 0);
    fs::permissions(dir, c.mode);
    const DosDir d(dir);
    const int error = ErrorOf([&] { d.WriteAll("PIC.BSV", Bytes{1, 2, 3}); });
    const int readError = ErrorOf([&] { d.ReadPrefix("pic.bsv", 100); });
    if (c.followed) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(readError, 0);
      EXPECT_EQ(Get(dir / "VICTIM.BSV"), (Bytes{1, 2, 3}));
    } else {
      EXPECT_EQ(error, err::BadFileName);
      EXPECT_EQ(readError, err::BadFileName);
      EXPECT_EQ(Get(dir / "VICTIM.BSV"), victim);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "PIC.BSV"));
  }
}

// Run as a user other than root, the program cannot remove another user's link at a work
// file in a shared directory: it is refused naming it, and what it leads to is untouched.
TEST(SharedDirectory, AWorkFileLinkThatCannotBeRemovedIsRefusedNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant as one user and run as another";
  TempDir base;
  fs::permissions(base.path(), static_cast<fs::perms>(01777));
  const Bytes victim(50, 'V');
  Put(base.path() / "VICTIM.BSV", victim);
  fs::create_symlink("VICTIM.BSV", base.path() / FullFile);  // root's, in nobody's way
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(3);
    DosDir dir(base.path());
    dir.SetOwnFiles({FullFile}, {});
    const int error = ErrorOf([&] { dir.WriteAll(FullFile, Bytes(10, 1)); });
    ::_exit(error == err::BadFileName ? 0 : error == 0 ? 1 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another error, 3: not nobody";
  EXPECT_EQ(Get(base.path() / "VICTIM.BSV"), victim);
  EXPECT_TRUE(fs::is_symlink(base.path() / FullFile));
}

// The second user plants links at the work files and at a picture name in a shared directory;
// root's files they lead to are never written.
TEST(SharedDirectory, LinksPlantedByASecondUserNeverReachTheFilesTheyLeadTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and a second user";
  Scenario s;
  Share(s);
  const Bytes victim(100, 'V'), victim2(200, 'W');
  s.writeFile("VICTIM.BSV", victim);
  s.writeFile("VICTIM2.BSV", victim2);
  fs::remove(s.dir() / UndoFile);
  const std::string at = s.dir().string();
  ASSERT_TRUE(AsNobody("ln -s VICTIM.BSV " + at + "/FULL.TMP && ln -s VICTIM2.BSV " + at +
                       "/UNDO.BSV && ln -s VICTIM.BSV " + at + "/PIC.BSV"))
      << "setpriv could not act as nobody";
  std::string saveMessage;
  PaintCanvas(s);
  DrawInFullScreen(s);
  s.escape().move(150, 61);
  s.click(SaveButton.x, SaveButton.y);
  s.press(100, 50).move(110, 60).release(1).type("PIC\r");
  s.then([&] { saveMessage = s.message(24); });
  s.click(150, 60).move(150, 62);
  s.run();
  EXPECT_EQ(Get(s.dir() / "VICTIM.BSV"), victim);
  EXPECT_EQ(Get(s.dir() / "VICTIM2.BSV"), victim2);
  EXPECT_EQ(saveMessage, "PIC is an illegal filename.");
  EXPECT_TRUE(S_ISREG(Lstat(s.dir() / FullFile).st_mode));
  EXPECT_TRUE(S_ISREG(Lstat(s.dir() / UndoFile).st_mode));
}

// MERGE.TMP swapped for a second name of a file outside while the MRG name is asked: the move
// refuses what it did not write and gives it nothing of the target's owner or mode.
TEST(SharedDirectory, AHardLinkSlippedUnderMergeTmpIsNotMovedNorGivenAttributes) {
  TempDir outside("morvin-outside-");
  const fs::path shared = outside.path() / "shared.log";
  const Bytes log(30, 'L');
  Put(shared, log);
  fs::permissions(shared, static_cast<fs::perms>(0666));
  const struct stat before = Lstat(shared);
  Scenario s;
  s.writeFile("PIC.MRG", {'O', 'L', 'D'});
  fs::permissions(s.dir() / "PIC.MRG", static_cast<fs::perms>(0755));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((s.dir() / "PIC.MRG").c_str(), Nobody, Nobody), 0);
  }
  std::string message;
  PaintCanvas(s);
  s.type("M\rN\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
  s.press(100, 50).move(101, 51).release(1);
  s.then([&] {
    ASSERT_TRUE(fs::exists(s.dir() / MergeFile));
    fs::create_hard_link(shared, s.dir() / ".l");
    fs::rename(s.dir() / ".l", s.dir() / MergeFile);
  });
  s.type("PIC\r");
  s.then([&] { message = s.message(24); });
  s.click(150, 60).move(150, 62);
  s.run();
  const struct stat after = Lstat(shared);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Get(shared), log);
  EXPECT_EQ(s.fileBytes("PIC.MRG"), (Bytes{'O', 'L', 'D'}));
  EXPECT_EQ(message, "File MERGE.TMP not found.");
}

// A loop exchanges MINE.BSV with a link to TOOLS.ICO while the program checks the name and
// saves it: the toolbar is never replaced, whichever the save finds.
TEST(SharedDirectory, ANameFlippedToTheToolbarWhileItIsSavedLeavesTheToolbar) {
  Scenario s;
  s.run();
  Program& p = s.program();
  const Bytes tools = s.fileBytes(ToolsFile);
  s.writeFile("MINE.BSV", {1});
  fs::create_symlink(ToolsFile, s.dir() / "FLIP");
  std::atomic<bool> stop{false};
  std::thread flipper([&] {
    const fs::path mine = s.dir() / "MINE.BSV", flip = s.dir() / "FLIP";
    while (!stop) {
      ::renameat2(AT_FDCWD, mine.c_str(), AT_FDCWD, flip.c_str(), RENAME_EXCHANGE);
      // A save renamed over the link: plant it again.
      if (!fs::is_symlink(mine) && !fs::is_symlink(flip)) {
        fs::remove(flip);
        fs::create_symlink(ToolsFile, flip);
      }
    }
  });
  int saved = 0, refused = 0;
  for (int i = 0; i < 300; ++i) {
    const int error = ErrorOf([&] {
      RefuseOwnFile(p, "MINE.BSV");
      SaveImageFile(p.dir, "MINE.BSV", p.image, 100);
    });
    saved += error == 0;
    refused += error == err::BadFileName;
  }
  stop = true;
  flipper.join();
  EXPECT_EQ(s.fileBytes(ToolsFile), tools);
  EXPECT_GT(saved, 0);
  EXPECT_GT(refused, 0);
}

// A tmpfs made read-only under a drawing in the full-screen view: leaving the view reports
// BASIC's Permission denied, a save says the same instead of calling the name illegal, and
// the picture outside the canvas comes back at the next entry.
TEST(ReadOnlyDisk, ARemountUnderTheFullScreenViewKeepsTheDrawing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  TempDir mountPoint("morvin-tmpfs-");
  if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=8m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint.path()};
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string keptTmp = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", mountPoint.path().c_str(), 1);
  std::optional<Scenario> made;
  made.emplace();
  oldTmp ? ::setenv("TMPDIR", keptTmp.c_str(), 1) : ::unsetenv("TMPDIR");
  Scenario& s = *made;
  ASSERT_TRUE(s.dir().string().starts_with(mountPoint.path().string()));
  const auto remount = [&](unsigned long flags) {
    ASSERT_EQ(::mount(nullptr, mountPoint.path().c_str(), nullptr, MS_REMOUNT | flags, nullptr), 0)
        << std::strerror(errno);
  };
  std::vector<std::string> messages;
  PaintCanvas(s);
  DrawInFullScreen(s);
  s.then([&] { remount(MS_RDONLY); });
  s.escape().move(150, 61);
  s.then([&] {
    messages.push_back(s.message(24));
    EXPECT_FALSE(s.state().fullScreen);
  });
  s.click(150, 60).move(150, 62);
  s.type("B\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
  s.press(100, 50).move(110, 60).release(1).type("PIC\r");
  s.then([&] { messages.push_back(s.message(24)); });
  s.click(150, 60).move(150, 63);
  // Room to write again: the full-screen view has the drawing, from the program's own copy.
  s.then([&] { remount(0); });
  s.click(LineButton.x, LineButton.y).move(150, 60).escape().move(150, 64);
  s.run();
  EXPECT_EQ(messages, (std::vector<std::string>{"Error Number 70 - Command Cancelled.",
                                                "Error Number 70 - Command Cancelled."}));
  EXPECT_TRUE(s.state().fullScreen);
  EXPECT_EQ(s.pixel(40, 190), 15);
  EXPECT_FALSE(s.exists("PIC.BSV"));
}

}  // namespace morvin
