// The page's composition root: the web host under the program, on the directory the page keeps
// in IndexedDB.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "formats/errors.h"
#include "formats/ownfiles.h"
#include "hosts/web/web_backend.h"
#include "machine/dosfiles.h"
#include "machine/machine.h"
#include "program/layout.h"
#include "program/program.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

// The toolbar picture and the default palette ship inside the page, as the installed launcher
// brings them: TOOLS.ICO fresh each time, DEFAULT.PAL and the manual only when the user has
// none. Each goes in through the directory's own file module, in one step, once the welcome
// screen, which needs none of them, is on the page; it reaches IndexedDB with the program's first
// changes, and the page brings it again should that be lost.
void CopyShippedFiles(const DosDir& dir) {
  const DosDir shipped("/shipped");
  for (const char* name : {"TOOLS.ICO", "DEFAULT.PAL", "MORVIN.DOC"}) {
    if (!DosDir::SameName(name, ToolsFile) && dir.Exists(name)) continue;
    try {
      const std::vector<std::uint8_t> bytes =
          shipped.ReadPrefix(name, std::numeric_limits<std::size_t>::max());
      if (!bytes.empty()) dir.WriteAll(name, bytes, DosDir::Durability::Unflushed);
    } catch (const NumberedError&) {
      // The start reports a missing data file itself.
    }
  }
}

// DOS's device names, which no file of the directory may take, with or without an extension.
bool DeviceName(std::string_view name) {
  const std::string stem = DosDir::Upper(name.substr(0, name.find('.')));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// An upload's name is taken as a typed answer is (blanks around it dropped, a line that
// InputLine would ask again for refused), and then must name a file the program's Load finds by
// that name: a point and an extension, as every file the program reads has; none of the
// program's own files; no device.
std::string UploadName(const Program& p, const std::string& name) {
  const std::optional<std::string> answer = ParseInputAnswer(name);
  if (!answer || answer->empty()) RaiseError(err::BadFileName, name);
  const std::size_t point = answer->rfind('.');
  if (point == std::string::npos || point == 0 || point + 1 == answer->size() ||
      DeviceName(*answer)) {
    RaiseError(err::BadFileName, *answer);
  }
  RefuseOwnFile(p, *answer);
  return p.dir.Resolve(*answer).filename().string();
}

bool OwnFile(std::string_view name) {
  return std::any_of(OwnFiles.begin(), OwnFiles.end(),
                     [&](const char* own) { return DosDir::SameName(name, own); });
}

// The whole picture, whichever view is up: in the full-screen view the screen; in the normal
// view the picture FULL.TMP last held with the canvas as the screen shows it.
bool WholePicture(Program& p, std::span<std::uint8_t, Screen::Width * Screen::Height> out,
                  std::array<Rgb, 256>& palette) {
  const Screen& scr = p.screen();
  if (scr.mode() != Screen::Mode::Graphics) return false;
  const auto shown = scr.pixels();
  const auto full = p.workCopies.find(std::string_view(FullFile));
  if (InFullScreen(p) || full == p.workCopies.end()) {
    std::copy(shown.begin(), shown.end(), out.begin());
  } else {
    std::copy_n(full->second.begin() + 4, out.size(), out.begin());
    for (int y = CanvasRect.y1; y <= CanvasRect.y2; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * Screen::Width;
      std::copy(shown.begin() + row + CanvasRect.x1, shown.begin() + row + CanvasRect.x2 + 1,
                out.begin() + row + CanvasRect.x1);
    }
  }
  palette = scr.palette();
  return true;
}

}  // namespace

}  // namespace morvin

int main() {
  using namespace morvin;
  WebBackend backend;
  std::string out, err;
  try {
    const fs::path dir = WebBackend::Directory();
    // The page's directory is the program's current one.
    std::error_code ec;
    fs::current_path(dir, ec);
    auto program = std::make_unique<Program>(backend, dir);
    program->dir.SetFlush([](int) { return WebBackend::KeepFiles(); });
    Program& p = *program;
    backend.SetServices({
        [&p](const std::string& name) { return UploadName(p, name); },
        [](std::string_view name) { return OwnFile(name); },
        [&p](std::span<std::uint8_t, Screen::Width * Screen::Height> pixels,
             std::array<Rgb, 256>& palette) { return WholePicture(p, pixels, palette); },
        [&p] { CopyShippedFiles(p.dir); },
    });
    RunProgram(p, out, err);
    backend.SetServices({});
  } catch (const std::exception& e) {
    err += std::string("MORVIN: ") + e.what() + "\n";
  } catch (...) {
    err += "MORVIN: an unexpected failure\n";
  }
  backend.Ended(out + err);
  return 0;
}
