// morvin-convert: pictures of today's editors into MORVIN's BSV, MRG and palette files and back.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "convert/mapping.h"
#include "convert/palettetext.h"
#include "convert/picture.h"
#include "formats/bsv.h"
#include "formats/errors.h"
#include "formats/mrg.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Program = "morvin-convert";
constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr std::size_t MaxInputBytes = std::size_t{64} << 20;
constexpr std::size_t GifLoadLimit = 32000;

constexpr const char* HelpText =
    R"(morvin-convert: pictures to and from MORVIN's files (BSV, MRG, PAL)

Usage: morvin-convert [options] INPUT OUTPUT
The kind of each file comes from its extension, in any case:
  pictures  .png .gif (87a and 89a, the first image) .bmp .jpg (the last read only)
  MORVIN    .bsv (BSAVE picture block)  .mrg (BASIC statements)  .pal (palette)
  palettes  .gpl (GIMP)  .pal (JASC-PAL text, told apart from MORVIN's .pal by its content)
            .act (Adobe colour table)  .hex (one rrggbb a line)
  programs  .bas (QuickBasic / QB64)

Picture to BSV (at most 320x200; the picture's own colours are matched onto a palette):
  morvin-convert ship.png SHIP.BSV                  new palette of 256, written as SHIP.PAL
  morvin-convert ship.png SHIP.BSV --colours 16     new palette of at most 16 colours
  morvin-convert ship.png SHIP.BSV --palette GAME.PAL --dither
                                                    onto an existing palette, nearest colour
  morvin-convert logo.gif LOGO.BSV --transparent 5  transparent pixels become colour 5 (else 0)
  morvin-convert photo.jpg PIC.BSV --fit            scaled down to fit, keeping the aspect
  morvin-convert photo.png PIC.BSV --crop 0,0,320,200
  morvin-convert ship.png SHIP.BSV --basic          also SHIP.BAS, which shows it in BASIC
BSV to a picture:
  morvin-convert SHIP.BSV ship.png --scale 3        in DEFAULT.PAL's colours (else the VGA
                                                    default palette); --palette NAME.PAL
  morvin-convert SHIP.BSV ship.gif                  GIF87a, which MORVIN's Load G reads
BSV or picture to MRG:
  morvin-convert SHIP.BSV SHIP.MRG --at 100,50 --remove-black
Picture to GIF87a for MORVIN's Load G:
  morvin-convert ship.png SHIP.GIF                  (warns when over 32,000 bytes)
Palettes:
  morvin-convert SUNSET.PAL sunset.gpl              also .act .hex, and .pal for JASC-PAL
  morvin-convert sunset.gpl SUNSET.PAL
A BASIC program for a BSV:
  morvin-convert SHIP.BSV SHIP.BAS --palette SHIP.PAL --at 10,20

Options:
  --palette NAME     colours of an existing palette file (any palette kind above)
  --colours N        a new palette of at most N colours (2..256; default 256)
  --dither           error diffusion when matching colours
  --transparent N    the colour index of transparent pixels (default 0)
  --crop X,Y,W,H     the part of the picture to take
  --fit              scale a larger picture down to 320x200
  --scale N          each pixel N x N in a PNG (1..16)
  --remove-black     leave colour 0 out of MRG text
  --at X,Y           screen position of the box (MRG, BAS)
  --basic            with a BSV: write NAME.BAS beside it
Errors give one line naming the file, exit status 1 (2 for a wrong command line); no
output file is left half-written.
)";

// A wrong command line.
struct UsageError {
  std::string reason;
};

// A failure of one file.
struct FileError {
  std::string file, reason;
};

struct Options {
  std::vector<std::string> files;
  std::optional<std::string> palette;
  std::optional<int> colours;
  bool dither = false;
  int transparent = 0;
  std::optional<std::array<int, 4>> crop;
  bool fit = false;
  int scale = 1;
  bool removeBlack = false;
  std::optional<std::array<int, 2>> at;
  bool basic = false;
};

enum class Kind { Picture, Bsv, Mrg, Palette, Bas };

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Extension(const std::string& name) {
  return Lower(fs::path(name).extension().string());
}

