#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/palettetext.h"
#include "convert/picture.h"

namespace morvin {

// What a file is to the converter.
enum class Kind { Picture, Bsv, Mrg, Palette, Bas };

// Writes a picture each pixel `scale` x `scale`.
using PictureWriter = std::vector<std::uint8_t> (*)(const IndexedPicture&, int scale);

// One extension the converter knows: the dispatch, the refusals, the help, and the tests of the
// manual page and the completion all come from the table of these.
struct KindRow {
  const char* extension;  // lower case, with the dot
  Kind kind;
  bool read, written;
  bool sniffed;                        // standard input's bytes show the kind without --from
  bool clear;                          // a picture written shows its transparent index clear
  std::optional<PictureKind> reader;   // a picture's reader
  PictureWriter writer;                // a picture's writer
  std::optional<PaletteKind> palette;  // the palette kind written (.pal: MORVIN's)
  const char* name;                    // "PNG"
  const char* label;                   // what the help says of it
};

std::span<const KindRow> KindTable();
// The row of ".png" and the like, in lower case; none for an extension not in the table.
const KindRow* RowOf(const std::string& extension);
std::optional<Kind> KindOfExtension(const std::string& extension);
// Whether a file of kind `from` becomes one of kind `to`.
bool Converts(Kind from, Kind to);
// What a file of the kind becomes, for the refusal: ".png .gif .bmp .mrg .bas".
std::string TargetsOf(Kind from);
// The extensions, or the names, of the rows `pick` takes, each once: ".png, .gif or .bmp", or
// with the conjunction "and", ".act, .hex and .dat".
std::string ListRows(const std::function<bool(const KindRow&)>& pick, bool names,
                     const char* conjunction = "or");
// The rows of the kind that are read, or written: ".png, .gif or .bmp" / "PNG, GIF or BMP".
std::string ListOf(Kind kind, bool written, bool names);
// The extension of standard input's bytes, from what they begin with.
std::optional<std::string> SniffExtension(std::span<const std::uint8_t> bytes);

}  // namespace morvin
