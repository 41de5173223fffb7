/*
 * Reads and writes palette files of several formats, with Palette256 in 6-bit levels as the common
 * form between them. DetectPaletteKind picks a kind from name and content, and ReadPalette hands
 * the bytes to that kind's reader. Readers of 8-bit colours collect an Rgb8 list and pass it to
 * FromList, which checks its length and converts it; the MORVIN reader and 6-bit raw data fill the
 * palette directly. WritePalette goes the other way, through To8 where a format wants 8-bit
 * levels. Bad input ends in Fail, which throws ConvertError.
 */
#include "convert/palettetext.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "convert/picture.h"

namespace morvin {

namespace {

// Being noreturn lets functions such as ReadRiff and ReadPalette end in a call to it without a
// return value.
[[noreturn]] void Fail(const std::string& reason) {
  throw ConvertError(reason);
}

// The fields are int so that a parsed 300 or -1 can be held until Level refuses it, and so that
// streams print numbers, not characters.
struct Rgb8 {
  int r = 0, g = 0, b = 0;
};

Rgb8 To8(PackedColor v) {
  const ColourLevels c = SplitColour(v);
  return {Level8(c.red), Level8(c.green), Level8(c.blue)};
}

// The lines of a text file, a UTF-8 byte order mark at its start left out.
std::vector<std::string> Lines(std::span<const std::uint8_t> bytes) {
  // Left in place, the mark would become part of the first line and the header tests on it would
  // fail.
  static constexpr std::uint8_t Bom[] = {0xEF, 0xBB, 0xBF};
  if (bytes.size() >= 3 && std::equal(Bom, Bom + 3, bytes.begin())) bytes = bytes.subspan(3);
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      // One carriage return goes with the newline, so CR LF and LF files give the same lines; a
      // lone CR ends no line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  // Keeps a last line that has no newline: "a\nb" and "a\nb\n" both give two lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  // A blank line has no first character to cut from; substr at npos would throw.
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool Level(int v) {
  return v >= 0 && v <= 255;
}

std::string Colours(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " colour" : " colours");
}

[[noreturn]] void TooMany(const char* what, std::size_t count) {
  Fail(std::string(what) + " lists " + Colours(count) + ", more than the 256 a palette holds");
}

Palette256 FromList(const std::vector<Rgb8>& colours, const char* what) {
  if (colours.empty()) Fail(std::string(what) + " lists no colours");
  if (colours.size() > 256) TooMany(what, colours.size());
  std::vector<Rgba> list;
  for (const Rgb8& c : colours) {
    list.push_back({static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                    static_cast<std::uint8_t>(c.b), 255});
  }
  // The scale is taken from the whole list, so every colour must be collected before the first is
  // converted.
  const LevelScale scale = ScaleOf(list);
  // Zero-initialised, so entries past the end of the list stay black.
  Palette256 out{};
  for (std::size_t i = 0; i < list.size(); ++i) out[i] = Colour6(list[i], scale);
  return out;
}

// Three numbers 0..255 at the start of a line; what follows (an alpha, a name) is left.
bool ParseTriple(const std::string& line, Rgb8& c) {
  std::istringstream in(line);
  // Text that is no number, or one too large for an int, fails here; 300 or -1 is read and then
  // fails Level. On false, c may be partly overwritten.
  if (!(in >> c.r >> c.g >> c.b)) return false;
  return Level(c.r) && Level(c.g) && Level(c.b);
}

Palette256 ReadMorvin(std::span<const std::uint8_t> bytes, ShortPalette shortFile) {
  // With ShortPalette::Black a short file goes on to ReadPaletteSlots; a longer one passes in
  // either mode.
  if (bytes.size() < PaletteFileBytes && shortFile == ShortPalette::Refused) {
    Fail("is " + std::to_string(bytes.size()) + " bytes, too short for a palette file (" +
         std::to_string(PaletteFileBytes) + " bytes of 256 slots)");
  }
  Palette256 out{};
  ReadPaletteSlots(bytes, out);
  for (std::size_t i = 0; i < 256; ++i) {
    // Each of the three levels may use just the low 6 bits of its byte, and the bits above them
    // must be clear: a lowest byte of 0x40 (64) leaves 0x40 and is refused.
    if ((out[i] & ~0x3F3F3F) != 0) {
      Fail("colour " + std::to_string(i) + " is no colour of 6-bit levels");
    }
  }
  return out;
}

Palette256 ReadGimp(std::span<const std::uint8_t> bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  // rfind from position 0 is a prefix test, so text after the words is accepted.
  if (lines.empty() || lines[0].rfind("GIMP Palette", 0) != 0) {
    Fail("is no GIMP palette (no \"GIMP Palette\" line)");
  }
  std::vector<Rgb8> colours;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string l = Trimmed(lines[i]);
    if (l.empty() || l[0] == '#') continue;
    // Header lines; Aseprite's "Channels: RGBA" adds an alpha to each colour line.
    if (l.rfind("Name:", 0) == 0 || l.rfind("Columns:", 0) == 0 || l.rfind("Channels:", 0) == 0) {
      continue;
    }
    Rgb8 c;
    // Lines are counted from 1 in messages, with blank and comment lines included, so the number
    // matches a text editor's.
    if (!ParseTriple(l, c)) Fail("line " + std::to_string(i + 1) + " is no colour");
    colours.push_back(c);
  }
  return FromList(colours, "the GIMP palette");
}

// The count on line 3 and the colour lines after it must agree.
Palette256 ReadJasc(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines = Lines(bytes);
  // The second line must be present, but its content is not looked at.
  if (lines.size() < 3 || Trimmed(lines[0]) != "JASC-PAL") Fail("is no JASC-PAL palette");
  int count = 0;
  // A negative count must be refused before the cast to size_t below, which would turn it into a
  // huge number.
  if (std::sscanf(lines[2].c_str(), "%d", &count) != 1 || count < 0) {
    Fail("line 3 of the JASC-PAL palette is no colour count");
  }
  while (lines.size() > 3 && Trimmed(lines.back()).empty()) lines.pop_back();
  // Trailing blank lines are gone by now, but one between colours still counts and then fails
  // ParseTriple. A file of 19 lines lists 16 colours.
  const std::size_t listed = lines.size() - 3;
  if (listed != static_cast<std::size_t>(count)) {
    Fail("the JASC-PAL palette announces " + Colours(static_cast<std::size_t>(count)) +
         " but lists " + std::to_string(listed));
  }
  if (listed > 256) TooMany("the JASC-PAL palette", listed);
  std::vector<Rgb8> colours;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    Rgb8 c;
    if (!ParseTriple(lines[i], c)) Fail("line " + std::to_string(i + 1) + " is no colour");
    colours.push_back(c);
  }
  return FromList(colours, "the JASC-PAL palette");
}

