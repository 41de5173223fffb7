/*
 * Reads a conversion's inputs whole and puts its outputs in place late, so that a problem seen
 * before Commit leaves the targets as they were. Plan and Read note inputs by device and inode,
 * and Write checks its targets against them, whatever name a file goes by. Write fills a temporary
 * beside the target and queues it in pending_; Commit checks the queued renames, makes them, then
 * sends the held standard output. A process-wide list of the temporaries lets an ending signal
 * remove them; the destructor removes those never renamed.
 */
#include "convert/files.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "convert/commandline.h"
#include "formats/ownfiles.h"
#include "posix/io.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

std::string Reason(const char* what, int error) {
  return std::string(what) + std::strerror(error);
}

// A bare name such as "a.gif" has no parent path and gives ".", so that a temporary can still be
// placed beside it.
std::string DirectoryOf(const std::string& path) {
  const fs::path dir = fs::path(path).parent_path();
  return dir.empty() ? "." : dir.string();
}

// Compares in upper case whatever the case given, so "default.pal" matches an entry "DEFAULT.PAL";
// the entries themselves must be upper case to match.
bool IsOwnName(const std::string& name) {
  const std::string upper = UpperCase(BaseName(name));
  return std::any_of(OwnFiles.begin(), OwnFiles.end(),
                     [&](const char* own) { return upper == own; });
}

// One of MORVIN's own files of the directory under another name (a hard link).
bool IsOwnFile(const std::string& path, const struct stat& st) {
  for (const char* own : OwnFiles) {
    // Equal device and inode mean the same file, however different the two names look; a listed
    // name that is not there is passed over.
    struct stat o {};
    if (::stat((fs::path(DirectoryOf(path)) / own).c_str(), &o) == 0 && o.st_dev == st.st_dev &&
        o.st_ino == st.st_ino) {
      return true;
    }
  }
  return false;
}

// The signals that end a run: the temporaries are removed before the process ends.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals) sigaddset(&set, s);
  return set;
}

// The ending signals held back while it lives: they come once it ends.
class HeldSignals {
 public:
  // Keeps the mask it found and restores that one, so holds can nest: when DropTemporary's ends
  // inside Commit's, the signals stay blocked until Commit's ends too.
  HeldSignals() {
    const sigset_t set = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

// The temporaries of the process, which an ending signal removes; changed only while the
// signals are held back, so that the handler never sees the list half changed.
std::vector<char*> liveTemporaries;
// What each signal did before the first temporary was listed, in the order of EndingSignals;
// DropTemporary puts it back after the last.
struct sigaction previousActions[std::size(EndingSignals)];

// Keeps to calls that are allowed in a signal handler. Raising the signal again under its default
// action ends the process by that signal, so the parent sees the true cause.
void RemoveTemporariesAndEnd(int signal) {
  for (const char* path : liveTemporaries) ::unlink(path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void AddTemporary(const std::string& path) {
  HeldSignals held;
  // The handlers go in with the first temporary alone. Saving the actions again for a second one
  // would record this handler as the previous action, and it could then never be taken out.
  if (liveTemporaries.empty()) {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    // A signal the process was started to ignore (nohup) stays ignored.
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
      ::sigaction(EndingSignals[i], nullptr, &previousActions[i]);
      if (previousActions[i].sa_handler != SIG_IGN) {
        ::sigaction(EndingSignals[i], &action, nullptr);
      }
    }
  }
  // A plain C string, which the handler can pass to unlink without touching a std::string;
  // DropTemporary frees it.
  liveTemporaries.push_back(::strdup(path.c_str()));
}

// No longer a temporary: renamed into place or removed.
void DropTemporary(const std::string& path) {
  HeldSignals held;
  const auto it = std::find_if(liveTemporaries.begin(), liveTemporaries.end(),
                               [&](const char* p) { return path == p; });
  // A path that is not listed changes nothing, neither the list nor the handlers.
  if (it == liveTemporaries.end()) return;
  std::free(*it);
  liveTemporaries.erase(it);
  if (liveTemporaries.empty()) {
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
      ::sigaction(EndingSignals[i], &previousActions[i], nullptr);
    }
  }
}

// The process may replace another user's file in a sticky directory: it has CAP_FOWNER (bit 3
// of the effective set the kernel shows), or is root where no such set is shown.
bool MayReplaceOthersFiles() {
  constexpr unsigned CapFowner = 3;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) == 0) {
      // The 7 skips "CapEff:", and strtoull skips the blank after it. A set ending in the hex
      // digit 8 has bit 3: 8 >> 3 & 1 is 1; one ending in 7 gives 0.
      return (std::strtoull(line.c_str() + 7, nullptr, 16) >> CapFowner & 1) != 0;
    }
  }
  return ::geteuid() == 0;
}