std::optional<Kind> KindOf(const std::string& name) {
  const std::string e = Extension(name);
  if (e == ".png" || e == ".gif" || e == ".bmp" || e == ".jpg" || e == ".jpeg") {
    return Kind::Picture;
  }
  if (e == ".bsv") return Kind::Bsv;
  if (e == ".mrg") return Kind::Mrg;
  if (e == ".pal" || e == ".gpl" || e == ".act" || e == ".hex") return Kind::Palette;
  if (e == ".bas") return Kind::Bas;
  return std::nullopt;
}

int Number(const std::string& option, const std::string& text, int low, int high) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
    throw UsageError{option + " takes a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\""};
  }
  return v;
}

template <std::size_t N>
std::array<int, N> Numbers(const std::string& option, const std::string& text, int high) {
  std::array<int, N> out{};
  std::size_t from = 0;
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t comma = text.find(',', from);
    if ((k + 1 < N) != (comma != std::string::npos)) {
      throw UsageError{option + " takes " + std::to_string(N) + " numbers with commas, not \"" +
                       text + "\""};
    }
    out[k] = Number(option, text.substr(from, comma - from), 0, high);
    from = comma + 1;
  }
  return out;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{a + " needs a value"};
      return argv[++i];
    };
    if (a == "--palette") {
      o.palette = value();
    } else if (a == "--colours" || a == "--colors") {
      o.colours = Number(a, value(), 2, 256);
    } else if (a == "--dither") {
      o.dither = true;
    } else if (a == "--transparent") {
      o.transparent = Number(a, value(), 0, 255);
    } else if (a == "--crop") {
      o.crop = Numbers<4>(a, value(), MaxPictureSide);
    } else if (a == "--fit") {
      o.fit = true;
    } else if (a == "--scale") {
      o.scale = Number(a, value(), 1, 16);
    } else if (a == "--remove-black") {
      o.removeBlack = true;
    } else if (a == "--at") {
      o.at = Numbers<2>(a, value(), ScreenWidth - 1);
    } else if (a == "--basic") {
      o.basic = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else {
      o.files.push_back(a);
    }
  }
  if (o.files.size() != 2) throw UsageError{"give one input and one output file"};
  if (o.palette && o.colours) throw UsageError{"--palette and --colours exclude each other"};
  if (o.crop && o.fit) throw UsageError{"--crop and --fit exclude each other"};
  return o;
}

// ---- Files ----

