#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void BlockTool(Program& p) { ResetToolbar(p); }
