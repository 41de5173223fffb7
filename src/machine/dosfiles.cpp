#include "machine/dosfiles.h"

#include <fcntl.h>
#ifdef __linux__
#include <linux/openat2.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "formats/errors.h"

namespace fs = std::filesystem;

namespace {

// An open file descriptor, closed on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A temporary file that is removed unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const fs::path& path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  fs::path path_;
};

constexpr std::string_view ForbiddenCharacters = "/\\:\"*+,;<=>?[]|";
// The leading point keeps a temporary name apart from any name DOS shows; the process id
// tells whose it is.
constexpr std::string_view TempPrefix = ".morvin-";
// What a copy holds in memory at once.
constexpr std::size_t ChunkBytes = 65536;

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

bool EntryExists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<fs::path> Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return real;
}

bool IsBeneath(const fs::path& base, const fs::path& path) {
  const fs::path rel = path.lexically_relative(base);
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

// Where the entry leads once every link is followed; 64 when that is outside the directory.
// Nothing when it leads nowhere (a dangling link).
std::optional<fs::path> RealPathBeneath(const fs::path& dir, const fs::path& entry) {
  const std::optional<fs::path> base = Canonical(dir);
  const std::optional<fs::path> real = Canonical(entry);
  if (!base || !real) return std::nullopt;
  if (!IsBeneath(*base, *real)) RaiseError(err::BadFileName);
  return real;
}

// Opens an entry of the directory without leaving it through a link. The kernel checks every
// step where it can; an absolute link, or a kernel without openat2, is checked on the resolved
// path instead. Returns -1 with errno set when there is nothing to open.
int OpenBeneath(const fs::path& dir, const fs::path& entry, int flags) {
  Fd dirFd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) return -1;
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH;
  const long fd = ::syscall(SYS_openat2, dirFd.get(), entry.filename().c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  if (errno != EXDEV && errno != ENOSYS) return -1;
#endif
  const std::optional<fs::path> real = RealPathBeneath(dir, entry);
  if (!real) {
    errno = ENOENT;
    return -1;
  }
  return ::open(real->c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
}

std::optional<struct stat> StatBeneath(const fs::path& dir, const fs::path& entry) {
  Fd fd(OpenBeneath(dir, entry, O_PATH));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return std::nullopt;
  return st;
}

void SyncDirectory(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename has happened; a directory that cannot be flushed is a disk that failed.
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) RaiseError(err::DiskFull);
}

std::atomic<unsigned> tempCounter{0};

std::string TempName() {
  return std::string(TempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
}

}  // namespace

// A file as a save finds it: where its bytes live once links are followed, and its mode.
struct DosDir::Target {
  fs::path path;
  bool exists = false;
  mode_t mode = 0;
};

DosDir::DosDir(fs::path dir) : dir_(std::move(dir)) {}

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
  const std::optional<struct stat> first = StatBeneath(dir_, Resolve(a));
  const std::optional<struct stat> second = StatBeneath(dir_, Resolve(b));
  return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

std::string DosDir::Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperChar);
  return out;
}

void DosDir::Observe(Step step) const {
  if (observer_) observer_(step);
}

fs::path DosDir::Resolve(std::string_view name) const {
  if (!IsLegalName(name)) RaiseError(err::BadFileName);
  const std::string wanted(WithoutTrailingPoints(name));
  if (EntryExists(dir_ / wanted)) return dir_ / wanted;

  // Several names differing only in case: take the first in byte order, so every run agrees.
  // A directory that cannot be listed holds no other spelling.
  std::optional<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (SameNoCase(candidate, wanted) && (!found || candidate < *found)) found = candidate;
  }
  return dir_ / (found ? *found : Upper(wanted));
}

bool DosDir::Exists(std::string_view name) const {
  std::optional<struct stat> st = StatBeneath(dir_, Resolve(name));
  return st && S_ISREG(st->st_mode);
}

std::uint64_t DosDir::Length(std::string_view name) const {
  std::optional<struct stat> st = StatBeneath(dir_, Resolve(name));
  if (!st || !S_ISREG(st->st_mode)) RaiseError(err::FileNotFound);
  return static_cast<std::uint64_t>(st->st_size);
}

