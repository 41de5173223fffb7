// The program as a command: its answers without a display, and the directory it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/buttons.h"
#include "harness/tempdir.h"
#include "window/session.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;  // -1 when the program did not end within 5 s (it is killed)
  double seconds = 0;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program with these arguments, in an empty directory, with no display in its environment.
Outcome WithoutDisplay(const std::vector<std::string>& args) {
  const fs::path dir = MakeTempDir("morvin-command-");
  const auto begin = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    for (const auto& [fd, name] : {std::pair{1, "out"}, std::pair{2, "err"}}) {
      const int to = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(to, fd);
      close(to);
    }
    std::vector<char*> argv{const_cast<char*>(MORVIN_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(MORVIN_EXE, argv.data());
    _exit(127);
  }
  Outcome run;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(5)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      fs::remove_all(dir);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = Slurp(dir / "out");
  run.err = Slurp(dir / "err");
  fs::remove(dir / "out");
  fs::remove(dir / "err");
  EXPECT_TRUE(fs::is_empty(dir)) << "the program left files in its directory";
  fs::remove_all(dir);
  return run;
}

TEST(Command, AnswersWithoutADisplayInWellUnderASecond) {
  const std::string version = std::string("morvin ") + MORVIN_VERSION + "\n";
  const std::string noDisplay =
      "morvin: no display: MORVIN needs a graphical session (neither DISPLAY nor "
      "WAYLAND_DISPLAY is set)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err only its first line for a wrong command line
  };
  for (const Case& c : std::vector<Case>{
           {{}, 1, "", noDisplay},
           {{"."}, 1, "", noDisplay},
           {{"--version"}, 0, version, ""},
           {{"--bogus"}, 2, "", "morvin: unknown option '--bogus'\n"},
       }) {
    const Outcome run = WithoutDisplay(c.args);
    const std::string what = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_LT(run.seconds, 0.5) << what;
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << what;
  }
  const Outcome help = WithoutDisplay({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: morvin [DIRECTORY]\n", 0), 0u) << help.out;
}

// A child's end: its status (128 + the signal when one ended it) and what it wrote on stderr.
struct Ended {
  int status = -1;
  std::string err;
};

// Runs the program with stdout on a pipe whose reader has gone, or, with closedPipe false, on
// /dev/null; as the user nobody when asNobody; with DISPLAY set to a display that is not there.
Ended RunChild(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd,
               bool closedPipe, bool asNobody) {
  const fs::path errFile = MakeTempDir("morvin-err-") / "err";
  int pipeEnds[2] = {-1, -1};
  if (closedPipe && pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int out = closedPipe ? pipeEnds[1] : open("/dev/null", O_WRONLY);
    if (closedPipe) close(pipeEnds[0]);  // the reader gone before the first write
    dup2(out, 1);
    const int to = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(to, 2);
    setenv("DISPLAY", ":97", 1);
    unsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> all;
    if (asNobody) all = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    all.push_back(exe);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (closedPipe) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ended e;
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  e.err = Slurp(errFile);
  fs::remove_all(errFile.parent_path());
  return e;
}

// --help and --version whose reader has gone (`| head -1` done, `| grep -q` satisfied) end
// quietly with status 0, never by SIGPIPE.
TEST(Command, HelpAndVersionEndQuietlyOnAClosedPipe) {
  for (const char* exe : {MORVIN_EXE, MORVIN_CONVERT_EXE}) {
    for (const char* arg : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(exe) + " " + arg);
      const Ended e = RunChild(exe, {arg}, fs::temp_directory_path(), true, false);
      EXPECT_EQ(e.status, 0);
      EXPECT_EQ(e.err, "");
    }
  }
}

// Every failure at start is one line naming the file and the reason, and status 1: data files
// the user cannot read (an installed copy under umask 077), a directory the user cannot write,
// a display that is not there. Run as a second user, so the permissions hold.
TEST(Command, EachStartFailureIsOneLineNamingTheFileAndTheReason) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as a second user";
  }
  struct Case {
    const char* what;
    fs::perms share, tools;  // of the installed share/morvin and its TOOLS.ICO
    bool workWritable;
    std::string expected;  // after "morvin: " or "MORVIN: ", with <share> and <work> filled in
  };
  const fs::perms dirOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
  const fs::perms fileOpen = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
  const Case cases[] = {
      {"the installed folder closed", fs::perms::owner_all, fileOpen, true,
       "morvin: <share>/TOOLS.ICO: Permission denied"},
      {"the toolbar picture closed", dirOpen, fs::perms::owner_read | fs::perms::owner_write, true,
       "morvin: <share>/TOOLS.ICO: Permission denied"},
      {"the directory not the user's", dirOpen, fileOpen, false,
       "morvin: <work>: Permission denied"},
      {"no display", dirOpen, fileOpen, true, "MORVIN: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = MakeTempDir("morvin-install-");
    fs::permissions(root, dirOpen);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "morvin");
    const fs::path share = root / "share" / "morvin";
    const fs::path work = root / "work";
    fs::create_directory(work);
    fs::copy_file(MORVIN_EXE, root / "bin" / "morvin");
    for (const char* f : {"TOOLS.ICO", "DEFAULT.PAL", "MORVIN.DOC"}) {
      fs::copy_file(fs::path(MORVIN_DATA_DIR) / f, share / f);
      fs::permissions(share / f, fileOpen);
    }
    fs::permissions(share / "TOOLS.ICO", c.tools);
    fs::permissions(share, c.share);
    if (c.workWritable) {
      ASSERT_EQ(chown(work.c_str(), 65534, 65534), 0);
    } else {
      fs::permissions(work, dirOpen);
    }
    const Ended e =
        RunChild((root / "bin" / "morvin").string(), {work.string()}, root, false, true);
    std::string expected = c.expected;
    for (const auto& [key, value] : {std::pair{"<share>", share}, std::pair{"<work>", work}}) {
      if (const auto at = expected.find(key); at != std::string::npos) {
        expected.replace(at, std::string(key).size(), value.string());
      }
    }
    EXPECT_EQ(e.status, 1);
    // Libraries may say their own word first; MORVIN's is one line, the last.
    const std::string last = e.err.substr(e.err.rfind('\n', e.err.size() - 2) + 1);
    EXPECT_EQ(last.substr(0, expected.size()), expected) << e.err;
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << e.err;
    EXPECT_EQ(e.err.find("terminate called"), std::string::npos) << e.err;
    fs::remove_all(root);
  }
}

