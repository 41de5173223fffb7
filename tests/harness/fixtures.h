#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace morvin {

// The number of the error f raises, 0 when it raises none.
int ErrorOf(const std::function<void()>& f);

// A BSV file holding a w x h block whose pixel (x, y) is colour(x, y). With a length, the data is
// padded with zeros to that length (work files always hold 64004 bytes).
std::vector<std::uint8_t> PaintedBsv(int w, int h, const std::function<int(int, int)>& colour,
                                     std::size_t length = 0);

// Limits the size of any file the process writes, as a full disk would; SIGXFSZ is ignored so a
// write past the limit fails instead of killing the process. Undone when it goes out of scope
// or by lift().
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  void lift();

 private:
  rlimit old_{};
  bool active_ = true;
};

}  // namespace morvin
