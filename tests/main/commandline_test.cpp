// The command line of the window program and the directory it prepares, without a window.
#include "main/commandline.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/tempdir.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// must tell the two apart ask fs::exists as well.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent directories first, which lets a test write below home_ although the fixture
// never creates it. An existing file is replaced.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own root with a filled data directory and an empty work directory. The home
// directory is only named, not made, so a test can see whether a start created it.
class CommandLine : public ::testing::Test {
 protected:
  CommandLine() {
    Write(data_ / "TOOLS.ICO", "toolbar");
    Write(data_ / "DEFAULT.PAL", "palette");
    Write(data_ / "MORVIN.DOC", "manual");
    fs::create_directories(work_);
    vars_ = {{"DISPLAY", ":0"}, {"HOME", home_.string()}};
  }
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  ~CommandLine() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The returned function looks into vars_ at each call, so later changes to the map show through
  // it, and it must not outlive the fixture. A variable set to "" comes back as an empty string,
  // an unset one as nullopt.
  Environment env() const {
    return [this](const char* name) -> std::optional<std::string> {
      const auto it = vars_.find(name);
      if (it == vars_.end()) return std::nullopt;
      return it->second;
    };
  }

  // Both streams are emptied first, so the expectations after a call see the output of that call
  // alone.
  Launch start(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return PrepareStart(args, env(), data_, out_, err_);
  }

  // The three paths below are built from root_ by their initialisers, which run in the order of
  // declaration, so root_ has to stay first.
  fs::path root_ = MakeTempDir("morvin-command-");
  fs::path data_ = root_ / "share";
  fs::path work_ = root_ / "work";
  fs::path home_ = root_ / "home";
  std::map<std::string, std::string> vars_;
  std::ostringstream out_, err_;
};

TEST_F(CommandLine, HelpAndVersionAnswerWithoutADisplayAndTouchNothing) {
  vars_.clear();
  // The last case shows that --version answers even with an unknown option after it, and the third
  // that a directory before it does not turn the call into a start.
  for (const auto& [args, shown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--help"}, "Usage: morvin [DIRECTORY]"},
           {{"-h"}, "Usage: morvin [DIRECTORY]"},
           {{work_.string(), "--version"}, std::string("morvin ") + MORVIN_VERSION + "\n"},
           {{"--version", "--bogus"}, std::string("morvin ") + MORVIN_VERSION + "\n"}}) {
    const Launch s = start(args);
    EXPECT_EQ(s.exitStatus, 0) << args[0];
    EXPECT_NE(out_.str().find(shown), std::string::npos) << out_.str();
    EXPECT_EQ(err_.str(), "");
  }
  EXPECT_TRUE(fs::is_empty(work_));
}

TEST_F(CommandLine, AWrongCommandLineIsStatusTwoWithTheReasonAndTheUsage) {
  for (const auto& [args, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--bogus"}, "morvin: unknown option '--bogus'\n"},
           {{"-x", work_.string()}, "morvin: unknown option '-x'\n"},
           {{work_.string(), home_.string()}, "morvin: one directory only\n"},
           {{"--pictures", work_.string()}, "morvin: --pictures or a directory, not both\n"}}) {
    const Launch s = start(args);
    EXPECT_EQ(s.exitStatus, 2) << args[0];
    EXPECT_EQ(err_.str(), reason + "Usage: morvin [--pictures | DIRECTORY]  (morvin --help)\n");
    EXPECT_EQ(out_.str(), "");
  }
  // Two of the cases name the work directory first or last beside the mistake, and it still
  // receives no files.
  EXPECT_TRUE(fs::is_empty(work_));
}

