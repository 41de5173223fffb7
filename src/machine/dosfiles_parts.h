#pragma once

// The pieces the file module's sources share; nothing outside src/machine/dosfiles* uses them.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "machine/dosfiles.h"
#include "posix/fd.h"

namespace morvin {

// A directory held for walking beneath it, not for reading it.
#ifdef O_PATH
constexpr int DirectoryHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int DirectoryHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// What a copy or a read holds in memory at once.
constexpr std::size_t ChunkBytes = 65536;

inline bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "PIC." is the file PIC: trailing points only end an empty extension.
std::string_view WithoutTrailingPoints(std::string_view name);
bool SameNoCase(std::string_view a, std::string_view b);

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;
// The entries of a directory held by its handle; none when it cannot be listed.
Directory List(int dir);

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

// Where an entry of the directory held by root leads, links walked one component at a time
// beneath it. Raises 64, naming name, for a way that leaves the directory or loops.
Place Walk(int root, const std::string& entry, const std::string& name);
Fd OpenExisting(const Place& place, int access);

struct DosDir::Place : morvin::Place {
  explicit Place(morvin::Place&& place) : morvin::Place(std::move(place)) {}
};

// A file that cannot be made for want of room is a full disk; any other refusal a bad name.
[[noreturn]] void RaiseCreateError(const std::string& name);

// A temporary file beside its target, held locked while its save runs (a crashed save's lock
// is gone with its process, which tells a dead temporary from a live one whatever its process
// id says), and removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(int dir, const std::string& name);
  ~TempFile();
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
// Removes the dead temporaries of the directory and of its subdirectories.
void RemoveDeadTemporariesIn(int dir, int depth);

// Writes all bytes at the offset, calling written after each piece; 61 when they do not fit.
void WriteAt(int fd, const std::uint8_t* bytes, std::size_t count, off_t at,
             const std::function<void()>& written, const std::string& name);
// Copies the old file from offset from on; a hole stays a hole.
void CopyTail(int in, int out, off_t from, const std::function<void()>& written,
              const std::string& name);

// What the new file keeps of the one it replaces: owner, group, extended attributes, mode.
void KeepAttributes(int old, const struct stat& st, int fresh, const std::string& name);
// Puts the temporary under the name and the old file under the temporary's name in one step;
// false where the file system cannot.
bool Exchange(int dir, const std::string& temp, const std::string& leaf);

}  // namespace morvin
