#pragma once

#include <array>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace morvin {

// A wrong command line: exit status 2.
struct UsageError {
  std::string reason;
};

// --tiles WxH[,N]: the tile size and, when given, how many tiles to take.
struct TileSize {
  int width = 0, height = 0;
  std::optional<int> count;
};

struct Options {
  std::vector<std::string> files;  // the inputs, then the output unless --out is given
  std::optional<std::string> outDir;
  std::optional<std::string> from, to;  // a file kind by its extension, without the dot
  std::optional<std::string> palette;
  std::optional<int> colours;
  bool dither = false;
  std::optional<std::string> match;  // "perceptual" or "max-channel"
  std::optional<int> transparent;
  std::optional<std::array<int, 4>> crop;
  bool fit = false;
  std::optional<int> scale;
  bool removeBlack = false;
  std::optional<std::array<int, 2>> at;
  bool basic = false;
  bool data = false;
  std::optional<TileSize> tiles;
  std::optional<int> gap;
  bool mask = false;
  bool force = false;
  bool help = false;
  bool version = false;
  // The options given, by their long names ("--palette"), for the check of what applies.
  std::set<std::string> given;
};

// The arguments after the program's name; throws UsageError. "--opt value" and "--opt=value"
// alike; an option given twice is refused. "-" is a file (standard input or output).
Options ParseCommandLine(std::span<const std::string> args);

// What --help shows.
std::string HelpText();

}  // namespace morvin
