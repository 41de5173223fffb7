// morvin-convert: pictures of today's editors into MORVIN's BSV, MRG and palette files and back.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "posix/io.h"

int main(int argc, char** argv) {
  using namespace morvin;
  PrepareStandardOutput();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Whatever else goes wrong ends as one line and status 1, never as an abort.
  try {
    return RunConvert(args, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "morvin-convert: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "morvin-convert: an unexpected failure\n";
  }
  return 1;
}
