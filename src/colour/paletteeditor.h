/*
 * Declares the editing loop for the foreground colour's palette entry.
 */
#pragma once

#include "program/program.h"

namespace morvin {

void PaletteEditor(Program& p);

}  // namespace morvin
