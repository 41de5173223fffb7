#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/dosfiles.h"
#include "platform/errors.h"
#include "platform/imagefile.h"
#include "platform/machine.h"

// The last mouse reading: x is the halved rawX.
struct MouseState {
  std::int16_t rawX = 0, x = 0, y = 0, buttons = 0;
};

// The one record of state every operation shares.
struct DrawState {
  MouseState mouse;
  std::string fullScreen = "N";
  std::int16_t foreColor = 15;
  std::int16_t backColor = 15;
  std::int16_t colorBank = 0;
  std::string flipAxis = "V";
  std::string saveKind = "B";
  std::string putAction = "P";
  std::string blockMode;
  std::string boxFilled;
  std::int16_t brushKind = 0;
  std::int16_t brushSize = 0;
  std::int16_t checkerSize = 0;
  bool quitRequested = false;
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, prevX = 0, prevY = 0;
  std::string fileName, gifName, loadKind, appendAnswer, inBoxAnswer, paletteName, convertAnswer,
      removeBlack;
};

struct PaletteTables {
  Table<PackedColor, 256> current;  // PaletteTable
  Table<PackedColor, 256> loading;  // LoadPaletteTable
  Table<std::int16_t, 256> remap;   // RemapTable
};

// The GIF import's state record and its tables; they outlive each import.
struct GifDecoder {
  std::int32_t rawIndex = 0;
  bool globalTable = false;
  std::int16_t colorCount = 0, maxRoot = 0, background = 0;
  std::int16_t pixelX = 0, pixelY = 0, pass = 0;
  std::int32_t bitPos = 0;
  std::int32_t imageWidth = 0, imageHeight = 0;
  bool interlaced = false;
  std::int16_t clearCode = 0, endCode = 0, firstFree = 0, initialCodeSize = 0;
  std::int16_t codeSize = 0, codeLimit = 0, codeMask = 0, nextCode = 0;
  std::int16_t oldCode = 0, firstChar = 0;
  std::int32_t stackDepth = 0, dataLength = 0;
  Table<PackedColor, 256> paletteTable;  // GifPaletteTable
  Table<std::uint8_t, 32001> dataStore;  // GifDataStore
  Table<std::int16_t, 4096> prefixTable;
  Table<std::int16_t, 4096> suffixTable;
  Table<std::int16_t, 4096> lengthTable;  // pixels in the string of each code
  Table<std::int16_t, 4097> outputStack;  // room for the longest 12-bit string
  Table<std::int16_t, 10> codeLimitTable;
  Table<std::int16_t, 10> codeMaskTable;
};

// The drawing area of the normal view.
inline constexpr Screen::Rect CanvasRect{51, 1, 318, 134};

inline void SetCanvasClip(Screen& screen) {
  screen.SetClip(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2);
}

// Everything one run of the program shares, made by main or by a test.
struct Program {
  Program(Backend& backend, const std::filesystem::path& directory) : m(backend), dir(directory) {}

  Machine m;
  DosDir dir;
  DrawState s;
  ImageBuffer image{};
  PaletteTables palette;
  GifDecoder gif;
  // What the program last wrote to each of its view and tool work files: one lost from the
  // disk is rebuilt from it.
  std::map<std::string, ImageBuffer, std::less<>> workCopies;

  Screen& screen() { return m.screen; }
};
