/*
 * Runs the program on an SDL host in the current directory and returns its status, or 1 after
 * printing a standard exception's message.
 */
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/sdl_backend.h"
#include "shell/program.h"
#include "shell/shell.h"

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
