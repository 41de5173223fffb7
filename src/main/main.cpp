#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/app.h"
#include "hosts/sdl/sdl_backend.h"
#include "program/program.h"

int main() {
  try {
    SdlBackend backend;
    auto program = std::make_unique<Program>(backend, std::filesystem::current_path());
    return RunProgram(*program, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "MORVIN: " << e.what() << "\n";
    return 1;
  }
}
