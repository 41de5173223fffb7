#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "machine/dosfiles.h"

namespace morvin {

// The environment variables the start reads, given as a lookup so a test can set its own.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment ProcessEnvironment();

// What the command line asks for: a run in a directory, or an exit status once it has been
// answered (help, version, a wrong command line, no display, a directory that cannot be used).
struct Launch {
  std::filesystem::path directory;
  std::optional<int> exitStatus;
  // Held for the whole run: no second MORVIN starts in the directory meanwhile.
  std::optional<RunLock> lock = std::nullopt;
};

// Reads the arguments after the program name, prints what they ask for or what is wrong, and
// makes the directory ready: created for --pictures, and holding the toolbar picture, the
// default palette and the manual, copied from dataDir when missing.
Launch PrepareStart(std::span<const std::string> args, const Environment& env,
                    const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

// The folder of pictures the menu entry starts in: MORVIN in the user's pictures folder, or in
// the home directory when no pictures folder is set.
std::filesystem::path PicturesFolder(const Environment& env);

// Where the installed data files are, found from the executable's own place: the share folder
// beside its bin folder, or, in a build tree, the folder of the executable itself; none when
// the executable's place is not known.
std::filesystem::path DataDirectory(const std::filesystem::path& executable);

}  // namespace morvin