// Started elsewhere with an empty directory as its argument, the program copies in what it needs,
// works and keeps its files there, and touches nothing where it was started.
TEST(Command, StartsInTheDirectoryItIsGiven) {
  WindowSession w(24, WindowSession::Start::DirectoryArgument);
  for (const char* file : {"TOOLS.ICO", "DEFAULT.PAL", "MORVIN.DOC"}) {
    EXPECT_EQ(Slurp(w.dir() / file), Slurp(fs::path(MORVIN_DATA_DIR) / file)) << file;
  }
  const ToolbarButton& line = ToolbarButtons[10];
  EXPECT_TRUE(w.white(line.at.x - 6, line.at.y + 5));  // the toolbar, from the copied TOOLS.ICO
  EXPECT_TRUE(fs::exists(w.dir() / "UNDO.BSV"));
  const ToolbarButton& quit = ToolbarButtons[0];
  w.click(quit.at.x, quit.at.y, 0.1);
  w.pause(0.3);
  w.click(200, 100, 0.1);
  EXPECT_EQ(w.waitForExit(), 0);
  EXPECT_EQ(w.output(), "MORVIN has ended. Your pictures are in " + w.dir().string() + ".\n");
  for (const auto& e : fs::directory_iterator(w.startedIn())) {
    const auto name = e.path().filename();
    EXPECT_TRUE(name == "stdout.txt" || name == "stderr.txt") << e.path();
  }
}

}  // namespace

}  // namespace morvin
