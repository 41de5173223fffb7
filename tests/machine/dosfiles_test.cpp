/*
 * Runs DosDir against a real temporary directory. The tests plant host files with Put or with
 * calls of the file system library, reach them through DosDir under a name that often differs in
 * case, and then look at the host directly with Get and Names, so that DosDir is not its own
 * witness. Refusals are compared as the error number ErrorOf gives, where 0 stands for a call that
 * went through. Most refusal tests also check that the directory holds just the names and bytes it
 * held before.
 */
#include "machine/dosfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "harness/fixtures.h"
#include "harness/tempdir.h"

namespace morvin {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
// The largest size there is, given to ReadPrefix as a limit no file reaches, so the file comes
// back entire.
constexpr std::size_t Whole = static_cast<std::size_t>(-1);

// What a command prints; empty when it fails.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    // A line longer than 255 characters comes in several pieces, which the loop joins again.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // The exit status is known only once the pipe is closed, so text already gathered is dropped
    // here when the command failed. A command that succeeds without printing also gives an empty
    // string; callers that must tell the two apart add an echo.
    if (::pclose(pipe) != 0) out.clear();
  }
  return out;
}

// Single quotes keep the shell from splitting or expanding the path. The path itself must not
// contain one.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Gives each test an empty directory of its own and ways to read and write it that bypass DosDir.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override { root_ = MakeTempDir("morvin-dos-"); }
  void TearDown() override {
    std::error_code ec;
    // Removing entries needs write and search rights on the directory, so these are added first.
    // Both calls take an error code, so a failed cleanup does not throw out of the teardown.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Writes under exactly the spelling given, with no folding of case, and empties a file that is
  // already there. The name may lead into a subdirectory, as "SUB/REAL.BSV" does.
  void Put(const std::string& hostName, const Bytes& bytes) const {
    std::ofstream out(root_ / hostName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty, just like a file of no bytes, so whether a file
  // exists has to be checked by Names or fs::exists.
  Bytes Get(const std::string& hostName) const {
    std::ifstream in(root_ / hostName, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Lists every entry, directories and links included, so a temporary file left behind would show
  // up. The order in which a directory is walked is unspecified, hence the sort.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

}  // namespace

TEST_F(DosFiles, ExistingFilesAreFoundWhateverTheCase) {
  Put("Pic.Bsv", {1, 2, 3});
  DosDir dir(root_);
  // The path returned carries the spelling stored on the host, not the one asked for.
  EXPECT_EQ(dir.Resolve("PIC.BSV"), root_ / "Pic.Bsv");
  EXPECT_TRUE(dir.Exists("pic.bsv"));
  EXPECT_EQ(dir.Length("pIC.bsV"), 3u);
  EXPECT_EQ(dir.ReadPrefix("PiC.bSv", Whole), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.ReadPrefix("pic.bsv", 2), (Bytes{1, 2}));

  // Writing through another case replaces the file under its own name.
  dir.WriteAll("PIC.BSV", Bytes{9});
  EXPECT_EQ(Names(), std::vector<std::string>{"Pic.Bsv"});
  EXPECT_EQ(Get("Pic.Bsv"), Bytes{9});
}

TEST_F(DosFiles, NewFilesGetTheUpperCasedName) {
  DosDir dir(root_);
  dir.WriteAll("new.bsv", Bytes{7, 8});
  dir.Touch("touched.tmp");
  // The point is dropped when the file is made and again when it is looked up: "pic." is stored as
  // PIC, and both "PIC." and "Pic" find it below.
  dir.WriteAll("pic.", Bytes{5});  // a trailing point: no extension
  EXPECT_EQ(Names(), (std::vector<std::string>{"NEW.BSV", "PIC", "TOUCHED.TMP"}));
  EXPECT_EQ(Get("NEW.BSV"), (Bytes{7, 8}));
  EXPECT_EQ(dir.Length("touched.tmp"), 0u);
  EXPECT_EQ(dir.ReadPrefix("PIC.", Whole), Bytes{5});
  EXPECT_TRUE(dir.Exists("Pic"));
  // Names longer than 8.3 are the host's to allow.
  dir.WriteAll("LongPictureName.jpeg", Bytes{1});
  EXPECT_TRUE(fs::exists(root_ / "LONGPICTURENAME.JPEG"));
}

TEST_F(DosFiles, BadNamesAreRefusedBeforeAnythingIsTouched) {
  Put("X", {1});
  fs::create_directory(root_ / "SUB");
  // Names that are empty or only points, that hold a separator, a drive or a control character, or
  // that hold punctuation DOS reserves. SUB and X exist, so a name taken as a path would have
  // something to hit. The last entry is given its length of 3, because a plain literal would end
  // at the NUL and become the legal name "A".
  const std::vector<std::string> bad = {
      "",     ".",    "..",    "...", "SUB/X", "..\\X", "/tmp/X", "C:PIC",
      "A\tB", "A\nB", "A\x7f", "A*B", "A?",    "A\"B",  "A+B",    "A,B",
      "A;B",  "A<B",  "A=B",   "A>B", "A[B",   "A]B",   "A|B",    std::string("A\0B", 3),
  };
  DosDir dir(root_);
  for (const std::string& name : bad) {
    SCOPED_TRACE("name \"" + name + "\"");
    EXPECT_FALSE(DosDir::IsLegalName(name));
    EXPECT_EQ(ErrorOf([&] { dir.Resolve(name); }), err::BadFileName);
    EXPECT_EQ(ErrorOf([&] { dir.WriteAll(name, Bytes{1}); }), err::BadFileName);
    EXPECT_EQ(ErrorOf([&] { dir.Touch(name); }), err::BadFileName);
    EXPECT_EQ(ErrorOf([&] { dir.Remove(name); }), err::BadFileName);
    EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix(name, Whole); }), err::BadFileName);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"SUB", "X"}));
  EXPECT_TRUE(fs::is_empty(root_ / "SUB"));
  EXPECT_EQ(Get("X"), Bytes{1});

  // Lower case, a space, a hyphen, an underscore, a tilde, dollar signs and a single trailing
  // point are all allowed.
  for (const char* good : {"PIC", "pic.bsv", "A-B_C.X", "MY PIC.BSV", "PIC.", "~1.$$$"}) {
    EXPECT_TRUE(DosDir::IsLegalName(good)) << good;
  }
}

