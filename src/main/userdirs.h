#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morvin {

// The environment variables the start reads, given as a lookup so a test can set its own.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment ProcessEnvironment();

// The folder of pictures the menu entry starts in: MORVIN in the user's pictures folder, or in
// the home directory when no pictures folder is set.
std::filesystem::path PicturesFolder(const Environment& env);

}  // namespace morvin
