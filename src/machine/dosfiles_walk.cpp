#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "machine/dosfiles_parts.h"

namespace morvin {

namespace {

// Links followed for one name before it counts as a loop, as the kernel counts them.
constexpr int MaxLinks = 40;

std::deque<std::string> Components(std::string_view text) {
  std::deque<std::string> parts;
  while (!text.empty()) {
    const std::size_t slash = std::min(text.find('/'), text.size());
    if (slash > 0) parts.emplace_back(text.substr(0, slash));
    text.remove_prefix(std::min(slash + 1, text.size()));
  }
  return parts;
}

std::optional<std::string> ReadLink(int dir, const std::string& name) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// An absolute link counts only when it comes back into the directory: its components are
// walked from the root of the file system, following no link, up to the directory itself
// (known by its device and inode); what remains is walked beneath it. Nothing when the way
// never gets there.
std::optional<std::deque<std::string>> RestInside(int root, std::deque<std::string> parts) {
  struct stat home {};
  if (::fstat(root, &home) != 0) return std::nullopt;
  Fd at(::open("/", DirectoryHandle));
  for (;;) {
    struct stat st {};
    if (at.get() < 0 || ::fstat(at.get(), &st) != 0) return std::nullopt;
    if (SameInode(st, home)) return parts;
    if (parts.empty()) return std::nullopt;
    at = Fd(::openat(at.get(), parts.front().c_str(), DirectoryHandle | O_NOFOLLOW));
    parts.pop_front();
  }
}

// In a directory anyone may write to but only owners delete from (mode 1777), another user
// can plant a link under any name not yet taken: the kernel follows a link there only for
// its owner or the directory's, and so does the walk.
bool MayFollow(int dir, const struct stat& link) {
  struct stat st {};
  if (::fstat(dir, &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

}  // namespace

// Where an entry of the directory leads. Each component is looked at without following it; a
// link's text is walked in its place, and ".." goes back along the directories walked, never
// through the disk's own "..", so a directory moved away meanwhile cannot lead outside. The
// name is resolved once: what is done afterwards works on the descriptors this gives. Raises
// 64 for a way that leaves the directory or loops.
Place Walk(int root, const std::string& entry, const std::string& name) {
  std::vector<Fd> walked;          // the directories entered below the root, innermost last
  std::vector<std::string> names;  // their names
  std::deque<std::string> rest{entry};
  int links = 0;
  Place place;
  const auto here = [&] { return walked.empty() ? root : walked.back().get(); };
  const auto done = [&](std::string leaf, bool exists) {
    place.parent = here();
    if (!walked.empty()) place.owned = std::move(walked.back());
    for (const std::string& dir : names) place.path += dir + "/";
    place.leaf = std::move(leaf);
    place.exists = exists;
    return std::move(place);
  };
  while (!rest.empty()) {
    std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (walked.empty()) RaiseError(err::BadFileName, name);
      walked.pop_back();
      names.pop_back();
      continue;
    }
    struct stat st {};
    if (::fstatat(here(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Nothing there: where a new file goes, or the end of a link that leads nowhere.
      place.viaLink = place.viaLink || !rest.empty();
      return done(std::move(part), false);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > MaxLinks || !MayFollow(here(), st)) RaiseError(err::BadFileName, name);
      place.viaLink = true;
      const std::optional<std::string> text = ReadLink(here(), part);
      if (!text) {
        rest.push_front(part);  // replaced meanwhile: look again
        continue;
      }
      std::deque<std::string> target = Components(*text);
      target.insert(target.end(), rest.begin(), rest.end());
      rest = std::move(target);
      if (text->starts_with('/')) {
        std::optional<std::deque<std::string>> inside = RestInside(root, std::move(rest));
        if (!inside) RaiseError(err::BadFileName, name);
        rest = std::move(*inside);
        walked.clear();
        names.clear();
      }
      continue;
    }
    if (rest.empty()) {
      place.st = st;
      return done(std::move(part), true);
    }
    if (!S_ISDIR(st.st_mode)) return done(std::move(part), false);
    Fd next(::openat(here(), part.c_str(), DirectoryHandle | O_NOFOLLOW));
    if (next.get() < 0) {
      if ((errno != ELOOP && errno != ENOTDIR) || ++links > MaxLinks) {
        return done(std::move(part), false);
      }
      rest.push_front(part);  // made a link meanwhile: look again
      continue;
    }
    walked.push_back(std::move(next));
    names.push_back(std::move(part));
  }
  // The way ended in a directory.
  ::fstat(here(), &place.st);
  return done(".", true);
}

Fd OpenExisting(const Place& place, int access) {
  return Fd(
      ::openat(place.parent, place.leaf.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace morvin
