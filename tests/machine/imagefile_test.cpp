/*
 * Checks how image blocks go to and from BSV files: a header of seven bytes, whose last two give
 * the length of the data with the low byte first, and then the data. SaveImageFile and
 * LoadImageFile work through a DosDir on a temporary directory, and the tests compare the raw file
 * or the ImageBuffer afterwards. Failures arrive as NumberedError, which SaveError and LoadError
 * turn into a number, with 0 for success. The last test reads width and height from the four bytes
 * that begin a block.
 */
#include "machine/imagefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "harness/tempdir.h"

namespace morvin {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own directory, a DosDir on it and one buffer, which LoadError fills and
// SaveError saves by default.
class ImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("morvin-bsv-");
    dir_ = std::make_unique<DosDir>(root_);
    buffer_ = std::make_unique<ImageBuffer>();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(root_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  Bytes Get(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // A BSV file: the given identification byte, any address, length field, then the data.
  static Bytes Bsv(std::uint16_t length, const Bytes& data, std::uint8_t id = 0xFD) {
    // The length field is independent of the data given, so a test can state 100 bytes and supply
    // 40. A length of 64005, 0xFA05, is stored as 0x05 and then 0xFA.
    Bytes f = {id,
               0x34,
               0x12,
               0x78,
               0x56,
               static_cast<std::uint8_t>(length & 0xFF),
               static_cast<std::uint8_t>(length >> 8)};
    // Copied into room made first: GCC 12 at -O3 takes an insert at the end of a 7-byte vector
    // for a write out of its bounds (-Warray-bounds).
    f.resize(f.size() + data.size());
    std::copy(data.begin(), data.end(), f.end() - static_cast<std::ptrdiff_t>(data.size()));
    return f;
  }
  // An empty source stands for the fixture's buffer, so a save from an empty span cannot be tried
  // through this helper. Exceptions other than NumberedError pass through and fail the test.
  int SaveError(const std::string& name, std::span<const std::uint8_t> source = {},
                std::size_t length = ImageBufferBytes) {
    try {
      SaveImageFile(*dir_, name, source.empty() ? std::span<const std::uint8_t>(*buffer_) : source,
                    length);
    } catch (const NumberedError& e) {
      return e.number();
    }
    return 0;
  }
  // Bytes read before a failure stay in the buffer, where the tests look for them.
  int LoadError(const std::string& name) {
    try {
      LoadImageFile(*dir_, name, *buffer_);
    } catch (const NumberedError& e) {
      return e.number();
    }
    return 0;
  }

  fs::path root_;
  std::unique_ptr<DosDir> dir_;
  std::unique_ptr<ImageBuffer> buffer_;
};

}  // namespace

TEST_F(ImageFile, CanvasCaptureRoundTripsThroughA64011ByteFile) {
  ImageBuffer& saved = *buffer_;
  // A pattern that changes from byte to byte, so data shifted by a place would not compare equal.
  for (std::size_t i = 0; i < saved.size(); ++i) saved[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // A canvas block header: 268 pixels (2144 bits) by 134 rows; the rest are leftovers.
  saved[0] = 2144 & 0xFF;
  // 2144 is 0x0860: 0x60 goes in the first byte and 0x08 in this one.
  saved[1] = 2144 >> 8;
  saved[2] = 134;
  saved[3] = 0;
  EXPECT_EQ(BlockWidth(saved), 268);
  EXPECT_EQ(BlockHeight(saved), 134);

  SaveImageFile(*dir_, "undo2.bsv", saved, ImageBufferBytes);
  const Bytes file = Get("UNDO2.BSV");
  ASSERT_EQ(file.size(), 64011u);
  EXPECT_EQ(file[0], 0xFD);
  // 64004 data bytes and the 7 of the header make the 64011 of the file, so nothing follows the
  // data.
  EXPECT_EQ(file[5] | file[6] << 8, 64004);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), file.begin() + 7));

  auto loaded = std::make_unique<ImageBuffer>();
  // Cleared first, so that a match can only come from the file.
  loaded->fill(0);
  LoadImageFile(*dir_, "UNDO2.BSV", *loaded);
  EXPECT_EQ(*loaded, saved);
}

