// The directory's files under attack from outside the program: links swapped while names are
// resolved, the directory moved away, no room left, a second user reading, a second hard link,
// a file-size limit, and a kill at every system call of a replacement.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/errors.h"
#include "harness/buttons.h"
#include "harness/fixtures.h"
#include "harness/scenario.h"
#include "harness/tempdir.h"
#include "machine/dosfiles.h"

namespace morvin {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Put(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(".morvin-")) found.push_back(e.path().string());
  }
  return found;
}

}  // namespace

// A loop swaps a subdirectory with a link to a directory outside while saves and loads go
// through links into it, relative and absolute: nothing outside is ever read or written.
TEST(LinkRace, SavesAndLoadsThroughLinksNeverReachOutside) {
  TempDir base;
  const fs::path pics = base.path() / "pics", away = base.path() / "away";
  fs::create_directories(pics / "sub");
  fs::create_directories(away);
  const Bytes secret(64, 'S');
  Put(away / "x.bsv", secret);
  Put(pics / "sub" / "x.bsv", Bytes(64, 'I'));
  fs::create_symlink(away, pics / "swap");
  fs::create_symlink("sub/x.bsv", pics / "LNKR.BSV");
  fs::create_symlink(pics / "sub" / "x.bsv", pics / "LNKA.BSV");

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      ::renameat2(AT_FDCWD, (pics / "sub").c_str(), AT_FDCWD, (pics / "swap").c_str(),
                  RENAME_EXCHANGE);
    }
  });
  DosDir dir(pics);
  std::map<int, int> outcomes;  // error number (0: done) -> how often
  for (int i = 0; i < 300; ++i) {
    const char* link = i % 2 ? "LNKR.BSV" : "LNKA.BSV";
    const Bytes mine(64, static_cast<std::uint8_t>('a' + i % 20));
    ++outcomes[ErrorOf([&] { dir.WriteAll(link, mine); })];
    ++outcomes[ErrorOf([&] { EXPECT_NE(dir.ReadPrefix(link, 1000), secret) << i; })];
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(Get(away / "x.bsv"), secret);
  EXPECT_EQ(Names(away), std::vector<std::string>{"x.bsv"});
  // The race was run: both the way inside and the refused way outside were taken.
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[err::BadFileName], 0);
  for (const auto& [number, count] : outcomes) {
    EXPECT_TRUE(number == 0 || number == err::BadFileName || number == err::FileNotFound)
        << number << " x" << count;
  }
}

// An absolute link is followed when its way comes into the directory without passing a link;
// refused when it leads up out of it again, or passes a link on its way there.
TEST(LinkRace, AbsoluteLinksCountOnlyWhenTheyComeBackInside) {
  TempDir base;
  const fs::path pics = base.path() / "pics";
  fs::create_directories(pics / "sub");
  Put(pics / "sub" / "x.bsv", {1, 2, 3});
  fs::create_directory_symlink(pics, base.path() / "alias");
  fs::create_symlink(pics / "sub" / "x.bsv", pics / "IN.BSV");
  fs::create_symlink(pics / "sub" / ".." / ".." / "pics" / "sub" / "x.bsv", pics / "BACK.BSV");
  fs::create_symlink(base.path() / "alias" / "sub" / "x.bsv", pics / "ALIAS.BSV");
  fs::create_symlink(pics / ".." / "elsewhere", pics / "OUT.BSV");
  DosDir dir(pics);
  EXPECT_EQ(dir.ReadPrefix("in.bsv", 10), (Bytes{1, 2, 3}));
  // Once inside, a way up out of the directory is refused, even one that would come back.
  EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix("back.bsv", 10); }), err::BadFileName);
  EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix("alias.bsv", 10); }), err::BadFileName);
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("out.bsv", Bytes{9}); }), err::BadFileName);
  EXPECT_FALSE(fs::exists(base.path() / "elsewhere"));
}

// The directory is the one the program started in, wherever it is moved; a new directory under
// the old path is left alone, and Quit removes the work files from the moved one.
TEST(MovedDirectory, WorkFilesAndSavesFollowTheDirectoryNotItsPath) {
  Scenario s;
  const fs::path moved = s.dir().string() + ".old";
  s.click(LineButton.x, LineButton.y).move(150, 60);  // the line tool writes work files on entry
  s.then([&] {
    fs::rename(s.dir(), moved);
    fs::create_directory(s.dir());
  });
  s.escape().move(150, 61).escape().move(150, 62);  // the view switch writes its work files
  s.click(9, 9).click(150, 60);                     // Quit
  EXPECT_EQ(s.run(), std::optional<int>(0));
  EXPECT_TRUE(fs::is_empty(s.dir()));
  const std::vector<std::string> left = Names(moved);
  for (const char* gone : {"FULL.TMP", "NFULL.TMP", "ICON.TMP", "BLOCK.TMP"}) {
    EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0) << gone;
  }
  EXPECT_EQ(std::count(left.begin(), left.end(), "UNDO.BSV"), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), "UNDO2.BSV"), 1);
  fs::remove_all(moved);
}

