#pragma once

#include "base/program.h"

void PaletteEditor(Program& p);
