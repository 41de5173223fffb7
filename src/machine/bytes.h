#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvin {

// Whether two runs of bytes are equal, compared eight at a time. Frames and their rows are
// compared at every frame shown, and the page's C library compares a byte at a time.
inline bool SameBytes(const void* a, const void* b, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (p[i] != q[i]) return false;
  }
  return true;
}

}  // namespace morvin
