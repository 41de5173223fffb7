#include "convert/convert.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "convert/basic.h"
#include "convert/bmpwriter.h"
#include "convert/commandline.h"
#include "convert/files.h"
#include "convert/mapping.h"
#include "convert/palettetext.h"
#include "convert/picture.h"
#include "convert/sheet.h"
#include "formats/bsv.h"
#include "formats/errors.h"
#include "formats/mrg.h"
#include "formats/ownfiles.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

constexpr const char* Program = "morvin-convert";
constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr std::size_t GifLoadLimit = 32000;
// MRG text past this is more than a QuickBasic module holds.
constexpr std::size_t LongMrgBytes = 65536;

enum class Kind { Picture, Bsv, Mrg, Palette, Bas };

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<Kind> KindOfExtension(const std::string& e) {
  if (e == ".png" || e == ".gif" || e == ".bmp" || e == ".jpg" || e == ".jpeg") {
    return Kind::Picture;
  }
  if (e == ".bsv") return Kind::Bsv;
  if (e == ".mrg") return Kind::Mrg;
  if (e == ".pal" || e == ".gpl" || e == ".act" || e == ".hex" || e == ".dat") {
    return Kind::Palette;
  }
  if (e == ".bas") return Kind::Bas;
  return std::nullopt;
}

// "12,345".
std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string Size(int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

// A box of w x h at (x, y) must lie on the screen.
void OnScreen(const std::string& name, int w, int h, int x, int y) {
  if (x + w > ScreenWidth || y + h > ScreenHeight) {
    throw FileError{name, "the " + Size(w, h) + " box at " + std::to_string(x) + "," +
                              std::to_string(y) + " reaches off the 320x200 screen"};
  }
}

// An input read whole, with the extension that says its kind.
struct Input {
  std::string name, ext;
  std::vector<std::uint8_t> bytes;
};

// The kind of standard input's bytes, from what they begin with.
std::optional<std::string> SniffExtension(std::span<const std::uint8_t> b) {
  if (const std::optional<PictureKind> k = SniffPicture(b)) {
    switch (*k) {
      case PictureKind::Png:
        return ".png";
      case PictureKind::Gif:
        return ".gif";
      case PictureKind::Bmp:
        return ".bmp";
      case PictureKind::Jpeg:
        return ".jpg";
    }
  }
  if (!b.empty() && b[0] == 0xFD) return ".bsv";
  const std::string head(
      b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b.size(), 16)));
  if (head.rfind("GIMP Palette", 0) == 0) return ".gpl";
  if (IsJascPalette(b) || IsRiffPalette(b) || b.size() >= PaletteFileBytes) return ".pal";
  return std::nullopt;
}

// By the extension the input settled on (its name's, or --from's for standard input).
PaletteKind PaletteKindOf(const Input& in) {
  return DetectPaletteKind("palette" + in.ext, in.bytes);
}

Palette256 ReadPaletteOf(const Input& in) {
  try {
    return ReadPalette(in.bytes, PaletteKindOf(in));
  } catch (const ConvertError& e) {
    throw FileError{in.name, e.what()};
  }
}

class Run {
 public:
  Run(const Options& o, std::istream& in, std::ostream& out, std::ostream& err)
      : o_(o), files_(in, out), err_(err) {}

  void Convert(const std::string& in, const std::string& out);
  void Commit() { files_.Commit(); }

 private:
  void Warn(const std::string& text) { err_ << Program << ": warning: " << text << "\n"; }
  std::string ExtensionOf(const std::string& name, const std::optional<std::string>& given) const;
  void RefuseCommand(Kind from, Kind to, const std::string& in, const std::string& out) const;
  Input Load(const std::string& name, std::size_t limit = MaxInputBytes);
  // --palette, read once.
  const Input& PaletteInput();
  Palette256 LoadPalette() { return ReadPaletteOf(PaletteInput()); }
  Palette256 DisplayPalette();
  IndexedPicture LoadBsv(const Input& file);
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
  void PictureToBlocks(const Input& in, const std::string& out, Kind to);
  void WriteBasic(BasicPicture pic, const std::string& bas, const std::string& beside);
  void WritePicture(IndexedPicture pic, const std::string& out, const std::string& ext);
  void WarnGifSize(const std::string& name, std::size_t size);

  const Options& o_;
  FileSet files_;
  std::ostream& err_;
  std::optional<Input> palette_;
};