std::vector<std::uint8_t> ReadInput(const std::string& name, std::size_t limit = MaxInputBytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError{name, std::strerror(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw FileError{name, "is no regular file"};
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    throw FileError{name, "is " + std::to_string(st.st_size) + " bytes, more than the " +
                              std::to_string(limit) + " this kind of file can have"};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileError{name, std::strerror(errno)};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The output files of one conversion, each written under a temporary name beside its target
// and renamed into place only once all of them are complete.
class Outputs {
 public:
  ~Outputs() {
    for (const Pending& p : pending_) ::unlink(p.temp.c_str());
  }
  void Add(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    fs::path dir = fs::path(target).parent_path();
    if (dir.empty()) dir = ".";
    std::string temp = (dir / ".morvin-convert-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw FileError{target, std::string("cannot be written: ") + std::strerror(errno)};
    pending_.push_back({temp, target});
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int e = errno;
        ::close(fd);
        throw FileError{target, std::string("cannot be written: ") + std::strerror(e)};
      }
      done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0644 & ~CurrentUmask());
    if (::close(fd) != 0) {
      throw FileError{target, std::string("cannot be written: ") + std::strerror(errno)};
    }
  }
  void Add(const std::string& target, const std::string& text) {
    Add(target, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  void Commit() {
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (::rename(pending_[i].temp.c_str(), pending_[i].target.c_str()) != 0) {
        throw FileError{pending_[i].target,
                        std::string("cannot be written: ") + std::strerror(errno)};
      }
      pending_[i].temp.clear();
    }
    pending_.clear();
  }

 private:
  static mode_t CurrentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }
  struct Pending {
    std::string temp, target;
  };
  std::vector<Pending> pending_;
};

// ---- Palettes ----

PaletteKind PaletteKindOf(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string e = Extension(name);
  if (e == ".gpl") return PaletteKind::Gimp;
  if (e == ".act") return PaletteKind::Act;
  if (e == ".hex") return PaletteKind::Hex;
  return IsJascPalette(bytes) ? PaletteKind::Jasc : PaletteKind::Morvin;
}

Palette256 LoadPalette(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadInput(name);
  try {
    return ReadPalette(bytes, PaletteKindOf(name, bytes));
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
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
Palette256 DisplayPalette(const Options& o) {
  if (o.palette) return LoadPalette(*o.palette);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (Lower(name) == "default.pal" && entry.is_regular_file(ec)) return LoadPalette(name);
  }
  return VgaDefault();
}

// ---- Pictures and blocks ----

IndexedPicture LoadBsv(const std::string& name) {
  const std::vector<std::uint8_t> file = ReadInput(name, BsvHeaderBytes + BsvMaxData);
  if (file.size() < BsvHeaderBytes) {
    throw FileError{name, "is " + std::to_string(file.size()) + " bytes, too short for a BSV file"};
  }
  const std::size_t length = static_cast<std::size_t>(file[5] | file[6] << 8);
  if (file.size() - BsvHeaderBytes < length) {
    throw FileError{name, "says it holds " + std::to_string(length) + " bytes but has only " +
                              std::to_string(file.size() - BsvHeaderBytes)};
  }
  std::vector<std::uint8_t> data(BsvMaxData);
  LoadBsvData(file, data);
  if (length < BlockHeaderBytes) throw FileError{name, "holds no picture block"};
  const int w = BlockWidth(data);
  const int h = BlockHeight(data);
  const std::size_t needed = BlockHeaderBytes + static_cast<std::size_t>(w) * h;
  if (w == 0 || h == 0) throw FileError{name, "holds an empty picture block"};
  if (needed > length) {
    throw FileError{name, "holds a block of " + std::to_string(w) + "x" + std::to_string(h) +
                              ", which needs " + std::to_string(needed) + " bytes, in " +
                              std::to_string(length)};
  }
  IndexedPicture pic;
  pic.width = w;
  pic.height = h;
  pic.pixels.assign(data.begin() + BlockHeaderBytes,
                    data.begin() + static_cast<std::ptrdiff_t>(needed));
  return pic;
}

Picture LoadPicture(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadInput(name);
  const std::string ext = Extension(name);
  const PictureKind wanted = ext == ".png"   ? PictureKind::Png
                             : ext == ".gif" ? PictureKind::Gif
                             : ext == ".bmp" ? PictureKind::Bmp
                                             : PictureKind::Jpeg;
  const std::optional<PictureKind> found = SniffPicture(bytes);
  if (found != wanted) {
    const char* what = wanted == PictureKind::Png   ? "PNG"
                       : wanted == PictureKind::Gif ? "GIF"
                       : wanted == PictureKind::Bmp ? "BMP"
                                                    : "JPEG";
    throw FileError{name, std::string("is no ") + what + " picture"};
  }
  try {
    return ReadPicture(bytes, wanted);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
}

// A picture made to fit the screen and mapped onto a palette, old or new. `newPalette` says
// whether the palette was made here.
IndexedPicture ScreenPicture(const std::string& name, const Options& o, bool& newPalette) {
  Picture pic = LoadPicture(name);
  try {
    if (o.crop) pic = Crop(pic, (*o.crop)[0], (*o.crop)[1], (*o.crop)[2], (*o.crop)[3]);
    if (o.fit) pic = Fit(pic, ScreenWidth, ScreenHeight);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
  if (pic.width > ScreenWidth || pic.height > ScreenHeight) {
    throw FileError{name, "is " + std::to_string(pic.width) + "x" + std::to_string(pic.height) +
                              ", larger than the 320x200 screen (use --crop X,Y,W,H or --fit)"};
  }
  newPalette = !o.palette;
  if (o.palette) return MapOntoPalette(pic, LoadPalette(*o.palette), o.dither, o.transparent);
  try {
    return NewPalette(pic, o.colours.value_or(256), o.dither, o.transparent);
  } catch (const ConvertError& e) {
    throw FileError{name, e.what()};
  }
}

std::vector<std::uint8_t> BsvOf(const IndexedPicture& pic) {
  const std::vector<std::uint8_t> block = MakeBlock(pic.width, pic.height, pic.pixels);
  return BsvFile(block, block.size());
}

std::string MrgOf(const IndexedPicture& pic, const Options& o, const std::string& name) {
  const int x1 = o.at ? (*o.at)[0] : 0;
  const int y1 = o.at ? (*o.at)[1] : 0;
  if (x1 + pic.width > ScreenWidth || y1 + pic.height > ScreenHeight) {
    throw FileError{name, "the " + std::to_string(pic.width) + "x" + std::to_string(pic.height) +
                              " box at " + std::to_string(x1) + "," + std::to_string(y1) +
                              " reaches off the 320x200 screen"};
  }
  // Nothing lies right of the box: each row's last run ends at its edge.
  const auto w = static_cast<std::size_t>(pic.width);
  std::vector<int> pixels;
  pixels.reserve((w + 1) * static_cast<std::size_t>(pic.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(pic.height); ++y) {
    for (std::size_t x = 0; x < w; ++x) pixels.push_back(pic.pixels[y * w + x]);
    pixels.push_back(-1);
  }
  return MrgText(x1, y1, x1 + pic.width - 1, y1 + pic.height - 1, pixels, o.removeBlack);
}

// The program that shows the BSV in the colours of the PAL (none: the starting colours).
std::string BasOf(const std::string& bsvName, int w, int h, const std::optional<std::string>& pal,
                  const Options& o) {
  const std::string bsv = fs::path(bsvName).filename().string();
  const int x = o.at ? (*o.at)[0] : 0;
  const int y = o.at ? (*o.at)[1] : 0;
  const long cells = (4L + static_cast<long>(w) * h) / 2;
  std::string t;
  auto line = [&t](const std::string& s) { t += s + "\r\n"; };
  line("' Shows " + bsv + ", a " + std::to_string(w) + " x " + std::to_string(h) + " picture" +
       (pal ? " in the colours of " + fs::path(*pal).filename().string() : "") + ".");
  line("' QuickBasic 4.5 or QB64; the files in the current directory.");
  line("DEFINT A-Z");
  line("DIM c AS LONG");
  line("' The block: 4 bytes of width and height, then " + std::to_string(w) + " x " +
       std::to_string(h) + " pixel bytes.");
  line("DIM pic(0 TO " + std::to_string(cells) + ")");
  line("SCREEN 13");
  if (pal) {
    line("OPEN \"" + fs::path(*pal).filename().string() + "\" FOR BINARY AS #1");
    line("FOR i = 0 TO 255");
    line("  GET #1, i * 128& + 1, c");
    line("  PALETTE i, c");
    line("NEXT i");
    line("CLOSE #1");
  }
  line("DEF SEG = VARSEG(pic(0))");
  line("BLOAD \"" + bsv + "\", VARPTR(pic(0))");
  line("DEF SEG");
  line("PUT (" + std::to_string(x) + ", " + std::to_string(y) + "), pic, PSET");
  line("SLEEP");
  line("SCREEN 0");
  return t;
}

std::string Stem(const std::string& name) {
  return (fs::path(name).parent_path() / fs::path(name).stem()).string();
}

void WarnGifSize(const std::string& name, std::size_t size) {
  if (size > GifLoadLimit) {
    std::cerr << Program << ": warning: " << name << " is " << size
              << " bytes; MORVIN's Load G reads only files of up to 32,000 bytes\n";
  }
}

std::vector<std::uint8_t> PictureFile(const IndexedPicture& pic, const std::string& out,
                                      int scale) {
  const std::string e = Extension(out);
  if (e == ".png") return WritePng(pic, scale);
  if (e == ".gif") return WriteGif87a(pic);
  throw UsageError{"pictures are written as .png or .gif, not " + e};
}

void Convert(const Options& o) {
  const std::string& in = o.files[0];
  const std::string& out = o.files[1];
  const std::optional<Kind> from = KindOf(in);
  const std::optional<Kind> to = KindOf(out);
  if (!from) throw UsageError{"the kind of " + in + " is unknown by its extension"};
  if (!to) throw UsageError{"the kind of " + out + " is unknown by its extension"};
  if (o.basic && *to != Kind::Bsv) throw UsageError{"--basic goes with a BSV output"};
  Outputs files;

  if (*from == Kind::Palette && *to == Kind::Palette) {
    const std::vector<std::uint8_t> bytes = ReadInput(in);
    const PaletteKind inKind = PaletteKindOf(in, bytes);
    Palette256 pal{};
    try {
      pal = ReadPalette(bytes, inKind);
    } catch (const ConvertError& e) {
      throw FileError{in, e.what()};
    }
    PaletteKind outKind = PaletteKindOf(out, {});
    // .pal to .pal: the other kind of .pal.
    if (Extension(out) == ".pal" && Extension(in) == ".pal" && inKind == PaletteKind::Morvin) {
      outKind = PaletteKind::Jasc;
    }
    files.Add(out, WritePalette(pal, outKind));
  } else if (*from == Kind::Picture && *to == Kind::Bsv) {
    bool fresh = false;
    const IndexedPicture pic = ScreenPicture(in, o, fresh);
    files.Add(out, BsvOf(pic));
    std::optional<std::string> pal = o.palette;
    if (fresh) {
      pal = Stem(out) + ".PAL";
      files.Add(*pal, WritePalette(pic.palette, PaletteKind::Morvin));
    }
    if (o.basic) files.Add(Stem(out) + ".BAS", BasOf(out, pic.width, pic.height, pal, o));
  } else if (*from == Kind::Bsv && *to == Kind::Picture) {
    IndexedPicture pic = LoadBsv(in);
    pic.palette = DisplayPalette(o);
    const std::vector<std::uint8_t> bytes = PictureFile(pic, out, o.scale);
    files.Add(out, bytes);
    if (Extension(out) == ".gif") WarnGifSize(out, bytes.size());
  } else if (*from == Kind::Picture && *to == Kind::Picture) {
    if (Extension(out) != ".gif") throw UsageError{"a picture is converted to a .gif or a .bsv"};
    bool fresh = false;
    const std::vector<std::uint8_t> bytes = WriteGif87a(ScreenPicture(in, o, fresh));
    files.Add(out, bytes);
    WarnGifSize(out, bytes.size());
  } else if ((*from == Kind::Bsv || *from == Kind::Picture) && *to == Kind::Mrg) {
    bool fresh = false;
    const IndexedPicture pic = *from == Kind::Bsv ? LoadBsv(in) : ScreenPicture(in, o, fresh);
    files.Add(out, MrgOf(pic, o, in));
    // The statements' colour numbers mean the colours of the palette made for them.
    if (fresh) files.Add(Stem(out) + ".PAL", WritePalette(pic.palette, PaletteKind::Morvin));
  } else if (*from == Kind::Bsv && *to == Kind::Bas) {
    const IndexedPicture pic = LoadBsv(in);
    if (o.palette) LoadPalette(*o.palette);  // it must be a palette
    files.Add(out, BasOf(in, pic.width, pic.height, o.palette, o));
  } else {
    throw UsageError{"no conversion from " + Extension(in) + " to " + Extension(out)};
  }
  files.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << HelpText;
      return 0;
    }
  }
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << Program << ": " << e.reason << "\nTry '" << Program << " --help'.\n";
    return 2;
  }
  try {
    // What fails while the output is made is the output's failure.
    try {
      Convert(options);
    } catch (const ConvertError& e) {
      throw FileError{options.files[1], e.what()};
    } catch (const NumberedError&) {
      throw FileError{options.files[1], "cannot hold this picture"};
    } catch (const std::bad_alloc&) {
      throw FileError{options.files[0], "out of memory"};
    }
    return 0;
  } catch (const UsageError& e) {
    std::cerr << Program << ": " << e.reason << "\nTry '" << Program << " --help'.\n";
    return 2;
  } catch (const FileError& e) {
    std::cerr << Program << ": " << e.file << ": " << e.reason << "\n";
    return 1;
  }
}
