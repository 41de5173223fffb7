/*
 * Turns the command's input files into what the conversion works on: palettes, BSV blocks and
 * pictures. Load reads a file and settles its extension, and the other loaders choose their reader
 * by that extension or check the bytes against it. Pictures then pass through Framed, which crops
 * and fits, and Mapped, which reduces them to palette indexes. Reader errors are caught here and
 * thrown again as FileError, which adds the name of the file.
 */
#include <algorithm>
#include <filesystem>

#include "convert/mapping.h"
#include "convert/palettetext.h"
#include "convert/run.h"
#include "formats/bsv.h"
#include "formats/errors.h"
#include "formats/ownfiles.h"

namespace morvin {

namespace fs = std::filesystem;

// By the extension the input settled on (its name's, or --from's for standard input).
PaletteKind PaletteKindOf(const Input& in) {
  // The made-up name "palette" plus the extension lets standard input, which has no name, be told
  // apart just as a named file is.
  return DetectPaletteKind("palette" + in.ext, in.bytes);
}

Palette256 ReadPaletteOf(const Input& in) {
  try {
    return ReadPalette(in.bytes, PaletteKindOf(in));
  } catch (const ConvertError& e) {
    throw FileError{in.name, e.what()};
  }
}

Input Conversion::Load(const std::string& name, std::size_t limit) {
  Input in{name, ExtensionOf(name, o_.from), files_.Read(name, limit)};
  // Without --from, standard input has nothing but its content to tell its kind, so the extension
  // comes from the bytes.
  if (name == "-" && !o_.from) {
    const std::optional<std::string> ext = SniffExtension(in.bytes);
    if (!ext) throw UsageError{"the kind of standard input is unknown; give --from KIND"};
    in.ext = *ext;
  }
  return in;
}

const Input& Conversion::PaletteInput() {
  // Read at the first call and kept: "--palette -" could not be read a second time, as FileSet
  // gives standard input only once. --palette must have been given.
  if (!palette_) {
    palette_ = Load(*o_.palette);
    if (KindOfExtension(palette_->ext) != Kind::Palette) {
      throw UsageError{"--palette takes a palette file (" + ListOf(Kind::Palette, false, false) +
                       "), not " + *o_.palette};
    }
  }
  return *palette_;
}

namespace {

Palette256 VgaDefault() {
  Palette256 out{};
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb& c = DefaultPalette()[i];
    out[i] = PackColour(c.r, c.g, c.b);
  }
  return out;
}

}  // namespace

// The colours a BSV is shown in: --palette, else DEFAULT.PAL of the current directory (found
// whatever its case), else the display's default palette.
Palette256 Conversion::DisplayPalette() {
  if (o_.palette) return LoadPalette();
  // A directory that cannot be opened sets `ec` and yields no entries, so the default palette is
  // used instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (UpperCase(name) == DefaultPaletteFile && entry.is_regular_file(ec)) {
      const Input in = Load(name);
      // A palette of another kind, or one of at least full size, is read in the ordinary way; what
      // follows is for the short file alone.
      if (PaletteKindOf(in) != PaletteKind::Morvin || in.bytes.size() >= PaletteFileBytes) {
        return ReadPaletteOf(in);
      }
      // As MORVIN reads it at its start: the entries past the end black.
      const std::size_t present = (in.bytes.size() + PaletteSlotBytes - 1) / PaletteSlotBytes;
      // `present` is rounded up, so an entry cut off by the end of the file counts as present and
      // the black ones start after it.
      Warn(name + " is " + Grouped(in.bytes.size()) + " bytes, short of the " +
           Grouped(PaletteFileBytes) + " of a palette file: colours " + std::to_string(present) +
           " to 255 are black, as MORVIN reads it");
      try {
        return ReadPalette(in.bytes, PaletteKind::Morvin, ShortPalette::Black);
      } catch (const ConvertError& e) {
        throw FileError{name, e.what()};
      }
    }
  }
  return VgaDefault();
}

BsvInput Conversion::LoadBsv(const Input& file) {
  const std::string& name = file.name;
  const std::vector<std::uint8_t>& bytes = file.bytes;
  BsvInput bsv;
  // Room for the largest BSV first; the length LoadBsvData returns then cuts it to what the file
  // really holds.
  bsv.data.resize(BsvMaxData);
  try {
    bsv.data.resize(LoadBsvData(bytes, bsv.data));
  } catch (const NumberedError&) {
    // Tells the two failures apart. The second message reads the header and subtracts its size,
    // which holds only once the file is known to have a whole header.
    if (bytes.size() < BsvHeaderBytes) {
      throw FileError{name,
                      "is " + std::to_string(bytes.size()) + " bytes, too short for a BSV file"};
    }
    throw FileError{name, "says it holds " + std::to_string(BsvDataLength(bytes)) +
                              " bytes but has only " +
                              std::to_string(bytes.size() - BsvHeaderBytes)};
  }
  const std::size_t length = bsv.data.size();
  // Width and height are in the block's header, so its presence is checked before they are read.
  if (length < BlockHeaderBytes) throw FileError{name, "holds no picture block"};
  const int w = BlockWidth(bsv.data);
  const int h = BlockHeight(bsv.data);
  // The header and one byte for each pixel: a 16x16 block needs 256 bytes besides the header. The
  // cast makes the product a size_t, so it cannot overflow an int.
  const std::size_t needed = BlockHeaderBytes + static_cast<std::size_t>(w) * h;
  if (w == 0 || h == 0) throw FileError{name, "holds an empty picture block"};
  if (needed > length) {
    throw FileError{name, "holds a block of " + SizeText(w, h) + ", which needs " +
                              std::to_string(needed) + " bytes, in " + std::to_string(length)};
  }
  bsv.sheet = BlocksOf(bsv.data);
  return bsv;
}

