#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void SprayTool(Program& p) { ResetToolbar(p); }
void FillTool(Program& p) { ResetToolbar(p); }
void EraserTool(Program& p) { ResetToolbar(p); }
