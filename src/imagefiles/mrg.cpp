#include "imagefiles/imagefiles.h"

// Not built yet.
void MrgExport(Program&) {}