// Something is mounted on the name (a bind-mounted file too), which no rename replaces.
bool IsMountPoint(const std::string& path, const struct stat& directory) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx x {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &x) == 0 &&
      (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
#endif
  // Without statx's answer, a file of another file system.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev != directory.st_dev;
}

// Why the rename of `temp` onto `path` would be refused, or nothing: the kernel's own rules,
// checked for every output before the first rename.
std::string RenameRefusal(const std::string& temp, const std::string& path) {
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return "cannot be written: its temporary file is gone";
  }
  // From here `st` describes the name to be replaced, not the temporary. No file there is the
  // plain case and refuses nothing; lstat looks at a link itself, as rename does.
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? std::string() : Reason("cannot be written: ", errno);
  }
  if (S_ISDIR(st.st_mode)) return "cannot be written: " + path + " is a directory";
  struct stat directory {};
  if (::stat(DirectoryOf(path).c_str(), &directory) != 0) {
    return Reason("cannot be written: ", errno);
  }
  if (IsMountPoint(path, directory)) {
    return Reason("cannot be written: ", EBUSY) + " (a file system is mounted on it)";
  }
  const uid_t me = ::geteuid();
  // In a sticky directory a file can be replaced by its owner, the directory's owner or a process
  // with the capability; the costlier look at the capability comes last.
  if ((directory.st_mode & S_ISVTX) != 0 && st.st_uid != me && directory.st_uid != me &&
      !MayReplaceOthersFiles()) {
    return Reason("cannot be written: ", EPERM) +
           " (another user's file in a sticky directory, where only its owner replaces it)";
  }
  return {};
}

// Standard input or output as the regular file it is, when it is the process's own.
std::optional<struct stat> StandardFile(int fd) {
  // A pipe or a terminal gives nothing, since it holds no file that an output could overwrite.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

}  // namespace

std::string BaseName(const std::string& name) {
  return fs::path(name).filename().string();
}

// Changes a to z alone, whatever the locale, so the bytes of UTF-8 letters pass through as they
// are.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Keeps references to both streams, which must outlive the set.
FileSet::FileSet(std::istream& standardInput, std::ostream& standardOutput)
    : in_(standardInput), out_(standardOutput) {}

FileSet::~FileSet() {
  // Whatever Commit has renamed has an empty `temp` and is skipped. Unlinking comes before the
  // list entry goes: a signal in between merely unlinks again, while the other order could leave
  // the file behind.
  for (const Pending& p : pending_) {
    if (p.temp.empty()) continue;
    ::unlink(p.temp.c_str());
    DropTemporary(p.temp);
  }
}

// The pointer leads into the vector and holds until that vector next grows.
const FileSet::Known* FileSet::Find(const std::vector<Known>& files, Identity id) {
  const auto it =
      std::find_if(files.begin(), files.end(), [&](const Known& k) { return k.id == id; });
  return it == files.end() ? nullptr : &*it;
}

