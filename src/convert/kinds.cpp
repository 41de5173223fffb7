/*
 * Keeps one constant table with a row for each file extension, and answers from it which kinds can
 * be read, written, converted or recognised by content. Lookups return pointers or views into that
 * table, so nothing is copied and a caller must not free the result. The refusal texts and lists
 * walk the rows in order, so moving a row changes what users read. Content sniffing turns a
 * recognised picture kind back into an extension through the same rows. GIF enlargement sits here
 * too, because the table needs a writer that takes a scale.
 */
#include "convert/kinds.h"

#include <algorithm>
#include <array>

#include "convert/bmpwriter.h"

namespace morvin {

namespace {

// GIF87a knows no pixel size: the picture is enlarged before it is written.
std::vector<std::uint8_t> WriteGifAtScale(const IndexedPicture& pic, int scale) {
  if (scale == 1) return WriteGif(pic);
  // The copy brings the palette and the other fields along; only size and pixels are then
  // replaced.
  IndexedPicture out = pic;
  out.width = pic.width * scale;
  out.height = pic.height * scale;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Integer division repeats each source pixel: at scale 3, output columns 0 to 2 read source
      // column 0 and columns 3 to 5 read column 1.
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                 static_cast<std::size_t>(x)] =
          pic.pixels[static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(pic.width) +
                     static_cast<std::size_t>(x / scale)];
    }
  }
  return WriteGif(out);
}

constexpr auto None = std::nullopt;

// Where rows share a reader the first one wins in SniffExtension, so JPEG bytes give ".jpg" and
// not ".jpeg".
const std::array<KindRow, 13> Rows = {{
    {".png", Kind::Picture, true, true, true, true, PictureKind::Png, WritePng, None, "PNG",
     "PNG picture (written indexed, 8-bit)"},
    {".gif", Kind::Picture, true, true, true, true, PictureKind::Gif, WriteGifAtScale, None, "GIF",
     "GIF 87a or 89a, the first image (written GIF87a)"},
    {".bmp", Kind::Picture, true, true, true, false, PictureKind::Bmp, WriteBmp, None, "BMP",
     "BMP, uncompressed or RLE (written 8-bit)"},
    {".jpg", Kind::Picture, true, false, true, false, PictureKind::Jpeg, nullptr, None, "JPEG",
     "JPEG picture"},
    {".jpeg", Kind::Picture, true, false, true, false, PictureKind::Jpeg, nullptr, None, "JPEG",
     "JPEG picture"},
    {".bsv", Kind::Bsv, true, true, true, false, None, nullptr, None, "BSV",
     "MORVIN's picture block, for BLOAD and PUT"},
    {".mrg", Kind::Mrg, false, true, false, false, None, nullptr, None, "MRG",
     "MORVIN's BASIC statements (PSET, LINE)"},
    {".pal", Kind::Palette, true, true, true, false, None, nullptr, PaletteKind::Morvin, "PAL",
     "MORVIN's palette file, or JASC-PAL text (by content)"},
    {".gpl", Kind::Palette, true, true, true, false, None, nullptr, PaletteKind::Gimp, "GPL",
     "GIMP palette"},
    {".act", Kind::Palette, true, true, false, false, None, nullptr, PaletteKind::Act, "ACT",
     "Adobe colour table"},
    {".hex", Kind::Palette, true, true, false, false, None, nullptr, PaletteKind::Hex, "HEX",
     "one rrggbb colour a line"},
    {".dat", Kind::Palette, true, true, false, false, None, nullptr, PaletteKind::Raw, "DAT",
     "768 bytes of 6-bit levels, as DOS programs keep them"},
    {".bas", Kind::Bas, false, true, false, false, None, nullptr, None, "BAS",
     "QuickBasic 4.5 or QB64 program that shows it"},
}};

}  // namespace

std::span<const KindRow> KindTable() {
  return Rows;
}

const KindRow* RowOf(const std::string& extension) {
  // The comparison is exact, so ".PNG" finds no row; callers lower the case first.
  const auto it = std::find_if(Rows.begin(), Rows.end(),
                               [&](const KindRow& r) { return extension == r.extension; });
  return it == Rows.end() ? nullptr : &*it;
}

std::optional<Kind> KindOfExtension(const std::string& extension) {
  const KindRow* row = RowOf(extension);
  return row ? std::optional<Kind>(row->kind) : std::nullopt;
}

bool Converts(Kind from, Kind to) {
  switch (from) {
    case Kind::Picture:
      return to != Kind::Palette;
    case Kind::Bsv:
      return to != Kind::Palette && to != Kind::Bsv;
    case Kind::Palette:
      return to == Kind::Palette;
    case Kind::Mrg:
    case Kind::Bas:
      return false;
  }
  // Reached only by a value outside the enumeration, as every named kind returns inside the
  // switch.
  return false;
}

std::string TargetsOf(Kind from) {
  std::string out;
  bool basWithData = false;
  for (const KindRow& r : Rows) {
    // The .jpg and .jpeg rows drop out here for a picture: the kinds convert, but neither is
    // written.
    if (!r.written || !Converts(from, r.kind)) continue;
    // A picture becomes a program only with its pixels in DATA lines.
    if (from == Kind::Picture && r.kind == Kind::Bas) {
      basWithData = true;
      continue;
    }
    out += (out.empty() ? "" : " ") + std::string(r.extension);
  }
  if (out.empty()) return "nothing: MRG and BAS files are written, not read";
  // For a picture this gives ".png .gif .bmp .bsv .mrg, or .bas with --data".
  return basWithData ? out + ", or .bas with --data" : out;
}

std::string ListRows(const std::function<bool(const KindRow&)>& pick, bool names,
                     const char* conjunction) {
  std::vector<std::string> items;
  for (const KindRow& r : Rows) {
    if (!pick(r)) continue;
    const std::string item = names ? r.name : r.extension;
    // Rows may share a name: .jpg and .jpeg are both "JPEG", which is listed once, at its first
    // place.
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  }
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first item is tested before the last, so a single item gets no conjunction; two give "a
    // or b", three "a, b or c".
    out += (i == 0                  ? ""
            : i + 1 == items.size() ? " " + std::string(conjunction) + " "
                                    : ", ") +
           items[i];
  }
  return out;
}

std::string ListOf(Kind kind, bool written, bool names) {
  return ListRows(
      [&](const KindRow& r) { return r.kind == kind && (written ? r.written : r.read); }, names);
}

std::optional<std::string> SniffExtension(std::span<const std::uint8_t> b) {
  if (const std::optional<PictureKind> k = SniffPicture(b)) {
    // The result is used without a test for the end, so each kind SniffPicture can return must
    // have a row with that reader.
    const auto row =
        std::find_if(Rows.begin(), Rows.end(), [&](const KindRow& r) { return r.reader == k; });
    return row->extension;
  }
  if (!b.empty() && b[0] == 0xFD) return ".bsv";
  // At most 16 bytes are copied, fewer when the input is shorter, which is enough for the 12
  // characters compared below.
  const std::string head(
      b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b.size(), 16)));
  if (head.rfind("GIMP Palette", 0) == 0) return ".gpl";
  // This must stay the last test: its length condition accepts anything of PaletteFileBytes or
  // more, whatever the content.
  if (IsJascPalette(b) || IsRiffPalette(b) || b.size() >= PaletteFileBytes) return ".pal";
  return std::nullopt;
}

}  // namespace morvin