// A directory removed under the program leaves no room for any file: a full disk, not a bad name.
TEST(NoRoom, ARemovedDirectoryIsReportedAsAFullDisk) {
  TempDir base;
  const fs::path pics = base.path() / "pics";
  fs::create_directory(pics);
  DosDir dir(pics);
  fs::remove(pics);
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("PIC.BSV", Bytes{1}); }), err::DiskFull);
  EXPECT_EQ(ErrorOf([&] { dir.Touch("PIC.PAL"); }), err::DiskFull);
}

// With no inode left a save cannot make its temporary: a full disk, and the old file stays.
TEST(NoRoom, NoInodeLeftIsReportedAsAFullDisk) {
  TempDir base;
  if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=1m,nr_inodes=8 tmpfs " +
                                       base.path().string() + " 2>/dev/null")
                                          .c_str()) != 0) {
    GTEST_SKIP() << "needs root to mount a file system of few inodes";
  }
  const std::unique_ptr<const TempDir, std::function<void(const TempDir*)>> mounted(
      &base, [](const TempDir* dir) { ::umount(dir->path().c_str()); });
  Put(base.path() / "OLD.BSV", {1, 2});
  // Every inode taken.
  for (int i = 0; std::ofstream(base.path() / ("F" + std::to_string(i))); ++i) {
  }
  DosDir dir(base.path());
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("OLD.BSV", Bytes{3}); }), err::DiskFull);
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("NEW.BSV", Bytes{3}); }), err::DiskFull);
  EXPECT_EQ(ErrorOf([&] { dir.Touch("NEW.PAL"); }), err::DiskFull);
  EXPECT_EQ(Get(base.path() / "OLD.BSV"), (Bytes{1, 2}));
  EXPECT_EQ(Temporaries(base.path()), std::vector<std::string>{});
}

// While a save writes, another user finds its temporary but cannot read it, whatever the mode
// of the file it replaces; the file then has its own mode again.
TEST(SecondUser, CannotReadASaveWhileItIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to read as a second user";
  TempDir base;
  fs::permissions(base.path(), fs::perms::all);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const struct passwd* nobody = ::getpwnam("nobody");
  const uid_t other = nobody ? nobody->pw_uid : 65534;
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over a file of mode 0644" : "a new file");
    fs::remove(base.path() / "PIC.BSV");
    if (existing) {
      Put(base.path() / "PIC.BSV", {1});
      fs::permissions(base.path() / "PIC.BSV", static_cast<fs::perms>(0644));
    }
    DosDir dir(base.path());
    int read = 0, writes = 0;
    dir.SetStepObserver([&](DosDir::Step step) {
      if (step != DosDir::Step::Write) return;
      ++writes;
      const pid_t child = ::fork();
      if (child == 0) {
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(3);
        int found = 0, readable = 0;
        for (const auto& e : fs::directory_iterator(base.path())) {
          if (!e.path().filename().string().starts_with(".morvin-")) continue;
          ++found;
          const int fd = ::open(e.path().c_str(), O_RDONLY);
          readable += fd >= 0;
          if (fd >= 0) ::close(fd);
        }
        ::_exit(found == 0 ? 2 : readable > 0 ? 1 : 0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      read += WEXITSTATUS(status) == 1;
      EXPECT_NE(WEXITSTATUS(status), 3) << "could not become the second user";
    });
    dir.WriteAll("PIC.BSV", Bytes(100000, 7));
    // A temporary the file system makes without a name cannot even be found.
    EXPECT_GT(writes, 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(fs::status(base.path() / "PIC.BSV").permissions() & fs::perms::mask,
              static_cast<fs::perms>(existing ? 0644 : 0666 & ~mask));
  }
}

// A save gives the file a new identity: a second hard link keeps the old content.
TEST(Attributes, ASecondHardLinkKeepsTheOldContent) {
  TempDir base;
  Put(base.path() / "PIC.BSV", {1, 2});
  fs::create_hard_link(base.path() / "PIC.BSV", base.path() / "COPY.BSV");
  DosDir dir(base.path());
  dir.WriteAll("pic.bsv", Bytes{3});
  EXPECT_EQ(Get(base.path() / "PIC.BSV"), Bytes{3});
  EXPECT_EQ(Get(base.path() / "COPY.BSV"), (Bytes{1, 2}));
}

// Under a file-size limit (ulimit -f 100) a palette save over a 200,000-byte palette fails as
// a full disk does, and the program goes on with its picture: the signal the limit sends is no
// end. Run in a child, where the signal has its default action.
TEST(SizeLimit, ASaveOverTheLimitFailsAsAFullDiskAndTheProgramGoesOn) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    int wrong = 0;
    {
      Scenario s;
      Bytes old(200000);
      for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i);
      s.writeFile("BIG.PAL", old);
      std::string message;
      s.then([] {
        const rlimit limit{100 * 1024, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(64);
      });
      s.type("P\rBIG\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
      s.then([&] { message = s.message(24); });
      s.click(150, 100).move(150, 101);
      s.click(LineButton.x, LineButton.y).move(150, 60);  // and the program goes on
      s.run();
      wrong |= message == "Error Number 61 - Command Cancelled." ? 0 : 1;
      wrong |= s.fileBytes("BIG.PAL") == old ? 0 : 2;
      wrong |= Temporaries(s.dir()).empty() ? 0 : 4;
      wrong |= s.exists("BLOCK.TMP") ? 0 : 8;
    }
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  const int wrong = WEXITSTATUS(status);
  EXPECT_NE(wrong, 64) << "no limit could be set";
  EXPECT_EQ(wrong & 1, 0) << "not reported as error 61";
  EXPECT_EQ(wrong & 2, 0) << "the old palette changed";
  EXPECT_EQ(wrong & 4, 0) << "a temporary was left";
  EXPECT_EQ(wrong & 8, 0) << "the next tool did not start";
}

namespace {

// Calls that only manage the process's memory: the allocator makes them when it likes (under
// AddressSanitizer not the same in every run), and they touch no file.
bool MemoryOnly(long call) {
  return call == SYS_mmap || call == SYS_munmap || call == SYS_mremap || call == SYS_mprotect ||
         call == SYS_madvise || call == SYS_brk;
}

// How a traced run of a child went: the system calls it entered that are not memory-only, by
// number, and whether it ran to its end.
struct Traced {
  std::vector<long> calls;
  bool finished = false;
};

// Runs f in a child that stops at every system call it enters; with kill > 0 the child is
// killed as it enters its kill-th counted one, before that call has done anything.
Traced UnderTrace(const std::function<void()>& f, std::size_t kill = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    f();
    ::_exit(0);
  }
  Traced traced;
  int status = 0;
  ::waitpid(child, &status, 0);
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long deliver = 0;  // the stopping SIGSTOP is not passed on
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, deliver);
    deliver = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal of its own
      continue;
    }
    __ptrace_syscall_info info{};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    if (MemoryOnly(static_cast<long>(info.entry.nr))) continue;
    traced.calls.push_back(static_cast<long>(info.entry.nr));
    if (traced.calls.size() == kill) ::kill(child, SIGKILL);
  }
  traced.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return traced;
}

}  // namespace

