#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace morvin {

// One run of morvin-convert with the arguments after the program's name: its output files,
// "-" read from `in` and written to `out`, its messages to `err`. Returns the exit status:
// 0, 1 when a file fails, 2 for a wrong command line.
int RunConvert(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace morvin
