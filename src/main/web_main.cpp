// The page's composition root: the web host under the program, on the directory the page keeps
// in IndexedDB.
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "app/app.h"
#include "hosts/web/web_backend.h"
#include "program/program.h"
#include "workfiles/workfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

// The toolbar picture and the default palette ship inside the page, as the installed launcher
// brings them: TOOLS.ICO fresh each time, DEFAULT.PAL only when the user has none.
void CopyShippedFiles(const fs::path& dir) {
  const fs::path shipped = "/shipped";
  std::error_code ec;
  fs::copy_file(shipped / "TOOLS.ICO", dir / "TOOLS.ICO", fs::copy_options::overwrite_existing, ec);
  if (!fs::exists(dir / "DEFAULT.PAL"))
    fs::copy_file(shipped / "DEFAULT.PAL", dir / "DEFAULT.PAL", ec);
  if (!fs::exists(dir / "MORVIN.DOC"))
    fs::copy_file(shipped / "MORVIN.DOC", dir / "MORVIN.DOC", ec);
}

}  // namespace

}  // namespace morvin

int main() {
  using namespace morvin;
  WebBackend backend;
  std::ostringstream out, err;
  try {
    const fs::path dir = WebBackend::Directory();
    CopyShippedFiles(dir);
    auto program = std::make_unique<Program>(backend, dir);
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
