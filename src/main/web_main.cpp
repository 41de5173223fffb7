// The page's composition root: the web host under the program, on the directory the page keeps
// in IndexedDB.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "formats/errors.h"
#include "formats/ownfiles.h"
#include "hosts/web/web_backend.h"
#include "machine/dosfiles.h"
#include "program/program.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

// The toolbar picture and the default palette ship inside the page, as the installed launcher
// brings them: TOOLS.ICO fresh each time, DEFAULT.PAL and the manual only when the user has
// none. Each goes in through the directory's own file module, in one step.
void CopyShippedFiles(const DosDir& dir) {
  const fs::path shipped = "/shipped";
  for (const char* name : {"TOOLS.ICO", "DEFAULT.PAL", "MORVIN.DOC"}) {
    if (!DosDir::SameName(name, ToolsFile) && dir.Exists(name)) continue;
    std::ifstream in(shipped / name, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (in.bad() || bytes.empty()) continue;
    try {
      dir.WriteAll(name, bytes);
    } catch (const NumberedError&) {
      // The start reports a missing data file itself.
    }
  }
}

}  // namespace

}  // namespace morvin

int main() {
  using namespace morvin;
  WebBackend backend;
  std::ostringstream out, err;
  try {
    const fs::path dir = WebBackend::Directory();
    auto program = std::make_unique<Program>(backend, dir);
    program->dir.SetFlush([](int) { return WebBackend::KeepFiles(); });
    CopyShippedFiles(program->dir);
    backend.SetUploadName([&p = *program](const std::string& name) {
      RefuseOwnFile(p, name);
      return p.dir.Resolve(name).filename().string();
    });
    RunProgram(*program, out, err);
    backend.SetUploadName(nullptr);
  } catch (const std::exception& e) {
    err << "MORVIN: " << e.what() << "\n";
  }
  backend.Ended(out.str() + err.str());
  return 0;
}
