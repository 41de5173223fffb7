#pragma once

#include "program/program.h"
#include "program/toolbar.h"

namespace morvin {

// The palette branches of Load and Save: a palette file read into the palette (the picture
// converted to it when asked), or the palette written to one.
BranchEnd PaletteLoad(Program& p);
BranchEnd PaletteSave(Program& p);

}  // namespace morvin