TEST_F(ImageFile, SavesOnlyTheGivenLength) {
  const Bytes source = {8, 0, 1, 0, 42, 99, 99};
  // Five of the seven bytes are saved, leaving off both 99s; with the header the file has 12.
  SaveImageFile(*dir_, "DOT.BSV", source, 5);
  const Bytes file = Get("DOT.BSV");
  ASSERT_EQ(file.size(), 12u);
  EXPECT_EQ(file[5], 5);
  EXPECT_EQ(file[6], 0);
  EXPECT_EQ(Bytes(file.begin() + 7, file.end()), (Bytes{8, 0, 1, 0, 42}));

  // Eight bytes are more than the source holds, and the save is refused before a file is made.
  EXPECT_EQ(SaveError("BIG.BSV", source, 8), err::IllegalFunctionCall);
  EXPECT_FALSE(fs::exists(root_ / "BIG.BSV"));
}

TEST_F(ImageFile, ShortHeaderLengthChangesOnlyThatManyBytes) {
  // The fill differs from the file's 0xAA, so the bytes that were loaded can be told from those
  // left alone.
  buffer_->fill(0x11);
  Put("P.BSV", Bsv(100, Bytes(100, 0xAA), 0x00));  // the identification byte is not checked
  EXPECT_EQ(LoadError("p.bsv"), 0);
  EXPECT_TRUE(
      std::all_of(buffer_->begin(), buffer_->begin() + 100, [](auto b) { return b == 0xAA; }));
  EXPECT_TRUE(
      std::all_of(buffer_->begin() + 100, buffer_->end(), [](auto b) { return b == 0x11; }));
}

TEST_F(ImageFile, FailedLoads) {
  struct Case {
    const char* what;
    Bytes file;  // empty: no file at all
    int error;
    std::size_t loaded;  // bytes of 0xAA expected at the buffer's start
  };
  // Five bytes are too few for a header. With 40 of 100 stated bytes present, those 40 are loaded
  // before the error, so a failed load can leave the buffer partly changed. A length of 64005 is
  // one more than the buffer holds and is refused with nothing loaded.
  const std::vector<Case> cases = {
      {"missing", {}, err::FileNotFound, 0},
      {"five bytes", {0xFD, 0, 0x90, 0, 0}, err::BadFileMode, 0},
      {"header alone", Bsv(4, {}), err::BadFileMode, 0},
      {"fewer data bytes than stated", Bsv(100, Bytes(40, 0xAA)), err::BadFileMode, 40},
      {"longer than the buffer", Bsv(64005, Bytes(64005, 0xAA)), err::BadFileMode, 0},
      {"the largest length", Bsv(0xFFFF, Bytes(0xFFFF, 0xAA)), err::BadFileMode, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away the previous case's file, so that "missing" would hold wherever it stood in the
    // table.
    fs::remove(root_ / "F.BSV");
    if (!c.file.empty()) Put("F.BSV", c.file);
    buffer_->fill(0x11);
    EXPECT_EQ(LoadError("F.BSV"), c.error);
    EXPECT_EQ(std::count(buffer_->begin(), buffer_->end(), 0xAA), static_cast<long>(c.loaded));
    EXPECT_TRUE(std::all_of(buffer_->begin(), buffer_->begin() + static_cast<long>(c.loaded),
                            [](auto b) { return b == 0xAA; }));
  }
}

TEST_F(ImageFile, FailedSaveLeavesTheOldFile) {
  const Bytes old = Bsv(1, {5});
  Put("KEEP.BSV", old);
  fs::permissions(root_ / "KEEP.BSV", fs::perms::owner_read);
  // The whole buffer is offered, and the refusal must come before the old file is touched.
  EXPECT_EQ(SaveError("keep.bsv"), err::PermissionDenied);
  EXPECT_EQ(Get("KEEP.BSV"), old);
  // The refusal of the name by DosDir comes out of the save unchanged.
  EXPECT_EQ(SaveError("a*b.bsv"), err::BadFileName);
}

TEST(ImageBlockHeader, WidthIsTheBitCountOverEight) {
  // The low byte comes first: 0x00, 0x0A is 0x0A00, or 2560, and an eighth of that is 320.
  const Bytes screenBlock = {0x00, 0x0A, 200, 0};  // 2560 bits, 200 rows
  EXPECT_EQ(BlockWidth(screenBlock), 320);
  EXPECT_EQ(BlockHeight(screenBlock), 200);
  const Bytes odd = {13, 0, 0x34, 0x12};  // a width field that is no multiple of 8 truncates
  // 13 / 8 gives 1, with the remainder of 5 bits dropped.
  EXPECT_EQ(BlockWidth(odd), 1);
  EXPECT_EQ(BlockHeight(odd), 0x1234);
}

}  // namespace morvin
