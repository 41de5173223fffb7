#include "shell/operations.h"

// Not built yet.
void DrawColorBar(Program&) {}
void ColorBarClick(Program&) {}
