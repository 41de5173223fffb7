#include "colour/paletteeditor.h"

// Not built yet.
void PaletteEditor(Program&) {}
