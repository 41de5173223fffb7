/*
 * Maps a typed DOS name to one entry of the held directory. A name is checked first, then loses
 * its trailing points, then is looked up as spelled and, failing that, by a scan that ignores
 * case. Comparison and upper-casing share one ASCII-only folding, so a newly made name matches
 * every spelling that led to it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>

#include "formats/errors.h"
#include "machine/dosfiles.h"
#include "machine/dosfiles_parts.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ForbiddenCharacters = "/\\:\"*+,;<=>?[]|";

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view WithoutTrailingPoints(std::string_view name) {
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperChar(x) == UpperChar(y);
         });
}

Directory List(int dir) {
  Fd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* listed = fd.get() >= 0 ? ::fdopendir(fd.get()) : nullptr;
  // The stream now owns the descriptor and closedir closes it; without the release it would be
  // closed twice.
  if (listed) fd.Release();
  return Directory(listed, ::closedir);
}

std::string WithExtension(std::string_view typed, std::string_view extension) {
  std::string name(typed);
  // "PIC." already holds a point, so it gets no extension and later names the entry PIC.
  if (name.find('.') == std::string::npos) name += extension;
  return name;
}

bool DosDir::IsLegalName(std::string_view name) {
  for (char c : name) {
    // Where char is signed, bytes from 128 up would be negative and fail the control-character
    // test.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
    if (ForbiddenCharacters.find(c) != std::string_view::npos) return false;
  }
  // Empty, ".", ".." and names of points alone name no file.
  return !WithoutTrailingPoints(name).empty();
}

bool DosDir::SameName(std::string_view a, std::string_view b) {
  return SameNoCase(WithoutTrailingPoints(a), WithoutTrailingPoints(b));
}

std::string DosDir::Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperChar);
  return out;
}

std::string DosDir::EntryName(std::string_view name) const {
  if (!IsLegalName(name)) RaiseError(err::BadFileName, std::string(name));
  std::string wanted(WithoutTrailingPoints(name));
  struct stat st {};
  // An exact spelling wins over the scan, and a dangling link still counts as an entry.
  if (fd_ < 0 || ::fstatat(fd_, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return wanted;

  // Several names differing only in case: take the first in byte order, so every run agrees.
  // A directory that cannot be listed holds no other spelling.
  std::optional<std::string> found;
  if (const Directory listed = List(fd_)) {
    while (const dirent* e = ::readdir(listed.get())) {
      const std::string_view candidate = e->d_name;
      // With Foo and FOO present, "foo" yields FOO. The name is copied, since the next readdir may
      // overwrite the entry.
      if (SameNoCase(candidate, wanted) && (!found || candidate < *found)) found = candidate;
    }
  }
  return found ? *found : Upper(wanted);
}

fs::path DosDir::Resolve(std::string_view name) const {
  return dir_ / EntryName(name);
}

}  // namespace morvin
