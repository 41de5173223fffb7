#include "shell/operations.h"
#include "shell/shell.h"

// Not built yet: the button only resets the toolbar.
void UndoCommand(Program& p) { ResetToolbar(p); }
void EraseScreen(Program& p) { ResetToolbar(p); }
