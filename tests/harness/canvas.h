#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "harness/scenario.h"

namespace morvin {

// Pictures and pixel sets the tool tests share.

// A picture with a different value in nearly every pixel, none of them 0 or 15.
int Pattern(int x, int y);

// Paints the canvas with colour(x, y) (screen coordinates) at this point of the script, while
// the main loop waits, before a tool is chosen.
void FillCanvas(Scenario& s, const std::function<int(int, int)>& colour = Pattern);

// The canvas pixels row by row, for comparing the picture before and after.
std::vector<std::uint8_t> Canvas(const Scenario& s);

using PixelSet = std::set<std::pair<int, int>>;
// The canvas pixels that are not black.
PixelSet Painted(const Screen& screen);
// What drawing operations paint on a black canvas with the canvas clip.
PixelSet Reference(const std::function<void(Screen&)>& draw);

// A tool that does not wait for the release leaves at once while its button is held, and the
// main loop starts it again, each taking one held reading in turn. The tool runs on after the
// release only when the main loop took the last held reading, so the hold is odd when the main
// loop (or a tool started in the same pass) takes the first reading, even when a running tool
// leaves on the first one and the main loop takes the second.
Scenario& ChooseNoWait(Scenario& s, Point button, int reads, int buttons = Scenario::Left);
constexpr int MainLoopFirst = 9;
constexpr int MainLoopSecond = 8;

}  // namespace morvin
