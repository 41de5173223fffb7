#include "colour/palettefile.h"
#include "loadsave/gif.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The decoded pixels go straight onto the screen; a key typed stops the decoding.
struct ScreenSink {
  Screen& screen;
  Machine& machine;
  void SetPixel(int x, int y, int colour) { screen.SetPixel(x, y, colour); }
  bool Stop() { return !machine.PollKey().empty(); }
};

}  // namespace

void PutGifPixel(Program& p, int colour) {
  ScreenSink sink{p.machine.screen, p.machine};
  PutGifPixel(p.gif, sink, colour);
}

// The decoder's innermost routines are compiled into its loop.
[[gnu::flatten]] void DecodeGifData(Program& p) {
  ScreenSink sink{p.machine.screen, p.machine};
  DecodeGifData(p.gif, sink);
}

void ReadGifImage(Program& p, GifRawStore& raw) {
  GifDecoder& gif = p.gif;
  const bool localTable = ReadGifImageDescriptor(gif, raw);
  if (gif.globalTable || localTable) p.screen().SetPalette(gif.paletteTable.cells());
  p.machine.MouseVisible(0);
  DecodeGifData(p);
  p.machine.MouseVisible(1);
}

void FinishGifImport(Program& p) {
  p.palette.current.cells() = p.gif.paletteTable.cells();
  SwitchView(p);
  p.state.fileName = p.machine.InputLine("Gif:PaletteName? ");
  if (p.state.fileName.empty()) {
    p.screen().ClearMessages();
    return;
  }
  WritePaletteFile(p, PaletteFileName(p.state.fileName), p.gif.paletteTable);
}

}  // namespace morvin
