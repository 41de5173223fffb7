/*
 * Ties each toolbar button's place to the operation it starts and publishes the list as Toolbar.
 * The span only views the static array, so nothing is copied. The rows are checked at compile
 * time, so an entry outside the columns stops the build.
 */
#include "app/tooltable.h"

#include <algorithm>
#include <iterator>

#include "app/app.h"
#include "loadsave/loadsave.h"
#include "tools/tools.h"

namespace morvin {

namespace {

constexpr ButtonPlace Left(int row) {
  return {ToolColumn::Left, row};
}
constexpr ButtonPlace Right(int row) {
  return {ToolColumn::Right, row};
}

// The entries stand in testing order: Left rows 0 to 7, then Right rows 0 to 7. An entry without
// .start keeps the struct's default, AfterRelease.
constexpr ToolButton Buttons[] = {
    {.place = Left(0), .operation = ConfirmQuit},
    {.place = Left(1), .operation = EllipseTool, .start = Start::WhileHeld},
    {.place = Left(2), .operation = BoxTool, .start = Start::WhileHeld},
    {.place = Left(3), .operation = EraseScreen},
    {.place = Left(4), .operation = LoadTool},
    {.place = Left(5), .operation = UndoCommand},
    {.place = Left(6), .operation = SprayTool},
    {.place = Left(7), .operation = FlipTool},
    {.place = Right(0), .operation = BrushTool},
    {.place = Right(1), .operation = CircleTool, .start = Start::WhileHeld},
    {.place = Right(2), .operation = LineTool},
    {.place = Right(3), .operation = FillTool, .start = Start::WhileHeld},
    {.place = Right(4), .operation = SaveTool},
    {.place = Right(5), .operation = EraserTool},
    {.place = Right(6), .operation = BlockTool},
    {.place = Right(7), .operation = ZoomEditor},
};
// std::all_of, not the ranges form: the page's C++ library has no ranges algorithms.
static_assert(std::all_of(std::begin(Buttons), std::end(Buttons), [](const ToolButton& b) {
  return 0 <= b.place.row && b.place.row < ButtonRows;
}));

}  // namespace

// Constant-initialised, so it is usable even from other files' static initialisers.
const std::span<const ToolButton> Toolbar{Buttons};

}  // namespace morvin
