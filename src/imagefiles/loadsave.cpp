#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void LoadTool(Program& p) { ResetToolbar(p); }
void SaveTool(Program& p) { ResetToolbar(p); }