TEST_F(CommandLine, NoDisplayIsStatusOneBeforeAnythingIsTouched) {
  // Unset and empty count alike: no variables, an empty DISPLAY, and both variables empty all mean
  // no display.
  for (const auto& display : std::vector<std::map<std::string, std::string>>{
           {}, {{"DISPLAY", ""}}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}}) {
    vars_ = display;
    // The map was replaced as a whole. With HOME back in it, --pictures has a place to go, so the
    // missing display is the one reason left to fail.
    vars_["HOME"] = home_.string();
    EXPECT_EQ(start({"--pictures"}).exitStatus, 1);
    EXPECT_EQ(err_.str(),
              "morvin: no display: MORVIN needs a graphical session (neither DISPLAY nor "
              "WAYLAND_DISPLAY is set)\n");
    EXPECT_FALSE(fs::exists(home_));
  }
  // Any window system, or a driver the user names, is for the window host to try.
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    // One variable at a time, and no HOME, which a start with a named directory does not need. A
    // status of nullopt means the program should go on.
    vars_ = {{var, "x"}};
    EXPECT_EQ(start({work_.string()}).exitStatus, std::nullopt) << var << ": " << err_.str();
  }
}

TEST_F(CommandLine, TheDirectoryGetsTheFilesItLacksAndKeepsItsOwn) {
  // The lower-case name must count as DEFAULT.PAL, or the start would put a second palette beside
  // the user's.
  Write(work_ / "default.pal", "the user's palette");
  {
    const Launch s = start({work_.string()});
    ASSERT_EQ(s.exitStatus, std::nullopt) << err_.str();
    EXPECT_EQ(s.directory, work_);
  }
  EXPECT_EQ(Read(work_ / "TOOLS.ICO"), "toolbar");
  EXPECT_EQ(Read(work_ / "MORVIN.DOC"), "manual");
  EXPECT_EQ(Read(work_ / "default.pal"), "the user's palette");
  EXPECT_FALSE(fs::exists(work_ / "DEFAULT.PAL"));
  // A second start leaves what is there, however it came.
  Write(work_ / "TOOLS.ICO", "kept");
  // The "--" is accepted in front of the directory and is not taken for a directory itself.
  ASSERT_EQ(start({"--", work_.string()}).exitStatus, std::nullopt);
  EXPECT_EQ(Read(work_ / "TOOLS.ICO"), "kept");
  // TOOLS.ICO, MORVIN.DOC and default.pal make three; a leftover or a second palette would make
  // four.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 3);
}

TEST_F(CommandLine, NoDirectoryIsTheCurrentOne) {
  const fs::path before = fs::current_path();
  fs::current_path(work_);
  const Launch s = start({});
  // The current directory belongs to the whole process, so it is put back before an ASSERT can
  // leave the test.
  fs::current_path(before);
  ASSERT_EQ(s.exitStatus, std::nullopt) << err_.str();
  // Resolved after the change back, so a relative result such as "." would name the wrong place
  // and fail. Both sides are canonical because the temporary path may itself run through links.
  EXPECT_EQ(fs::canonical(s.directory), fs::canonical(work_));
  EXPECT_TRUE(fs::exists(work_ / "TOOLS.ICO"));
}

TEST_F(CommandLine, ADirectoryThatCannotBeUsedIsStatusOne) {
  const fs::path missing = root_ / "missing";
  EXPECT_EQ(start({missing.string()}).exitStatus, 1);
  EXPECT_EQ(err_.str(), "morvin: " + missing.string() + ": no such directory\n");
  EXPECT_FALSE(fs::exists(missing));

  Write(root_ / "file", "x");
  EXPECT_EQ(start({(root_ / "file").string()}).exitStatus, 1);

  // A name that leads out of the directory is never written through.
  fs::create_symlink(root_ / "outside", work_ / "TOOLS.ICO");
  EXPECT_EQ(start({work_.string()}).exitStatus, 1);
  EXPECT_EQ(err_.str(),
            "morvin: " + (work_ / "TOOLS.ICO").string() +
                ": cannot be written there (a link that leads out of the directory, or a name it "
                "refuses)\n");
  // The link pointed at a name that did not exist, so a copy that followed it would have created
  // this file.
  EXPECT_FALSE(fs::exists(root_ / "outside"));
}

