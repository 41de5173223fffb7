#pragma once

#include <span>
#include <string>

namespace morvin {

// The MRG text of the box (x1,y1)-(x2,y2): one PSET or LINE statement per run of same-coloured
// pixels, row by row, each line ended by CR LF. `pixels` holds, row by row, the colours of x1
// to x2 + 1: the pixel right of the box only ends each row's last run, and -1 there (off the
// screen or the clip) ends it as any other colour would. With removeBlack, runs of colour 0 are
// left out.
std::string MrgText(int x1, int y1, int x2, int y2, std::span<const int> pixels, bool removeBlack);

}  // namespace morvin
