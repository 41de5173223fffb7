#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "machine/dosfiles.h"
#include "machine/dosfiles_parts.h"
#include "posix/io.h"

namespace morvin {

namespace {

// The leading point keeps a temporary name apart from any name DOS shows; the process id and
// a random part, recorded in the directory's list before the name appears, make it ours.
constexpr std::string_view TempPrefix = ".morvin-";
constexpr std::size_t RandomDigits = 16;
// The longest line of the list read back: a temporary's path beneath the directory.
constexpr std::size_t MaxListBytes = 1 << 20;

std::string TempName() {
  static std::mt19937_64 random{std::random_device{}()};
  constexpr std::string_view Hex = "0123456789abcdef";
  std::string name = std::string(TempPrefix) + std::to_string(::getpid()) + "-";
  std::uint64_t bits = random();
  for (std::size_t i = 0; i < RandomDigits; ++i, bits >>= 4) name += Hex[bits & 15];
  return name;
}

bool IsTempName(std::string_view name) {
  if (!name.starts_with(TempPrefix)) return false;
  name.remove_prefix(TempPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash > 9 || name.find_first_not_of("0123456789") != dash) return false;
  const std::string_view random = name.substr(dash + 1);
  return random.size() == RandomDigits &&
         random.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes the temporary at the path beneath the directory, walking no link, when it is still
// a regular file of the user's under a name of the program's.
void RemoveRecorded(int root, std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    parts.emplace_back(path.substr(0, slash));
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  if (parts.empty() || !IsTempName(parts.back())) return;
  std::vector<Fd> walked;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].empty() || parts[i] == "." || parts[i] == "..") return;
    const int at = walked.empty() ? root : walked.back().get();
    Fd next(::openat(at, parts[i].c_str(), DirectoryHandle | O_NOFOLLOW));
    if (next.get() < 0) return;
    walked.push_back(std::move(next));
  }
  const int dir = walked.empty() ? root : walked.back().get();
  struct stat st {};
  if (::fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      st.st_uid == ::geteuid()) {
    ::unlinkat(dir, parts.back().c_str(), 0);
  }
}

}  // namespace

int RefusalError(int error, int otherwise) {
  if (error == ENOSPC || error == EDQUOT) return err::DiskFull;
  if (error == EROFS || error == EACCES || error == EPERM) return err::PermissionDenied;
  return otherwise;
}

// A file that cannot be made for want of room (no block or inode left, a quota, the directory
// removed under the program) is a full disk; one the system does not allow is refused
// permission; any other refusal is a bad name.
[[noreturn]] void RaiseCreateError(const std::string& name) {
  const int error = errno;
  RaiseError(
      RefusalError(error, error == ENOENT || error == EIO ? err::DiskFull : err::BadFileName),
      name);
}

TempFile::TempFile(int dir, const std::string& name, std::string path, Record record)
    : dir_(dir), path_(std::move(path)), record_(std::move(record)), name_(TempName()) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
  // Nameless until the rename, so a crash before it leaves nothing behind. No access for
  // anyone else while the content is written.
  // Where that fails (a file system without it, or some other reason) the named way below
  // tells why.
  write_ = Fd(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (write_.get() >= 0) return;
#endif
  for (int attempt = 0; attempt < 100 && write_.get() < 0; ++attempt) {
    if (attempt > 0) name_ = TempName();
    record_(path_ + name_);
    write_ =
        Fd(::openat(dir, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (write_.get() < 0 && errno != EEXIST) RaiseCreateError(name);
  }
  if (write_.get() < 0) RaiseError(err::BadFileName, name);
  named_ = true;
}

TempFile::~TempFile() {
  if (named_ && !kept_) ::unlinkat(dir_, name_.c_str(), 0);
}

void TempFile::Name(const std::string& name) {
  if (named_) return;
  record_(path_ + name_);
  const std::string self = "/proc/self/fd/" + std::to_string(write_.get());
  if (::linkat(AT_FDCWD, self.c_str(), dir_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
#ifdef AT_EMPTY_PATH
    if (::linkat(write_.get(), "", dir_, name_.c_str(), AT_EMPTY_PATH) != 0)
#endif
      RaiseCreateError(name);
  }
  named_ = true;
}

int DosDir::TemporaryListFd() const {
  if (list_.get() >= 0 || fd_ < 0) return list_.get();
  list_ = Fd(::openat(fd_, TemporaryList,
                      O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat st {};
  // Another user's list, or something not a file, is no record of ours.
  if (list_.get() >= 0 &&
      (::fstat(list_.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
    list_ = Fd();
  }
  return list_.get();
}

void DosDir::Recorded(const std::string& path) const {
  const int list = TemporaryListFd();
  if (list < 0) return;  // a read-only directory: nothing can be left in it either
  const std::string line = path + "\n";
  static_cast<void>(WriteRetrying(list, line.data(), line.size()));
  listed_ = true;
}

void DosDir::Finished() const {
  // One save at a time: once its temporary is gone, nothing the list holds is live, and the
  // directory is left as the user keeps it.
  if (!listed_) return;
  ::unlinkat(fd_, TemporaryList, 0);
  list_ = Fd();
  listed_ = false;
}

void DosDir::RemoveDeadTemporaries() const {
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstatat(fd_, TemporaryList, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  const int list = TemporaryListFd();
  if (list < 0) return;
  std::string text(static_cast<std::size_t>(std::min<off_t>(st.st_size, MaxListBytes)), '\0');
  const ssize_t n = ReadAtRetrying(list, text.data(), text.size(), 0);
  text.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    RemoveRecorded(fd_, rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  ::unlinkat(fd_, TemporaryList, 0);
  list_ = Fd();
}

}  // namespace morvin
