// Build-time data: turns the text sources in data/ into TOOLS.ICO, DEFAULT.PAL and the tables
// compiled into the program.
//
//   datagen <data dir> <out dir> <generated include dir>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int PaletteSize = 256;
constexpr int PaletteSlotBytes = 128;
// The font covers codes 32 to 126, 95 glyphs; FontInclude stores each at its code minus 32, so 'A'
// (65) is entry 33.
constexpr int FirstGlyph = 32;
constexpr int LastGlyph = 126;
// The toolbar is put at (0,0): it must stay left of the canvas frame (x = 50) and above the
// message rows (y = 184).
constexpr int ToolbarMaxWidth = 50;
constexpr int ToolbarMaxHeight = 184;

// Levels run from 0 to 63, not 255; ReadPalette rejects anything else.
struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A line of 0 means the error concerns the whole file, and the number is left out of the message.
// The exception ends in main's handler, so the first error stops the run.
[[noreturn]] void Fail(const fs::path& file, int line, const std::string& what) {
  std::ostringstream msg;
  msg << file.string();
  if (line > 0) msg << ":" << line;
  msg << ": " << what;
  throw std::runtime_error(msg.str());
}

// The lines of a source file with their numbers, comments ("# " at the start) and blank lines
// dropped. Art rows start with '#' too, but never with "# ".
std::vector<std::pair<int, std::string>> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  if (!in) Fail(file, 0, "cannot open");
  std::vector<std::pair<int, std::string>> lines;
  std::string text;
  // Dropped lines are counted too, so a reported number matches the line an editor shows.
  for (int number = 1; std::getline(in, text); ++number) {
    // With CRLF line ends getline can leave the '\r', which would count as one more pixel in an
    // art or glyph row.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text.rfind("# ", 0) == 0 || text == "#") continue;
    lines.emplace_back(number, text);
  }
  return lines;
}

void WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk shows up in the test below. A failed
  // open leaves the stream failed as well and is caught there.
  out.close();
  if (!out) Fail(file, 0, "cannot write");
}

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::trunc);
  out << text;
  out.close();
  if (!out) Fail(file, 0, "cannot write");
}

