#pragma once

#include "program/program.h"

// Prints the error's message on a row of its own, waits for a key or the left button, and
// clears the message rows.
void ReportError(Program& p, int number);
// Reports the error where the program stands, in either view, and puts back the picture under
// the message rows afterwards; the operation then goes on.
void ReportKeepingPicture(Program& p, int number);
