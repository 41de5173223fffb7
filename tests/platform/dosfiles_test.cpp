/*
 * Runs DosDir on a real temporary directory and compares its results with what plain host file
 * calls see there. Put, Get and Names go around DosDir, so an error in its name handling cannot
 * hide itself. Failing calls are wrapped in ErrorOf, whose number is compared with the err
 * constants, or with 0 where the call must succeed. Most tests end by listing the directory, which
 * also shows stray or temporary files.
 */
#include "platform/dosfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "harness/fixtures.h"
#include "formats/errors.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class DosFiles : public ::testing::Test {
 protected:
  // The directory is made here and not in a constructor because ASSERT_NE can only be used in a
  // function returning void. mkdtemp writes the final name over the X's in pattern, so root_ is
  // taken afterwards.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvin-dos-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Without write permission on the directory its entries could not be removed, so the owner's
    // rights are added back first.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  void Put(const std::string& hostName, const Bytes& bytes) const {
    std::ofstream out(root_ / hostName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file gives no bytes, just like an empty one.
  Bytes Get(const std::string& hostName) const {
    std::ifstream in(root_ / hostName, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_))
      names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

}  // namespace

TEST_F(DosFiles, ExistingFilesAreFoundWhateverTheCase) {
  Put("Pic.Bsv", {1, 2, 3});
  DosDir dir(root_);
  // Resolve answers with the spelling on the host, not the one asked for.
  EXPECT_EQ(dir.Resolve("PIC.BSV"), root_ / "Pic.Bsv");
  EXPECT_TRUE(dir.Exists("pic.bsv"));
  EXPECT_EQ(dir.Length("pIC.bsV"), 3u);
  EXPECT_EQ(dir.ReadAll("PiC.bSv"), (Bytes{1, 2, 3}));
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
  dir.WriteAll("pic.", Bytes{5});  // a trailing point: no extension
  EXPECT_EQ(Names(), (std::vector<std::string>{"NEW.BSV", "PIC", "TOUCHED.TMP"}));
  EXPECT_EQ(Get("NEW.BSV"), (Bytes{7, 8}));
  EXPECT_EQ(dir.Length("touched.tmp"), 0u);
  // The point is dropped in lookups too: the file on the host is PIC, and "PIC." and "Pic" both
  // find it.
  EXPECT_EQ(dir.ReadAll("PIC."), Bytes{5});
  EXPECT_TRUE(dir.Exists("Pic"));
  // Names longer than 8.3 are the host's to allow.
  dir.WriteAll("LongPictureName.jpeg", Bytes{1});
  EXPECT_TRUE(fs::exists(root_ / "LONGPICTURENAME.JPEG"));
}

TEST_F(DosFiles, BadNamesAreRefusedBeforeAnythingIsTouched) {
  // X and SUB are there so that a name cut down to its last part, such as "..\\X", or followed
  // into SUB, would hit something the checks below can see.
  Put("X", {1});
  fs::create_directory(root_ / "SUB");
  // The last name is given its length of 3, because as a plain literal it would end at the zero
  // byte and become the legal name "A".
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
    EXPECT_EQ(ErrorOf([&] { dir.ReadAll(name); }), err::BadFileName);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"SUB", "X"}));
  EXPECT_TRUE(fs::is_empty(root_ / "SUB"));
  EXPECT_EQ(Get("X"), Bytes{1});

  for (const char* good : {"PIC", "pic.bsv", "A-B_C.X", "MY PIC.BSV", "PIC.", "~1.$$$"}) {
    EXPECT_TRUE(DosDir::IsLegalName(good)) << good;
  }
}

