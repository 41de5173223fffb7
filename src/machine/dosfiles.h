#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "posix/fd.h"

namespace morvin {

// The extension rule of typed names: a name with a point is used as typed, else the extension
// is appended.
std::string WithExtension(std::string_view typed, std::string_view extension);

// One run of the program per directory: a lock on the directory itself, held while this
// lives. The system drops it with the process, so a killed run leaves none behind.
class RunLock {
 public:
  static constexpr const char* Busy = "MORVIN is already running in this directory";
  // Nothing when another run holds the directory; a directory that cannot be opened is
  // left to the start to report.
  static std::optional<RunLock> Take(const std::filesystem::path& dir);

 private:
  explicit RunLock(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

// The current directory as DOS shows it: names are matched whatever their case, new files get
// the upper-cased name, a trailing point means no extension, and a name that holds a path, a
// drive, a control character or a character DOS forbids is refused with error 64 before
// anything is touched. The directory is held open from the start: every file operation works
// beneath that handle, so moving or replacing the directory's path later changes nothing. A
// name never leads out of the directory: a symbolic link is followed one component at a time
// beneath it; one that leads outside is refused as a bad name, and in a directory anyone may
// write to but only owners delete from (mode 1777), a link is followed only when it is the
// user's or the directory owner's, as the kernel itself follows links there. Every error
// raised names the file it is about. A file that exists but may not be written (a read-only
// file or file system, a refused permission) raises 70, not 64.
class DosDir {
 public:
  explicit DosDir(std::filesystem::path dir);
  ~DosDir();
  DosDir(const DosDir&) = delete;
  DosDir& operator=(const DosDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

  // The host path of a DOS name as the directory was named at the start: the existing entry
  // whatever its case, else the upper-cased name. Raises 64 for a bad name.
  std::filesystem::path Resolve(std::string_view name) const;
  bool Exists(std::string_view name) const;
  std::uint64_t Length(std::string_view name) const;  // 53 when missing

  // Reads at most limit bytes from the start of the file; 53 when it is missing. A work file
  // is read only when it is the very file last written under its name (see SetOwnFiles).
  std::vector<std::uint8_t> ReadPrefix(std::string_view name, std::size_t limit) const;

  // How a replaced file reaches the disk. A user's file is flushed before it takes the name
  // and the directory after, so a crash leaves the old or the new file; a work file, rebuilt
  // by every run, is spared the flushes, but its name too holds the old or the new content
  // at every moment.
  enum class Durability { Flushed, Unflushed };

  // Replaces the file with these bytes in one step: they go to a temporary file beside it,
  // readable by its owner alone, which takes the owner, group, extended attributes (the ACL
  // among them) and mode of the file it replaces and is renamed over it once complete. At no
  // moment is there no file or a part of one under the name. Raises 61 when not all bytes can
  // be written (a full disk, no inode left, a file-size limit; the old file stays as it was)
  // 64 when the name is bad (no regular file, a link that leads outside) and 70 when the file
  // may not be written (read-only, a read-only file system, a refused permission).
  void WriteAll(std::string_view name, std::span<const std::uint8_t> bytes,
                Durability durability = Durability::Flushed) const;
  // The same, keeping what an existing file holds beyond the new bytes: the rest is copied
  // from the old file in bounded chunks, its holes left holes.
  void WriteKeepingTail(std::string_view name, std::span<const std::uint8_t> head) const;
  // Puts the file from under the name to in one step, replacing a file there as WriteAll does.
  // A work file moved must be the one this directory wrote; only then does it get the
  // attributes of the file it replaces.
  void MoveOver(std::string_view from, std::string_view to) const;

  // Creates the file empty when it does not exist (raises 64 when it cannot).
  void Touch(std::string_view name) const;
  void Remove(std::string_view name) const;  // a missing file is no error
  // 70 unless an existing file could be replaced: a read-only file is refused as DOS refuses
  // one with its read-only attribute; 64 when it is no regular file.
  void CheckWritable(std::string_view name) const;
  // Removes what saves of an earlier run left: each temporary it recorded in the directory's
  // list, where it is still a regular file of the user's. Nothing else is looked at.
  void RemoveDeadTemporaries() const;
  // The name of that list in the directory.
  static constexpr const char* TemporaryList = ".morvin-temporaries";

  // The program's own files. Work files are written only as regular files of the program's
  // own at their names, in the directory itself: a link, pipe, socket or device there is
  // replaced (the link itself, never its target), an empty directory removed; one that cannot
  // be is refused naming it. They are read back only when they are still the file written.
  // Neither they nor the data files are replaced by a save of a typed name, checked on the
  // very entry the save replaces.
  void SetOwnFiles(std::vector<std::string> workFiles, std::vector<std::string> dataFiles);
  // Whether the last write of the work file failed, so that what is under its name is older
  // than what the program holds.
  bool Unwritten(std::string_view name) const;

  // Name checks and case handling.
  static bool IsLegalName(std::string_view name);
  static bool SameName(std::string_view a, std::string_view b);
  // Whether the two names reach one file: the same name, or a link or a second name of it.
  bool SameFile(std::string_view a, std::string_view b) const;
  static std::string Upper(std::string_view text);

  // How a flushed save waits for its file (and then its directory) to be kept: true when it
  // is. The system's fsync unless the host keeps its files elsewhere and says how.
  using Flush = std::function<bool(int fd)>;
  void SetFlush(Flush flush) { flush_ = std::move(flush); }

  // The steps a save takes on the disk, for tests that stop the program between any two.
  enum class Step { Create, Write, Sync, Rename, Unlink };
  void SetStepObserver(std::function<void(Step)> observer) { observer_ = std::move(observer); }

 private:
  struct Place;
  // A work file as this directory last wrote it.
  struct Made {
    dev_t device = 0;
    ino_t inode = 0;
    bool unwritten = false;
  };
  std::string EntryName(std::string_view name) const;
  bool IsWorkFile(std::string_view name) const;
  void WriteWorkFile(const std::string& entry, std::string_view name,
                     std::span<const std::uint8_t> bytes, Durability durability) const;
  Fd OpenWorkFile(const std::string& entry, std::string_view name) const;
  void RefuseOwnTarget(const Place& target, const std::string& name) const;
  int TemporaryListFd() const;
  void Recorded(const std::string& path) const;
  void Finished() const;
  Place Locate(std::string_view name) const;
  Place WriteTarget(std::string_view name) const;
  void Replace(const Place& target, std::string_view name, std::span<const std::uint8_t> head,
               bool keepTail, Durability durability) const;
  void Observe(Step step) const;
  bool Flushed(int fd) const;
  void SyncDirectory(int dir) const;

  std::filesystem::path dir_;
  int fd_;  // the directory, open for the whole run; -1 when it could not be opened
  std::function<void(Step)> observer_;
  Flush flush_;
  std::vector<std::string> workFiles_;
  std::vector<std::string> dataFiles_;
  mutable std::map<std::string, Made> made_;  // by entry name
  mutable Fd list_;                           // the list of temporaries, once a save needs it
  mutable bool listed_ = false;               // it holds a line
};

}  // namespace morvin