std::string Run::ExtensionOf(const std::string& name,
                             const std::optional<std::string>& given) const {
  if (name == "-" && given) return "." + Lower(*given);
  return Lower(fs::path(name).extension().string());
}

// A conversion there is none of, a picture kind that is not written, and each option that
// would do nothing, saying what it applies to.
void Run::RefuseCommand(Kind from, Kind to, const std::string& in, const std::string& out) const {
  const std::string inExt = ExtensionOf(in, o_.from);
  const std::string outExt = ExtensionOf(out, o_.to);
  const bool converts = from == Kind::Palette ? to == Kind::Palette
                        : from == Kind::Picture || from == Kind::Bsv
                            ? to != Kind::Palette && !(from == Kind::Bsv && to == Kind::Bsv)
                            : false;
  if (!converts) {
    const char* targets = from == Kind::Picture ? ".bsv .mrg .png .gif .bmp, or .bas with --data"
                          : from == Kind::Bsv   ? ".png .gif .bmp .mrg .bas"
                          : from == Kind::Palette
                              ? ".pal .gpl .act .hex .dat"
                              : "nothing: MRG and BAS files are written, not read";
    throw UsageError{"no conversion from " + inExt + " to " + outExt + ": a " + inExt +
                     " file becomes " + targets};
  }
  if (to == Kind::Picture && outExt != ".png" && outExt != ".gif" && outExt != ".bmp") {
    throw UsageError{"pictures are written as .png, .gif or .bmp (.jpg is read only), not " + out};
  }
  const bool picture = from == Kind::Picture;
  const bool bas = to == Kind::Bas || o_.basic;
  const bool blocks = picture && (to == Kind::Bsv || to == Kind::Bas);
  struct Rule {
    const char* option;
    bool applies;
    const char* what;
  };
  const Rule rules[] = {
      {"--palette", picture || (from == Kind::Bsv && (to == Kind::Picture || to == Kind::Bas)),
       "a picture input, and a BSV written as a picture or BAS"},
      {"--colours", picture, "a picture input (its new palette)"},
      {"--dither", picture, "a picture input"},
      {"--match", picture, "a picture input"},
      {"--transparent", picture || (from == Kind::Bsv && (outExt == ".png" || outExt == ".gif")),
       "a picture input, and a BSV written as PNG or GIF"},
      {"--crop", picture, "a picture input"},
      {"--fit", picture, "a picture input"},
      {"--scale", to == Kind::Picture, "a PNG, GIF or BMP output"},
      {"--remove-black", to == Kind::Mrg, "an MRG output"},
      {"--at", to == Kind::Mrg || bas, "an MRG or BAS output (or --basic)"},
      {"--basic", picture && to == Kind::Bsv, "a picture written as a BSV"},
      {"--data", bas, "a BAS output (or --basic)"},
      {"--tiles", blocks, "a picture written as a BSV or BAS"},
      {"--mask", blocks, "a picture written as a BSV or BAS"},
      {"--from", in == "-", "standard input (-)"},
      {"--to", out == "-" || o_.outDir, "standard output (-) and --out"},
  };
  for (const Rule& r : rules) {
    if (o_.given.count(r.option) && !r.applies) {
      throw UsageError{std::string(r.option) + " applies to " + r.what + ", not to " + in +
                       " into " + out};
    }
  }
  if (o_.at && o_.tiles) throw UsageError{"--at does not go with --tiles: the tiles are laid out"};
}

Input Run::Load(const std::string& name, std::size_t limit) {
  Input in{name, ExtensionOf(name, o_.from), files_.Read(name, limit)};
  if (name == "-" && !o_.from) {
    const std::optional<std::string> ext = SniffExtension(in.bytes);
    if (!ext) throw UsageError{"the kind of standard input is unknown; give --from KIND"};
    in.ext = *ext;
  }
  return in;
}

const Input& Run::PaletteInput() {
  if (!palette_) {
    palette_ = Load(*o_.palette);
    if (KindOfExtension(palette_->ext) != Kind::Palette) {
      throw UsageError{"--palette takes a palette file (.pal .gpl .act .hex .dat), not " +
                       *o_.palette};
    }
  }
  return *palette_;
}

Palette256 VgaDefault() {
  Palette256 out{};
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb& c = DefaultPalette()[i];
    out[i] = PackColor(c.r, c.g, c.b);
  }
  return out;
}

