// GIF files imported as LoadGif imports them once the name is typed and the full-screen view is
// up: the file's first 32000 bytes into the raw store, the signature, the screen descriptor and
// the global colour table, then the image descriptor, its colour table, the data unpacked and
// decoded onto the whole screen, and the palette taken over. The view switches and prompts
// around it are left out: they copy whole screens and would slow every input a hundredfold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/errors.h"
#include "fuzz/fuzz_dir.h"
#include "loadsave/gif.h"
#include "machine/backend.h"
#include "program/program.h"

namespace morvin {

namespace {

// No key is ever typed, so decoding runs to the end code or the end of the data.
class QuietBackend : public Backend {
 public:
  void present(const Frame&) override {}
  DeviceInput poll(PollKind, bool) override { return DeviceInput{}; }
  double secondsSinceMidnight() override { return 0; }
};

struct Session {
  Session() : program(backend, dir.path()) {
    program.screen().SetGraphicsMode();
    program.machine.MouseVisible(1);
  }
  FuzzDir dir;
  QuietBackend backend;
  Program program;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Session session;
  Program& p = session.program;

  session.dir.write("IN.GIF", data, size);
  p.screen().ClearClip();
  InitGifDecoder(p.gif);
  GifRawStore raw(GifRawCells, 0);
  try {
    const std::vector<std::uint8_t> file = p.dir.ReadPrefix("in.gif", GifFileLimit);
    if (file.size() > static_cast<std::size_t>(GifFileLimit)) std::abort();
    std::copy(file.begin(), file.end(), raw.begin());
    if (ReadGifHeader(p.gif, raw)) {
      ReadGifImage(p, raw);
      p.palette.current.cells() = p.gif.paletteTable.cells();
    }
  } catch (const NumberedError&) {
    // As the error handler does: a failed import must not leave the pointer hidden.
    while (!p.machine.mouse().shown()) p.machine.MouseVisible(1);
  }
  if (!p.machine.mouse().shown()) std::abort();
  return 0;
}

}  // namespace morvin