Palette256 ReadAct(std::span<const std::uint8_t> bytes) {
  // 768 bytes, or 772 with a colour count and a transparent index after the table.
  if (bytes.size() != 768 && bytes.size() != 772) {
    Fail("is " + std::to_string(bytes.size()) + " bytes; an Adobe colour table has 768 (or 772)");
  }
  std::size_t count = 256;
  if (bytes.size() == 772) {
    // The count is stored high byte first: 0 and 16 mean 16, 1 and 0 mean 256.
    count = static_cast<std::size_t>(bytes[768] << 8 | bytes[769]);
    // A count out of range falls back to the full table, so FromList gets between 1 and 256
    // colours.
    if (count == 0 || count > 256) count = 256;
  }
  std::vector<Rgb8> colours;
  for (std::size_t i = 0; i < count; ++i) {
    colours.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
  }
  return FromList(colours, "the colour table");
}

Palette256 ReadRaw(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != RawPaletteBytes) {
    Fail("is " + std::to_string(bytes.size()) + " bytes; a raw palette has " +
         std::to_string(RawPaletteBytes) + " (256 colours of three levels)");
  }
  // 6-bit levels as a DOS program keeps the VGA registers; a level above 63 says they are 8-bit.
  if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v > 63; })) {
    std::vector<Rgb8> colours;
    for (std::size_t i = 0; i < 256; ++i) {
      colours.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    }
    return FromList(colours, "the raw palette");
  }
  Palette256 out{};
  for (std::size_t i = 0; i < 256; ++i) {
    out[i] = PackColour(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
  }
  return out;
}

