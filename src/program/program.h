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

// The one record of state every operation shares. The answers the user types are kept as typed
// (a prompt's last answer stands until it is asked again) and read with AnswerIs.
struct DrawState {
  MouseState mouse;
  bool fullScreen = false;  // the full-screen view of the whole picture, else the normal view
  std::int16_t foreColor = 15;
  std::int16_t backColor = 15;
  std::int16_t colorBank = 0;
  std::string flipAxis = "V";
  std::string saveKind = "B";
  std::string putAction = "P";
  std::string blockMode;
  BoxFill boxFill = BoxFill::Outline;
  std::int16_t brushKind = 0;
  std::int16_t brushSize = 0;
  std::int16_t checkerSize = 0;
  bool quitRequested = false;
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, prevX = 0, prevY = 0;
  std::string fileName, gifName, loadKind, appendAnswer, inBoxAnswer, paletteName, convertAnswer,
      removeBlack;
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
