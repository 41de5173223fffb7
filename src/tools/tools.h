#pragma once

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

}  // namespace morvin