void FileSet::Plan(std::span<const std::string> inputs, std::span<const std::string> outputs) {
  for (const std::string& name : inputs) {
    struct stat st {};
    if (name == "-") {
      // For a stream other than std::cin the process's descriptor 0 says nothing about where the
      // data comes from, so it is not looked at.
      if (&in_ != &std::cin) continue;
      if (const std::optional<struct stat> s = StandardFile(STDIN_FILENO)) {
        inputs_.push_back({{s->st_dev, s->st_ino}, "standard input (-)"});
      }
    } else if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      inputs_.push_back({{st.st_dev, st.st_ino}, name});
    }
  }
  for (const std::string& name : outputs) {
    std::optional<struct stat> st;
    if (name == "-") {
      if (&out_ == &std::cout) st = StandardFile(STDOUT_FILENO);
    } else if (struct stat s{}; ::stat(name.c_str(), &s) == 0) {
      st = s;
    }
    // An output that does not exist yet cannot be one of the inputs.
    if (!st) continue;
    // With "b.gif" a link to the input "a.gif", the message reads "b.gif is also an input (a.gif):
    // ..."; the bracket is left out when both names are the same.
    if (const Known* in = Find(inputs_, {st->st_dev, st->st_ino})) {
      const std::string what = name == "-" ? "standard output (-)" : name;
      throw UsageError{what + " is also an input" +
                       (in->name == name ? "" : " (" + in->name + ")") +
                       ": an output never replaces an input"};
    }
  }
}