// The colours a BSV is shown in: --palette, else DEFAULT.PAL of the current directory (found
// whatever its case), else the display's default palette.
Palette256 Run::DisplayPalette() {
  if (o_.palette) return LoadPalette();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (UpperCase(name) == DefaultPaletteFile && entry.is_regular_file(ec)) {
      const Input in = Load(name);
      if (PaletteKindOf(in) != PaletteKind::Morvin || in.bytes.size() >= PaletteFileBytes) {
        return ReadPaletteOf(in);
      }
      // As MORVIN reads it at its start: the entries past the end black.
      const std::size_t present = (in.bytes.size() + PaletteSlotBytes - 1) / PaletteSlotBytes;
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

IndexedPicture Run::LoadBsv(const Input& file) {
  const std::string& name = file.name;
  const std::vector<std::uint8_t>& bytes = file.bytes;
  std::vector<std::uint8_t> data(BsvMaxData);
  std::size_t length = 0;
  try {
    length = LoadBsvData(bytes, data);
  } catch (const NumberedError&) {
    if (bytes.size() < BsvHeaderBytes) {
      throw FileError{name,
                      "is " + std::to_string(bytes.size()) + " bytes, too short for a BSV file"};
    }
    throw FileError{name, "says it holds " + std::to_string(BsvDataLength(bytes)) +
                              " bytes but has only " +
                              std::to_string(bytes.size() - BsvHeaderBytes)};
  }
  if (length < BlockHeaderBytes) throw FileError{name, "holds no picture block"};
  const int w = BlockWidth(data);
  const int h = BlockHeight(data);
  const std::size_t needed = BlockHeaderBytes + static_cast<std::size_t>(w) * h;
  if (w == 0 || h == 0) throw FileError{name, "holds an empty picture block"};
  if (needed > length) {
    throw FileError{name, "holds a block of " + Size(w, h) + ", which needs " +
                              std::to_string(needed) + " bytes, in " + std::to_string(length)};
  }
  IndexedPicture pic;
  pic.width = w;
  pic.height = h;
  pic.pixels.assign(data.begin() + BlockHeaderBytes,
                    data.begin() + static_cast<std::ptrdiff_t>(needed));
  return pic;
}

Picture Run::LoadPicture(const Input& file) {
  const std::string& ext = file.ext;
  const PictureKind wanted = ext == ".png"   ? PictureKind::Png
                             : ext == ".gif" ? PictureKind::Gif
                             : ext == ".bmp" ? PictureKind::Bmp
                                             : PictureKind::Jpeg;
  if (SniffPicture(file.bytes) != wanted) {
    const char* what = wanted == PictureKind::Png   ? "PNG"
                       : wanted == PictureKind::Gif ? "GIF"
                       : wanted == PictureKind::Bmp ? "BMP"
                                                    : "JPEG";
    throw FileError{file.name, std::string("is no ") + what + " picture"};
  }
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
Picture Run::Framed(Picture pic, const std::string& name, bool wholeScreen) {
  try {
    if (o_.crop) pic = Crop(pic, (*o_.crop)[0], (*o_.crop)[1], (*o_.crop)[2], (*o_.crop)[3]);
    if (o_.fit) pic = Fit(pic, ScreenWidth, ScreenHeight);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
  if (wholeScreen && (pic.width > ScreenWidth || pic.height > ScreenHeight)) {
    throw FileError{name, "is " + Size(pic.width, pic.height) +
                              ", larger than the 320x200 screen (use --crop X,Y,W,H or --fit)"};
  }
  return pic;
}

// The picture onto --palette, else onto a palette made for it.
IndexedPicture Run::Mapped(const Picture& pic, const std::string& name) {
  const int transparent = o_.transparent.value_or(0);
  try {
    if (o_.palette) {
      const MatchRule rule =
          o_.match == "max-channel" ? MatchRule::MaxChannel : MatchRule::Perceptual;
      return MapOntoPalette(pic, LoadPalette(), o_.dither, transparent, rule);
    }
    return NewPalette(pic, o_.colours.value_or(256), o_.dither, transparent);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
}

// A file written beside the output, named after it.
std::string Run::Side(const std::string& out, const char* ext) const {
  if (out == "-") {
    throw UsageError{std::string("standard output (-) has no name for the ") + ext +
                     " file written beside it; name the output"};
  }
  return (fs::path(out).parent_path() / fs::path(out).stem()).string() + ext;
}

void Run::WarnGifSize(const std::string& name, std::size_t size) {
  if (size > GifLoadLimit) {
    Warn(name + " is " + Grouped(size) + " bytes, " + Grouped(size - GifLoadLimit) +
         " more than the 32,000 that MORVIN's Load G reads");
  }
}

// A BASIC program: the names it opens must go in its strings, and should open under DOS.
void Run::WriteBasic(BasicPicture pic, const std::string& bas, const std::string& beside) {
  for (const std::string& name : {pic.blockFile, pic.maskFile, pic.paletteFile.value_or("")}) {
    if (name.find('"') != std::string::npos) {
      throw UsageError{name + " cannot go in a BASIC string: the name holds a quote"};
    }
    if (!name.empty() && !IsDosName(name)) {
      Warn(name + " is no DOS 8.3 name: QuickBasic under DOS cannot open it (QB64 can)");
    }
  }
  const std::string text = BasicProgram(pic);
  if (bas == beside) {
    Write(bas, text);
  } else {
    WriteSide(bas, beside, text);
  }
}

void Run::PictureToBlocks(const Input& in, const std::string& out, Kind to) {
  if (to == Kind::Bas && !o_.data) {
    throw UsageError{
        "a picture becomes a .BAS program only with --data (the picture in DATA "
        "lines); else write a .BSV with --basic"};
  }
  const Picture pic = Framed(LoadPicture(in), in.name, !o_.tiles);
  std::vector<bool> transparent(pic.pixels.size());
  std::transform(pic.pixels.begin(), pic.pixels.end(), transparent.begin(), IsTransparent);
  const IndexedPicture mapped = Mapped(pic, in.name);
  SpriteBlocks sprites;
  try {
    sprites = o_.tiles ? CutSheet(mapped, transparent, o_.mask, o_.tiles->width, o_.tiles->height,
                                  o_.gap.value_or(0), o_.tiles->count)
                       : WholeBlock(mapped, transparent, o_.mask);
  } catch (const ConvertError& e) {
    throw FileError{in.name, e.what()};
  }
  // A single block as GET makes it; tiles each on an INTEGER element.
  BlockArray array =
      o_.tiles ? PackBlocks(sprites.blocks) : BlockArray{sprites.blocks.front(), {0}};
  if (array.bytes.size() > BsvMaxData) {
    throw FileError{in.name, "gives " + std::to_string(sprites.blocks.size()) + " blocks of " +
                                 Size(sprites.width, sprites.height) + " in " +
                                 Grouped(array.bytes.size()) +
                                 " bytes, more than the 65,535 a BSV file holds" +
                                 (o_.tiles ? " (take fewer with --tiles WxH,N)" : "")};
  }
  const bool fresh = !o_.palette;
  BasicPicture basic;
  basic.width = sprites.width;
  basic.height = sprites.height;
  basic.starts = array.starts;
  basic.blocks = array.bytes;
  if (o_.mask) {
    basic.masks = o_.tiles ? PackBlocks(sprites.masks).bytes : sprites.masks.front();
  }
  if (o_.at) {
    basic.x = (*o_.at)[0];
    basic.y = (*o_.at)[1];
    OnScreen(in.name, basic.width, basic.height, basic.x, basic.y);
  }
  if (to == Kind::Bas) {
    basic.colours = mapped.palette;
    WriteBasic(basic, out, out);
    return;
  }
  Write(out, BsvFile(array.bytes, array.bytes.size()));
  basic.blockFile = BaseName(out);
  std::optional<std::string> palFile;
  if (fresh) {
    palFile = Side(out, ".PAL");
    WriteSide(*palFile, out, WritePalette(mapped.palette, PaletteKind::Morvin));
  } else if (o_.basic && !o_.data) {
    // The program reads a MORVIN .PAL: another kind of palette is written as one.
    if (PaletteKindOf(PaletteInput()) == PaletteKind::Morvin) {
      palFile = *o_.palette;
    } else {
      palFile = Side(out, ".PAL");
      WriteSide(*palFile, out, WritePalette(mapped.palette, PaletteKind::Morvin));
    }
  }
  if (o_.mask) {
    basic.maskFile = BaseName(Side(out, ".MSK"));
    WriteSide(Side(out, ".MSK"), out, BsvFile(*basic.masks, basic.masks->size()));
  }
  if (!o_.basic) return;
  if (o_.data) {
    basic.blockFile.clear();
    basic.maskFile.clear();
    basic.colours = mapped.palette;
  } else if (palFile) {
    basic.paletteFile = BaseName(*palFile);
  }
  WriteBasic(basic, Side(out, ".BAS"), out);
}

// Each pixel `scale` x `scale`.
IndexedPicture Enlarged(const IndexedPicture& pic, int scale) {
  IndexedPicture out = pic;
  out.width = pic.width * scale;
  out.height = pic.height * scale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                 static_cast<std::size_t>(x)] =
          pic.pixels[static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(pic.width) +
                     static_cast<std::size_t>(x / scale)];
    }
  }
  return out;
}

void Run::WritePicture(IndexedPicture pic, const std::string& out, const std::string& ext) {
  const int scale = o_.scale.value_or(1);
  if (ext == ".png") {
    Write(out, WritePng(pic, scale));
  } else if (ext == ".bmp") {
    Write(out, WriteBmp(pic, scale));
  } else {
    if (scale > 1) pic = Enlarged(pic, scale);
    const std::vector<std::uint8_t> bytes = WriteGif(pic);
    Write(out, bytes);
    WarnGifSize(out, bytes.size());
  }
}

void Run::Convert(const std::string& inName, const std::string& out) {
  const std::string outExt = ExtensionOf(out, o_.to);
  const std::optional<Kind> to = KindOfExtension(outExt);
  if (out == "-" && !o_.to) throw UsageError{"standard output (-) needs --to KIND"};
  if (!to) throw UsageError{"the kind of " + out + " is unknown by its extension"};
  // Refused before anything is read; standard input's kind is known once it is.
  const bool kindKnown = inName != "-" || o_.from;
  std::optional<Kind> from = KindOfExtension(ExtensionOf(inName, o_.from));
  if (kindKnown && !from)
    throw UsageError{"the kind of " + inName + " is unknown by its extension"};
  if (kindKnown) RefuseCommand(*from, *to, inName, out);
  const Input in = Load(inName, from == Kind::Bsv ? BsvHeaderBytes + BsvMaxData : MaxInputBytes);
  if (!kindKnown) {
    from = KindOfExtension(in.ext);
    RefuseCommand(*from, *to, inName, out);
  }

  if (*from == Kind::Palette && *to == Kind::Palette) {
    const PaletteKind inKind = PaletteKindOf(in);
    PaletteKind outKind = outExt == ".gpl"   ? PaletteKind::Gimp
                          : outExt == ".act" ? PaletteKind::Act
                          : outExt == ".hex" ? PaletteKind::Hex
                          : outExt == ".dat" ? PaletteKind::Raw
                                             : PaletteKind::Morvin;
    // .pal to .pal: the other kind of .pal.
    if (outExt == ".pal" && in.ext == ".pal" && inKind == PaletteKind::Morvin) {
      outKind = PaletteKind::Jasc;
    }
    Write(out, WritePalette(ReadPaletteOf(in), outKind));
  } else if (*from == Kind::Picture && (*to == Kind::Bsv || *to == Kind::Bas)) {
    PictureToBlocks(in, out, *to);
  } else if (*from == Kind::Bsv && *to == Kind::Picture) {
    IndexedPicture pic = LoadBsv(in);
    pic.palette = DisplayPalette();
    // The colour a sheet was made transparent with, clear again.
    pic.transparent = o_.transparent;
    if (pic.transparent && outExt == ".gif") {
      Warn(out + " is GIF89a, for its transparent colour: MORVIN's Load G reads GIF87a only");
    }
    WritePicture(pic, out, outExt);
  } else if (*from == Kind::Picture && *to == Kind::Picture) {
    WritePicture(Mapped(Framed(LoadPicture(in), in.name, true), in.name), out, outExt);
  } else if ((*from == Kind::Bsv || *from == Kind::Picture) && *to == Kind::Mrg) {
    const IndexedPicture pic =
        *from == Kind::Bsv ? LoadBsv(in) : Mapped(Framed(LoadPicture(in), in.name, true), in.name);
    const int x1 = o_.at ? (*o_.at)[0] : 0;
    const int y1 = o_.at ? (*o_.at)[1] : 0;
    OnScreen(in.name, pic.width, pic.height, x1, y1);
    // Nothing lies right of the box: each row's last run ends at its edge.
    const auto w = static_cast<std::size_t>(pic.width);
    std::vector<int> pixels;
    pixels.reserve((w + 1) * static_cast<std::size_t>(pic.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(pic.height); ++y) {
      for (std::size_t x = 0; x < w; ++x) pixels.push_back(pic.pixels[y * w + x]);
      pixels.push_back(-1);
    }
    const std::string text =
        MrgText(x1, y1, x1 + pic.width - 1, y1 + pic.height - 1, pixels, o_.removeBlack);
    Write(out, text);
    if (text.size() > LongMrgBytes) {
      Warn(out + " is " +
           Grouped(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'))) +
           " lines (" + Grouped(text.size()) +
           " bytes), more than a QuickBasic module of 64 KB holds; a BSV file (BLOAD and PUT) "
           "suits this picture better");
    }
    // The statements' colour numbers mean the colours of the palette made for them.
    if (*from == Kind::Picture && !o_.palette) {
      WriteSide(Side(out, ".PAL"), out, WritePalette(pic.palette, PaletteKind::Morvin));
    }
  } else if (*from == Kind::Bsv && *to == Kind::Bas) {
    const IndexedPicture pic = LoadBsv(in);
    BasicPicture basic;
    basic.width = pic.width;
    basic.height = pic.height;
    basic.starts = {0};
    basic.blocks = MakeBlock(pic.width, pic.height, pic.pixels);
    basic.x = o_.at ? (*o_.at)[0] : 0;
    basic.y = o_.at ? (*o_.at)[1] : 0;
    OnScreen(in.name, pic.width, pic.height, basic.x, basic.y);
    if (!o_.data) basic.blockFile = BaseName(in.name);
    if (o_.palette) {
      const Palette256 colours = LoadPalette();
      if (o_.data) {
        basic.colours = colours;
      } else if (PaletteKindOf(PaletteInput()) == PaletteKind::Morvin) {
        basic.paletteFile = BaseName(*o_.palette);
      } else {
        // The program reads a MORVIN .PAL: another kind of palette is written as one.
        WriteSide(Side(out, ".PAL"), out, WritePalette(colours, PaletteKind::Morvin));
        basic.paletteFile = BaseName(Side(out, ".PAL"));
      }
    }
    WriteBasic(basic, out, out);
  }
}

// The output of an input with --out: its name with the extension of --to, else .BSV for a
// picture and .png for a BSV.
std::string OutputIn(const Options& o, const std::string& in) {
  if (in == "-") throw UsageError{"standard input (-) goes with a named output, not --out"};
  std::string ext;
  if (o.to) {
    const std::string kind = Lower(*o.to);
    const std::optional<Kind> k = KindOfExtension("." + kind);
    ext = k == Kind::Picture || kind == "gpl" || kind == "act" || kind == "hex" || kind == "dat"
              ? "." + kind
              : "." + UpperCase(kind);
  } else {
    const std::optional<Kind> k = KindOfExtension(Lower(fs::path(in).extension().string()));
    if (k == Kind::Picture) {
      ext = ".BSV";
    } else if (k == Kind::Bsv) {
      ext = ".png";
    } else {
      throw UsageError{"--out needs --to KIND for " + in};
    }
  }
  return (fs::path(*o.outDir) / fs::path(in).stem()).string() + ext;
}

}  // namespace

int RunConvert(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  auto usage = [&](const std::string& reason) {
    err << Program << ": " << reason << "\nTry '" << Program << " --help'.\n";
    return 2;
  };
  Options o;
  try {
    o = ParseCommandLine(args);
  } catch (const UsageError& e) {
    return usage(e.reason);
  }
  if (o.help) {
    out << HelpText;
    return 0;
  }
  if (o.version) {
    out << Program << " " << MORVIN_VERSION << "\n";
    return 0;
  }
  std::string current;  // the output being made
  try {
    Run run(o, in, out, err);
    // What fails while an output is made is that output's failure.
    try {
      if (o.outDir) {
        for (const std::string& file : o.files) {
          current = OutputIn(o, file);
          run.Convert(file, current);
        }
      } else {
        current = o.files[1];
        run.Convert(o.files[0], current);
      }
      run.Commit();
    } catch (const ConvertError& e) {
      throw FileError{current, e.what()};
    } catch (const NumberedError&) {
      throw FileError{current, "cannot hold this picture"};
    } catch (const std::bad_alloc&) {
      throw FileError{current, "out of memory"};
    }
    return 0;
  } catch (const UsageError& e) {
    return usage(e.reason);
  } catch (const FileError& e) {
    err << Program << ": " << e.file << ": " << e.reason << "\n";
    return 1;
  }
}

}  // namespace morvin
