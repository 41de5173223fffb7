#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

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
// The manual, which comes with the program but is the user's to keep or change.
inline constexpr const char* ManualFile = "MORVIN.DOC";

// The view files, written at every start.
inline constexpr std::array ViewFiles{FullFile, NFullFile};
// The tool files, each written before it is read; a killed run may leave them.
inline constexpr std::array ToolFiles{IconFile, BlockFile, ZoomFile, MergeFile};
// What the program comes with and copies into a directory that lacks it.
inline constexpr std::array DataFiles{ToolsFile, DefaultPaletteFile, ManualFile};

// Two lists of names as one.
template <std::size_t A, std::size_t B>
constexpr std::array<const char*, A + B> JoinNames(const std::array<const char*, A>& a,
                                                   const std::array<const char*, B>& b) {
  std::array<const char*, A + B> all{};
  std::copy(a.begin(), a.end(), all.begin());
  std::copy(b.begin(), b.end(), all.begin() + A);
  return all;
}

// Kept between runs.
inline constexpr std::array UndoFiles{UndoFile, Undo2File};
// Removed at exit.
inline constexpr auto TemporaryFiles = JoinNames(ViewFiles, ToolFiles);
// Every name no save may take.
inline constexpr auto OwnFiles =
    JoinNames(JoinNames(UndoFiles, TemporaryFiles), std::array{ToolsFile, DefaultPaletteFile});

}  // namespace morvin
