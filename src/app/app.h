#pragma once

#include <string>

#include "program/program.h"

namespace morvin {

// Runs the program from its welcome screen to its end; returns the exit status, and adds the
// closing text to `out` or what stopped it to `err`, for the host to show once it has ended.
int RunProgram(Program& p, std::string& out, std::string& err);

void StartUp(Program& p);  // throws StartUpFailure when the program cannot start
void MainLoop(Program& p);
void ConfirmQuit(Program& p);
void ExitProgram(Program& p);

// The error trap: reports the error and returns to MainLoop's restart point.
void ErrorHandler(Program& p, const NumberedError& error);

// A start-up failure before the error trap is installed: the program ends with this message.
struct StartUpFailure {
  std::string message;
  int status;
};

}  // namespace morvin
