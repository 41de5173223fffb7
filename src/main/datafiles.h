#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvin {

// Where the installed data files are, found from the executable's own place: the share folder
// beside its bin folder, or, in a build tree, the folder of the executable itself; none when
// the executable's place is not known.
std::filesystem::path DataDirectory(const std::filesystem::path& executable);

// Copies in each data file the directory lacks (the toolbar picture, the default palette, the
// manual; whatever the case of its name there), each in one step, so a start cut short never
// leaves a part of one. A data file missing from dataDir is skipped; otherwise what went wrong,
// naming the file and the reason.
std::optional<std::string> ProvideDataFiles(const std::filesystem::path& dataDir,
                                            const std::filesystem::path& directory);

}  // namespace morvin
