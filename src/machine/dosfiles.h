#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvin {

// The extension rule of typed names: a name with a point is used as typed, else the extension
// is appended.
std::string WithExtension(std::string_view typed, std::string_view extension);

// The current directory as DOS shows it: names are matched whatever their case, new files get
// the upper-cased name, a trailing point means no extension, and a name that holds a path, a
// drive, a control character or a character DOS forbids is refused with error 64 before
// anything is touched. The directory is held open from the start: every file operation works
// beneath that handle, so moving or replacing the directory's path later changes nothing. A
// name never leads out of the directory: a symbolic link is followed one component at a time
// beneath it; one that leads outside is refused as a bad name. Every error raised names the
// file it is about.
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

  // Reads at most limit bytes from the start of the file; 53 when it is missing.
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
  // and 64 when the name is bad or the file cannot be written (read-only, no regular file, a
  // link that leads outside).
  void WriteAll(std::string_view name, std::span<const std::uint8_t> bytes,
                Durability durability = Durability::Flushed) const;
  // The same, keeping what an existing file holds beyond the new bytes: the rest is copied
  // from the old file in bounded chunks, its holes left holes.
  void WriteKeepingTail(std::string_view name, std::span<const std::uint8_t> head) const;
  // Puts the file from under the name to in one step, replacing a file there as WriteAll does.
  void MoveOver(std::string_view from, std::string_view to) const;

  // Creates the file empty when it does not exist (raises 64 when it cannot).
  void Touch(std::string_view name) const;
  void Remove(std::string_view name) const;  // a missing file is no error
  // 64 unless an existing file could be replaced: a read-only file is refused as DOS refuses
  // one with its read-only attribute.
  void CheckWritable(std::string_view name) const;
  // Removes the temporary files no running save holds, in the directory and beneath it.
  void RemoveDeadTemporaries() const;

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
  std::string EntryName(std::string_view name) const;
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
};

}  // namespace morvin
