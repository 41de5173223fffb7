/*
 * Runs the system's reads and writes through one retry loop, and sets up standard output and the
 * mode for new files.
 */
#include "posix/io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace morvin {

namespace {

template <typename Call>
ssize_t Retrying(Call call) {
  for (;;) {
    const ssize_t n = call();
    // errno means something only after a failure, so the result is tested first.
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

ssize_t ReadRetrying(int fd, void* bytes, std::size_t count) {
  return Retrying([&] { return ::read(fd, bytes, count); });
}

ssize_t ReadAtRetrying(int fd, void* bytes, std::size_t count, off_t at) {
  return Retrying([&] { return ::pread(fd, bytes, count, at); });
}

ssize_t WriteRetrying(int fd, const void* bytes, std::size_t count) {
  return Retrying([&] { return ::write(fd, bytes, count); });
}

ssize_t WriteAtRetrying(int fd, const void* bytes, std::size_t count, off_t at) {
  return Retrying([&] { return ::pwrite(fd, bytes, count, at); });
}

void PrepareStandardOutput() {
  std::signal(SIGPIPE, SIG_IGN);
  if (::isatty(STDOUT_FILENO) == 0) {
    // Static, because stdout still uses the buffer after this function returns, up to the flush at
    // exit.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

mode_t NewFileMode() {
#ifdef __EMSCRIPTEN__
  // The browser's file system has one user and reports a umask that would leave every new
  // file unreadable.
  return 0666;
#else
  // The umask can be read only by setting it, so it is put back at once. This runs once, and later
  // umask changes are not seen. A mask of 022 gives 0644.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
#endif
}

}  // namespace morvin
