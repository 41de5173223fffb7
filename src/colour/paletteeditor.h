#pragma once

#include "shell/program.h"

void PaletteEditor(Program& p);
