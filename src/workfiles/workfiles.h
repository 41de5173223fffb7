#pragma once

#include "formats/ownfiles.h"
#include "program/program.h"

namespace morvin {

// The program's own files, the work files, TOOLS.ICO and DEFAULT.PAL: no save may take their
// names, which is refused as an illegal name (64).
// A link to one of them, or another name of it, is refused too.
void RefuseOwnFile(const Program& p, std::string_view name);

// Start-up: the undo files when missing, FULL.TMP and NFULL.TMP from the black screen.
void SetUpWorkFiles(Program& p);
// Toggles between the normal and the full-screen view through the work files.
void SwitchView(Program& p);
// Back to the normal view when the directory refuses the view's work files: the canvas comes
// from the screen, the picture outside it keeps what FULL.TMP last held.
void LeaveFullScreenUnstored(Program& p);
// Writes the ImageBuffer's 64004 bytes to the work file. A work file is rebuilt by every run,
// so it is spared the flushes of a user's file.
void SaveWorkFile(Program& p, std::string_view file);
// Captures the rectangle into the ImageBuffer and writes all 64004 bytes to the work file.
void CaptureToFile(Program& p, const Screen::Rect& r, const char* file);
// Reads a work file into the ImageBuffer and puts it at (x, y) with PSET. A view or tool work
// file that is missing or damaged is rebuilt from what the program last wrote to it, the
// failure reported, and the operation goes on.
void PutFromFile(Program& p, const char* file, int x, int y);

}  // namespace morvin
