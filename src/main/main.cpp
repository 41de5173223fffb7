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
#include "program/program.h"

int main(int argc, char** argv) {
  using namespace morvin;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  const Launch start =
      PrepareStart(args, ProcessEnvironment(), DataDirectory(executable), std::cout, std::cerr);
  if (start.exitStatus) return *start.exitStatus;
  try {
    SdlBackend backend;
    auto program = std::make_unique<Program>(backend, start.directory);
    return RunProgram(*program, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "MORVIN: " << e.what() << "\n";
    return 1;
  }
}
