#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The current directory as DOS shows it: names are matched whatever their case, new files get
// the upper-cased name, a trailing point means no extension, and a name that holds a path, a
// drive, a control character or a character DOS forbids is refused with error 64 before
// anything is touched.
class DosDir {
 public:
  explicit DosDir(std::filesystem::path dir);

  const std::filesystem::path& path() const { return dir_; }

  // The host path of a DOS name: the existing file whatever its case, else the upper-cased
  // name. Raises 64 for a bad name.
  std::filesystem::path Resolve(std::string_view name) const;
  bool Exists(std::string_view name) const;
  std::uint64_t Length(std::string_view name) const;  // 53 when missing

  // Whole-file reads. ReadAll raises 53 when the file is missing; ReadPrefix reads at most
  // limit bytes.
  std::vector<std::uint8_t> ReadAll(std::string_view name) const;
  std::vector<std::uint8_t> ReadPrefix(std::string_view name, std::size_t limit) const;

  // Replaces the file with these bytes, never leaving it half-written: the bytes go to a
  // temporary file beside it that is renamed over the old one only once all are written.
  // Raises 61 when not all bytes can be written (the old file stays as it was) and 64 when the
  // name is bad or the file cannot be opened for writing.
  void WriteAll(std::string_view name, std::span<const std::uint8_t> bytes) const;

  // Creates the file empty when it does not exist (raises 64 when it cannot).
  void Touch(std::string_view name) const;
  void Remove(std::string_view name) const;  // a missing file is no error
  void Rename(std::string_view from, std::string_view to) const;

  // Name checks and case handling.
  static bool IsLegalName(std::string_view name);
  static std::string Upper(std::string_view text);

 private:
  std::filesystem::path TempName() const;
  void ReplaceWith(const std::filesystem::path& complete,
                   const std::filesystem::path& target) const;

  std::filesystem::path dir_;
};
