#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "shell/program.h"

// Runs the program from its welcome screen to its end; returns the exit status.
int RunProgram(Program& p, std::ostream& out, std::ostream& err);

void StartUp(Program& p);  // throws StartUpFailure when the program cannot start
void MainLoop(Program& p);
void ResetToolbar(Program& p);
void ConfirmQuit(Program& p);
void ExitProgram(Program& p);

// The error trap: reports the error and returns to MainLoop's restart point.
void ErrorHandler(Program& p, int number);
// Reports the error where the program stands, in either view, and puts back the picture under
// the message rows afterwards; the operation then goes on.
void ReportKeepingPicture(Program& p, int number);
// Prints the message with a line end, then waits for a key or the left button alone.
void WaitForKeyOrLeft(Program& p, std::string_view message);

// A start-up failure before the error trap is installed: the program ends with this message.
struct StartUpFailure {
  std::string message;
  int status;
};
