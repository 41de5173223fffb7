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
  std::string path;      // of the parent beneath the root: "" or names each ended by "/"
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

// A file that cannot be made for want of room is a full disk, one not allowed error 70; any
// other refusal a bad name.
[[noreturn]] void RaiseCreateError(const std::string& name);

// A temporary file beside its target, removed unless it was renamed into place. Where the
// file system can, it has no name until Name gives it one just before the rename, so a crash
// leaves nothing; elsewhere it is named from the start. Each name is recorded (the path,
// beneath the directory, of the directory it is in, then the name) before it appears.
class TempFile {
 public:
  using Record = std::function<void(const std::string& path)>;
  TempFile(int dir, const std::string& name, std::string path, Record record);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return write_.get(); }
  void Name(const std::string& name);
  const std::string& name() const { return name_; }
  bool CloseWriting() { return write_.Close(); }
  void Keep() { kept_ = true; }

 private:
  int dir_;
  std::string path_;
  Record record_;
  std::string name_;
  Fd write_;
  bool named_ = false;
  bool kept_ = false;
};

// Runs the action when the scope is left, whatever the way out.
template <typename Action>
struct AtEnd {
  Action action;
  ~AtEnd() { action(); }
};
template <typename Action>
AtEnd(Action) -> AtEnd<Action>;

// The error a refusal of the system is: 61 for no room, 70 for a read-only file system or a
// refused permission, otherwise the one given.
int RefusalError(int error, int otherwise);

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
