// The program as a command: its answers without a display, the directory it is given, and the
// screenshot of the menu entry's metainfo, taken from the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spng.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/buttons.h"
#include "window/session.h"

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
  std::string templ = (fs::temp_directory_path() / "morvin-command-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path dir = templ;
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
  for (const auto& e : fs::directory_iterator(w.startedIn())) {
    const auto name = e.path().filename();
    EXPECT_TRUE(name == "stdout.txt" || name == "stderr.txt") << e.path();
  }
}

struct Rgb {
  int r, g, b;
};

Rgb At(const WindowSession::Capture& c, int x, int y) {
  const auto i = static_cast<std::size_t>((y * c.width + x) * 3);
  return {c.rgb[i], c.rgb[i + 1], c.rgb[i + 2]};
}

void WritePng(const WindowSession::Capture& c, const fs::path& path) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                          spng_ctx_free);
  ASSERT_TRUE(ctx);
  std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "wb"), fclose);
  ASSERT_TRUE(file) << path;
  spng_set_png_file(ctx.get(), file.get());
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(c.width);
  ihdr.height = static_cast<std::uint32_t>(c.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx.get(), &ihdr);
  ASSERT_EQ(
      spng_encode_image(ctx.get(), c.rgb.data(), c.rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
      0);
}

// The metainfo's screenshot: a small picture painted as a person paints it, the window read
// back and written as a PNG into the build tree.
TEST(Command, PaintsTheScreenshot) {
  WindowSession w;
  w.resize(960, 720);
  // Colours by their swatch in the strip's first bank.
  const auto colour = [&](int index) {
    w.click(70 + 19 * (index % 8), index < 8 ? 154 : 172, 0.08);
    w.pause(0.1);
  };
  const auto drag = [&](int x1, int y1, int x2, int y2) {
    w.move(x1, y1);
    w.pause(0.05);
    w.down();
    for (int i = 1; i <= 6; ++i) {
      w.move(x1 + (x2 - x1) * i / 6, y1 + (y2 - y1) * i / 6);
      w.pause(0.03);
    }
    w.up();
    w.pause(0.05);
    w.move(x2 + 1, y2 + 1);
    w.pause(0.15);
  };
  const ToolbarButton& box = ToolbarButtons[2];
  const ToolbarButton& circle = ToolbarButtons[9];
  const ToolbarButton& line = ToolbarButtons[10];
  w.click(box.at.x, box.at.y, 0.1, 3);  // filled boxes
  colour(1);
  drag(51, 1, 318, 95);  // sky
  colour(2);
  drag(51, 96, 318, 134);  // grass
  colour(4);
  drag(150, 70, 200, 110);  // a house
  colour(6);
  drag(168, 88, 182, 110);  // its door
  w.click(circle.at.x, circle.at.y, 0.1);
  colour(14);
  drag(270, 30, 285, 30);  // the sun
  w.click(line.at.x, line.at.y, 0.1);
  colour(12);
  drag(145, 70, 175, 45);  // the roof
  drag(175, 45, 205, 70);
  w.move(250, 120);
  w.pause(0.3);

  const WindowSession::Capture shot = w.capture();
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  // As shown: blue sky, green grass, the red house, the black beside the message rows.
  const auto near = [](Rgb got, Rgb want) {
    return std::abs(got.r - want.r) < 40 && std::abs(got.g - want.g) < 40 &&
           std::abs(got.b - want.b) < 40;
  };
  const auto point = [&](int x, int y) { return At(shot, x * 3 + 1, y * 36 / 10 + 1); };
  EXPECT_TRUE(near(point(100, 40), {0, 0, 170}));
  EXPECT_TRUE(near(point(100, 120), {0, 170, 0}));
  EXPECT_TRUE(near(point(155, 100), {170, 0, 0}));
  EXPECT_TRUE(near(point(300, 195), {0, 0, 0}));
  const fs::path dir = MORVIN_SCREENSHOT_DIR;
  fs::create_directories(dir);
  WritePng(shot, dir / "morvin.png");
  EXPECT_GT(fs::file_size(dir / "morvin.png"), 1000u);
}

}  // namespace
