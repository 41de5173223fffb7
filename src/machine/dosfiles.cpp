#include "machine/dosfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "formats/errors.h"
#include "machine/dosfiles_parts.h"
#include "posix/io.h"

namespace morvin {

namespace fs = std::filesystem;

DosDir::DosDir(fs::path dir) : dir_(std::move(dir)), fd_(::open(dir_.c_str(), DirectoryHandle)) {
  // A file-size limit must make a write fail (as a full disk does), not end the program.
#ifdef SIGXFSZ
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

DosDir::~DosDir() {
  if (fd_ >= 0) ::close(fd_);
}

bool DosDir::SameFile(std::string_view a, std::string_view b) const {
  if (SameName(a, b)) return true;
  const Place first = Locate(a);
  const Place second = Locate(b);
  return first.exists && second.exists && SameInode(first.st, second.st);
}

void DosDir::Observe(Step step) const {
  if (observer_) observer_(step);
}

bool DosDir::Flushed(int fd) const {
  return flush_ ? flush_(fd) : ::fsync(fd) == 0;
}

DosDir::Place DosDir::Locate(std::string_view name) const {
  std::string entry = EntryName(name);
  if (fd_ < 0) {
    morvin::Place nowhere;
    nowhere.leaf = std::move(entry);
    return Place(std::move(nowhere));
  }
  return Place(Walk(fd_, entry, std::string(name)));
}

bool DosDir::Exists(std::string_view name) const {
  if (IsWorkFile(name)) {
    struct stat st {};
    return fd_ >= 0 && ::fstatat(fd_, EntryName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_nlink == 1;
  }
  return Locate(name).regular();
}

std::uint64_t DosDir::Length(std::string_view name) const {
  if (IsWorkFile(name)) {
    const Fd fd = OpenWorkFile(EntryName(name), name);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) RaiseError(err::FileNotFound, std::string(name));
    return static_cast<std::uint64_t>(st.st_size);
  }
  const Place place = Locate(name);
  if (!place.regular()) RaiseError(err::FileNotFound, std::string(name));
  return static_cast<std::uint64_t>(place.st.st_size);
}

std::vector<std::uint8_t> DosDir::ReadPrefix(std::string_view name, std::size_t limit) const {
  const std::string shown(name);
  Fd fd;
  if (IsWorkFile(name)) {
    fd = OpenWorkFile(EntryName(name), name);
  } else {
    const Place place = Locate(name);
    if (!place.regular()) RaiseError(err::FileNotFound, shown);
    // Non-blocking open, so a pipe put under the name meanwhile cannot hang the program.
    fd = OpenExisting(place, O_RDONLY);
  }
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    RaiseError(err::FileNotFound, shown);
  }

  const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(limit, size)));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got >= limit) break;
      // The file grew since fstat, or reported no size: read on in chunks.
      bytes.resize(got + std::min(limit - got, ChunkBytes));
    }
    const ssize_t n = ReadRetrying(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) RaiseError(err::FileNotFound, shown);  // unreadable counts as not there
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

DosDir::Place DosDir::WriteTarget(std::string_view name) const {
  Place place = Locate(name);
  // A directory, a dangling link or one leading outside is refused and left alone; so is a
  // read-only file (no write permission bit, even for a user who could override it), as a
  // file that may not be written.
  const std::string shown(name);
  if (place.parent < 0 || (place.exists ? !S_ISREG(place.st.st_mode) : place.viaLink)) {
    RaiseError(err::BadFileName, shown);
  }
  if (place.exists) {
    if ((place.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      RaiseError(err::PermissionDenied, shown);
    }
    if (::faccessat(place.parent, place.leaf.c_str(), W_OK, 0) != 0) {
      RaiseError(RefusalError(errno, err::BadFileName), shown);
    }
  }
  return place;
}

void DosDir::CheckWritable(std::string_view name) const {
  WriteTarget(name);
}

void DosDir::Touch(std::string_view name) const {
  const std::string shown(name);
  const Place place = Locate(name);
  if (place.exists) {
    if (!S_ISREG(place.st.st_mode)) RaiseError(err::BadFileName, shown);
    return;
  }
  if (place.parent < 0 || place.viaLink) RaiseError(err::BadFileName, shown);
  Fd fd(::openat(place.parent, place.leaf.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) RaiseCreateError(shown);
}

void DosDir::Remove(std::string_view name) const {
  // A link is removed itself; what it leads to is left alone.
  const std::string entry = EntryName(name);
  if (fd_ < 0) return;
  made_.erase(entry);
  if (::unlinkat(fd_, entry.c_str(), 0) != 0) {
    if (errno != ENOENT) RaiseError(RefusalError(errno, err::BadFileName), std::string(name));
    return;
  }
  Observe(Step::Unlink);
}

}  // namespace morvin
