#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace morvin {

// A failure of one file: exit status 1.
struct FileError {
  std::string file, reason;
};

inline constexpr std::size_t MaxInputBytes = std::size_t{64} << 20;

// The files of one conversion: the inputs read whole, and the outputs, each written under a
// temporary name beside its target and renamed into place only once every one of them is
// complete and every rename is known to be allowed. "-" reads standard input and writes
// standard output; when they are the process's own (std::cin, std::cout) and regular files,
// they count as the files they are. SIGINT, SIGTERM and SIGHUP remove the temporaries first,
// and wait while the outputs are renamed.
class FileSet {
 public:
  FileSet(std::istream& standardInput, std::ostream& standardOutput);
  ~FileSet();
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // The command's inputs and named outputs, before anything is read: throws UsageError for an
  // output that is one of the inputs (also through links and other names, and standard input
  // and output as the files they are).
  void Plan(std::span<const std::string> inputs, std::span<const std::string> outputs);
  // The whole file, at most `limit` bytes. Throws FileError, and UsageError for a file that is
  // one of the outputs.
  std::vector<std::uint8_t> Read(const std::string& name, std::size_t limit = MaxInputBytes);

  // An output named on the command line, or one written beside it (a PAL, BAS or MSK).
  enum class Role { Named, Side };
  // Throws UsageError for an output that is one of the inputs (also through links and other
  // names), that is written twice, or that takes the name of one of MORVIN's own files (a named
  // output only with `force`, a side file never); FileError when it cannot be written. A link
  // to a regular file is written through and stays a link; an existing file keeps its mode.
  void Write(const std::string& target, std::span<const std::uint8_t> bytes, Role role, bool force,
             const std::string& besideOf = {});
  void Write(const std::string& target, const std::string& text, Role role, bool force,
             const std::string& besideOf = {});
  // Renames every output into place and writes standard output's. Throws FileError, before any
  // rename, for an output whose rename would be refused: another user's file in a sticky
  // directory, a mount point, a directory that has taken its name.
  void Commit();

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  struct Known {
    Identity id;
    std::string name;
  };
  // The input or output that is this file, or null.
  static const Known* Find(const std::vector<Known>& files, Identity id);
  struct Pending {
    std::string temp, path, target;
  };
  std::istream& in_;
  std::ostream& out_;
  bool stdinRead_ = false;
  std::vector<Known> inputs_;
  std::vector<Known> outputs_;
  std::vector<std::string> paths_;
  std::vector<Pending> pending_;
  std::vector<std::uint8_t> stdout_;
  bool stdoutUsed_ = false;
};

// The name's last part.
std::string BaseName(const std::string& name);
// Upper case of ASCII letters.
std::string UpperCase(std::string text);

}  // namespace morvin