TEST_F(CommandLine, PicturesIsMorvinInThePicturesFolderMadeOnFirstStart) {
  const std::string home = home_.string();
  struct Case {
    std::string userDirs;  // the line of user-dirs.dirs, none when empty
    std::string envVar;    // XDG_PICTURES_DIR in the environment
    fs::path expected;
  };
  // $HOME is replaced only as a whole word, so "$HOMEWORK" falls back to the home directory, as
  // does the unquoted relative value. Escaped quotes lose their backslashes. In the last case the
  // file wins over the environment: Bilder, not /elsewhere.
  for (const Case& c : std::vector<Case>{
           {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", "", home_ / "Bilder/MORVIN"},
           {"XDG_PICTURES_DIR=\"/srv/pics\"", "", "/srv/pics/MORVIN"},
           {"XDG_PICTURES_DIR=\"$HOME/My \\\"Art\\\"\"", "", home_ / "My \"Art\"/MORVIN"},
           {"XDG_PICTURES_DIR=\"$HOME/\"", "", home_ / "MORVIN"},  // switched off
           {"XDG_PICTURES_DIR=\"$HOMEWORK\"", "", home_ / "MORVIN"},
           {"XDG_PICTURES_DIR=relative", "", home_ / "MORVIN"},
           {"", "", home_ / "MORVIN"},
           {"", home + "/Fotos", home_ / "Fotos/MORVIN"},
           {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/elsewhere", home_ / "Bilder/MORVIN"}}) {
    // Removes the user-dirs.dirs of the case before, which would otherwise answer for the cases
    // that have none.
    fs::remove_all(home_);
    vars_.erase("XDG_PICTURES_DIR");
    if (!c.envVar.empty()) vars_["XDG_PICTURES_DIR"] = c.envVar;
    if (!c.userDirs.empty()) {
      // The line under test stands after a comment and another entry, so the lookup has to pass
      // over both.
      Write(home_ / ".config/user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.userDirs + "\n");
    }
    // Asked directly, because a start with --pictures makes the folder, and one case lies in /srv,
    // outside the test's root.
    EXPECT_EQ(PicturesFolder(env()), c.expected) << c.userDirs << " " << c.envVar;
  }

  fs::remove_all(home_);
  vars_.erase("XDG_PICTURES_DIR");
  // The home directory has just been removed, so the Pictures entry can come only from the
  // directory this variable names.
  vars_["XDG_CONFIG_HOME"] = (root_ / "config").string();
  Write(root_ / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
  const Launch s = start({"--pictures"});
  ASSERT_EQ(s.exitStatus, std::nullopt) << err_.str();
  EXPECT_EQ(s.directory, home_ / "Pictures/MORVIN");
  // Neither the home directory nor Pictures existed, so the start made the whole path before
  // copying.
  EXPECT_EQ(Read(home_ / "Pictures/MORVIN/DEFAULT.PAL"), "palette");

  vars_.erase("HOME");
  EXPECT_EQ(start({"--pictures"}).exitStatus, 1);
  EXPECT_EQ(err_.str(), "morvin: --pictures: HOME is not set\n");
}

TEST_F(CommandLine, TheDataFilesAreFoundFromTheExecutable) {
  fs::create_directories(root_ / "usr/bin");
  // While share/morvin does not exist beside bin, the executable's own directory is the answer;
  // once it is made, it is preferred.
  EXPECT_EQ(DataDirectory(root_ / "usr/bin/morvin"), root_ / "usr/bin");  // a build tree
  fs::create_directories(root_ / "usr/share/morvin");
  EXPECT_EQ(DataDirectory(root_ / "usr/bin/morvin"), root_ / "usr/share/morvin");
  EXPECT_EQ(DataDirectory(""), fs::path());
  // With no place known, nothing is taken from wherever the program happens to run.
  const fs::path before = fs::current_path();
  // This directory holds all three data files, so an empty data path taken as relative would find
  // them and copy them into work_.
  fs::current_path(data_);
  const std::vector<std::string> args{work_.string()};
  // Calls PrepareStart itself, since start() would pass data_. Missing data files do not stop the
  // start.
  const Launch s = PrepareStart(args, env(), DataDirectory(""), out_, err_);
  fs::current_path(before);
  EXPECT_EQ(s.exitStatus, std::nullopt);
  EXPECT_TRUE(fs::is_empty(work_));
}

}  // namespace

}  // namespace morvin
