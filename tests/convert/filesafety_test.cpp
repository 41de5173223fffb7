// morvin-convert never eats its input and writes all its outputs or none, as a process: standard
// input and output that are files of the command, --out outputs that are later inputs, another
// user's file in a sticky directory, a bind-mounted file, and the ending signals.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/convert_run.h"
#include "convert/encode_test_util.h"
#include "convert/files.h"
#include "formats/bsv.h"
#include "harness/tempdir.h"

extern char** environ;

namespace morvin {

namespace {

using namespace convert_run;

struct Shell {
  int status = -1;
  std::string err;
};

// The command run by the shell in `dir`, with $C the converter; its standard error kept.
Shell RunIn(const fs::path& dir, const std::string& command,
            const std::string& converter = MORVIN_CONVERT_EXE) {
  const std::string line = "cd '" + dir.string() + "' && C='" + converter + "' && " + command +
                           " 2>'" + (dir / ".err").string() + "'";
  const int raw = std::system(line.c_str());
  Shell r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const Bytes err = Read(dir / ".err");
  r.err.assign(err.begin(), err.end());
  fs::remove(dir / ".err");
  return r;
}

// Every file under `dir` by its path: a regular file's bytes, a link's target.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      const Bytes b = Read(e.path());
      files[name] = std::string(b.begin(), b.end());
    }
  }
  return files;
}

bool AnyTemporary(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(".morvin-convert-")) return true;
  }
  return false;
}

Bytes SmallPng(std::uint32_t seed) {
  std::vector<Rgba> px;
  for (int i = 0; i < 64; ++i) {
    seed = seed * 1664525u + 1013904223u;
    px.push_back({static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                  static_cast<std::uint8_t>(seed >> 8), 255});
  }
  return RgbaPng(8, 8, px);
}

Bytes SmallBsv() {
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes block = MakeBlock(4, 2, pixels);
  return BsvFile(block, block.size());
}

TEST(ConvertFileSafety, NoOutputReplacesAnInputByAnyNameOrStream) {
  const struct {
    const char* command;
    int status;
    const char* message;  // in the error; for a command that works, the files it makes
  } cases[] = {
      {"$C IN.BSV - --to png 1<>IN.BSV", 2, "standard output (-) is also an input (IN.BSV)"},
      {"$C - S.png < S.png", 2, "S.png is also an input (standard input (-))"},
      {"$C - - --from png --to png < S.png 1<>S.png", 2, "standard output (-) is also an input"},
      {"$C --palette P.PAL IN.BSV - --to png 1<>P.PAL", 2, "standard output (-) is also an input"},
      {"$C --out out hero.png out/hero.BSV", 2, "out/hero.BSV is also an input"},
      {"$C --out out X.BSV Y.png", 2, "out/X.png is also an input (Y.png)"},
      {"$C --out out Z.BSV Y.png", 2, "out/Z.png is also an input (Y.png)"},
      // The same streams and names where nothing is eaten.
      {"$C IN.BSV - --to png > shown.png", 0, "shown.png"},
      {"$C - NEW.BSV < S.png", 0, "NEW.BSV NEW.PAL"},
      {"$C --out out hero.png", 0, "out/hero.BSV out/hero.PAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir tmp("morvin-convert-safety-");
    const fs::path& dir = tmp.path();
    Write(dir / "S.png", SmallPng(1));
    Write(dir / "hero.png", SmallPng(2));
    Write(dir / "Y.png", SmallPng(3));
    Write(dir / "IN.BSV", SmallBsv());
    Write(dir / "X.BSV", SmallBsv());
    Write(dir / "Z.BSV", SmallBsv());
    Write(dir / "P.PAL", PalFile(DistinctPalette()));
    fs::create_directory(dir / "out");
    Write(dir / "out/hero.BSV", SmallBsv());
    fs::create_symlink("../Y.png", dir / "out/X.png");
    fs::create_hard_link(dir / "Y.png", dir / "out/Z.png");
    const std::map<std::string, std::string> before = Snapshot(dir);
    const Shell r = RunIn(dir, c.command);
    ASSERT_EQ(r.status, c.status) << r.err;
    EXPECT_FALSE(AnyTemporary(dir));
    std::map<std::string, std::string> after = Snapshot(dir);
    if (c.status != 0) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(after, before);
      continue;
    }
    // Only the files made changed.
    std::map<std::string, std::string> kept = before;
    std::istringstream made(c.message);
    for (std::string name; made >> name;) {
      EXPECT_EQ(after.count(name), 1u) << name;
      after.erase(name);
      kept.erase(name);
    }
    EXPECT_EQ(after, kept);
  }
}

TEST(ConvertFileSafety, ADirectoryThatTakesAnOutputsNameStopsEveryRename) {
  Scratch dir;
  std::istringstream in;
  std::ostringstream out;
  {
    FileSet files(in, out);
    const Bytes bsv = SmallBsv();
    files.Write("A.BSV", bsv, FileSet::Role::Named, false);
    files.Write("A.PAL", PalFile(DistinctPalette()), FileSet::Role::Side, false, "A.BSV");
    // Made after the outputs were written and before they are renamed.
    fs::create_directory("A.PAL");
    try {
      files.Commit();
      ADD_FAILURE() << "committed over a directory";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file, "A.PAL");
      EXPECT_NE(e.reason.find("is a directory"), std::string::npos) << e.reason;
    }
    EXPECT_FALSE(fs::exists("A.BSV"));
  }
  EXPECT_FALSE(AnyTemporary(dir.path()));
  EXPECT_TRUE(fs::is_directory("A.PAL"));
}

