/*
 * Builds BSV files in memory, caps the size of files the process may write, and turns a raised
 * NumberedError into a number to compare.
 */
#include "harness/fixtures.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "formats/errors.h"

namespace morvin {

std::vector<std::uint8_t> PaintedBsv(int w, int h, const std::function<int(int, int)>& colour,
                                     std::size_t length) {
  std::vector<std::uint8_t> block;
  // The width is stored in bits, low byte first: 320 pixels become 2560, bytes 00 0A.
  const int bits = 8 * w;
  block.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  block.push_back(static_cast<std::uint8_t>(bits >> 8));
  block.push_back(static_cast<std::uint8_t>(h & 0xFF));
  block.push_back(static_cast<std::uint8_t>(h >> 8));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) block.push_back(static_cast<std::uint8_t>(colour(x, y)));
  }
  if (length > block.size()) block.resize(length, 0);
  const std::size_t l = block.size();
  // Seven bytes precede the block, the last two its length: 320 x 200 gives 64004 = 0xFA04, stored
  // as 04 FA.
  std::vector<std::uint8_t> file(7 + l);
  file[0] = 0xFD;
  file[2] = 0x90;
  file[5] = static_cast<std::uint8_t>(l & 0xFF);
  file[6] = static_cast<std::uint8_t>(l >> 8);
  std::copy(block.begin(), block.end(), file.begin() + 7);
  return file;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  if (getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit");
  rlimit limit = old_;
  // Only the soft limit is lowered; the hard one stays, so lift() can raise it again.
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

FileSizeLimit::~FileSizeLimit() {
  lift();
}

void FileSizeLimit::lift() {
  // After an explicit lift() the destructor changes nothing.
  if (active_) setrlimit(RLIMIT_FSIZE, &old_);
  active_ = false;
}

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const NumberedError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace morvin
