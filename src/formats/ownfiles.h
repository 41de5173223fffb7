#pragma once

#include <array>

namespace morvin {

// The names of the program's own files in its directory: the work files it rebuilds each run,
// the toolbar picture and the palette loaded at start-up. No save takes them.
inline constexpr const char* UndoFile = "UNDO.BSV";
inline constexpr const char* Undo2File = "UNDO2.BSV";
inline constexpr const char* FullFile = "FULL.TMP";
inline constexpr const char* NFullFile = "NFULL.TMP";
inline constexpr const char* IconFile = "ICON.TMP";
inline constexpr const char* BlockFile = "BLOCK.TMP";
inline constexpr const char* ZoomFile = "ZOOM.TMP";
inline constexpr const char* MergeFile = "MERGE.TMP";
inline constexpr const char* ToolsFile = "TOOLS.ICO";
inline constexpr const char* DefaultPaletteFile = "DEFAULT.PAL";

inline constexpr std::array<const char*, 10> OwnFiles{
    UndoFile,  Undo2File, FullFile,  NFullFile, IconFile,
    BlockFile, ZoomFile,  MergeFile, ToolsFile, DefaultPaletteFile};

}  // namespace morvin
