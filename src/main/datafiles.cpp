/*
 * Finds the installed data files and copies those the working directory lacks. ProvideDataFiles
 * goes through DosDir for the lookup and the write, and turns numbered errors and system errors
 * alike into one line of text naming the path. It stops at the first failure, and files copied
 * before that stay.
 */
#include "main/datafiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "formats/errors.h"
#include "formats/ownfiles.h"
#include "machine/dosfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

std::string Failure(const fs::path& file, const std::string& reason) {
  return file.string() + ": " + reason;
}

// Falls back to a general input/output error when errno is 0, as a failed stream need not set it.
std::string SystemReason() {
  return std::generic_category().message(errno != 0 ? errno : EIO);
}

// Why the directory did not take a file.
std::string WriteReason(const NumberedError& e) {
  switch (e.number()) {
    case err::DiskFull:
      return "no space left on the device";
    case err::BadFileName:
      return "cannot be written there (a link that leads out of the directory, or a name it "
             "refuses)";
    default:
      return "cannot be written (error " + std::to_string(e.number()) + ")";
  }
}

// The whole file, or why it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& path, std::string& why) {
  // Cleared so that SystemReason cannot report an error left by an earlier call.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = SystemReason();
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) {
    why = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

// With /usr/bin/morvin this gives /usr/share/morvin when that is a directory, and otherwise
// /usr/bin.
fs::path DataDirectory(const fs::path& executable) {
  if (!executable.is_absolute()) return {};  // not known
  fs::path bin = executable.parent_path();
  fs::path installed = bin.parent_path() / "share" / "morvin";
  std::error_code ec;
  if (fs::is_directory(installed, ec)) return installed;
  return bin;
}

std::optional<std::string> ProvideDataFiles(const fs::path& dataDir, const fs::path& directory) {
  if (dataDir.empty()) return std::nullopt;
  std::optional<DosDir> dir;
  try {
    dir.emplace(directory);
  } catch (const NumberedError& e) {
    return Failure(directory, "cannot be used (error " + std::to_string(e.number()) + ")");
  }
  for (const char* name : DataFiles) {
    try {
      if (dir->Exists(name)) continue;
      const fs::path source = dataDir / name;
      std::error_code ec;
      const fs::file_status status = fs::status(source, ec);
      // Tested before ec, which a missing file may set too; otherwise a skipped file would become
      // a failure.
      if (status.type() == fs::file_type::not_found) continue;
      if (ec) return Failure(source, ec.message());
      if (!fs::is_regular_file(status)) return Failure(source, "not a file");
      std::string why;
      const auto bytes = ReadFile(source, why);
      if (!bytes) return Failure(source, why);
      // Asked before the write to give the system's own reason, which WriteAll's error number
      // would hide. It is reached only when a file must be copied, so a read-only directory that
      // has them all passes.
      if (::access(directory.c_str(), W_OK | X_OK) != 0) return Failure(directory, SystemReason());
      dir->WriteAll(name, *bytes);
    } catch (const NumberedError& e) {
      return Failure(directory / name, WriteReason(e));
    }
  }
  return std::nullopt;
}

}  // namespace morvin
