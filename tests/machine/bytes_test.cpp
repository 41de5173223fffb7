#include "machine/bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace morvin {

namespace {

// Runs of every length around the eight-byte steps, equal and then differing at each place:
// the first byte, one in the middle, and the last, which may fall in the tail. The second run
// starts one byte into its buffer, so neither is aligned like the other.
TEST(SameBytes, FindsEveryDifferenceWhateverTheLengthAndAlignment) {
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 320u, 1283u}) {
    std::vector<unsigned char> a(n), b(n + 1);
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i + 1] = static_cast<unsigned char>(i * 37 + 11);
    EXPECT_TRUE(SameBytes(a.data(), b.data() + 1, n)) << n;
    if (n == 0) continue;
    for (std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      b[at + 1] ^= 0x80;
      EXPECT_FALSE(SameBytes(a.data(), b.data() + 1, n)) << n << " at " << at;
      b[at + 1] ^= 0x80;
    }
  }
}

}  // namespace

}  // namespace morvin
