// The window's composition root: the command line, then the SDL host under the program.
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "hosts/sdl/sdl_backend.h"
#include "main/commandline.h"
#include "posix/io.h"
#include "program/program.h"

namespace morvin {

namespace {

int Run(const std::vector<std::string>& args, std::ostream& out) {
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  const Launch start =
      PrepareStart(args, ProcessEnvironment(), DataDirectory(executable), out, std::cerr);
  if (start.exitStatus) return *start.exitStatus;
  try {
    SdlBackend backend;
    auto program = std::make_unique<Program>(backend, start.directory);
    std::string closing, failure;
    const int status = RunProgram(*program, closing, failure);
    out << closing;
    std::cerr << failure;
    return status;
  } catch (const std::exception& e) {
    std::cerr << "MORVIN: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

}  // namespace morvin

int main(int argc, char** argv) {
  using namespace morvin;
  PrepareStandardOutput();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Whatever else goes wrong ends as one line and status 1, never as an abort.
  try {
    return Run(args, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "MORVIN: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "MORVIN: an unexpected failure\n";
  }
  return 1;
}