// Without --tiles, the number of blocks found. With it, the first block's size must be the one
// given, and a count must not exceed what is there.
int Conversion::BlockCount(const Input& in, const BsvInput& bsv) const {
  const int blocks = static_cast<int>(bsv.sheet.starts.size());
  if (!o_.tiles) return blocks;
  if (o_.tiles->width != bsv.sheet.width || o_.tiles->height != bsv.sheet.height) {
    throw FileError{in.name, "holds blocks of " + SizeText(bsv.sheet.width, bsv.sheet.height) +
                                 ", not " + SizeText(o_.tiles->width, o_.tiles->height)};
  }
  // An absent count compares as less than any number, so the test passes and the return falls back
  // to the blocks found.
  if (o_.tiles->count > blocks) {
    throw FileError{in.name, "holds " + std::to_string(blocks) + " blocks, not " +
                                 std::to_string(*o_.tiles->count)};
  }
  return o_.tiles->count.value_or(blocks);
}

IndexedPicture Conversion::BsvPicture(const Input& in) {
  const BsvInput bsv = LoadBsv(in);
  const int count = BlockCount(in, bsv);
  const int gap = o_.gap.value_or(0);
  // The last block of a row needs no gap after it, hence the gap added to the screen's width:
  // blocks 16 wide with gap 1 give 321 / 17 = 18 columns, 305 pixels. A block wider than the
  // screen still gets one column. Without --tiles the blocks form a single row.
  const int columns = o_.tiles ? std::max(1, (ScreenWidth + gap) / (bsv.sheet.width + gap)) : count;
  return SheetOf(bsv.data, bsv.sheet, count, columns, gap);
}

Picture Conversion::LoadPicture(const Input& file) {
  const KindRow* row = RowOf(file.ext);
  if (!row || !row->reader) throw FileError{file.name, "is of no kind of picture that is read"};
  const PictureKind wanted = *row->reader;
  // The content must bear out the extension: a PNG named .gif is refused here instead of failing
  // inside the GIF reader.
  if (SniffPicture(file.bytes) != wanted) {
    throw FileError{file.name, std::string("is no ") + row->name + " picture"};
  }
  // With --crop as well, no fitting size is passed on, since the crop's numbers count pixels of
  // the picture at full size.
  try {
    // Fitted whole, a large JPEG is decoded at the scale it is fitted from.
    return ReadPicture(
        file.bytes, wanted,
        o_.fit && !o_.crop ? std::optional(FitSize{ScreenWidth, ScreenHeight}) : std::nullopt);
  } catch (const ConvertError& e) {
    throw FileError{file.name, e.what()};
  }
}

// The picture cropped or fitted; one that is to be a single screen picture must fit the screen.
Picture Conversion::Framed(Picture pic, const std::string& name, bool wholeScreen) {
  try {
    // Cropping comes first, so its numbers refer to the picture as read and the fitting works on
    // the part that is left.
    if (o_.crop) pic = Crop(pic, (*o_.crop)[0], (*o_.crop)[1], (*o_.crop)[2], (*o_.crop)[3]);
    if (o_.fit) pic = Fit(pic, ScreenWidth, ScreenHeight);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
  // Tested after both steps, so a larger picture passes if the crop or the fit has made it small
  // enough.
  if (wholeScreen && (pic.width > ScreenWidth || pic.height > ScreenHeight)) {
    throw FileError{name, "is " + SizeText(pic.width, pic.height) +
                              ", larger than the 320x200 screen (use --crop X,Y,W,H or --fit)"};
  }
  return pic;
}

// The picture onto --palette, else onto a palette made for it.
IndexedPicture Conversion::Mapped(const Picture& pic, const std::string& name) {
  const int transparent = o_.transparent.value_or(0);
  try {
    if (o_.palette) {
      // Anything but "max-channel", a missing --match included, selects the perceptual rule.
      const MatchRule rule =
          o_.match == "max-channel" ? MatchRule::MaxChannel : MatchRule::Perceptual;
      return MapOntoPalette(pic, LoadPalette(), o_.dither, transparent, rule);
    }
    // Without --colours the new palette may use 256, and without --transparent the transparent
    // index is 0.
    return NewPalette(pic, o_.colours.value_or(256), o_.dither, transparent);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
}

}  // namespace morvin
