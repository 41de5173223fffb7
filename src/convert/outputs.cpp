/*
 * Writes the results of a conversion: pictures, palettes and MRG statement text go through Write
 * to the named output. The picture writer and palette kind come from the row RowOf finds for the
 * output's extension, the settings from o_. Size warnings follow the write, so a file over a limit
 * is still produced. WriteMrg can add a palette file beside the output, under the name Side
 * builds.
 */
#include <algorithm>
#include <filesystem>

#include "convert/run.h"
#include "formats/mrg.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t GifLoadLimit = 32000;
// Text past this is more than a QuickBasic module holds.
constexpr std::size_t LongModuleBytes = 65536;

}  // namespace

// A file written beside the output, named after it.
std::string Conversion::Side(const std::string& out, const char* ext) const {
  // "-" is a stream and no path; its stem would give a side file called "-.PAL".
  if (out == "-") {
    throw UsageError{std::string("standard output (-) has no name for the ") + ext +
                     " file written beside it; name the output"};
  }
  // Only the last extension is replaced: art/cat.v2.bas with ".PAL" becomes art/cat.v2.PAL.
  return (fs::path(out).parent_path() / fs::path(out).stem()).string() + ext;
}

void Conversion::WarnGifSize(const std::string& name, std::size_t size) {
  if (size > GifLoadLimit) {
    Warn(name + " is " + Grouped(size) + " bytes, " + Grouped(size - GifLoadLimit) +
         " more than the 32,000 that MORVIN's Load G reads");
  }
}

void Conversion::WarnLongModule(const std::string& name, const std::string& text,
                                const char* better) {
  if (text.size() > LongModuleBytes) {
    Warn(name + " is " +
         Grouped(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'))) +
         " lines (" + Grouped(text.size()) +
         " bytes), more than a QuickBasic module of 64 KB holds; " + better +
         " suits this picture better");
  }
}

void Conversion::WritePicture(const IndexedPicture& pic, const std::string& out,
                              const std::string& ext) {
  // The extension must have a row with a picture writer; an unset scale counts as 1.
  const std::vector<std::uint8_t> bytes = RowOf(ext)->writer(pic, o_.scale.value_or(1));
  Write(out, bytes);
  if (ext == ".gif") WarnGifSize(out, bytes.size());
}

void Conversion::ConvertPalette(const Input& in, const std::string& out,
                                const std::string& outExt) {
  const PaletteKind inKind = PaletteKindOf(in);
  PaletteKind outKind = *RowOf(outExt)->palette;
  // .pal to .pal: the other kind of .pal.
  if (outExt == ".pal" && in.ext == ".pal" && inKind == PaletteKind::Morvin) {
    // A .pal input of any other kind leaves the row's kind in force.
    outKind = PaletteKind::Jasc;
  }
  // Reading and formatting finish before Write is called, so a failure in either leaves the output
  // untouched.
  Write(out, WritePalette(ReadPaletteOf(in), outKind));
}

void Conversion::WriteMrg(const Input& in, Kind from, const std::string& out) {
  const IndexedPicture pic =
      from == Kind::Bsv ? BsvPicture(in) : Mapped(Framed(LoadPicture(in), in.name, true), in.name);
  const int x1 = o_.at ? (*o_.at)[0] : 0;
  const int y1 = o_.at ? (*o_.at)[1] : 0;
  MrgOnScreen(in, from, pic, x1, y1);
  // Nothing lies right of the box: each row's last run ends at its edge.
  const auto w = static_cast<std::size_t>(pic.width);
  std::vector<int> pixels;
  pixels.reserve((w + 1) * static_cast<std::size_t>(pic.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(pic.height); ++y) {
    for (std::size_t x = 0; x < w; ++x) pixels.push_back(pic.pixels[y * w + x]);
    // The -1 closes the row: a 3 x 2 picture gives 8 values, three pixels and a -1, twice.
    pixels.push_back(-1);
  }
  // The corners are inclusive, hence the - 1: 10 pixels from x1 = 5 end at 14.
  const std::string text =
      MrgText(x1, y1, x1 + pic.width - 1, y1 + pic.height - 1, pixels, o_.removeBlack);
  Write(out, text);
  WarnLongModule(out, text, "a BSV file (BLOAD and PUT)");
  // The statements' colour numbers mean the colours of the palette made for them.
  if (from == Kind::Picture && !o_.palette) {
    WriteSide(Side(out, ".PAL"), out, WritePalette(pic.palette, PaletteKind::Morvin));
  }
}

}  // namespace morvin