// Reads n bytes, lowest first: 0x10 0x02 gives 0x0210, or 528. The caller must have checked that
// they lie inside b. Widening before the shift keeps a fourth byte out of an int's sign bit.
std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int k = 0; k < n; ++k) v |= std::uint32_t{b[at + static_cast<std::size_t>(k)]} << (8 * k);
  return v;
}

// Microsoft's RIFF palette: a "data" chunk holding a LOGPALETTE (version, count, then red,
// green, blue and flags per colour).
Palette256 ReadRiff(std::span<const std::uint8_t> bytes) {
  // The chunks start after the 12 bytes that IsRiffPalette checks.
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = Le(bytes, at + 4, 4);
    // The loop condition keeps this subtraction from wrapping. Skipped chunks must fit in the file
    // too.
    if (size > bytes.size() - at - 8) Fail("is a RIFF palette cut short");
    if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, "data")) {
      if (size < 4) Fail("is a RIFF palette whose data chunk holds no colour count");
      // The chunk's content starts at at + 8, so the version fills two bytes, the count follows at
      // at + 10 and the colours at at + 12.
      const std::size_t count = Le(bytes, at + 10, 2);
      // 256 colours need 4 + 1024 = 1028 bytes; a larger chunk is accepted and its rest ignored.
      if (4 + 4 * count > size) {
        Fail("is a RIFF palette that announces " + Colours(count) + " but holds " +
             std::to_string((size - 4) / 4));
      }
      std::vector<Rgb8> colours;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t c = at + 12 + 4 * i;
        colours.push_back({bytes[c], bytes[c + 1], bytes[c + 2]});
      }
      return FromList(colours, "the RIFF palette");
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size + size % 2;
  }
  Fail("is a RIFF palette without a data chunk");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Palette256 ReadHex(std::span<const std::uint8_t> bytes) {
  const std::vector<std::string> lines = Lines(bytes);
  std::vector<Rgb8> colours;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string l = Trimmed(lines[i]);
    if (l.empty()) continue;
    // One leading # is optional, so #ff8000 and ff8000 are the same colour; a # starts no comment
    // here.
    if (l[0] == '#') l.erase(0, 1);
    int v[6] = {};
    bool ok = l.size() == 6;
    // The length is tested first, so l[k] stays in range, and the first bad digit stops the loop.
    for (std::size_t k = 0; ok && k < 6; ++k) ok = (v[k] = HexDigit(l[k])) >= 0;
    if (!ok) Fail("line " + std::to_string(i + 1) + " is no colour of six hex digits");
    // ff8000 gives 255, 8 * 16 + 0 = 128 and 0.
    colours.push_back({v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]});
  }
  return FromList(colours, "the hex list");
}

std::vector<std::uint8_t> Text(const std::string& s) {
  return {s.begin(), s.end()};
}

}  // namespace

bool IsJascPalette(std::span<const std::uint8_t> bytes) {
  // 16 bytes are enough for a byte order mark and the 8 characters of the signature, whatever the
  // file's size.
  const std::vector<std::string> lines =
      Lines(bytes.first(std::min<std::size_t>(bytes.size(), 16)));
  return !lines.empty() && lines[0].rfind("JASC-PAL", 0) == 0;
}

bool IsRiffPalette(std::span<const std::uint8_t> bytes) {
  // The size test comes first, so the comparisons stay inside the bytes.
  return bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
         std::equal(bytes.begin() + 8, bytes.begin() + 12, "PAL ");
}

