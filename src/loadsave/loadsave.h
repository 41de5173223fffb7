#pragma once

#include "program/program.h"

namespace morvin {

// The name prompt of a save: back in the normal view, the answer into fileName. False when the
// answer is empty, which cancels the save.
bool AskSaveName(Program& p, std::string_view prompt);

// Save's MRG branch: the selected box as BASIC statements.
void MrgExport(Program& p, const Screen::Rect& box);
// The toolbar's Load and Save.
void LoadTool(Program& p);
void SaveTool(Program& p);

}  // namespace morvin