TEST_F(DosFiles, MissingFiles) {
  DosDir dir(root_);
  EXPECT_FALSE(dir.Exists("NONE.BSV"));
  EXPECT_EQ(ErrorOf([&] { dir.ReadAll("NONE.BSV"); }), err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { dir.ReadPrefix("NONE.BSV", 10); }), err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { dir.Length("NONE.BSV"); }), err::FileNotFound);
  EXPECT_EQ(ErrorOf([&] { dir.Rename("NONE.BSV", "OTHER.BSV"); }), err::FileNotFound);
  // Removing a file that is not there counts as done, unlike the calls above.
  EXPECT_EQ(ErrorOf([&] { dir.Remove("NONE.BSV"); }), 0);
  // A directory under the name is no file.
  fs::create_directory(root_ / "DIR.BSV");
  EXPECT_FALSE(dir.Exists("dir.bsv"));
  EXPECT_EQ(ErrorOf([&] { dir.ReadAll("dir.bsv"); }), err::FileNotFound);
  // Reading treats a directory as a missing file, while writing and removing refuse its name, so
  // it is neither replaced nor deleted.
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("dir.bsv", Bytes{1}); }), err::BadFileName);
  EXPECT_EQ(ErrorOf([&] { dir.Remove("dir.bsv"); }), err::BadFileName);
  EXPECT_TRUE(fs::is_directory(root_ / "DIR.BSV"));
  EXPECT_EQ(Names(), std::vector<std::string>{"DIR.BSV"});
}

TEST_F(DosFiles, RemoveAndRenameFindFilesWhateverTheCase) {
  Put("merge.tmp", {4, 5});
  Put("Old.Mrg", {6});
  DosDir dir(root_);
  // The old name is matched in any case; the new one is upper-cased like that of a new file.
  dir.Rename("MERGE.TMP", "pic.mrg");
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
    // The 64011 bytes do not fit under the limit of 4096, so both writes fail, one over an old
    // file and one under a new name. The limit ends with the block, and the same write then
    // succeeds.
    FileSizeLimit limit(4096);
    EXPECT_EQ(ErrorOf([&] { dir.WriteAll("UNDO.BSV", big); }), err::DiskFull);
    EXPECT_EQ(ErrorOf([&] { dir.WriteAll("NEW.BSV", big); }), err::DiskFull);
  }
  EXPECT_EQ(Get("UNDO.BSV"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"UNDO.BSV"});  // no temporary left behind

  dir.WriteAll("UNDO.BSV", big);
  EXPECT_EQ(Get("UNDO.BSV"), big);
}

TEST_F(DosFiles, ReadOnlyTargetIsRefusedAndUnchanged) {
  Put("KEEP.PAL", {1, 2});
  fs::permissions(root_ / "KEEP.PAL", fs::perms::owner_read | fs::perms::group_read);
  DosDir dir(root_);
  // The directory itself stays writable, and there a rename could replace even a read-only file,
  // so the file's own permission has to be respected.
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("keep.pal", Bytes{3}); }), err::BadFileName);
  EXPECT_EQ(Get("KEEP.PAL"), (Bytes{1, 2}));
  EXPECT_EQ(Names(), std::vector<std::string>{"KEEP.PAL"});
}

TEST_F(DosFiles, UnwritableDirectoryIsRefused) {
  // The directory is never created, a failure that also works for root, whom permission bits would
  // not stop. The error is BadFileName, not FileNotFound.
  DosDir dir(root_ / "GONE");
  EXPECT_EQ(ErrorOf([&] { dir.WriteAll("PIC.BSV", Bytes{1}); }), err::BadFileName);
  EXPECT_EQ(ErrorOf([&] { dir.Touch("PIC.BSV"); }), err::BadFileName);
  EXPECT_FALSE(fs::exists(root_ / "GONE"));
}

TEST(DosDirNames, UpperTouchesOnlyAsciiLetters) {
  EXPECT_EQ(DosDir::Upper("pic-1.bsv"), "PIC-1.BSV");
  // The byte 0xE4 lies outside ASCII and must pass unchanged, while the x after it is raised.
  EXPECT_EQ(DosDir::Upper("\xe4x"), "\xe4X");
}
