#pragma once

#include "program/program.h"

void PaletteEditor(Program& p);
