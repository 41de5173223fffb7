#pragma once

#include "shell/program.h"

// Work file names.
inline constexpr const char* UndoFile = "UNDO.BSV";
inline constexpr const char* Undo2File = "UNDO2.BSV";
inline constexpr const char* FullFile = "FULL.TMP";
inline constexpr const char* NFullFile = "NFULL.TMP";
inline constexpr const char* IconFile = "ICON.TMP";
inline constexpr const char* BlockFile = "BLOCK.TMP";
inline constexpr const char* ZoomFile = "ZOOM.TMP";
inline constexpr const char* MergeFile = "MERGE.TMP";

// Start-up: the undo files when missing, FULL.TMP and NFULL.TMP from the black screen.
void SetUpWorkFiles(Program& p);
// Toggles between the normal and the full-screen view through the work files.
void SwitchView(Program& p);
// Captures the rectangle into the ImageBuffer and writes all 64004 bytes to the work file.
void CaptureToFile(Program& p, const Screen::Rect& r, const char* file);
// Reads a work file into the ImageBuffer and puts it at (x, y) with PSET.
void PutFromFile(Program& p, const char* file, int x, int y);
