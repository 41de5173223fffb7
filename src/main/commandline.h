#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "machine/dosfiles.h"
#include "main/datafiles.h"
#include "main/userdirs.h"

namespace morvin {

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

}  // namespace morvin
