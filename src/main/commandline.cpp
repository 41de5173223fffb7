#include "main/commandline.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "formats/errors.h"
#include "formats/ownfiles.h"
#include "machine/dosfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

constexpr const char* UsageLine = "Usage: morvin [--pictures | DIRECTORY]  (morvin --help)";

constexpr const char* HelpText =
    R"(Usage: morvin [DIRECTORY]
       morvin --pictures
MORVIN, a paint program for the pictures of QuickBasic programs, in a window.
It works on the pictures in DIRECTORY (the current directory when none is
given) and keeps its work files there. The toolbar picture TOOLS.ICO, the
default palette DEFAULT.PAL and the manual MORVIN.DOC are copied in when the
directory has none.

  --pictures     work in the folder MORVIN of your pictures folder
                 (xdg-user-dir PICTURES), or ~/MORVIN when there is none; it is
                 made when missing
  -h, --help     show this help and exit
  --version      show the version and exit

Exit status: 0 after Quit or a closed window, 1 when MORVIN cannot start (no
display, a directory it cannot use), 2 for a wrong command line. The manual:
MORVIN.DOC, man morvin.
)";

bool Set(const Environment& env, const char* name) {
  const auto value = env(name);
  return value && !value->empty();
}

// A value of user-dirs.dirs: "$HOME/..." or an absolute path in double quotes, with the
// shell's backslash escapes. Empty for any other form, which the format does not allow.
std::string UserDirValue(const std::string& quoted, const fs::path& home) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return {};
  std::string value;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    value.push_back(quoted[i]);
  }
  if (value.starts_with("$HOME")) {
    const std::string rest = value.substr(5);
    if (!rest.empty() && rest.front() != '/') return {};
    return home.string() + rest;
  }
  return value.starts_with('/') ? value : std::string{};
}

// The pictures folder as xdg-user-dir reports it: user-dirs.dirs first, then the environment;
// empty when none is set or it is the home directory itself.
fs::path UserPicturesDir(const Environment& env, const fs::path& home) {
  const auto configHome = env("XDG_CONFIG_HOME");
  const fs::path config =
      configHome && !configHome->empty() ? fs::path(*configHome) : home / ".config";
  std::string found;
  std::ifstream dirs(config / "user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    constexpr std::string_view Key = "XDG_PICTURES_DIR=";
    if (line.starts_with(Key)) found = UserDirValue(line.substr(Key.size()), home);
  }
  if (found.empty()) {
    if (const auto fromEnv = env("XDG_PICTURES_DIR")) found = *fromEnv;
  }
  if (found.empty()) return {};
  fs::path pictures = fs::path(found).lexically_normal();
  if (pictures == home.lexically_normal() || pictures == (home / "").lexically_normal()) {
    return {};
  }
  return pictures;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies in each data file the directory lacks (whatever the case of its name there), each
// in one step, so a start cut short never leaves a part of one.
void ProvideDataFiles(const fs::path& dataDir, const fs::path& directory) {
  if (dataDir.empty()) return;
  const DosDir dir(directory);
  for (const char* name : DataFiles) {
    const fs::path source = dataDir / name;
    if (dir.Exists(name) || !fs::is_regular_file(source)) continue;
    dir.WriteAll(name, ReadFile(source));
  }
}

// Where the program works: the directory named, the current one, or the pictures folder.
struct Choice {
  std::optional<fs::path> directory;
  bool pictures = false;
};

}  // namespace

Environment ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

fs::path PicturesFolder(const Environment& env) {
  const auto home = env("HOME");
  if (!home || home->empty()) return {};
  const fs::path pictures = UserPicturesDir(env, *home);
  return (pictures.empty() ? fs::path(*home) : pictures) / "MORVIN";
}

fs::path DataDirectory(const fs::path& executable) {
  if (!executable.is_absolute()) return {};  // not known
  fs::path bin = executable.parent_path();
  fs::path installed = bin.parent_path() / "share" / "morvin";
  if (fs::is_directory(installed)) return installed;
  return bin;
}

Launch PrepareStart(std::span<const std::string> args, const Environment& env,
                    const fs::path& dataDir, std::ostream& out, std::ostream& err) {
  const auto usage = [&](const std::string& reason) {
    err << "morvin: " << reason << "\n" << UsageLine << "\n";
    return Launch{{}, 2};
  };
  Choice choice;
  bool optionsEnd = false;
  for (const std::string& arg : args) {
    if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      out << HelpText;
      return {{}, 0};
    }
    if (!optionsEnd && arg == "--version") {
      out << "morvin " << MORVIN_VERSION << "\n";
      return {{}, 0};
    }
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && arg == "--pictures") {
      choice.pictures = true;
    } else if (!optionsEnd && arg.starts_with('-') && arg != "-") {
      return usage("unknown option '" + arg + "'");
    } else if (choice.directory) {
      return usage("one directory only");
    } else {
      choice.directory = arg;
    }
  }
  if (choice.pictures && choice.directory) return usage("--pictures or a directory, not both");

  // Without a window system SDL would choose a driver that shows nothing. A driver named on
  // purpose (a console one) is the user's choice; the host refuses the invisible ones.
  if (!Set(env, "DISPLAY") && !Set(env, "WAYLAND_DISPLAY") && !Set(env, "SDL_VIDEODRIVER")) {
    err << "morvin: no display: MORVIN needs a graphical session (neither DISPLAY nor "
           "WAYLAND_DISPLAY is set)\n";
    return {{}, 1};
  }

  fs::path directory;
  std::error_code ec;
  if (choice.pictures) {
    directory = PicturesFolder(env);
    if (directory.empty()) {
      err << "morvin: --pictures: HOME is not set\n";
      return {{}, 1};
    }
    fs::create_directories(directory, ec);
  } else {
    directory = choice.directory ? *choice.directory : fs::current_path(ec);
  }
  if (ec || !fs::is_directory(directory)) {
    err << "morvin: " << directory.string() << ": "
        << (ec ? ec.message() : std::string("no such directory")) << "\n";
    return {{}, 1};
  }
  // Before any file of the directory is touched.
  std::optional<RunLock> lock = RunLock::Take(directory);
  if (!lock) {
    err << RunLock::Busy << "\n";
    return {{}, 1};
  }
  try {
    ProvideDataFiles(dataDir, directory);
  } catch (const NumberedError&) {
    err << "morvin: " << directory.string() << ": cannot copy MORVIN's files in from "
        << dataDir.string() << "\n";
    return {{}, 1};
  }
  return {directory, std::nullopt, std::move(lock)};
}

}  // namespace morvin
