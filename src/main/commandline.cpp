/*
 * Turns the command line into a Launch: either an exit status, with the answer already printed, or
 * a usable directory with its lock held. PrepareStart goes through the arguments, the display, the
 * directory, the lock and the data files in that order, and the first failure ends it with a
 * message on err. A wrong command line gives status 2, the later failures 1.
 */
#include "main/commandline.h"

#include <system_error>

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

// A variable that is set but empty counts as not set.
bool Set(const Environment& env, const char* name) {
  const auto value = env(name);
  return value && !value->empty();
}

// Where the program works: the directory named, the current one, or the pictures folder.
struct Choice {
  std::optional<fs::path> directory;
  bool pictures = false;
};

}  // namespace

Launch PrepareStart(std::span<const std::string> args, const Environment& env,
                    const fs::path& dataDir, std::ostream& out, std::ostream& err) {
  const auto usage = [&](const std::string& reason) {
    err << "morvin: " << reason << "\n" << UsageLine << "\n";
    return Launch{{}, 2};
  };
  Choice choice;
  bool optionsEnd = false;
  for (const std::string& arg : args) {
    // Answered at once, so later arguments are not looked at and no display is needed; a wrong
    // argument standing earlier is still refused first.
    if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      out << HelpText;
      return {{}, 0};
    }
    if (!optionsEnd && arg == "--version") {
      out << "morvin " << MORVIN_VERSION << "\n";
      return {{}, 0};
    }
    // After "--" each argument is taken as a directory, so "-- -old" names the directory "-old". A
    // second "--" would be a directory name too.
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
  // Tested after the loop, so the order of the two on the command line does not matter.
  if (choice.pictures && choice.directory) return usage("--pictures or a directory, not both");

  // Without a window system SDL would choose a driver that shows nothing. A driver named on
  // purpose (a console one) is the user's choice; the host refuses the invisible ones.
  if (!Set(env, "DISPLAY") && !Set(env, "WAYLAND_DISPLAY") && !Set(env, "SDL_VIDEODRIVER")) {
    err << "morvin: no display: MORVIN needs a graphical session (neither DISPLAY nor "
           "WAYLAND_DISPLAY is set)\n";
    return {{}, 1};
  }

  fs::path directory;
  // Shared by the steps below: an error in making or finding the directory skips the status check
  // and is reported once, at the end.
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
  if (!ec) {
    const fs::file_status status = fs::status(directory, ec);
    // A missing path may set ec as well; clearing it leads to the plain "no such directory"
    // message instead of the system's text.
    if (status.type() == fs::file_type::not_found) ec.clear();
    if (!ec && !fs::is_directory(status)) {
      err << "morvin: " << directory.string() << ": no such directory\n";
      return {{}, 1};
    }
  }
  if (ec) {
    err << "morvin: " << directory.string() << ": " << ec.message() << "\n";
    return {{}, 1};
  }
  // Before any file of the directory is touched.
  std::optional<RunLock> lock = RunLock::Take(directory);
  if (!lock) {
    err << RunLock::Busy << "\n";
    return {{}, 1};
  }
  if (const auto failure = ProvideDataFiles(dataDir, directory)) {
    err << "morvin: " << *failure << "\n";
    return {{}, 1};
  }
  // The lock moves into the result, so it outlives this call; the failure returns above release
  // it.
  return {directory, std::nullopt, std::move(lock)};
}

}  // namespace morvin
