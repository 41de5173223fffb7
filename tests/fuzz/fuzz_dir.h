#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "harness/tempdir.h"

namespace morvin {

// A temporary directory made once per fuzzing process and removed when the process ends.
class FuzzDir {
 public:
  const std::filesystem::path& path() const { return path_; }

  // The input as a file of the directory, replacing what was there.
  void write(std::string_view name, const std::uint8_t* data, std::size_t size) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write the fuzz input");
  }

 private:
  TempDir dir_{"morvin-fuzz-"};
  const std::filesystem::path& path_ = dir_.path();
};

}  // namespace morvin
