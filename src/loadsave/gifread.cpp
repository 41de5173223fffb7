#include <algorithm>
#include <string>
#include <vector>

#include "frame/toolframe.h"
#include "loadsave/gif.h"
#include "loadsave/loadsave.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace {

// The refusal of a file that is no GIF87a, or of a name no file has, back in the normal view.
void RefuseGif(Program& p) {
  SwitchView(p);
  p.screen().PrintText(DosDir::Upper(p.state.load.gifName) + " isn't a GIF or doesn't exist.",
                       true);
  WaitFor(p, WaitEnd::KeyOrAnyButton);
}

}  // namespace

void LoadGif(Program& p) {
  p.machine.MouseVisible(0);
  SnapshotCanvas(p);
  p.machine.MouseVisible(1);
  InitGifDecoder(p.gif);
  GifRawStore raw(GifRawCells, 0);

  p.state.load.gifName = p.machine.InputLine("Load:GIF? ");
  if (p.state.load.gifName.empty()) {
    p.screen().ClearMessages();
    return;
  }
  SwitchView(p);

  const std::string name = p.state.load.gifName + ".gif";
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

}  // namespace morvin