PaletteKind DetectPaletteKind(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::string e = std::filesystem::path(name).extension().string();
  // Going through unsigned char matters because tolower is undefined for negative values other
  // than EOF.
  std::transform(e.begin(), e.end(), e.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (e == ".gpl") return PaletteKind::Gimp;
  if (e == ".act") return PaletteKind::Act;
  if (e == ".hex") return PaletteKind::Hex;
  // The signatures are tested before the size, or a JASC-PAL text of exactly 768 bytes would be
  // taken for a raw palette.
  if (IsJascPalette(bytes)) return PaletteKind::Jasc;
  if (IsRiffPalette(bytes)) return PaletteKind::Riff;
  if (e == ".dat" || bytes.size() == RawPaletteBytes) return PaletteKind::Raw;
  return PaletteKind::Morvin;
}

Palette256 ReadPalette(std::span<const std::uint8_t> bytes, PaletteKind kind,
                       ShortPalette shortFile) {
  switch (kind) {
    case PaletteKind::Morvin:
      return ReadMorvin(bytes, shortFile);
    case PaletteKind::Gimp:
      return ReadGimp(bytes);
    case PaletteKind::Jasc:
      return ReadJasc(bytes);
    case PaletteKind::Act:
      return ReadAct(bytes);
    case PaletteKind::Hex:
      return ReadHex(bytes);
    case PaletteKind::Raw:
      return ReadRaw(bytes);
    case PaletteKind::Riff:
      return ReadRiff(bytes);
  }
  // Reached only by a value that is none of the enumerators.
  Fail("unknown palette kind");
}

// The text, Act and Raw forms carry all 256 entries, so a 16-colour list read in and written as
// hex comes out with 240 black lines after it.
std::vector<std::uint8_t> WritePalette(const Palette256& palette, PaletteKind kind) {
  std::ostringstream out;
  switch (kind) {
    case PaletteKind::Morvin: {
      std::vector<std::uint8_t> bytes;
      WritePaletteSlots(bytes, palette);
      return bytes;
    }
    case PaletteKind::Act: {
      std::vector<std::uint8_t> bytes;
      for (PackedColor v : palette) {
        const Rgb8 c = To8(v);
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                   static_cast<std::uint8_t>(c.b)});
      }
      return bytes;
    }
    case PaletteKind::Raw: {
      std::vector<std::uint8_t> bytes;
      for (PackedColor v : palette) {
        // Levels stay 6-bit here, so none exceeds 63 and ReadRaw takes them back unchanged.
        const ColourLevels c = SplitColour(v);
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                      static_cast<std::uint8_t>(c.blue)});
      }
      return bytes;
    }
    case PaletteKind::Gimp:
      out << "GIMP Palette\nName: MORVIN\nColumns: 16\n#\n";
      for (std::size_t i = 0; i < 256; ++i) {
        const Rgb8 c = To8(palette[i]);
        char line[80];
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", c.r, c.g, c.b, i);
        out << line;
      }
      return Text(out.str());
    case PaletteKind::Jasc:
      // The announced 256 must match the number of lines written below, since ReadJasc refuses a
      // mismatch.
      out << "JASC-PAL\r\n0100\r\n256\r\n";
      for (PackedColor v : palette) {
        const Rgb8 c = To8(v);
        out << c.r << ' ' << c.g << ' ' << c.b << "\r\n";
      }
      return Text(out.str());
    case PaletteKind::Hex:
      for (PackedColor v : palette) {
        const Rgb8 c = To8(v);
        // Six digits and the terminating null need 7 of the 8 characters.
        char line[8];
        std::snprintf(line, sizeof line, "%02x%02x%02x", c.r, c.g, c.b);
        out << line << '\n';
      }
      return Text(out.str());
    case PaletteKind::Riff:
      break;
  }
  Fail("this kind of palette is read, not written");
}

}  // namespace morvin