// A kill at each system call of a replacement, the work file's (unflushed) and the user
// file's (flushed): the name holds the old or the new complete content at every one, the new
// once it held it, and the next start leaves no temporary.
TEST(KilledReplacement, EveryKillLeavesTheOldOrTheNewFileAndNoTemporaryPastTheNextStart) {
  TempDir base;
  const fs::path file = base.path() / "UNDO2.BSV";
  const Bytes old = PaintedBsv(
      268, 134, [](int x, int) { return x % 7; }, 64004);
  const Bytes fresh = PaintedBsv(
      268, 134, [](int, int y) { return 100 + y % 5; }, 64004);
  for (const auto durability : {DosDir::Durability::Unflushed, DosDir::Durability::Flushed}) {
    SCOPED_TRACE(durability == DosDir::Durability::Flushed ? "flushed" : "unflushed");
    const auto replace = [&] {
      DosDir dir(base.path());
      dir.WriteAll("UNDO2.BSV", fresh, durability);
    };
    Put(file, old);
    const Traced whole = UnderTrace(replace);
    ASSERT_TRUE(whole.finished);
    ASSERT_EQ(Get(file), fresh);
    ASSERT_GT(whole.calls.size(), 10u);
    bool replaced = false;
    for (std::size_t kill = 1; kill <= whole.calls.size(); ++kill) {
      SCOPED_TRACE("killed at call " + std::to_string(kill) + ", system call " +
                   std::to_string(whole.calls[kill - 1]));
      Put(file, old);
      const Traced run = UnderTrace(replace, kill);
      ASSERT_FALSE(run.finished);
      ASSERT_EQ(run.calls, std::vector<long>(whole.calls.begin(), whole.calls.begin() + kill));
      const Bytes now = Get(file);
      EXPECT_TRUE(now == old || now == fresh);
      if (replaced) {
        EXPECT_EQ(now, fresh) << "the old file came back";
      }
      replaced = replaced || now == fresh;
      DosDir(base.path()).RemoveDeadTemporaries();
      EXPECT_EQ(Temporaries(base.path()), std::vector<std::string>{});
      EXPECT_EQ(Get(file), now);
    }
    EXPECT_TRUE(replaced);
  }
}

}  // namespace morvin
