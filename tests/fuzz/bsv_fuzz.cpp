// BSV files as the Load tool takes them: the file into the ImageBuffer, then the block put
// whole-screen (PSET or XOR) and into the canvas box under its clip.
#include <cstdint>

#include "fuzz/fuzz_dir.h"
#include "platform/errors.h"
#include "platform/imagefile.h"
#include "platform/screen.h"
#include "shell/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzDir dir;
  static const DosDir dos(dir.path());
  static ImageBuffer image;
  static Screen screen;

  dir.write("IN.BSV", data, size);
  // The program never clears the buffer; a fixed filling keeps every run reproducible.
  image.fill(0xA5);
  try {
    LoadImageFile(dos, "in.bsv", image);
  } catch (const NumberedError&) {
    return 0;
  }

  screen.SetGraphicsMode();
  const struct {
    int x, y;
    PutAction action;
    bool canvasClip;
  } puts[] = {{0, 0, PutAction::Pset, false},
              {0, 0, PutAction::Xor, false},
              {CanvasRect.x1, CanvasRect.y1, PutAction::Pset, true}};
  for (const auto& put : puts) {
    if (put.canvasClip) {
      screen.SetClip(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2);
    } else {
      screen.ClearClip();
    }
    try {
      screen.PutBlock(put.x, put.y, image, put.action);
    } catch (const NumberedError&) {
    }
  }
  return 0;
}