TEST_F(DosFiles, MissingFiles) {
  DosDir dir(root_);
  EXPECT_FALSE(dir.Exists("NONE.BSV"));
  EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix("NONE.BSV", Whole); }), err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix("NONE.BSV", 10); }), err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { dir.Length("NONE.BSV"); }), err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { dir.MoveOver("NONE.BSV", "OTHER.BSV"); }), err::FileNotFound);
  // Removing what is not there counts as done, unlike reading, measuring or moving it.
  EXPECT_EQ(ErrorOf([&] { dir.Remove("NONE.BSV"); }), 0);
  // A directory under the name is no file.
  fs::create_directory(root_ / "DIR.BSV");
  EXPECT_FALSE(dir.Exists("dir.bsv"));
  EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix("dir.bsv", Whole); }), err::FileNotFound);
  // Reading a directory reports a missing file, but writing or removing it reports a bad name,
  // since the name is taken by something that is no file.
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("dir.bsv", Bytes{1}); }), err::BadFileName);
  EXPECT_EQ(ErrorOf([&] { dir.Remove("dir.bsv"); }), err::BadFileName);
  EXPECT_TRUE(fs::is_directory(root_ / "DIR.BSV"));
  EXPECT_EQ(Names(), std::vector<std::string>{"DIR.BSV"});
}

TEST_F(DosFiles, RemoveAndRenameFindFilesWhateverTheCase) {
  Put("merge.tmp", {4, 5});
  Put("Old.Mrg", {6});
  DosDir dir(root_);
  // The source is found as merge.tmp, while the target does not exist yet and so gets the
  // upper-cased name.
  dir.MoveOver("MERGE.TMP", "pic.mrg");
  dir.Remove("OLD.MRG");
  EXPECT_EQ(Names(), std::vector<std::string>{"PIC.MRG"});
  EXPECT_EQ(Get("PIC.MRG"), (Bytes{4, 5}));
}

