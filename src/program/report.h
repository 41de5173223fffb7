#pragma once

#include <string>

#include "program/program.h"

namespace morvin {

// The message of a numbered error, naming the file it is about.
std::string ErrorMessage(const Program& p, const NumberedError& error);
// Prints the message on a row of its own, waits for a key or the left button, and clears the
// message rows.
void ReportMessage(Program& p, const std::string& message);
void ReportError(Program& p, const NumberedError& error);
// Reports where the program stands, in either view, and puts back the picture under the
// message rows afterwards; the operation then goes on.
void ReportKeepingPicture(Program& p, const std::string& message);

}  // namespace morvin
