#include "main/userdirs.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace morvin {

namespace fs = std::filesystem;

namespace {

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

}  // namespace morvin
