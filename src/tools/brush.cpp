#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void BrushTool(Program& p) { ResetToolbar(p); }