TEST_F(DosFiles, FailedWriteLeavesTheOldFileIntact) {
  const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Put("UNDO.BSV", old);
  DosDir dir(root_);
  const Bytes big(64011, 0xAB);
  {
    // The limit of 4096 bytes lies above the 10 old bytes and below the 64011 new ones, so the
    // writes fail partway. It holds only within this block; the same write succeeds after it.
    FileSizeLimit limit(4096);
    EXPECT_EQ(ErrorOf([&] { dir.WriteAll("UNDO.BSV", big); }), err::DiskFull);
    EXPECT_EQ(ErrorOf([&] { dir.WriteAll("NEW.BSV", big); }), err::DiskFull);
  }
  EXPECT_EQ(Get("UNDO.BSV"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"UNDO.BSV"});  // no temporary left behind

  dir.WriteAll("UNDO.BSV", big);
  EXPECT_EQ(Get("UNDO.BSV"), big);
}

// Refused as BASIC refuses a file it may not write (70, Permission denied), not as a bad name.
TEST_F(DosFiles, ReadOnlyTargetIsRefusedAndUnchanged) {
  Put("KEEP.PAL", {1, 2});
  fs::permissions(root_ / "KEEP.PAL", fs::perms::owner_read | fs::perms::group_read);
  DosDir dir(root_);
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("keep.pal", Bytes{3}); }), err::PermissionDenied);
  // The check gives the same refusal as the write, without any bytes to write.
  EXPECT_EQ(ErrorOf([&] { dir.CheckWritable("keep.pal"); }), err::PermissionDenied);
  EXPECT_EQ(Get("KEEP.PAL"), (Bytes{1, 2}));
  EXPECT_EQ(Names(), std::vector<std::string>{"KEEP.PAL"});
}

TEST_F(DosFiles, UnwritableDirectoryIsRefused) {
  // The directory does not exist. Writing and touching are refused, and neither creates it.
  DosDir dir(root_ / "GONE");
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("PIC.BSV", Bytes{1}); }), err::BadFileName);
  EXPECT_EQ(ErrorOf([&] { dir.Touch("PIC.BSV"); }), err::BadFileName);
  EXPECT_FALSE(fs::exists(root_ / "GONE"));
}

TEST(DosDirNames, UpperTouchesOnlyAsciiLetters) {
  EXPECT_EQ(DosDir::Upper("pic-1.bsv"), "PIC-1.BSV");
  // The byte 0xE4 lies outside ASCII and passes through unchanged, while the x after it is raised.
  EXPECT_EQ(DosDir::Upper("\xe4x"), "\xe4X");
}

TEST_F(DosFiles, NoOperationLeadsOutOfTheDirectoryThroughALink) {
  // A second directory beside the fixture's own; the links below lead into it by an absolute path,
  // by a relative one, and to a name that does not exist there.
  const fs::path away = MakeTempDir("morvin-away-");
  const Bytes secret = {'S', 'E', 'C', 'R', 'E', 'T'};
  {
    std::ofstream out(away / "SECRET", std::ios::binary);
    out.write(reinterpret_cast<const char*>(secret.data()),
              static_cast<std::streamsize>(secret.size()));
  }
  fs::create_symlink(away / "SECRET", root_ / "ABS.BSV");
  fs::create_symlink(fs::relative(away / "SECRET", root_), root_ / "REL.BSV");
  fs::create_symlink(away / "NOTHING", root_ / "AWAY.BSV");  // to nothing, outside
  fs::create_symlink("NOTHING", root_ / "DANGLE.BSV");       // to nothing, inside
  Put("MERGE.TMP", {1});
  DosDir dir(root_);
  struct Use {
    std::string what;
    std::function<void(const std::string&)> use;
    int dangling;  // the error for a link to nothing: nothing to read, nothing to write through
  };
  // MoveOver always starts from MERGE.TMP, which must outlast every refused move and is checked at
  // the end.
  const std::vector<Use> uses = {
      {"Exists", [&](const std::string& n) { dir.Exists(n); }, 0},
      {"Length", [&](const std::string& n) { dir.Length(n); }, err::FileNotFound},
      {"ReadPrefix", [&](const std::string& n) { dir.ReadPrefix(n, Whole); }, err::FileNotFound},
      {"WriteAll", [&](const std::string& n) { dir.WriteAll(n, Bytes{9}); }, err::BadFileName},
      {"WriteKeepingTail", [&](const std::string& n) { dir.WriteKeepingTail(n, Bytes{9}); },
       err::BadFileName},
      {"MoveOver", [&](const std::string& n) { dir.MoveOver("MERGE.TMP", n); }, err::BadFileName},
      {"Touch", [&](const std::string& n) { dir.Touch(n); }, err::BadFileName},
      {"CheckWritable", [&](const std::string& n) { dir.CheckWritable(n); }, err::BadFileName},
  };
  for (const Use& u : uses) {
    // A link that leads outside is an error even for Exists, which does not merely answer false,
    // and it is the same error whether or not the target exists.
    for (const std::string name : {"abs.bsv", "REL.BSV", "away.bsv"}) {
      EXPECT_EQ(ErrorOf([&] { u.use(name); }), err::BadFileName) << u.what << " " << name;
    }
    EXPECT_EQ(ErrorOf([&] { u.use("DANGLE.BSV"); }), u.dangling) << u.what;
  }
  EXPECT_FALSE(dir.Exists("DANGLE.BSV"));
  // Neither dangling link was written through, which would have created its target.
  EXPECT_FALSE(fs::exists(away / "NOTHING"));
  EXPECT_FALSE(fs::exists(root_ / "NOTHING"));
  std::ifstream in(away / "SECRET", std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), secret);
  EXPECT_EQ(Get("MERGE.TMP"), Bytes{1});
  // The links are still links: no refused write put a plain file in their place.
  EXPECT_TRUE(fs::is_symlink(root_ / "ABS.BSV"));
  EXPECT_TRUE(fs::is_symlink(root_ / "REL.BSV"));
  fs::remove_all(away);
}