// Root only: another user (nobody) in a sticky world-writable directory that holds root's files.
class AsSecondUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    fs::permissions(tmp_.path(), fs::perms(0755));
    fs::copy_file(MORVIN_CONVERT_EXE, converter_);
    fs::permissions(converter_, fs::perms(0755));
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms(01777));
    Write(shared_ / "hero.png", SmallPng(4));
    Write(shared_ / "HERO.PAL", PalFile(DistinctPalette()));
    fs::permissions(shared_ / "HERO.PAL", fs::perms(0666));
  }
  Shell AsNobody(const std::string& args) {
    return RunIn(shared_, "setpriv --reuid=nobody --regid=nogroup --clear-groups $C " + args,
                 converter_.string());
  }
  TempDir tmp_{"morvin-convert-users-"};
  fs::path converter_ = tmp_.path() / "morvin-convert";
  fs::path shared_ = tmp_.path() / "shared";
};

TEST_F(AsSecondUser, AnotherUsersFileInAStickyDirectoryStopsTheCommandBeforeAnyRename) {
  const std::map<std::string, std::string> before = Snapshot(shared_);
  const Shell r = AsNobody("hero.png HERO.BSV");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("HERO.PAL: cannot be written: Operation not permitted"), std::string::npos)
      << r.err;
  // Nothing new, root's palette as it was, no temporary of nobody's left.
  EXPECT_EQ(Snapshot(shared_), before);
  // Files of nobody's own are written there, and root may replace root's.
  ASSERT_EQ(AsNobody("hero.png MINE.BSV").status, 0);
  EXPECT_TRUE(fs::exists(shared_ / "MINE.PAL"));
  ASSERT_EQ(AsNobody("hero.png MINE.BSV").status, 0);
  const Shell root = RunIn(shared_, "$C hero.png HERO.BSV", converter_.string());
  EXPECT_EQ(root.status, 0) << root.err;
  EXPECT_FALSE(AnyTemporary(shared_));
}

TEST(ConvertFileSafety, AFileMountedOnAnOutputStopsTheCommandBeforeAnyRename) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
  TempDir tmp("morvin-convert-mount-");
  const fs::path& dir = tmp.path();
  Write(dir / "hero.png", SmallPng(5));
  Write(dir / "HERO.PAL", PalFile(DistinctPalette()));
  Write(dir / "OTHER.PAL", Bytes(10, 7));
  if (::mount((dir / "OTHER.PAL").c_str(), (dir / "HERO.PAL").c_str(), nullptr, MS_BIND, nullptr) !=
      0) {
    GTEST_SKIP() << "cannot bind-mount here";
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir / "HERO.PAL"};
  const std::map<std::string, std::string> before = Snapshot(dir);
  const Shell r = RunIn(dir, "$C hero.png HERO.BSV");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("HERO.PAL: cannot be written: Device or resource busy"), std::string::npos)
      << r.err;
  EXPECT_EQ(Snapshot(dir), before);
}

TEST(ConvertFileSafety, AnEndingSignalLeavesEveryOutputOrNoneAndNoTemporary) {
  TempDir tmp("morvin-convert-signal-");
  const fs::path& dir = tmp.path();
  // Eight photo-like pictures, each a new palette's work: long enough to be stopped midway.
  std::vector<std::string> args = {MORVIN_CONVERT_EXE, "--out", (dir / "out").string()};
  for (int k = 0; k < 8; ++k) {
    const Bytes rgb = encode::PhotoRgb(320, 200, 1 + k * 0.3);
    std::vector<Rgba> px;
    for (std::size_t i = 0; i < rgb.size(); i += 3) px.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    const fs::path name = dir / ("p" + std::to_string(k) + ".png");
    Write(name, RgbaPng(320, 200, px));
    args.push_back(name.string());
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The run, stopped after `delay` (never, when negative): its status.
  auto run = [&](int signal, std::chrono::microseconds delay) {
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);
      ::kill(pid, signal);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
  };
  // The shortest of three whole runs, so that the stops below come while one works.
  auto whole = std::chrono::microseconds::max();
  for (int k = 0; k < 3; ++k) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(0, std::chrono::microseconds(-1)), 0);
    whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start));
    ASSERT_EQ(Snapshot(dir / "out").size(), 16u);
  }
  // Stopped at every tenth of the run, by each of the signals.
  int stopped = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (int tenth = 1; tenth <= 10; ++tenth) {
      SCOPED_TRACE(std::to_string(signal) + " at " + std::to_string(tenth) + "/10");
      const int status = run(signal, whole * tenth / 10);
      EXPECT_FALSE(AnyTemporary(dir / "out"));
      const std::size_t outputs = Snapshot(dir / "out").size();
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(outputs == 0 || outputs == 16) << outputs << " outputs";
        ++stopped;
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(outputs, 16u);
      }
    }
  }
  // The early ones at least stopped it while it worked.
  EXPECT_GE(stopped, 3);
}

}  // namespace

}  // namespace morvin