// Low byte first: 0xA000 becomes 00 A0. Bits above the sixteenth are dropped.
void PutWord(std::vector<std::uint8_t>& bytes, unsigned value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Gives the palette index of an art character, or -1 for an unknown one. '#' and 'f' both mean 15,
// '.' and '0' both mean 0; capital letters are not accepted.
int ArtColour(char c) {
  if (c == '#') return 15;
  if (c == '.') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// TOOLS.ICO: one ImageBlock in a BSV file, L = 4 + w * h.
std::vector<std::uint8_t> MakeToolbar(const fs::path& source) {
  const auto lines = ReadLines(source);
  if (lines.empty()) Fail(source, 0, "no picture");
  const std::size_t width = lines.front().second.size();
  const std::size_t height = lines.size();
  // These limits also keep the header words within 16 bits: at most 50 * 8 = 400 for the width and
  // 4 + 50 * 184 = 9204 for the block length.
  if (width == 0 || width > ToolbarMaxWidth || height > ToolbarMaxHeight)
    Fail(source, 0, "picture larger than the toolbar area");
  std::vector<std::uint8_t> block;
  // The width is stored in bits, at 8 bits a pixel: 39 pixels give 312.
  PutWord(block, static_cast<unsigned>(width * 8));
  PutWord(block, static_cast<unsigned>(height));
  for (const auto& [number, row] : lines) {
    if (row.size() != width) Fail(source, number, "row width differs from the first row");
    for (char c : row) {
      const int colour = ArtColour(c);
      if (colour < 0) Fail(source, number, std::string("unknown pixel character '") + c + "'");
      block.push_back(static_cast<std::uint8_t>(colour));
    }
  }
  // The header takes seven bytes: this marker, then segment, offset and length as words. The
  // length counts the block alone, not the header.
  std::vector<std::uint8_t> file{0xFD};
  PutWord(file, 0xA000);  // segment and offset mean nothing to any reader
  PutWord(file, 0);
  PutWord(file, static_cast<unsigned>(block.size()));
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

// Registers may be listed in any order, but each of the 256 must appear exactly once.
std::array<Rgb, PaletteSize> ReadPalette(const fs::path& source) {
  std::array<Rgb, PaletteSize> palette{};
  std::array<bool, PaletteSize> seen{};
  for (const auto& [number, text] : ReadLines(source)) {
    std::istringstream fields(text);
    int reg = -1;
    Rgb c;
    std::string rest;
    // The last read has to fail: a fifth field on the line is an error, as is a missing or
    // non-numeric one.
    if (!(fields >> reg >> c.r >> c.g >> c.b) || (fields >> rest))
      Fail(source, number, "expected: register red green blue");
    if (reg < 0 || reg >= PaletteSize) Fail(source, number, "register out of range");
    for (int v : {c.r, c.g, c.b})
      if (v < 0 || v > 63) Fail(source, number, "level out of range 0..63");
    if (seen[static_cast<std::size_t>(reg)]) Fail(source, number, "register listed twice");
    seen[static_cast<std::size_t>(reg)] = true;
    palette[static_cast<std::size_t>(reg)] = c;
  }
  for (int reg = 0; reg < PaletteSize; ++reg)
    if (!seen[static_cast<std::size_t>(reg)])
      Fail(source, 0, "register " + std::to_string(reg) + " missing");
  return palette;
}

// DEFAULT.PAL: 256 slots of 128 bytes, each starting with the register's PackedColor.
std::vector<std::uint8_t> MakePaletteFile(const std::array<Rgb, PaletteSize>& palette) {
  // The zero fill supplies the unused 124 bytes of each slot. The full 32768 bytes are cut at the
  // end to 255 * 128 + 4 = 32644.
  std::vector<std::uint8_t> file(PaletteSize * PaletteSlotBytes, 0);
  for (std::size_t reg = 0; reg < palette.size(); ++reg) {
    // Red is the lowest byte: levels 63, 42, 0 give 63 + 10752 = 0x2A3F, written as 3F 2A 00 00.
    const auto packed =
        static_cast<std::uint32_t>(palette[reg].r + 256 * palette[reg].g + 65536 * palette[reg].b);
    for (std::size_t i = 0; i < 4; ++i)
      file[reg * PaletteSlotBytes + i] = static_cast<std::uint8_t>((packed >> (8 * i)) & 0xFF);
  }
  // The file ends after the last entry's four bytes.
  file.resize((PaletteSize - 1) * PaletteSlotBytes + 4);
  return file;
}

std::string PaletteInclude(const std::array<Rgb, PaletteSize>& palette) {
  std::ostringstream out;
  for (const Rgb& c : palette) out << "{" << c.r << ", " << c.g << ", " << c.b << "},\n";
  return out.str();
}

// Each glyph is a "char <code>" line followed by eight rows, nine lines in all. Glyphs may come in
// any order; the output is in code order.
std::string FontInclude(const fs::path& source) {
  std::array<std::array<int, 8>, LastGlyph - FirstGlyph + 1> glyphs{};
  std::array<bool, LastGlyph - FirstGlyph + 1> seen{};
  const auto lines = ReadLines(source);
  for (std::size_t i = 0; i < lines.size();) {
    const auto& [number, header] = lines[i];
    std::istringstream fields(header);
    std::string word;
    int code = -1;
    // Text after the code is ignored, so "char 65 A" passes.
    if (!(fields >> word >> code) || word != "char") Fail(source, number, "expected: char <code>");
    if (code < FirstGlyph || code > LastGlyph) Fail(source, number, "character out of range");
    const auto index = static_cast<std::size_t>(code - FirstGlyph);
    if (seen[index]) Fail(source, number, "character listed twice");
    seen[index] = true;
    // Tested before the rows are read, since lines[i + 8] must exist.
    if (i + 9 > lines.size()) Fail(source, number, "glyph has fewer than 8 rows");
    for (std::size_t row = 0; row < 8; ++row) {
      // An empty row of a glyph has to be written as "........", because ReadLines drops blank
      // lines and the next header would be taken for a row.
      const auto& [rowNumber, bits] = lines[i + 1 + row];
      if (bits.size() != 8) Fail(source, rowNumber, "glyph row must be 8 pixels");
      int value = 0;
      for (char c : bits) {
        if (c != '#' && c != '.') Fail(source, rowNumber, "glyph pixels are '#' or '.'");
        // The leftmost pixel ends up in bit 7: "..####.." gives 32 + 16 + 8 + 4 = 0x3c.
        value = value * 2 + (c == '#' ? 1 : 0);
      }
      glyphs[index][row] = value;
    }
    i += 9;
  }
  std::ostringstream out;
  for (std::size_t index = 0; index < glyphs.size(); ++index) {
    if (!seen[index])
      Fail(source, 0, "character " + std::to_string(index + FirstGlyph) + " missing");
    out << "{";
    for (std::size_t row = 0; row < 8; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", glyphs[index][row]);
      out << (row ? ", " : "") << hex;
    }
    out << "},\n";
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: datagen <data dir> <out dir> <generated include dir>\n";
    return 2;
  }
  const fs::path data = argv[1], out = argv[2], gen = argv[3];
  try {
    // The contents are built before WriteFile opens its target, so a bad source leaves that output
    // as it was; outputs written earlier in the run stay. The output directories must already
    // exist.
    WriteFile(out / "TOOLS.ICO", MakeToolbar(data / "tools.txt"));
    // Read once for both outputs, so DEFAULT.PAL and the compiled table hold the same levels.
    const auto palette = ReadPalette(data / "vga-default-palette.txt");
    WriteFile(out / "DEFAULT.PAL", MakePaletteFile(palette));
    WriteText(gen / "default_palette.inc", PaletteInclude(palette));
    WriteText(gen / "font_glyphs.inc", FontInclude(data / "font8x8.txt"));
  } catch (const std::exception& e) {
    std::cerr << "datagen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
