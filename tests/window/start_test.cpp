// The program as a command: its answers without a display, and the directory it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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
