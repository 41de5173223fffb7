#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void ZoomEditor(Program& p) { ResetToolbar(p); }
