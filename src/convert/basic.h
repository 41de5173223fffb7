#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/palettetext.h"

namespace morvin {

// What a QuickBasic / QB64 program shows: one INTEGER array of blocks (a picture, or the tiles
// of a sheet), the masks of the same layout when there are any, and the colours to set.
struct BasicPicture {
  int width = 0, height = 0;         // of each block
  std::vector<std::size_t> starts;   // the element index of each block
  std::vector<std::uint8_t> blocks;  // the array's bytes: what BLOAD or the READ loop fills
  std::optional<std::vector<std::uint8_t>> masks;
  int x = 0, y = 0;  // where a single block goes
  // BLOADed from these files (DOS names in the program's directory), or READ from DATA lines
  // when empty.
  std::string blockFile, maskFile;
  // Set from this MORVIN .PAL, or from DATA lines when `colours` is given; the starting colours
  // when neither is.
  std::optional<std::string> paletteFile;
  std::optional<Palette256> colours;
};

// The block arrays are dynamic once together they pass this, so that a compiled program keeps
// them out of the one 64 KB data segment its static arrays share with everything else.
inline constexpr std::size_t DynamicArraysBytes = 16384;
// The most elements an INTEGER array of 64 KB takes, with its loops counting to one less.
inline constexpr std::size_t MaxArrayElements = 32767;
// A line's longest: BC.EXE counts the line end in its limit of 255.
inline constexpr std::size_t MaxBasicLine = 250;
// The longest file name the program opens, so that every line holding one stays within a line.
inline constexpr std::size_t MaxBasicName = 160;
// The elements of an array of `bytes` bytes.
inline std::size_t ArrayElements(std::size_t bytes) {
  return (bytes + 1) / 2;
}

// The program's text, lines ended by CR LF. A single block must lie on the 320x200 screen;
// tiles are laid out in rows, a screenful at a time. The arrays hold at most MaxArrayElements.
// The names are put in BASIC strings as they are: they must hold no quote and be at most
// MaxBasicName long.
std::string BasicProgram(const BasicPicture& picture);

// Whether DOS QuickBasic can open the file: an 8.3 name of DOS characters.
bool IsDosName(const std::string& name);

}  // namespace morvin
