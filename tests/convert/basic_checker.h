#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace morvin {

// A small checker of the QuickBasic programs morvin-convert writes: each line one statement of
// the set QuickBasic 4.5 runs, strings closed, labels defined, loops and blocks closed, arrays
// of more than 32 KB, or together more than 32 KB, dynamic, a palette file checked before OPEN FOR
// BINARY, DATA lines of at most 250 characters holding only numbers, and as many values READ as the
// DATA lines hold.
struct BasicCheck {
  std::vector<std::string> faults;   // "line N: what is wrong"
  std::set<std::string> statements;  // the keywords used ("DIM", "PUT", "ON ERROR GOTO", ...)
  struct Array {
    long upper = 0;
    bool dynamic = false;
  };
  std::map<std::string, Array> arrays;
  std::vector<long> data;           // every DATA value in order
  long reads = 0;                   // the values READ, by the loops' literal bounds
  std::vector<std::string> loaded;  // BLOAD's files
  std::vector<std::string> opened;  // OPEN's files, with their mode: "SHIP.PAL FOR BINARY"
  struct Put {
    std::string x, y, array, index, action;
  };
  std::vector<Put> puts;
};

BasicCheck CheckBasic(const std::string& program);

}  // namespace morvin
