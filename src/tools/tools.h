#pragma once

#include "machine/backend.h"
#include "program/layout.h"
#include "program/program.h"

namespace morvin {

// The toolbar operations that are tools or commands, in toolbar order.
void EllipseTool(Program& p);
void BoxTool(Program& p);
void EraseScreen(Program& p);
void UndoCommand(Program& p);
void SprayTool(Program& p);
void FlipTool(Program& p);
void BrushTool(Program& p);
void CircleTool(Program& p);
void LineTool(Program& p);
void FillTool(Program& p);
void EraserTool(Program& p);
void BlockTool(Program& p);
void ZoomEditor(Program& p);

// The pointers the spray and the eraser show where they draw, with their hot spots in driver
// units (two per column): the spray's nine dots are those of one puff around the hot spot, the
// eraser's square outline is the square it clears right and down from it.
extern const PointerMasks SprayPointer;
inline constexpr Point SprayHotSpot{14, 8};
extern const PointerMasks EraserPointer;
inline constexpr Point EraserHotSpot{0, 0};

}  // namespace morvin
