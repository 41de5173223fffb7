#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "formats/errors.h"
#include "machine/dosfiles.h"
#include "machine/dosfiles_parts.h"
#include "posix/io.h"

namespace morvin {

void DosDir::SetOwnFiles(std::vector<std::string> workFiles, std::vector<std::string> dataFiles) {
  workFiles_ = std::move(workFiles);
  dataFiles_ = std::move(dataFiles);
}

bool DosDir::IsWorkFile(std::string_view name) const {
  return std::any_of(workFiles_.begin(), workFiles_.end(),
                     [&](const std::string& own) { return SameName(name, own); });
}

bool DosDir::Unwritten(std::string_view name) const {
  const auto made = made_.find(EntryName(name));
  return made != made_.end() && made->second.unwritten;
}

// A work file is read only as the regular file of one name the program made: what another
// put under the name (a link, a pipe, a second name of some other file) is not there.
Fd DosDir::OpenWorkFile(const std::string& entry, std::string_view name) const {
  Fd fd(fd_ < 0 ? -1
                : ::openat(fd_, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    RaiseError(err::FileNotFound, std::string(name));
  }
  const auto made = made_.find(entry);
  if (made != made_.end() && made->second.inode != 0 &&
      (made->second.device != st.st_dev || made->second.inode != st.st_ino)) {
    RaiseError(err::FileNotFound, std::string(name));
  }
  return fd;
}

// A work file is written in the directory itself, under its own name, by nobody's rules but
// the program's: whatever stands there is replaced, not written through, and gets nothing of
// what it was. Only a directory that holds something stays, and is refused naming it.
void DosDir::WriteWorkFile(const std::string& entry, std::string_view dosName,
                           std::span<const std::uint8_t> bytes, Durability durability) const {
  const std::string name(dosName);
  if (fd_ < 0) RaiseError(err::BadFileName, name);
  Made& made = made_[entry];
  made.unwritten = true;  // until the new file has the name
  const AtEnd cleared{[this] { Finished(); }};
  TempFile temp(fd_, name, "", [this](const std::string& path) { Recorded(path); });
  Observe(Step::Create);
  WriteAt(
      temp.fd(), bytes.data(), bytes.size(), 0, [this] { Observe(Step::Write); }, name);
  if (::fchmod(temp.fd(), NewFileMode()) != 0)
    RaiseError(RefusalError(errno, err::BadFileName), name);
  const bool flushed = durability == Durability::Flushed;
  if (flushed) {
    if (!Flushed(temp.fd())) RaiseError(err::DiskFull, name);
    Observe(Step::Sync);
  }
  struct stat mine {};
  if (::fstat(temp.fd(), &mine) != 0) RaiseError(err::BadFileName, name);
  temp.Name(name);
  if (!temp.CloseWriting()) RaiseError(err::DiskFull, name);
  struct stat old {};
  const bool have = ::fstatat(fd_, entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  const bool regular = have && S_ISREG(old.st_mode);
  // An unflushed file changes places with the old one, as Replace does; the old one then goes
  // with the temporary's name.
  if (!flushed && regular && Exchange(fd_, temp.name(), entry)) {
    Observe(Step::Rename);
  } else {
    if (::renameat(fd_, temp.name().c_str(), fd_, entry.c_str()) != 0) {
      const int error = errno;
      const bool directory = error == EISDIR || error == ENOTEMPTY || error == EEXIST;
      // Another user's entry in a directory only owners delete from cannot be replaced: it
      // is refused naming it, as no file of the program's.
      const bool others = (error == EPERM || error == EACCES) && have && old.st_uid != ::geteuid();
      if (others) RaiseError(err::BadFileName, name);
      // An empty directory in the way goes; one that holds something is the user's.
      if (!directory) RaiseError(RefusalError(error, err::BadFileName), name);
      if (::unlinkat(fd_, entry.c_str(), AT_REMOVEDIR) != 0 ||
          ::renameat(fd_, temp.name().c_str(), fd_, entry.c_str()) != 0) {
        RaiseError(RefusalError(errno, err::BadFileName), name);
      }
    }
    temp.Keep();
    Observe(Step::Rename);
  }
  made = {mine.st_dev, mine.st_ino, false};
  if (flushed) {
    SyncDirectory(fd_);
    Observe(Step::Sync);
  }
}

// The program's own files are not a typed name's to replace: neither by their name in the
// directory nor as another name of the same file, checked on the entry the save replaces.
void DosDir::RefuseOwnTarget(const Place& target, const std::string& name) const {
  if (fd_ < 0 || (workFiles_.empty() && dataFiles_.empty())) return;
  struct stat root {
  }, parent{}, now{};
  const bool inRoot =
      ::fstat(fd_, &root) == 0 && ::fstat(target.parent, &parent) == 0 && SameInode(root, parent);
  const bool present =
      ::fstatat(target.parent, target.leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  for (const std::vector<std::string>* names : {&workFiles_, &dataFiles_}) {
    for (const std::string& own : *names) {
      if (inRoot && SameName(target.leaf, own)) RaiseError(err::BadFileName, name);
      struct stat st {};
      if (present && ::fstatat(fd_, EntryName(own).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameInode(st, now)) {
        RaiseError(err::BadFileName, name);
      }
    }
  }
}

}  // namespace morvin
