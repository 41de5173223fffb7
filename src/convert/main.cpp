// morvin-convert: pictures of today's editors into MORVIN's BSV, MRG and palette files and back.

#include <iostream>
#include <string>
#include <vector>

#include "convert/convert.h"

int main(int argc, char** argv) {
  using namespace morvin;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunConvert(args, std::cin, std::cout, std::cerr);
}
