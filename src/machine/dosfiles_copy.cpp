#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "formats/errors.h"
#include "machine/dosfiles_parts.h"
#include "posix/io.h"

namespace morvin {

namespace {

// The next stretch of data at or after at, and where it ends; a file system that reports no
// holes has data everywhere.
std::optional<std::pair<off_t, off_t>> NextData(int fd, off_t at, off_t end) {
#if defined(SEEK_DATA) && defined(SEEK_HOLE) && !defined(__EMSCRIPTEN__)
  off_t data = ::lseek(fd, at, SEEK_DATA);
  if (data < 0 && errno == ENXIO) return std::nullopt;  // only a hole is left
  if (data < 0) return std::pair{at, end};
  off_t hole = ::lseek(fd, data, SEEK_HOLE);
  return std::pair{data, hole < 0 ? end : hole};
#else
  (void)fd;
  return std::pair{at, end};
#endif
}

}  // namespace

void WriteAt(int fd, const std::uint8_t* bytes, std::size_t count, off_t at,
             const std::function<void()>& written, const std::string& name) {
  while (count > 0) {
    const ssize_t n = WriteAtRetrying(fd, bytes, count, at);
    if (n <= 0) RaiseError(err::DiskFull, name);  // ENOSPC, EFBIG and the like
    written();
    bytes += n;
    at += n;
    count -= static_cast<std::size_t>(n);
  }
}

// Copies the old file from offset `from` on, chunk by chunk; only its data, so a hole stays
// a hole. The new file ends where the old one did.
void CopyTail(int in, int out, off_t from, const std::function<void()>& written,
              const std::string& name) {
  struct stat st {};
  if (::fstat(in, &st) != 0) RaiseError(err::FileNotFound, name);
  const off_t end = st.st_size;
  std::vector<std::uint8_t> chunk(ChunkBytes);
  for (off_t at = from; at < end;) {
    const std::optional<std::pair<off_t, off_t>> data = NextData(in, at, end);
    if (!data) break;
    off_t hole = data->second;
    for (at = data->first; at < hole;) {
      const auto want = static_cast<std::size_t>(std::min<off_t>(hole - at, ChunkBytes));
      const ssize_t n = ReadAtRetrying(in, chunk.data(), want, at);
      if (n < 0) RaiseError(err::FileNotFound, name);
      if (n == 0) {
        hole = at;  // the file shrank meanwhile
        break;
      }
      WriteAt(out, chunk.data(), static_cast<std::size_t>(n), at, written, name);
      at += n;
    }
    at = std::max(at, hole);
  }
  if (::ftruncate(out, std::max(end, from)) != 0) RaiseError(err::DiskFull, name);
}

}  // namespace morvin
