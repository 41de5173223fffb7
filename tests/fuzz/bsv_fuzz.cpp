// BSV files as the Load tool takes them: the file into the ImageBuffer, then the block put
// whole-screen (PSET, XOR) and into the canvas box under its clip.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/errors.h"
#include "fuzz/fuzz_dir.h"
#include "machine/imagefile.h"
#include "machine/screen.h"
#include "program/program.h"

namespace morvin {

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
  screen.ClearClip();
  // A block that fits is put whole: read back, it is the block. XOR puts it back in twice.
  const int w = BlockWidth(image), h = BlockHeight(image);
  try {
    screen.PutBlock(0, 0, image, PutAction::Pset);
    const auto bytes = 4 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> back(bytes);
    screen.CaptureBlock(0, 0, w - 1, h - 1, back);
    // The header may differ: a width in bits that is no multiple of 8 is stored as it was read.
    if (!std::equal(back.begin() + 4, back.end(), image.begin() + 4)) std::abort();

    const std::vector<std::uint8_t> before(screen.pixels().begin(), screen.pixels().end());
    screen.PutBlock(0, 0, image, PutAction::Xor);
    screen.PutBlock(0, 0, image, PutAction::Xor);
    if (!std::equal(before.begin(), before.end(), screen.pixels().begin())) std::abort();
  } catch (const NumberedError&) {
  }
  // Into the canvas box, under its clip, as the Load tool's in-box answer puts it.
  screen.SetClip(CanvasRect.x1, CanvasRect.y1, CanvasRect.x2, CanvasRect.y2);
  try {
    screen.PutBlock(CanvasRect.x1, CanvasRect.y1, image, PutAction::Pset);
    if (w > CanvasRect.x2 - CanvasRect.x1 + 1 || h > CanvasRect.y2 - CanvasRect.y1 + 1) {
      std::abort();  // a block larger than the canvas must be refused
    }
  } catch (const NumberedError&) {
  }
  return 0;
}

}  // namespace morvin
