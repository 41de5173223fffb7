#include "platform/dosfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "formats/errors.h"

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
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

constexpr std::string_view ForbiddenCharacters = "/\\:\"*+,;<=>?[]|";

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

bool EntryExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<struct stat> StatFollowing(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::optional<struct stat> st = StatFollowing(path);
  return st && S_ISREG(st->st_mode);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path, std::size_t limit) {
  // Non-blocking open, so a pipe under a picture's name cannot hang the program.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
      bytes.resize(std::min(limit, got + 65536));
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

std::atomic<unsigned> tempCounter{0};

}  // namespace

DosDir::DosDir(std::filesystem::path dir) : dir_(std::move(dir)) {}

bool DosDir::IsLegalName(std::string_view name) {
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    if (ForbiddenCharacters.find(c) != std::string_view::npos) return false;
  }
  // Empty, ".", ".." and names of points alone name no file.
  return !WithoutTrailingPoints(name).empty();
}

std::string DosDir::Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperChar);
  return out;
}

std::filesystem::path DosDir::Resolve(std::string_view name) const {
  if (!IsLegalName(name)) RaiseError(err::BadFileName);
  const std::string wanted(WithoutTrailingPoints(name));
  if (EntryExists(dir_ / wanted)) return dir_ / wanted;

  // Several names differing only in case: take the first in byte order, so every run agrees.
  std::optional<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    std::string candidate = entry.path().filename().string();
    if (SameNoCase(candidate, wanted) && (!found || candidate < *found)) found = candidate;
  }
  return dir_ / (found ? *found : Upper(wanted));
}

bool DosDir::Exists(std::string_view name) const {
  return IsRegularFile(Resolve(name));
}

std::uint64_t DosDir::Length(std::string_view name) const {
  std::optional<struct stat> st = StatFollowing(Resolve(name));
  if (!st || !S_ISREG(st->st_mode)) RaiseError(err::FileNotFound);
  return static_cast<std::uint64_t>(st->st_size);
}

std::vector<std::uint8_t> DosDir::ReadAll(std::string_view name) const {
  return ReadFile(Resolve(name), static_cast<std::size_t>(-1));
}

std::vector<std::uint8_t> DosDir::ReadPrefix(std::string_view name, std::size_t limit) const {
  return ReadFile(Resolve(name), limit);
}

void DosDir::WriteAll(std::string_view name, std::span<const std::uint8_t> bytes) const {
  const std::filesystem::path target = Resolve(name);
  if (EntryExists(target)) {
    // A read-only file (no write permission bit, even for a user who could override it),
    // a directory or a dangling link is refused and left alone.
    std::optional<struct stat> st = StatFollowing(target);
    if (!st || !S_ISREG(st->st_mode) || (st->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(target.c_str(), W_OK) != 0) {
      RaiseError(err::BadFileName);
    }
  }

  std::optional<TempFile> temp;
  std::optional<Fd> fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    std::filesystem::path path = TempName();
    int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw >= 0) {
      temp.emplace(std::move(path));
      fd.emplace(raw);
    } else if (errno != EEXIST) {
      RaiseError(err::BadFileName);
    }
  }
  if (!fd) RaiseError(err::BadFileName);

  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd->get(), next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseError(err::DiskFull);  // ENOSPC, EFBIG and the like
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!fd->Close()) RaiseError(err::DiskFull);
  ReplaceWith(temp->path(), target);
  temp->Keep();
}

// The leading point keeps a temporary name apart from any name DOS shows.
std::filesystem::path DosDir::TempName() const {
  return dir_ / (".morvin-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++));
}

// Puts the complete new file in the old one's place. The old file first moves aside rather than
// being renamed over: the file system then need not flush the new data at once (replacing by
// rename costs three times as much), and the old data stays on disk under some name throughout.
void DosDir::ReplaceWith(const std::filesystem::path& complete,
                         const std::filesystem::path& target) const {
  if (!EntryExists(target)) {
    if (::rename(complete.c_str(), target.c_str()) != 0) RaiseError(err::BadFileName);
    return;
  }
  const std::filesystem::path aside = TempName();
  if (::rename(target.c_str(), aside.c_str()) != 0) RaiseError(err::BadFileName);
  if (::rename(complete.c_str(), target.c_str()) != 0) {
    ::rename(aside.c_str(), target.c_str());
    RaiseError(err::BadFileName);
  }
  ::unlink(aside.c_str());
}

void DosDir::Touch(std::string_view name) const {
  const std::filesystem::path path = Resolve(name);
  if (EntryExists(path)) {
    if (!IsRegularFile(path)) RaiseError(err::BadFileName);
    return;
  }
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) RaiseError(err::BadFileName);
}

void DosDir::Remove(std::string_view name) const {
  const std::filesystem::path path = Resolve(name);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseError(err::BadFileName);
}

void DosDir::Rename(std::string_view from, std::string_view to) const {
  const std::filesystem::path source = Resolve(from);
  if (!IsRegularFile(source)) RaiseError(err::FileNotFound);
  const std::filesystem::path target = Resolve(to);
  if (::rename(source.c_str(), target.c_str()) != 0) RaiseError(err::BadFileName);
}