TEST_F(DosFiles, ALinkInsideIsFollowedBothWaysAndItsTargetKeepsItsMode) {
  fs::create_directory(root_ / "SUB");
  Put("SUB/REAL.BSV", {1, 2, 3});
  // Mode 0600, which the file must still have after both writes below.
  fs::permissions(root_ / "SUB/REAL.BSV", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("SUB/REAL.BSV", root_ / "REL.BSV");
  fs::create_symlink(root_ / "SUB/REAL.BSV", root_ / "ABS.BSV");  // checked on the resolved path
  DosDir dir(root_);
  for (const char* name : {"rel.bsv", "ABS.BSV"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dir.Exists(name));
    EXPECT_EQ(dir.Length(name), 3u);
    EXPECT_EQ(dir.ReadPrefix(name, Whole), (Bytes{1, 2, 3}));
  }
  // The new bytes reach the file the link points to, and the link itself stays.
  dir.WriteAll("REL.BSV", Bytes{4, 5});
  EXPECT_EQ(Get("SUB/REAL.BSV"), (Bytes{4, 5}));
  dir.WriteAll("ABS.BSV", Bytes{6}, DosDir::Durability::Unflushed);
  EXPECT_EQ(Get("SUB/REAL.BSV"), Bytes{6});
  EXPECT_TRUE(fs::is_symlink(root_ / "REL.BSV"));
  EXPECT_EQ(fs::status(root_ / "SUB/REAL.BSV").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::directory_iterator(root_ / "SUB")->path().filename(), "REAL.BSV");
}

// Every way of replacing a file keeps what cp -p --preserve=all keeps: the owner and group, the
// ACL, every extended attribute, the whole mode with its set-id bits. (The browser's file system
// has no owners or attributes to keep.)
#ifndef __EMSCRIPTEN__
TEST_F(DosFiles, EveryWayOfReplacingAFileKeepsOwnerAclAttributesAndMode) {
  const fs::path file = root_ / "PIC.BSV";
  // Giving a file to another owner needs root, so the owner, group and set-id steps run only then;
  // the rest runs for any user.
  const bool root = ::geteuid() == 0;
  // The ACL and the attributes as stored are read back with the acl and attr packages' tools.
  const bool tools = !Output("command -v setfacl && command -v getfattr").empty();
  // Each way leaves 1 as the first byte: three write it, and the last moves in MERGE.TMP, which
  // holds it.
  const std::vector<std::pair<std::string, std::function<void(DosDir&)>>> ways = {
      {"flushed", [](DosDir& d) { d.WriteAll("PIC.BSV", Bytes{1}); }},
      {"unflushed",
       [](DosDir& d) { d.WriteAll("PIC.BSV", Bytes{1}, DosDir::Durability::Unflushed); }},
      {"keeping the tail", [](DosDir& d) { d.WriteKeepingTail("PIC.BSV", Bytes{1}); }},
      {"moved over", [](DosDir& d) { d.MoveOver("MERGE.TMP", "pic.bsv"); }},
  };
  for (const auto& [what, replace] : ways) {
    SCOPED_TRACE(what);
    Put("PIC.BSV", {7, 7, 7});
    Put("MERGE.TMP", {1});
    if (root) {
      ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (tools) {
      // setfacl prints nothing when it succeeds, so the echo is what makes success visible to
      // Output.
      ASSERT_FALSE(Output("setfacl -m u:1234:rw,g:5678:r " + Quoted(file) + " && echo ok").empty());
    }
    ASSERT_EQ(::setxattr(file.c_str(), "user.comment", "a hero", 6, 0), 0);
    // The value holds a NUL byte, so its length of 3 is passed outright.
    ASSERT_EQ(::setxattr(file.c_str(), "user.origin", "\0\1\2", 3, 0), 0);
    if (root) {
      // Set after chown, which may clear the set-id bits.
      ASSERT_EQ(::chmod(file.c_str(), 04750), 0);  // keeps the ACL's mask
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Without the tools these texts may be empty before and after, and comparing them then proves
    // nothing; the checks of mode, owner and user.comment still count.
    const std::string acl = Output("getfacl -cnp " + Quoted(file));
    // Every extended attribute, the ACL's among them, as it is stored.
    const std::string attributes =
        Output("getfattr -dh -m - -e hex --absolute-names " + Quoted(file));
    if (tools) {
      ASSERT_NE(acl.find("user:1234:rw-"), std::string::npos);
      ASSERT_NE(attributes.find("system.posix_acl_access"), std::string::npos);
    }

    DosDir dir(root_);
    replace(dir);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Only the first byte is common to all ways: keeping the tail leaves {1, 7, 7}, the others
    // leave {1}.
    EXPECT_EQ(Get("PIC.BSV").front(), 1);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Output("getfacl -cnp " + Quoted(file)), acl);
    EXPECT_EQ(Output("getfattr -dh -m - -e hex --absolute-names " + Quoted(file)), attributes);
    // getxattr adds no terminating NUL; the zeroed buffer supplies it for the string comparison.
    char comment[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.comment", comment, sizeof comment), 6);
    EXPECT_STREQ(comment, "a hero");
    // Already gone after the move, in which case remove just returns false.
    fs::remove(root_ / "MERGE.TMP");
    EXPECT_EQ(Names(), std::vector<std::string>{"PIC.BSV"});  // no temporary left
    // The next way starts from a newly made file, with no attributes carried over from this round.
    fs::remove(file);
  }
}
#endif

TEST_F(DosFiles, WriteKeepingTailReplacesTheHeadAndCopiesTheRestHolesIncluded) {
  Bytes old(300000);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::fill(old.begin() + 100000, old.begin() + 250000, 0);  // zeros that may be a hole
  Put("LONG.PAL", old);
  DosDir dir(root_);
  // Three bytes replace the first three, and the other 299997 must come through as they were, the
  // long run of zeros included.
  dir.WriteKeepingTail("long.pal", Bytes{9, 9, 9});
  Bytes expected = old;
  std::fill_n(expected.begin(), 3, 9);
  EXPECT_EQ(Get("LONG.PAL"), expected);
  // Shorter than the new head: it grows to the head.
  Put("SHORT.PAL", {1, 2});
  dir.WriteKeepingTail("SHORT.PAL", Bytes{5, 6, 7, 8});
  EXPECT_EQ(Get("SHORT.PAL"), (Bytes{5, 6, 7, 8}));
  // With no old file there is no tail, so the head becomes the whole file.
  dir.WriteKeepingTail("NEW.PAL", Bytes{3});
  EXPECT_EQ(Get("NEW.PAL"), Bytes{3});
  EXPECT_EQ(Names(), (std::vector<std::string>{"LONG.PAL", "NEW.PAL", "SHORT.PAL"}));
}

}  // namespace morvin
