#pragma once

#include "shell/program.h"

// The extension rule: a name with a point is used as typed, else the extension is appended.
std::string WithExtension(std::string_view typed, std::string_view extension);

// The name prompt of a save: back in the normal view, the answer into fileName. False when the
// answer is empty, which cancels the save.
bool AskSaveName(Program& p, std::string_view prompt);

// SaveTool's "M": the box (x1,y1)-(x2,y2) as BASIC statements.
void MrgExport(Program& p);
// LoadTool's "G".
void LoadGif(Program& p);
