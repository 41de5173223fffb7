/*
 * Generates the source text of a QuickBasic program that shows one picture or a series of tiles.
 * BasicProgram appends lines to a text buffer in running order: declarations, screen mode,
 * colours, array filling, drawing, then subroutines and DATA. READ takes DATA items strictly in
 * sequence, so the DATA sections at the end must keep the order of the READ loops: colours,
 * blocks, masks, tile table. A section and its loop are left out under the same condition;
 * changing one side alone shifts all later values.
 */
#include "convert/basic.h"

#include <algorithm>
#include <cctype>

#include "formats/palette.h"

namespace morvin {

namespace {

// Space between the tiles on the screen.
constexpr int TileSpacing = 4;

class Program {
 public:
  void Line(const std::string& s) { text_ += s + "\r\n"; }
  // DATA lines of the numbers, each as long as a line may be.
  void Data(const std::vector<long>& values) {
    // The 1 in the length test is the comma: a 246-character line still takes "123" (250), a
    // 247-character one is ended first. An empty list writes nothing.
    std::string line;
    for (long v : values) {
      const std::string item = std::to_string(v);
      if (!line.empty() && line.size() + 1 + item.size() > MaxBasicLine) {
        Line(line);
        line.clear();
      }
      line += line.empty() ? "DATA " + item : "," + item;
    }
    if (!line.empty()) Line(line);
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string N(long v) {
  return std::to_string(v);
}

// The INTEGER elements of an array's bytes, the low byte first.
std::vector<long> Elements(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  // The count must cover the bytes, two to an element; with an odd number of bytes the last high
  // byte stays 0. Bytes 64, 1 give 64 + 256 = 320.
  std::vector<long> out(count, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[i / 2] |= static_cast<long>(bytes[i]) << (8 * (i % 2));
  }
  // A BASIC INTEGER is signed 16-bit, so READ would overflow above 32767: bytes 255, 255 become
  // -1, which has the same bits.
  for (long& v : out) {
    if (v >= 32768) v -= 65536;
  }
  return out;
}

void Dim(Program& p, const std::string& array, std::size_t upper, bool dynamic) {
  // REDIM makes a dynamic array, DIM with constant bounds a static one.
  p.Line(std::string(dynamic ? "REDIM " : "DIM ") + array + "(0 TO " + N(static_cast<long>(upper)) +
         ")");
}

void Fill(Program& p, const std::string& array, const std::string& file, std::size_t upper) {
  if (file.empty()) {
    p.Line("FOR i = 0 TO " + N(static_cast<long>(upper)));
    p.Line("  READ " + array + "(i)");
    p.Line("NEXT i");
  } else {
    // BLOAD's offset counts from the DEF SEG segment, so that is set to the array's own first; the
    // bare DEF SEG afterwards restores the default.
    p.Line("DEF SEG = VARSEG(" + array + "(0))");
    p.Line("BLOAD \"" + file + "\", VARPTR(" + array + "(0))");
    p.Line("DEF SEG");
  }
}

// The block drawn: through its mask with AND and OR, or with PSET.
void Show(Program& p, const std::string& indent, const std::string& at, const std::string& index,
          bool masked) {
  // AND must come first: mask 0 clears the pixel for the OR, mask 255 keeps the background. Over
  // background 7, a pixel of 12 gives 7 AND 0 = 0, then 0 OR 12 = 12.
  if (masked) {
    p.Line(indent + "PUT " + at + ", msk" + index + ", AND");
    p.Line(indent + "PUT " + at + ", pic" + index + ", OR");
  } else {
    p.Line(indent + "PUT " + at + ", pic" + index + ", PSET");
  }
}

}  // namespace

bool IsDosName(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The second-dot test is needed beside the length test: "A.B.C" has the extension "B.C", only
  // three characters long. A name without a dot is all stem.
  if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The range test keeps the locale from admitting accented letters. Path separators and spaces
    // are not in the list, so only bare names pass.
    return u < 128 && (std::isalnum(u) ||
                       std::string_view("._!#$%&'()-@^`{}~").find(c) != std::string_view::npos);
  });
}

std::string BasicProgram(const BasicPicture& pic) {
  Program p;
  const bool masked = pic.masks.has_value();
  const bool tiles = pic.starts.size() > 1;
  // Every byte BLOAD or READ puts in the array lies in it.
  const std::size_t elements = ArrayElements(pic.blocks.size());
  // The blocks must not be empty, or this would wrap around.
  const std::size_t upper = elements - 1;
  // One array of 8192 elements is exactly 16384 bytes and stays static; with masks the limit is
  // 4096 elements each.
  const bool dynamic = elements * 2 * (masked ? 2 : 1) > DynamicArraysBytes;
  const std::string size = N(pic.width) + " x " + N(pic.height);
  p.Line("' Shows " +
         (tiles ? N(static_cast<long>(pic.starts.size())) + " tiles of " + size
                : "a " + size + " picture") +
         (masked ? ", over a pattern through its masks." : "."));
  if (!pic.blockFile.empty()) p.Line("' Its blocks: " + pic.blockFile);
  if (!pic.maskFile.empty()) p.Line("' Its masks: " + pic.maskFile);
  if (pic.paletteFile) p.Line("' Its colours: " + *pic.paletteFile);
  p.Line("' QuickBasic 4.5 or QB64; the files in the current directory.");
  p.Line("DEFINT A-Z");
  if (pic.paletteFile) p.Line("DIM c AS LONG");
  p.Line(std::string(tiles ? "' The blocks: each" : "' The block:") +
         " 4 bytes of width and height, then " + size + " pixel bytes.");
  Dim(p, "pic", upper, dynamic);
  if (masked) Dim(p, "msk", upper, dynamic);
  // The mode is set before any PALETTE statement, since setting it resets the colours.
  p.Line("SCREEN 13");
  if (pic.paletteFile) {
    // OPEN FOR BINARY would make a missing file, empty: every colour black.
    p.Line("ON ERROR GOTO NoPalette");
    p.Line("OPEN \"" + *pic.paletteFile + "\" FOR INPUT AS #1");
    p.Line("CLOSE #1");
    // The handler is switched off again so that a later error is not reported as a missing
    // palette.
    p.Line("ON ERROR GOTO 0");
    p.Line("OPEN \"" + *pic.paletteFile + "\" FOR BINARY AS #1");
    p.Line("FOR i = 0 TO 255");
    p.Line("  GET #1, i * 128& + 1, c");
    p.Line("  PALETTE i, c");
    p.Line("NEXT i");
    p.Line("CLOSE #1");
  } else if (pic.colours) {
    p.Line("FOR i = 0 TO 255");
    p.Line("  READ r, g, b");
    // The LONG constants keep the products from overflowing INTEGER: levels 63, 0, 1 give 63 +
    // 65536 = 65599.
    p.Line("  PALETTE i, r + 256& * g + 65536 * b");
    p.Line("NEXT i");
  }
  Fill(p, "pic", pic.blockFile, upper);
  if (masked) Fill(p, "msk", pic.maskFile, upper);
  if (masked) p.Line("GOSUB Background");
  if (tiles) {
    p.Line("' Each tile: its first element, and where it is shown.");
    p.Line("FOR k = 0 TO " + N(static_cast<long>(pic.starts.size()) - 1));
    p.Line("  READ s, x, y");
    // Place (0, 0) marks the start of a new screenful, so the program waits for a key and clears
    // first. Tile 0 is excepted, as nothing is shown yet. Background counts in i, so this loop
    // needs its own variable.
    p.Line("  IF k > 0 AND x = 0 AND y = 0 THEN");
    p.Line("    SLEEP");
    p.Line(masked ? "    GOSUB Background" : "    CLS");
    p.Line("  END IF");
    Show(p, "  ", "(x, y)", "(s)", masked);
    p.Line("NEXT k");
  } else {
    Show(p, "", "(" + N(pic.x) + ", " + N(pic.y) + ")", "", masked);
  }
  p.Line("SLEEP");
  p.Line("SCREEN 0");
  p.Line("END");
  if (masked) {
    p.Line("");
    p.Line("Background:");
    p.Line("FOR i = 0 TO 319 STEP 8");
    // Stripes four pixels wide run through colours 1 to 15: i = 112 gives 15, and i = 120 starts
    // again at 1.
    p.Line("  LINE (i, 0)-(i + 3, 199), 1 + (i \\ 8) MOD 15, BF");
    p.Line("  LINE (i + 4, 0)-(i + 7, 199), 0, BF");
    p.Line("NEXT i");
    p.Line("RETURN");
  }
  if (pic.paletteFile) {
    p.Line("");
    p.Line("NoPalette:");
    p.Line("SCREEN 0");
    p.Line("PRINT \"" + *pic.paletteFile + " is missing: it holds the picture's colours.\"");
    p.Line("END");
  }

  // The DATA lines in the order they are read.
  if (!pic.paletteFile && pic.colours) {
    p.Line("");
    p.Line("' The 256 colours: red, green, blue levels 0 to 63.");
    std::vector<long> levels;
    for (PackedColor c : *pic.colours) {
      const ColourLevels l = SplitColour(c);
      levels.insert(levels.end(), {l.red, l.green, l.blue});
    }
    p.Data(levels);
  }
  if (pic.blockFile.empty()) {
    p.Line("");
    p.Line("' The blocks, " + N(static_cast<long>(elements)) + " INTEGER elements.");
    p.Data(Elements(pic.blocks, elements));
  }
  if (masked && pic.maskFile.empty()) {
    p.Line("");
    p.Line("' The masks: 0 where the picture has a pixel, 255 where it is transparent.");
    // Counted with the blocks' elements, so the masks must be no longer than the blocks.
    p.Data(Elements(*pic.masks, elements));
  }
  if (tiles) {
    // The last tile in a row needs no spacing after it, hence the addition. Tiles 16 wide give 324
    // / 20 = 16 columns, ending at pixel 316. At least 1 keeps the modulo below from dividing by
    // zero.
    const int columns = std::max(1, (320 + TileSpacing) / (pic.width + TileSpacing));
    const int rows = std::max(1, (200 + TileSpacing) / (pic.height + TileSpacing));
    std::vector<long> table;
    for (std::size_t k = 0; k < pic.starts.size(); ++k) {
      // With 16 x 16 tiles a screen takes 16 * 10 = 160, so tile 161 gets place 1, at (20, 0).
      const int place = static_cast<int>(k % static_cast<std::size_t>(columns * rows));
      table.insert(table.end(),
                   {static_cast<long>(pic.starts[k]), (place % columns) * (pic.width + TileSpacing),
                    (place / columns) * (pic.height + TileSpacing)});
    }
    p.Line("");
    p.Line("' The tiles: first element, x, y.");
    p.Data(table);
  }
  return p.Text();
}

}  // namespace morvin
