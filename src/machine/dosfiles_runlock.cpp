#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "machine/dosfiles.h"

namespace morvin {

std::optional<RunLock> RunLock::Take(const std::filesystem::path& dir) {
  // A lock on the directory's own handle, so no file of the user's is made for it; flock
  // needs a descriptor opened for reading, not a bare path one.
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return RunLock(Fd());
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    // A file system without locks (some network ones) cannot keep two runs apart.
    if (errno != EINTR) break;
  }
  return RunLock(std::move(fd));
}

}  // namespace morvin
