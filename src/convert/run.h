#pragma once

// One run of the converter over its command line: what its parts share.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "convert/basic.h"
#include "convert/commandline.h"
#include "convert/files.h"
#include "convert/kinds.h"
#include "convert/picture.h"
#include "convert/sheet.h"
#include "convert/wording.h"

namespace morvin {

inline constexpr const char* ConvertProgram = "morvin-convert";
inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenHeight = 200;

// A box of w x h at (x, y) must lie on the screen; throws FileError naming `name`.
void OnScreen(const std::string& name, int w, int h, int x, int y);

// An input read whole, with the extension that says its kind.
struct Input {
  std::string name, ext;
  std::vector<std::uint8_t> bytes;
};

// A BSV read: its data, as BLOAD loads it, and the blocks in it.
struct BsvInput {
  std::vector<std::uint8_t> data;
  BlockSheet sheet;
};

// By the extension the input settled on (its name's, or --from's for standard input).
PaletteKind PaletteKindOf(const Input& in);
// Throws FileError naming the input.
Palette256 ReadPaletteOf(const Input& in);

class Conversion {
 public:
  Conversion(const Options& o, std::istream& in, std::ostream& out, std::ostream& err)
      : o_(o), files_(in, out), err_(err) {}

  void Convert(const std::string& in, const std::string& out);
  void Plan(std::span<const std::string> inputs, std::span<const std::string> outputs) {
    files_.Plan(inputs, outputs);
  }
  void Commit() { files_.Commit(); }

 private:
  void Warn(const std::string& text) { err_ << ConvertProgram << ": warning: " << text << "\n"; }
  std::string ExtensionOf(const std::string& name, const std::optional<std::string>& given) const;
  void RefuseCommand(Kind from, Kind to, const std::string& in, const std::string& out) const;
  Input Load(const std::string& name, std::size_t limit = MaxInputBytes);
  // --palette, read once.
  const Input& PaletteInput();
  Palette256 LoadPalette() { return ReadPaletteOf(PaletteInput()); }
  Palette256 DisplayPalette();
  BsvInput LoadBsv(const Input& file);
  // How many of its blocks are taken: --tiles' N, else all (--tiles names their size).
  int BlockCount(const Input& in, const BsvInput& bsv) const;
  // The blocks as one picture: in rows as wide as the screen with --tiles (and --gap), else all
  // in one row.
  IndexedPicture BsvPicture(const Input& in);
  Picture LoadPicture(const Input& file);
  IndexedPicture Mapped(const Picture& pic, const std::string& name);
  Picture Framed(Picture pic, const std::string& name, bool wholeScreen);
  std::string Side(const std::string& out, const char* ext) const;
  void Write(const std::string& target, std::span<const std::uint8_t> bytes) {
    files_.Write(target, bytes, FileSet::Role::Named, o_.force);
  }
  void Write(const std::string& target, const std::string& text) {
    files_.Write(target, text, FileSet::Role::Named, o_.force);
  }
  void WriteSide(const std::string& target, const std::string& beside,
                 std::span<const std::uint8_t> bytes) {
    files_.Write(target, bytes, FileSet::Role::Side, o_.force, beside);
  }
  void WriteSide(const std::string& target, const std::string& beside, const std::string& text) {
    files_.Write(target, text, FileSet::Role::Side, o_.force, beside);
  }
  void ConvertPalette(const Input& in, const std::string& out, const std::string& outExt);
  void PictureToBlocks(const Input& in, const std::string& out, Kind to);
  void BsvToBasic(const Input& in, const std::string& out);
  void WriteBasic(const BasicPicture& pic, const std::string& bas, const std::string& beside,
                  const std::vector<std::string>& paths);
  std::string ProgramPalette(const Palette256& colours, const std::string& out);
  // Text of more than a QuickBasic module holds is written with a warning saying what suits it.
  void WarnLongModule(const std::string& name, const std::string& text, const char* better);
  void WriteMrg(const Input& in, Kind from, const std::string& out);
  // The MRG's box at (x, y) must lie on the screen; a BSV's blocks, side by side without
  // --tiles, are refused saying how to lay them out.
  void MrgOnScreen(const Input& in, Kind from, const IndexedPicture& pic, int x, int y);
  void WritePicture(const IndexedPicture& pic, const std::string& out, const std::string& ext);
  void WarnGifSize(const std::string& name, std::size_t size);

  const Options& o_;
  FileSet files_;
  std::ostream& err_;
  std::optional<Input> palette_;
};

}  // namespace morvin
