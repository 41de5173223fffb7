#include <algorithm>
#include <string>
#include <vector>

#include "imagefiles/gif.h"
#include "imagefiles/imagefiles.h"
#include "shell/toolframe.h"
#include "workfiles/workfiles.h"

namespace {

// Waits for a key (taken) or any button.
void WaitForKeyOrButton(Program& p) {
  MouseState& m = p.s.mouse;
  for (;;) {
    p.m.MouseRead(m.rawX, m.y, m.buttons);
    if (m.buttons != 0) return;
    if (!p.m.PollKey().empty()) return;
  }
}

// The refusal of a file that is no GIF87a, or of a name no file has, back in the normal view.
void RefuseGif(Program& p) {
  SwitchView(p);
  p.screen().PrintText(DosDir::Upper(p.s.gifName) + " isn't a GIF or doesn't exist.", true);
  WaitForKeyOrButton(p);
}

}  // namespace

int ReadGifByte(GifDecoder& gif, const GifRawStore& raw) {
  if (gif.rawIndex >= GifRawCells) RaiseError(err::GifRawLimit);
  return raw[static_cast<std::size_t>(gif.rawIndex++)];
}

int ReadGifWord(GifDecoder& gif, const GifRawStore& raw) {
  const int low = ReadGifByte(gif, raw);
  return low + 256 * ReadGifByte(gif, raw);
}

void ReadGifColorTable(GifDecoder& gif, const GifRawStore& raw) {
  for (int i = 0; i < gif.colorCount; ++i) {
    const int red = ReadGifByte(gif, raw) / 4;
    const int green = ReadGifByte(gif, raw) / 4;
    const int blue = ReadGifByte(gif, raw) / 4;
    gif.paletteTable[i] = red + 256 * green + 65536 * blue;
  }
}

bool ReadGifHeader(GifDecoder& gif, const GifRawStore& raw) {
  std::string signature;
  for (int i = 0; i < 6; ++i) signature += static_cast<char>(ReadGifByte(gif, raw));
  if (signature != "GIF87a") return false;
  ReadGifWord(gif, raw);  // logical screen width and height, not used
  ReadGifWord(gif, raw);
  const int flags = ReadGifByte(gif, raw);
  gif.globalTable = (flags & 0x80) != 0;
  gif.colorCount = static_cast<std::int16_t>(2 << (flags & 7));
  gif.maxRoot = static_cast<std::int16_t>(gif.colorCount - 1);
  gif.background = static_cast<std::int16_t>(ReadGifByte(gif, raw));
  ReadGifByte(gif, raw);  // pixel aspect, not used
  // Entry 0 keeps the table's own colour: the background index is no colour.
  if (gif.globalTable) ReadGifColorTable(gif, raw);
  return true;
}

void LoadGif(Program& p) {
  p.m.MouseVisible(0);
  SnapshotCanvas(p, Undo2File);
  p.m.MouseVisible(1);
  InitGifDecoder(p.gif);
  GifRawStore raw(GifRawCells, 0);

  p.s.gifName = p.m.InputLine("Load:GIF? ");
  if (p.s.gifName.empty()) {
    p.screen().ClearMessages();
    return;
  }
  SwitchView(p);

  const std::string name = p.s.gifName + ".gif";
  // A missing name reads as an empty file: a load makes no file, nor removes one.
  const std::vector<std::uint8_t> file =
      p.dir.Exists(name) ? p.dir.ReadPrefix(name, GifFileLimit) : std::vector<std::uint8_t>{};
  std::copy(file.begin(), file.end(), raw.begin());

  if (!ReadGifHeader(p.gif, raw)) {
    RefuseGif(p);
    return;
  }
  ReadGifImage(p, raw);
  FinishGifImport(p);
}
