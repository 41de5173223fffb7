#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void EllipseTool(Program& p) { ResetToolbar(p); }
void BoxTool(Program& p) { ResetToolbar(p); }
void CircleTool(Program& p) { ResetToolbar(p); }
void LineTool(Program& p) { ResetToolbar(p); }
