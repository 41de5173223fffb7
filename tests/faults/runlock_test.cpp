// One MORVIN per directory: a second start there is refused before it touches a file, a killed
// run's lock goes with it, and a refused start cannot clean up under a running one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/tempdir.h"
#include "machine/dosfiles.h"
#include "main/commandline.h"

namespace morvin {

namespace {

namespace fs = std::filesystem;

class RunLockTest : public testing::Test {
 protected:
  RunLockTest() {
    fs::create_directories(data_);
    fs::create_directories(work_);
    for (const char* name : {"TOOLS.ICO", "DEFAULT.PAL", "MORVIN.DOC"}) {
      std::ofstream(data_ / name) << name;
    }
  }

  Launch start(const fs::path& dir) {
    out_.str("");
    err_.str("");
    const std::vector<std::string> args{dir.string()};
    const Environment env = [](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "DISPLAY") return ":0";
      return std::nullopt;
    };
    return PrepareStart(args, env, data_, out_, err_);
  }

  TempDir root_{"morvin-runlock-"};
  fs::path data_ = root_.path() / "share";
  fs::path work_ = root_.path() / "work";
  std::ostringstream out_, err_;
};

constexpr const char* Busy = "MORVIN is already running in this directory\n";

}  // namespace

TEST_F(RunLockTest, ASecondStartInTheDirectoryIsRefusedBeforeItTouchesAFile) {
  std::optional<Launch> first = start(work_);
  ASSERT_EQ(first->exitStatus, std::nullopt) << err_.str();
  fs::remove(work_ / "MORVIN.DOC");
  fs::create_directory_symlink(work_, root_.path() / "again");
  // By its own name, by another, and as the current directory.
  for (const fs::path& same : {work_, root_.path() / "again", work_ / "."}) {
    SCOPED_TRACE(same.string());
    const Launch second = start(same);
    EXPECT_EQ(second.exitStatus, std::optional<int>(1));
    EXPECT_EQ(err_.str(), Busy);
    EXPECT_FALSE(fs::exists(work_ / "MORVIN.DOC"));
  }
  // Another directory is another matter.
  fs::create_directory(root_.path() / "other");
  EXPECT_EQ(start(root_.path() / "other").exitStatus, std::nullopt) << err_.str();
  // The run ends, and the next one starts.
  first.reset();
  EXPECT_EQ(start(work_).exitStatus, std::nullopt) << err_.str();
  EXPECT_TRUE(fs::exists(work_ / "MORVIN.DOC"));
}

TEST_F(RunLockTest, AKilledRunsLockGoesWithIt) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const Launch held = start(work_);
    const char done = held.exitStatus ? 'n' : 'y';
    static_cast<void>(::write(ready[1], &done, 1));
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(done, 'y');
  EXPECT_EQ(start(work_).exitStatus, std::optional<int>(1));
  EXPECT_EQ(err_.str(), Busy);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(start(work_).exitStatus, std::nullopt) << err_.str();
}

// A run saves again and again while other starts in its directory try their start-up
// clean-up: refused, none of them can take a temporary from under a save.
TEST_F(RunLockTest, AStartRefusedCannotCleanUpUnderARunningSave) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const Launch held = start(work_);
    const char ready = held.exitStatus ? 'n' : 'y';
    static_cast<void>(::write(report[1], &ready, 1));
    const DosDir dir(work_);
    int failed = 0;
    for (int i = 0; i < 1000; ++i) {
      try {
        dir.WriteAll("PIC.BSV", std::vector<std::uint8_t>(1000, static_cast<std::uint8_t>(i)),
                     DosDir::Durability::Unflushed);
      } catch (const std::exception&) {
        ++failed;
      }
    }
    // Still holding the directory until it is killed.
    const char result = failed == 0 ? 'k' : 'f';
    static_cast<void>(::write(report[1], &result, 1));
    for (;;) ::pause();
  }
  ::close(report[1]);
  char ready = 0;
  ASSERT_EQ(::read(report[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');
  ASSERT_EQ(::fcntl(report[0], F_SETFL, O_NONBLOCK), 0);
  int refused = 0, started = 0;
  char result = 0;
  while (::read(report[0], &result, 1) != 1) {
    const Launch other = start(work_);
    if (other.exitStatus == std::optional<int>(1)) {
      ++refused;
      continue;
    }
    ++started;
    DosDir(work_).RemoveDeadTemporaries();  // what its start-up would do next
  }
  ::close(report[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(started, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(result, 'k') << "a save of the running program failed";
}

}  // namespace morvin
