#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "formats/errors.h"
#include "formats/gif87a.h"
#include "machine/dosfiles.h"
#include "machine/imagefile.h"
#include "machine/machine.h"
#include "program/layout.h"

namespace morvin {

// The last mouse reading: the driver counts x two to a screen pixel in this mode (rawX); x is
// the screen column.
struct MouseState {
  std::int16_t rawX = 0, x = 0, y = 0, buttons = 0;
};

// How the box tool draws: the right button chooses it filled.
enum class BoxFill { Outline, Filled };

// The brush editor's choice: round (0) or checker (1), and each kind's size.
struct BrushOptions {
  std::int16_t brushKind = 0;
  std::int16_t brushSize = 0;
  std::int16_t checkerSize = 0;
};

// The block tool's answers: how a pasted block is put, and cut or copy.
struct BlockOptions {
  std::string putAction = "P";
  std::string blockMode;
};

// Save's answers: the kind of file, and for MRG whether black is left out.
struct SaveOptions {
  std::string saveKind = "B";
  std::string removeBlack;
};

// Load's answers: the kind of file, a BSV's "append" and "in the box", and the GIF's name.
struct LoadOptions {
  std::string loadKind, appendAnswer, inBoxAnswer, gifName;
};

// The palette branches' answers (Load's and Save's): the palette's name, and on a load whether
// the picture is converted to it.
struct PaletteFileOptions {
  std::string paletteName, convertAnswer;
};

// The one record of state every operation shares, its options grouped by the operation that
// asks for them. The answers the user types are kept as typed (a prompt's last answer stands
// until it is asked again) and read with AnswerIs.
struct DrawState {
  MouseState mouse;
  bool fullScreen = false;  // the full-screen view of the whole picture, else the normal view
  std::int16_t foreColor = 15;
  std::int16_t backColor = 15;
  std::int16_t colorBank = 0;
  std::string flipAxis = "V";
  BoxFill boxFill = BoxFill::Outline;
  BrushOptions brush;
  BlockOptions block;
  SaveOptions save;
  LoadOptions load;
  PaletteFileOptions paletteFile;
  bool quitRequested = false;
  // The stroke points of the tools that keep them between readings.
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, prevX = 0, prevY = 0;
  // The name typed at the last of the prompts for a BSV to load, a BSV or MRG to save and the
  // GIF's palette. It stands until one of them is asked again, and an error about that file
  // is reported under the name as typed.
  std::string fileName;
};

struct PaletteTables {
  Table<PackedColor, 256> current;  // the palette shown
  Table<PackedColor, 256> loading;  // a palette file read for conversion
  Table<std::int16_t, 256> remap;   // each colour of the picture to what it becomes
};

inline void SetCanvasClip(Screen& screen) {
  screen.SetClip(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2);
}

// Everything one run of the program shares, made by main or by a test.
struct Program {
  Program(Backend& backend, const std::filesystem::path& directory)
      : machine(backend), dir(directory) {}

  Machine machine;
  DosDir dir;
  DrawState state;
  // The one capture buffer for the canvas and the whole screen. It carries a capture from one
  // call to the next: the canvas a tool's entry wrote to UNDO2.BSV (and BLOCK.TMP), a tool's
  // background between its passes, a work file just read; every capture overwrites it.
  ImageBuffer image{};
  PaletteTables palette;
  GifDecoder gif;
  // What the program last wrote to each of its view and tool work files: one lost from the
  // disk is rebuilt from it.
  std::map<std::string, ImageBuffer, std::less<>> workCopies;

  Screen& screen() { return machine.screen; }
};

// Whether the full-screen view is up.
inline bool InFullScreen(const Program& p) {
  return p.state.fullScreen;
}

}  // namespace morvin
