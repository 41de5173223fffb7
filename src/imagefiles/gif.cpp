#include "imagefiles/imagefiles.h"

// Not built yet.
void LoadGif(Program&) {}
