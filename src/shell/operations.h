#pragma once

#include "shell/program.h"

// The sixteen toolbar operations, in toolbar order, and the colour strip the main loop serves.
void EllipseTool(Program& p);
void BoxTool(Program& p);
void EraseScreen(Program& p);
void LoadTool(Program& p);
void UndoCommand(Program& p);
void SprayTool(Program& p);
void FlipTool(Program& p);
void BrushTool(Program& p);
void CircleTool(Program& p);
void LineTool(Program& p);
void FillTool(Program& p);
void SaveTool(Program& p);
void EraserTool(Program& p);
void BlockTool(Program& p);
void ZoomEditor(Program& p);

void DrawColorBar(Program& p);
void ColorBarClick(Program& p);
