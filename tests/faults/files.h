#pragma once

// The files of the directory tests set up and inspect, each written or read whole in one go.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace morvin {

namespace fault_files {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline void Put(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace fault_files

}  // namespace morvin