std::vector<std::uint8_t> FileSet::Read(const std::string& name, std::size_t limit) {
  if (name == "-") {
    if (stdinRead_) throw UsageError{"standard input (-) is read only once"};
    stdinRead_ = true;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // The last, short read fails but still delivers bytes, which gcount shows: 100000 bytes come
    // as 65536 and then 34464, and the next read gives 0 and ends the loop. The limit is tested
    // after each piece, so at most one buffer beyond it is held.
    while (in_.read(buffer, sizeof buffer) || in_.gcount() > 0) {
      bytes.insert(bytes.end(), buffer, buffer + in_.gcount());
      if (bytes.size() > limit) {
        throw FileError{name, "is more than the " + std::to_string(limit) +
                                  " bytes this kind of file can have"};
      }
    }
    return bytes;
  }
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever; the check on the
  // open descriptor then refuses it.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError{name, std::strerror(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw FileError{name, "is no regular file"};
  if (Find(outputs_, {st.st_dev, st.st_ino}) != nullptr) {
    throw UsageError{name + " is also an output: an output never replaces an input"};
  }
  // Noted here too, as Plan may not have seen this name; a later Write to the same file is
  // refused. A second entry for one file does no harm.
  inputs_.push_back({{st.st_dev, st.st_ino}, name});
  // Tested before the buffer is allocated, so that the size of a huge file is never asked of
  // memory.
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    throw FileError{name, "is " + std::to_string(st.st_size) + " bytes, more than the " +
                              std::to_string(limit) + " this kind of file can have"};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ReadRetrying(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) throw FileError{name, std::strerror(errno)};
    // The file has shrunk since its size was taken: what was read is kept and the buffer cut to
    // it.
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
    // Held until Commit, so that a failure before then sends nothing to standard output.
    stdout_.assign(bytes.begin(), bytes.end());
    return;
  }
  // The file written: the target, or the regular file a link of it leads to.
  std::string path = target;
  mode_t mode = NewFileMode();
  // Taken from the name alone, so creating a file under such a name counts as well as replacing
  // one.
  bool own = IsOwnName(target);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char real[PATH_MAX];
      // From here `st` is the file the link leads to, and `path` its real name: the temporary and
      // the rename go there, and the link stays.
      if (::realpath(target.c_str(), real) == nullptr || ::stat(real, &st) != 0) {
        throw FileError{target, "is a link that leads to no file"};
      }
      if (S_ISDIR(st.st_mode)) throw FileError{target, "is a link to a directory"};
      path = real;
    }
    if (S_ISDIR(st.st_mode)) throw FileError{target, "is a directory"};
    if (!S_ISREG(st.st_mode)) throw FileError{target, "is no regular file"};
    const Identity id{st.st_dev, st.st_ino};
    if (Find(inputs_, id) != nullptr) {
      throw UsageError{target + " is also an input: an output never replaces an input"};
    }
    if (Find(outputs_, id) != nullptr) throw UsageError{target + " would be written twice"};
    outputs_.push_back({id, target});
    own = own || IsOwnName(path) || IsOwnFile(path, st);
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw FileError{target, Reason("cannot be written: ", errno)};
  }
  // Catches two outputs that do not exist yet and so have no inode to compare: "a.gif" and
  // "./a.gif" give the same normal path.
  const std::string normal = fs::absolute(path).lexically_normal().string();
  if (std::find(paths_.begin(), paths_.end(), normal) != paths_.end()) {
    throw UsageError{target + " would be written twice"};
  }
  paths_.push_back(normal);
  if (own) {
    // Tested before `force`, which therefore never lets a side file through.
    if (role == Role::Side) {
      throw UsageError{"the file written beside " + besideOf + " would be " + target +
                       ", one of MORVIN's own files; give the output another name"};
    }
    if (!force) {
      throw UsageError{target + " is one of MORVIN's own files; give --force to replace it"};
    }
  }

  // In the target's own directory, as a rename cannot cross file systems. mkstemp replaces the X's
  // in place, so `temp` then holds the real name.
  std::string temp = (fs::path(DirectoryOf(path)) / ".morvin-convert-XXXXXX").string();
  int fd = -1;
  {
    // Made and listed for the signals at once: none comes between.
    HeldSignals held;
    fd = ::mkstemp(temp.data());
    if (fd < 0) throw FileError{target, Reason("cannot be written: ", errno)};
    AddTemporary(temp);
  }
  // Queued before the bytes are written, so that after a failed write the destructor removes the
  // temporary.
  pending_.push_back({temp, path, target});
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t n = WriteRetrying(fd, bytes.data() + done, bytes.size() - done);
    // A write may take fewer bytes than asked, and the loop goes on from there; one that takes
    // none counts as a full disk, or the loop would not end.
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // mkstemp makes the file readable by its owner alone; the mode is set after the writing, which
  // can clear set-user-ID bits.
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  // The bytes reach the disk before the rename gives them the target's name, so a crash does not
  // leave the name on an incomplete file.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw FileError{target, Reason("cannot be written: ", error)};
}

void FileSet::Commit() {
  // A pass of its own over the whole queue, so that a refusal for the last output comes before the
  // first is renamed.
  for (const Pending& p : pending_) {
    const std::string refusal = RenameRefusal(p.temp, p.path);
    if (!refusal.empty()) throw FileError{p.target, refusal};
  }
  {
    // All the renames, or (should one fail after all) none after it; a signal waits for them,
    // though not for standard output, which may wait on its reader.
    HeldSignals held;
    for (Pending& p : pending_) {
      if (::rename(p.temp.c_str(), p.path.c_str()) != 0) {
        throw FileError{p.target, Reason("cannot be written: ", errno)};
      }
      DropTemporary(p.temp);
      // Should a later rename throw, the destructor must leave this entry alone: its temporary
      // name no longer exists.
      p.temp.clear();
    }
  }
  pending_.clear();
  if (stdoutUsed_) {
    out_.write(reinterpret_cast<const char*>(stdout_.data()),
               static_cast<std::streamsize>(stdout_.size()));
    // Flushed before the test, since a failure may show only when the buffered bytes go out. The
    // renamed files stay in place even then.
    out_.flush();
    if (!out_) throw FileError{"-", "standard output cannot be written"};
  }
}

}  // namespace morvin
