#include "convert/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "convert/commandline.h"
#include "formats/ownfiles.h"
#include "posix/io.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

std::string Reason(const char* what, int error) {
  return std::string(what) + std::strerror(error);
}

std::string DirectoryOf(const std::string& path) {
  const fs::path dir = fs::path(path).parent_path();
  return dir.empty() ? "." : dir.string();
}

bool IsOwnName(const std::string& name) {
  const std::string upper = UpperCase(BaseName(name));
  return std::any_of(OwnFiles.begin(), OwnFiles.end(),
                     [&](const char* own) { return upper == own; });
}

// One of MORVIN's own files of the directory under another name (a hard link).
bool IsOwnFile(const std::string& path, const struct stat& st) {
  for (const char* own : OwnFiles) {
    struct stat o {};
    if (::stat((fs::path(DirectoryOf(path)) / own).c_str(), &o) == 0 && o.st_dev == st.st_dev &&
        o.st_ino == st.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string BaseName(const std::string& name) {
  return fs::path(name).filename().string();
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

FileSet::FileSet(std::istream& standardInput, std::ostream& standardOutput)
    : in_(standardInput), out_(standardOutput) {}

FileSet::~FileSet() {
  for (const Pending& p : pending_) ::unlink(p.temp.c_str());
}

std::vector<std::uint8_t> FileSet::Read(const std::string& name, std::size_t limit) {
  if (name == "-") {
    if (stdinRead_) throw UsageError{"standard input (-) is read only once"};
    stdinRead_ = true;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (in_.read(buffer, sizeof buffer) || in_.gcount() > 0) {
      bytes.insert(bytes.end(), buffer, buffer + in_.gcount());
      if (bytes.size() > limit) {
        throw FileError{name, "is more than the " + std::to_string(limit) +
                                  " bytes this kind of file can have"};
      }
    }
    return bytes;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError{name, std::strerror(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw FileError{name, "is no regular file"};
  inputs_.push_back({st.st_dev, st.st_ino});
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    throw FileError{name, "is " + std::to_string(st.st_size) + " bytes, more than the " +
                              std::to_string(limit) + " this kind of file can have"};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ReadRetrying(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) throw FileError{name, std::strerror(errno)};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void FileSet::Write(const std::string& target, const std::string& text, Role role, bool force,
                    const std::string& besideOf) {
  Write(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), role,
        force, besideOf);
}

void FileSet::Write(const std::string& target, std::span<const std::uint8_t> bytes, Role role,
                    bool force, const std::string& besideOf) {
  if (target == "-") {
    if (stdoutUsed_) throw UsageError{"standard output (-) is written only once"};
    stdoutUsed_ = true;
    stdout_.assign(bytes.begin(), bytes.end());
    return;
  }
  // The file written: the target, or the regular file a link of it leads to.
  std::string path = target;
  mode_t mode = NewFileMode();
  bool own = IsOwnName(target);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char real[PATH_MAX];
      if (::realpath(target.c_str(), real) == nullptr || ::stat(real, &st) != 0) {
        throw FileError{target, "is a link that leads to no file"};
      }
      if (S_ISDIR(st.st_mode)) throw FileError{target, "is a link to a directory"};
      path = real;
    }
    if (S_ISDIR(st.st_mode)) throw FileError{target, "is a directory"};
    if (!S_ISREG(st.st_mode)) throw FileError{target, "is no regular file"};
    const Identity id{st.st_dev, st.st_ino};
    if (std::find(inputs_.begin(), inputs_.end(), id) != inputs_.end()) {
      throw UsageError{target + " is also an input: an output never replaces an input"};
    }
    if (std::find(outputs_.begin(), outputs_.end(), id) != outputs_.end()) {
      throw UsageError{target + " would be written twice"};
    }
    outputs_.push_back(id);
    own = own || IsOwnName(path) || IsOwnFile(path, st);
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw FileError{target, Reason("cannot be written: ", errno)};
  }
  const std::string normal = fs::absolute(path).lexically_normal().string();
  if (std::find(paths_.begin(), paths_.end(), normal) != paths_.end()) {
    throw UsageError{target + " would be written twice"};
  }
  paths_.push_back(normal);
  if (own) {
    if (role == Role::Side) {
      throw UsageError{"the file written beside " + besideOf + " would be " + target +
                       ", one of MORVIN's own files; give the output another name"};
    }
    if (!force) {
      throw UsageError{target + " is one of MORVIN's own files; give --force to replace it"};
    }
  }

  std::string temp = (fs::path(DirectoryOf(path)) / ".morvin-convert-XXXXXX").string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw FileError{target, Reason("cannot be written: ", errno)};
  pending_.push_back({temp, path, target});
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t n = WriteRetrying(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw FileError{target, Reason("cannot be written: ", error)};
}

void FileSet::Commit() {
  for (Pending& p : pending_) {
    if (::rename(p.temp.c_str(), p.path.c_str()) != 0) {
      throw FileError{p.target, Reason("cannot be written: ", errno)};
    }
    p.temp.clear();
  }
  pending_.clear();
  if (stdoutUsed_) {
    out_.write(reinterpret_cast<const char*>(stdout_.data()),
               static_cast<std::streamsize>(stdout_.size()));
    out_.flush();
    if (!out_) throw FileError{"-", "standard output cannot be written"};
  }
}

}  // namespace morvin
