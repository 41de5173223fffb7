#pragma once

#include "program/program.h"

namespace morvin {

// Repaints the whole picture with the nearest colours of the palette being loaded
// (p.palette.loading), showing its progress on the message row, then makes that palette the
// current one.
void ConvertPicture(Program& p);

}  // namespace morvin
