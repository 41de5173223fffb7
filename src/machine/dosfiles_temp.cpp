#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "machine/dosfiles_parts.h"

namespace morvin {

namespace {

// The leading point keeps a temporary name apart from any name DOS shows; the process id
// tells whose it is.
constexpr std::string_view TempPrefix = ".morvin-";

// How deep the search for dead temporaries goes below the directory.
constexpr int MaxDepth = 16;

std::atomic<unsigned> tempCounter{0};

std::string TempName() {
  return std::string(TempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
}

bool IsTempName(std::string_view name) {
  if (!name.starts_with(TempPrefix)) return false;
  name.remove_prefix(TempPrefix.size());
  const std::size_t dash = name.find('-');
  return dash > 0 && dash <= 9 && name.find_first_not_of("0123456789") == dash;
}

// Opens the temporary when no save holds it; one whose save still runs is left alone.
bool Unheld(int dir, const char* name) {
  Fd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fd = Fd(::openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

// A file that cannot be made for want of room (no block or inode left, a quota, the directory
// removed under the program) is a full disk; any other refusal is a bad name.
[[noreturn]] void RaiseCreateError(const std::string& name) {
  const int error = errno;
  if (error == ENOSPC || error == EDQUOT || error == ENOENT || error == EIO) {
    RaiseError(err::DiskFull, name);
  }
  RaiseError(err::BadFileName, name);
}

TempFile::TempFile(int dir, const std::string& name) : dir_(dir) {
  for (int attempt = 0; attempt < 100 && write_.get() < 0; ++attempt) {
    name_ = TempName();
    // No access for anyone else while the content is written.
    write_ =
        Fd(::openat(dir, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (write_.get() < 0 && errno != EEXIST) RaiseCreateError(name);
  }
  if (write_.get() < 0) RaiseError(err::BadFileName, name);
  // The lock lives on a second descriptor, so the writing one can be closed (and its late
  // errors seen) while the lock stays until the name is taken.
  lock_ = Fd(::fcntl(write_.get(), F_DUPFD_CLOEXEC, 0));
  if (lock_.get() < 0 || ::flock(lock_.get(), LOCK_EX) != 0) {
    ::unlinkat(dir_, name_.c_str(), 0);
    RaiseError(err::BadFileName, name);
  }
}

TempFile::~TempFile() {
  if (!kept_) ::unlinkat(dir_, name_.c_str(), 0);
}

// Removes the dead temporaries of this directory and of its subdirectories on the same file
// system, following no link: a save through a link makes its temporary beside the file the
// link leads to, always somewhere beneath.
void RemoveDeadTemporariesIn(int dir, int depth) {
  struct stat own {};
  if (::fstat(dir, &own) != 0) return;
  std::vector<std::string> below;
  {
    const Directory listed = List(dir);
    if (!listed) return;
    while (const dirent* e = ::readdir(listed.get())) {
      const std::string_view entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      if (IsTempName(entry)) {
        if (Unheld(dir, e->d_name)) ::unlinkat(dir, e->d_name, 0);
        continue;
      }
      struct stat st {};
      if (depth < MaxDepth && ::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(st.st_mode) && st.st_dev == own.st_dev) {
        below.emplace_back(entry);
      }
    }
  }
  for (const std::string& sub : below) {
    Fd fd(::openat(dir, sub.c_str(), DirectoryHandle | O_NOFOLLOW));
    if (fd.get() >= 0) RemoveDeadTemporariesIn(fd.get(), depth + 1);
  }
}

}  // namespace morvin
