#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "formats/errors.h"
#include "machine/dosfiles.h"
#include "machine/dosfiles_parts.h"
#include "posix/io.h"

// Extended attributes, and with them ACLs, exist only on the Linux host; the browser's file
// system has none.
#if __has_include(<sys/xattr.h>) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define MORVIN_HAS_XATTR 1
#endif

namespace morvin {

namespace {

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

[[noreturn]] void RaiseRenameError(const std::string& name) {
  RaiseError(RefusalError(errno, err::BadFileName), name);
}

}  // namespace

// The rename has happened and the file is in place whatever this flush gives, so a failure
// is no failure of the save: the next write-back of the directory takes the new entry.
void DosDir::SyncDirectory(int dir) const {
  Fd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) static_cast<void>(Flushed(fd.get()));
}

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
  if (::fchmod(fresh, st.st_mode & 07777) != 0) {
    RaiseError(RefusalError(errno, err::BadFileName), name);
  }
}

void DosDir::WriteAll(std::string_view name, std::span<const std::uint8_t> bytes,
                      Durability durability) const {
  if (IsWorkFile(name)) {
    WriteWorkFile(EntryName(name), name, bytes, durability);
    return;
  }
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
  const AtEnd cleared{[this] { Finished(); }};
  TempFile temp(target.parent, name, target.path,
                [this](const std::string& path) { Recorded(path); });
  Observe(Step::Create);

  const std::function<void()> written = [this] { Observe(Step::Write); };
  WriteAt(temp.fd(), head.data(), head.size(), 0, written, name);
  if (keepTail && old.get() >= 0) {
    CopyTail(old.get(), temp.fd(), static_cast<off_t>(head.size()), written, name);
  }
  if (target.exists) {
    KeepAttributes(old.get(), target.st, temp.fd(), name);
  } else if (::fchmod(temp.fd(), NewFileMode()) != 0) {
    RaiseError(RefusalError(errno, err::BadFileName), name);
  }
  const bool flushed = durability == Durability::Flushed;
  if (flushed) {
    if (!Flushed(temp.fd())) RaiseError(err::DiskFull, name);
    Observe(Step::Sync);
  }
  RefuseOwnTarget(target, name);
  temp.Name(name);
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
  // A work file moved is opened as the one the program wrote, and only that file, known by
  // its descriptor, is given the attributes below.
  const bool work = IsWorkFile(from);
  const std::string workEntry = work ? EntryName(from) : std::string();
  morvin::Place found;
  if (work) {
    found.parent = fd_;
    found.leaf = workEntry;
    found.exists = true;
  }
  const Place source = work ? Place(std::move(found)) : Locate(from);
  Fd moved = work               ? OpenWorkFile(workEntry, from)
             : source.regular() ? OpenExisting(source, O_RDONLY)
                                : Fd();
  if (moved.get() < 0) RaiseError(err::FileNotFound, std::string(from));
  const std::string name(to);
  const Place target = WriteTarget(to);
  RefuseOwnTarget(target, name);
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
  made_.erase(workEntry);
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

}  // namespace morvin
