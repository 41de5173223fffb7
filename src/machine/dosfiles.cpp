#include "machine/dosfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "formats/errors.h"

// Extended attributes, and with them ACLs, exist only on the Linux host; the browser's file
// system has none.
#if __has_include(<sys/xattr.h>) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define MORVIN_HAS_XATTR 1
#endif

namespace morvin {

namespace fs = std::filesystem;

namespace {

// An open file descriptor, closed on every path.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool Close() { return ::close(Release()) == 0; }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// A directory held for walking beneath it, not for reading it.
#ifdef O_PATH
constexpr int DirectoryHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int DirectoryHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr std::string_view ForbiddenCharacters = "/\\:\"*+,;<=>?[]|";
// The leading point keeps a temporary name apart from any name DOS shows; the process id
// tells whose it is.
constexpr std::string_view TempPrefix = ".morvin-";
// What a copy holds in memory at once.
constexpr std::size_t ChunkBytes = 65536;
// Links followed for one name before it counts as a loop, as the kernel counts them.
constexpr int MaxLinks = 40;
// How deep the search for dead temporaries goes below the directory.
constexpr int MaxDepth = 16;

// "PIC." is the file PIC: trailing points only end an empty extension.
std::string_view WithoutTrailingPoints(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperChar(x) == UpperChar(y);
         });
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The mode a new file gets, as the process's umask makes it. The browser's file system has one
// user and reports a umask that would leave every new file unreadable: its files are 0666.
mode_t NewFileMode() {
#ifdef __EMSCRIPTEN__
  return 0666;
#else
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
#endif
}

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

// The entries of a directory held by its handle; none when it cannot be listed.
Directory List(int dir) {
  Fd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* listed = fd.get() >= 0 ? ::fdopendir(fd.get()) : nullptr;
  if (listed) fd.Release();
  return Directory(listed, ::closedir);
}

std::deque<std::string> Components(std::string_view text) {
  std::deque<std::string> parts;
  while (!text.empty()) {
    const std::size_t slash = std::min(text.find('/'), text.size());
    if (slash > 0) parts.emplace_back(text.substr(0, slash));
    text.remove_prefix(std::min(slash + 1, text.size()));
  }
  return parts;
}

std::optional<std::string> ReadLink(int dir, const std::string& name) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// An entry as a name reaches it: the directory it is in, held open, and its name there.
struct Place {
  Fd owned;         // the directory when it is not the working directory itself
  int parent = -1;  // the directory the entry is in
  std::string leaf;
  bool exists = false;
  bool viaLink = false;  // reached through a link
  struct stat st {};
  bool regular() const { return exists && S_ISREG(st.st_mode); }
};

// An absolute link counts only when it comes back into the directory: its components are
// walked from the root of the file system, following no link, up to the directory itself
// (known by its device and inode); what remains is walked beneath it. Nothing when the way
// never gets there.
std::optional<std::deque<std::string>> RestInside(int root, std::deque<std::string> parts) {
  struct stat home {};
  if (::fstat(root, &home) != 0) return std::nullopt;
  Fd at(::open("/", DirectoryHandle));
  for (;;) {
    struct stat st {};
    if (at.get() < 0 || ::fstat(at.get(), &st) != 0) return std::nullopt;
    if (SameInode(st, home)) return parts;
    if (parts.empty()) return std::nullopt;
    at = Fd(::openat(at.get(), parts.front().c_str(), DirectoryHandle | O_NOFOLLOW));
    parts.pop_front();
  }
}

// Where an entry of the directory leads. Each component is looked at without following it; a
// link's text is walked in its place, and ".." goes back along the directories walked, never
// through the disk's own "..", so a directory moved away meanwhile cannot lead outside. The
// name is resolved once: what is done afterwards works on the descriptors this gives. Raises
// 64 for a way that leaves the directory or loops.
Place Walk(int root, const std::string& entry, const std::string& name) {
  std::vector<Fd> walked;  // the directories entered below the root, innermost last
  std::deque<std::string> rest{entry};
  int links = 0;
  Place place;
  const auto here = [&] { return walked.empty() ? root : walked.back().get(); };
  const auto done = [&](std::string leaf, bool exists) {
    place.parent = here();
    if (!walked.empty()) place.owned = std::move(walked.back());
    place.leaf = std::move(leaf);
    place.exists = exists;
    return std::move(place);
  };
  while (!rest.empty()) {
    std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (walked.empty()) RaiseError(err::BadFileName, name);
      walked.pop_back();
      continue;
    }
    struct stat st {};
    if (::fstatat(here(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Nothing there: where a new file goes, or the end of a link that leads nowhere.
      place.viaLink = place.viaLink || !rest.empty();
      return done(std::move(part), false);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > MaxLinks) RaiseError(err::BadFileName, name);
      place.viaLink = true;
      const std::optional<std::string> text = ReadLink(here(), part);
      if (!text) {
        rest.push_front(part);  // replaced meanwhile: look again
        continue;
      }
      std::deque<std::string> target = Components(*text);
      target.insert(target.end(), rest.begin(), rest.end());
      rest = std::move(target);
      if (text->starts_with('/')) {
        std::optional<std::deque<std::string>> inside = RestInside(root, std::move(rest));
        if (!inside) RaiseError(err::BadFileName, name);
        rest = std::move(*inside);
        walked.clear();
      }
      continue;
    }
    if (rest.empty()) {
      place.st = st;
      return done(std::move(part), true);
    }
    if (!S_ISDIR(st.st_mode)) return done(std::move(part), false);
    Fd next(::openat(here(), part.c_str(), DirectoryHandle | O_NOFOLLOW));
    if (next.get() < 0) {
      if ((errno != ELOOP && errno != ENOTDIR) || ++links > MaxLinks) {
        return done(std::move(part), false);
      }
      rest.push_front(part);  // made a link meanwhile: look again
      continue;
    }
    walked.push_back(std::move(next));
  }
  // The way ended in a directory.
  ::fstat(here(), &place.st);
  return done(".", true);
}

// A file that cannot be made for want of room (no block or inode left, a quota, the directory
// removed under the program) is a full disk; any other refusal is a bad name.
[[noreturn]] void RaiseCreateError(const std::string& name) {
  const int error = errno;
  if (error == ENOSPC || error == EDQUOT || error == ENOENT || error == EIO) {
    RaiseError(err::DiskFull, name);
  }
  RaiseError(err::BadFileName, name);
}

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

// A temporary file beside its target, held locked while its save runs (a crashed save's lock
// is gone with its process, which tells a dead temporary from a live one whatever its process
// id says), and removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(int dir, const std::string& name) : dir_(dir) {
    for (int attempt = 0; attempt < 100 && write_.get() < 0; ++attempt) {
      name_ = TempName();
      // No access for anyone else while the content is written.
      write_ = Fd(
          ::openat(dir, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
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
  ~TempFile() {
    if (!kept_) ::unlinkat(dir_, name_.c_str(), 0);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return write_.get(); }
  const std::string& name() const { return name_; }
  bool CloseWriting() { return write_.Close(); }
  void Keep() { kept_ = true; }

 private:
  int dir_;
  std::string name_;
  Fd write_;
  Fd lock_;
  bool kept_ = false;
};

void WriteAt(int fd, const std::uint8_t* bytes, std::size_t count, off_t at,
             const std::function<void()>& written, const std::string& name) {
  while (count > 0) {
    ssize_t n = ::pwrite(fd, bytes, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseError(err::DiskFull, name);  // ENOSPC, EFBIG and the like
    written();
    bytes += n;
    at += n;
    count -= static_cast<std::size_t>(n);
  }
}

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
      ssize_t n = ::pread(in, chunk.data(), want, at);
      if (n < 0 && errno == EINTR) continue;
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

#ifdef MORVIN_HAS_XATTR
// Every extended attribute the saver may set; one it may not (a trusted or security one
// without the privilege) is left off.
void CopyExtendedAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ::flistxattr(from, names.data(), names.size());
  std::vector<char> value;
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
    const char* attribute = &names[static_cast<std::size_t>(at)];
    ssize_t length = ::fgetxattr(from, attribute, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    length = ::fgetxattr(from, attribute, value.data(), value.size());
    if (length >= 0) {
      static_cast<void>(
          ::fsetxattr(to, attribute, value.data(), static_cast<std::size_t>(length), 0));
    }
  }
}
#endif

// What the new file keeps of the one it replaces, as far as the saver may: the owner and the
// group, every extended attribute (the ACL is one), then the whole mode with its set-id bits,
// which a change of owner clears.
void KeepAttributes(int old, const struct stat& st, int fresh, const std::string& name) {
#ifndef __EMSCRIPTEN__
  if (::fchown(fresh, st.st_uid, st.st_gid) != 0 &&
      ::fchown(fresh, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Neither may be given away: the file is the saver's, in the saver's group.
  }
#endif
#ifdef MORVIN_HAS_XATTR
  if (old >= 0) CopyExtendedAttributes(old, fresh);
#else
  (void)old;
#endif
  if (::fchmod(fresh, st.st_mode & 07777) != 0) RaiseError(err::BadFileName, name);
}

// Puts the temporary under the name and the old file under the temporary's name in one step.
// Unlike a rename over the old file, this does not make the file system write the new data
// out at once. False where the file system cannot.
bool Exchange(int dir, const std::string& temp, const std::string& leaf) {
#if defined(RENAME_EXCHANGE) && !defined(__EMSCRIPTEN__)
  return ::renameat2(dir, temp.c_str(), dir, leaf.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)dir, (void)temp, (void)leaf;
  return false;
#endif
}

[[noreturn]] void RaiseRenameError(const std::string& name) {
  RaiseError(errno == ENOSPC || errno == EDQUOT ? err::DiskFull : err::BadFileName, name);
}

// The rename has happened and the file is in place whatever this flush gives, so a failure
// is no failure of the save: the next write-back of the directory takes the new entry.
void SyncDirectory(int dir) {
  Fd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) static_cast<void>(::fsync(fd.get()));
}

Fd OpenExisting(const Place& place, int access) {
  return Fd(
      ::openat(place.parent, place.leaf.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Opens the temporary when no save holds it; one whose save still runs is left alone.
bool Unheld(int dir, const char* name) {
  Fd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fd = Fd(::openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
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

}  // namespace

struct DosDir::Place : morvin::Place {
  explicit Place(morvin::Place&& place) : morvin::Place(std::move(place)) {}
};

DosDir::DosDir(fs::path dir) : dir_(std::move(dir)), fd_(::open(dir_.c_str(), DirectoryHandle)) {
  // A file-size limit must make a write fail (as a full disk does), not end the program.
#ifdef SIGXFSZ
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

DosDir::~DosDir() {
  if (fd_ >= 0) ::close(fd_);
}

std::string WithExtension(std::string_view typed, std::string_view extension) {
  std::string name(typed);
  if (name.find('.') == std::string::npos) name += extension;
  return name;
}

bool DosDir::IsLegalName(std::string_view name) {
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    if (ForbiddenCharacters.find(c) != std::string_view::npos) return false;
  }
  // Empty, ".", ".." and names of points alone name no file.
  return !WithoutTrailingPoints(name).empty();
}

bool DosDir::SameName(std::string_view a, std::string_view b) {
  return SameNoCase(WithoutTrailingPoints(a), WithoutTrailingPoints(b));
}

bool DosDir::SameFile(std::string_view a, std::string_view b) const {
  if (SameName(a, b)) return true;
  const Place first = Locate(a);
  const Place second = Locate(b);
  return first.exists && second.exists && SameInode(first.st, second.st);
}

std::string DosDir::Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperChar);
  return out;
}

void DosDir::Observe(Step step) const {
  if (observer_) observer_(step);
}

std::string DosDir::EntryName(std::string_view name) const {
  if (!IsLegalName(name)) RaiseError(err::BadFileName, std::string(name));
  const std::string wanted(WithoutTrailingPoints(name));
  struct stat st {};
  if (fd_ < 0 || ::fstatat(fd_, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return wanted;

  // Several names differing only in case: take the first in byte order, so every run agrees.
  // A directory that cannot be listed holds no other spelling.
  std::optional<std::string> found;
  if (const Directory listed = List(fd_)) {
    while (const dirent* e = ::readdir(listed.get())) {
      const std::string_view candidate = e->d_name;
      if (SameNoCase(candidate, wanted) && (!found || candidate < *found)) found = candidate;
    }
  }
  return found ? *found : Upper(wanted);
}

fs::path DosDir::Resolve(std::string_view name) const {
  return dir_ / EntryName(name);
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
  return Locate(name).regular();
}

std::uint64_t DosDir::Length(std::string_view name) const {
  const Place place = Locate(name);
  if (!place.regular()) RaiseError(err::FileNotFound, std::string(name));
  return static_cast<std::uint64_t>(place.st.st_size);
}

std::vector<std::uint8_t> DosDir::ReadPrefix(std::string_view name, std::size_t limit) const {
  const std::string shown(name);
  const Place place = Locate(name);
  if (!place.regular()) RaiseError(err::FileNotFound, shown);
  // Non-blocking open, so a pipe put under the name meanwhile cannot hang the program.
  Fd fd = OpenExisting(place, O_RDONLY);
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
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseError(err::FileNotFound, shown);  // unreadable counts as not there
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

DosDir::Place DosDir::WriteTarget(std::string_view name) const {
  Place place = Locate(name);
  // A read-only file (no write permission bit, even for a user who could override it), a
  // directory, a dangling link or one leading outside is refused and left alone.
  const bool refused =
      place.parent < 0 ||
      (place.exists ? !S_ISREG(place.st.st_mode) ||
                          (place.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                          ::faccessat(place.parent, place.leaf.c_str(), W_OK, 0) != 0
                    : place.viaLink);
  if (refused) RaiseError(err::BadFileName, std::string(name));
  return place;
}

void DosDir::CheckWritable(std::string_view name) const {
  WriteTarget(name);
}

void DosDir::WriteAll(std::string_view name, std::span<const std::uint8_t> bytes,
                      Durability durability) const {
  Replace(WriteTarget(name), name, bytes, false, durability);
}

void DosDir::WriteKeepingTail(std::string_view name, std::span<const std::uint8_t> head) const {
  Replace(WriteTarget(name), name, head, true, Durability::Flushed);
}

void DosDir::Replace(const Place& target, std::string_view dosName,
                     std::span<const std::uint8_t> head, bool keepTail,
                     Durability durability) const {
  const std::string name(dosName);
  // The old file, for its tail and for what the new one keeps of it.
  Fd old;
  if (target.exists) {
    old = OpenExisting(target, O_RDONLY);
    if (keepTail && old.get() < 0) RaiseError(err::BadFileName, name);
  }
  // Beside the file its bytes replace, so the rename stays within one directory.
  TempFile temp(target.parent, name);
  Observe(Step::Create);

  const std::function<void()> written = [this] { Observe(Step::Write); };
  WriteAt(temp.fd(), head.data(), head.size(), 0, written, name);
  if (keepTail && old.get() >= 0) {
    CopyTail(old.get(), temp.fd(), static_cast<off_t>(head.size()), written, name);
  }
  if (target.exists) {
    KeepAttributes(old.get(), target.st, temp.fd(), name);
  } else if (::fchmod(temp.fd(), NewFileMode()) != 0) {
    RaiseError(err::BadFileName, name);
  }
  const bool flushed = durability == Durability::Flushed;
  if (flushed) {
    if (::fsync(temp.fd()) != 0) RaiseError(err::DiskFull, name);
    Observe(Step::Sync);
  }
  if (!temp.CloseWriting()) RaiseError(err::DiskFull, name);
  // An unflushed file changes places with the old one, which then goes under the temporary's
  // name: a rename over the old file would make the file system write the new data at once
  // (three times the cost of a view switch).
  if (!flushed && target.exists && Exchange(target.parent, temp.name(), target.leaf)) {
    Observe(Step::Rename);
    return;  // the temporary's name, now the old file, goes with it
  }
  if (::renameat(target.parent, temp.name().c_str(), target.parent, target.leaf.c_str()) != 0) {
    RaiseRenameError(name);
  }
  temp.Keep();
  Observe(Step::Rename);
  if (flushed) {
    SyncDirectory(target.parent);
    Observe(Step::Sync);
  }
}

void DosDir::MoveOver(std::string_view from, std::string_view to) const {
  const Place source = Locate(from);
  Fd moved = source.regular() ? OpenExisting(source, O_RDONLY) : Fd();
  if (moved.get() < 0) RaiseError(err::FileNotFound, std::string(from));
  const std::string name(to);
  const Place target = WriteTarget(to);
  if (target.exists)
    KeepAttributes(OpenExisting(target, O_RDONLY).get(), target.st, moved.get(), name);
  // The moved file takes the name as DOS shows it. An old file under another spelling goes
  // only once the new one is in place, so the name always finds one of the two whole.
  const std::string shown = Upper(WithoutTrailingPoints(to));
  const bool respelled = target.exists && !target.viaLink && target.leaf != shown;
  const std::string& destination = respelled ? shown : target.leaf;
  if (::renameat(source.parent, source.leaf.c_str(), target.parent, destination.c_str()) != 0) {
    RaiseRenameError(name);
  }
  Observe(Step::Rename);
  if (respelled) {
    if (::unlinkat(target.parent, target.leaf.c_str(), 0) != 0) {
      RaiseError(err::BadFileName, name);
    }
    Observe(Step::Unlink);
  }
  SyncDirectory(target.parent);
  Observe(Step::Sync);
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
  if (::unlinkat(fd_, entry.c_str(), 0) != 0) {
    if (errno != ENOENT) RaiseError(err::BadFileName, std::string(name));
    return;
  }
  Observe(Step::Unlink);
}

void DosDir::RemoveDeadTemporaries() const {
  if (fd_ >= 0) RemoveDeadTemporariesIn(fd_, 0);
}

}  // namespace morvin
