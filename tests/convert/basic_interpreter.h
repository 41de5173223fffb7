#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvin {

// A small interpreter of the QuickBasic the converter writes, as QuickBasic 4.5 runs it under
// DEFINT A-Z: INTEGER arithmetic that overflows (error 6) where QuickBasic's does, FOR ... NEXT
// counting in its variable's type, READ from the program's DATA, PALETTE, OPEN and GET of a
// palette file, and arrays as memory: DEF SEG = VARSEG(a(0)) and BLOAD "f", VARPTR(a(0)) copy
// the file's data into the array's bytes, PUT draws the block found at an element. What would
// corrupt memory or stop the program in QuickBasic is a fault here: BLOAD past the array, PUT
// of a block that reaches past the array or off the screen, a subscript out of range, an
// overflow, Out of DATA. The files are opened in `directory`, the program's current one.
struct BasicRun {
  using Screen = std::array<std::uint8_t, 320 * 200>;
  std::vector<std::string> faults;          // the first stops the run: "line N: ..."
  std::vector<Screen> pages;                // the screen at each SLEEP
  std::array<std::int32_t, 256> palette{};  // the PALETTE values set (-1: never set)
  std::vector<std::string> printed;
  long statements = 0;  // how many ran
};

BasicRun RunBasic(const std::string& program, const std::filesystem::path& directory);

}  // namespace morvin