std::vector<std::uint8_t> DosDir::ReadPrefix(std::string_view name, std::size_t limit) const {
  // Non-blocking open, so a pipe under a picture's name cannot hang the program.
  Fd fd(OpenBeneath(dir_, Resolve(name), O_RDONLY | O_NONBLOCK));
  if (fd.get() < 0) RaiseError(err::FileNotFound);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) RaiseError(err::FileNotFound);

  std::vector<std::uint8_t> bytes(
      std::min<std::size_t>(limit, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0))));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got >= limit) break;
      // The file grew since fstat, or reported no size: read on in chunks.
      bytes.resize(std::min(limit, got + ChunkBytes));
    }
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseError(err::FileNotFound);  // unreadable counts as not there
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

DosDir::Target DosDir::WriteTarget(std::string_view name) const {
  const fs::path entry = Resolve(name);
  struct stat own {};
  if (::lstat(entry.c_str(), &own) != 0) return {entry, false, 0};
  // Only a link needs following; a plain file is its own place.
  std::optional<struct stat> st = own;
  std::optional<fs::path> real = entry;
  if (S_ISLNK(own.st_mode)) {
    st = StatBeneath(dir_, entry);
    real = RealPathBeneath(dir_, entry);
  }
  // A read-only file (no write permission bit, even for a user who could override it), a
  // directory, a dangling link or one leading outside is refused and left alone.
  if (!st || !real || !S_ISREG(st->st_mode) || (st->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      ::access(real->c_str(), W_OK) != 0) {
    RaiseError(err::BadFileName);
  }
  return {*real, true, static_cast<mode_t>(st->st_mode & 0777)};
}

void DosDir::CheckWritable(std::string_view name) const {
  WriteTarget(name);
}

void DosDir::WriteAll(std::string_view name, std::span<const std::uint8_t> bytes,
                      Durability durability) const {
  Replace(WriteTarget(name), bytes, false, durability);
}

void DosDir::WriteKeepingTail(std::string_view name, std::span<const std::uint8_t> head) const {
  Replace(WriteTarget(name), head, true, Durability::Flushed);
}

namespace {

void WriteAt(int fd, const std::uint8_t* bytes, std::size_t count, off_t at,
             const std::function<void()>& written) {
  while (count > 0) {
    ssize_t n = ::pwrite(fd, bytes, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseError(err::DiskFull);  // ENOSPC, EFBIG and the like
    written();
    bytes += n;
    at += n;
    count -= static_cast<std::size_t>(n);
  }
}

// Copies the old file from offset `from` on, chunk by chunk; only its data, so a hole stays
// a hole. The new file ends where the old one did.
void CopyTail(const fs::path& old, int out, off_t from, const std::function<void()>& written) {
  Fd in(::open(old.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0) RaiseError(err::FileNotFound);
  const off_t end = st.st_size;
  std::vector<std::uint8_t> chunk(ChunkBytes);
  for (off_t at = from; at < end;) {
#ifdef SEEK_DATA
    off_t data = ::lseek(in.get(), at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) data = at;                // no hole reporting: copy everything
    off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
    if (hole < 0) hole = end;
#else
    off_t data = at, hole = end;
#endif
    for (at = data; at < hole;) {
      const auto want = static_cast<std::size_t>(std::min<off_t>(hole - at, ChunkBytes));
      ssize_t n = ::pread(in.get(), chunk.data(), want, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseError(err::FileNotFound);
      if (n == 0) {
        hole = at;  // the file shrank meanwhile
        break;
      }
      WriteAt(out, chunk.data(), static_cast<std::size_t>(n), at, written);
      at += n;
    }
    at = std::max(at, hole);
  }
  if (::ftruncate(out, std::max(end, from)) != 0) RaiseError(err::DiskFull);
}

}  // namespace

void DosDir::Replace(const Target& target, std::span<const std::uint8_t> head, bool keepTail,
                     Durability durability) const {
  // Beside the file its bytes replace, so the rename stays within one directory.
  const fs::path folder = target.path.parent_path();
  std::optional<TempFile> temp;
  std::optional<Fd> fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    fs::path path = folder / TempName();
    int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw >= 0) {
      temp.emplace(std::move(path));
      fd.emplace(raw);
    } else if (errno != EEXIST) {
      RaiseError(err::BadFileName);
    }
  }
  if (!fd) RaiseError(err::BadFileName);
  Observe(Step::Create);

  const std::function<void()> written = [this] { Observe(Step::Write); };
  WriteAt(fd->get(), head.data(), head.size(), 0, written);
  if (keepTail && target.exists) {
    CopyTail(target.path, fd->get(), static_cast<off_t>(head.size()), written);
  }
  if (target.exists && ::fchmod(fd->get(), target.mode) != 0) RaiseError(err::BadFileName);
  const bool flushed = durability == Durability::Flushed;
  if (flushed) {
    if (::fsync(fd->get()) != 0) RaiseError(err::DiskFull);
    Observe(Step::Sync);
  }
  if (!fd->Close()) RaiseError(err::DiskFull);
  if (!flushed && target.exists) {
    // An unflushed file first moves the old one aside rather than being renamed over it: the
    // file system then need not start writing the new data at once (replacing by rename
    // costs a view switch three times as much). The name is without a file for a moment,
    // which only a work file may afford.
    const fs::path aside = folder / TempName();
    if (::rename(target.path.c_str(), aside.c_str()) != 0) RaiseError(err::BadFileName);
    if (::rename(temp->path().c_str(), target.path.c_str()) != 0) {
      ::rename(aside.c_str(), target.path.c_str());
      RaiseError(err::BadFileName);
    }
    temp->Keep();
    ::unlink(aside.c_str());
    return;
  }
  if (::rename(temp->path().c_str(), target.path.c_str()) != 0) RaiseError(err::BadFileName);
  temp->Keep();
  Observe(Step::Rename);
  if (flushed) {
    SyncDirectory(folder);
    Observe(Step::Sync);
  }
}

void DosDir::MoveOver(std::string_view from, std::string_view to) const {
  const fs::path source = Resolve(from);
  std::optional<struct stat> moved;
  if (EntryExists(source)) moved = StatBeneath(dir_, source);
  if (!moved || !S_ISREG(moved->st_mode)) RaiseError(err::FileNotFound);
  const Target target = WriteTarget(to);
  if (target.exists && ::chmod(source.c_str(), target.mode) != 0) RaiseError(err::BadFileName);
  // The moved file takes the name as DOS shows it. An old file under another spelling goes
  // only once the new one is in place, so the name always finds one of the two whole.
  const fs::path shown = dir_ / Upper(WithoutTrailingPoints(to));
  const fs::path entry = Resolve(to);
  struct stat st {};
  const bool respelled = target.exists && entry.filename() != shown.filename() &&
                         ::lstat(entry.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
  const fs::path destination = respelled ? shown : target.path;
  if (::rename(source.c_str(), destination.c_str()) != 0) RaiseError(err::BadFileName);
  Observe(Step::Rename);
  if (respelled) {
    if (::unlink(entry.c_str()) != 0) RaiseError(err::BadFileName);
    Observe(Step::Unlink);
  }
  SyncDirectory(destination.parent_path());
  Observe(Step::Sync);
}

void DosDir::Touch(std::string_view name) const {
  const fs::path path = Resolve(name);
  if (EntryExists(path)) {
    std::optional<struct stat> st = StatBeneath(dir_, path);
    if (!st || !S_ISREG(st->st_mode)) RaiseError(err::BadFileName);
    return;
  }
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) RaiseError(err::BadFileName);
}

void DosDir::Remove(std::string_view name) const {
  // A link is removed itself; what it leads to is left alone.
  const fs::path path = Resolve(name);
  if (::unlink(path.c_str()) != 0) {
    if (errno != ENOENT) RaiseError(err::BadFileName);
    return;
  }
  Observe(Step::Unlink);
}

void DosDir::RemoveDeadTemporaries() const {
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(TempPrefix, 0) != 0) continue;
    const std::string rest = name.substr(TempPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash > 9 || rest.find_first_not_of("0123456789") != dash) {
      continue;
    }
    const long pid = std::stol(rest.substr(0, dash));
#ifdef __EMSCRIPTEN__
    // A page has no process ids, and runs the program alone on its directory.
    (void)pid;
    ::unlink(it->path().c_str());
#else
    if (pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
#endif
  }
}
