// The picture and palette readers of morvin-convert on any bytes: PNG, GIF, BMP (OS/2's too) and
// JPEG as their first bytes say, and every palette kind (RIFF and raw 8-bit levels too). A picture
// read must be whole and consistent, and a small one is mapped onto the default palette as a BSV
// conversion maps it. A JPEG decoded at a reduced scale for --fit fits to the size the whole one
// does.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "convert/mapping.h"
#include "convert/palettetext.h"
#include "convert/picture.h"

namespace morvin {

namespace {

void CheckPicture(const Picture& pic) {
  const auto count = static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height);
  if (pic.width <= 0 || pic.height <= 0 || count > MaxPicturePixels) std::abort();
  if (pic.pixels.size() != count) std::abort();
  if (!pic.indexes.empty()) {
    if (pic.indexes.size() != count) std::abort();
    for (std::size_t i = 0; i < count; ++i) {
      if (pic.indexes[i] >= pic.palette.size()) std::abort();
      if (!(pic.pixels[i] == pic.palette[pic.indexes[i]])) std::abort();
    }
  }
  if (pic.width > 320 || pic.height > 200) return;
  Palette256 vga{};
  for (std::size_t i = 0; i < 256; ++i) {
    vga[i] = PackColour(DefaultPalette()[i].r, DefaultPalette()[i].g, DefaultPalette()[i].b);
  }
  for (MatchRule rule : {MatchRule::Perceptual, MatchRule::MaxChannel}) {
    const IndexedPicture mapped = MapOntoPalette(pic, vga, true, 0, rule);
    if (mapped.pixels.size() != count) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto kind = SniffPicture(bytes)) {
    std::optional<FitSize> whole;
    try {
      const Picture pic = ReadPicture(bytes, *kind);
      CheckPicture(pic);
      whole = FittedSize(pic.width, pic.height, 320, 200);
    } catch (const ConvertError&) {
    }
    if (*kind == PictureKind::Jpeg) {
      try {
        const Picture reduced = ReadPicture(bytes, *kind, FitSize{320, 200});
        CheckPicture(reduced);
        if (whole && FittedSize(reduced.width, reduced.height, 320, 200) != *whole) std::abort();
      } catch (const ConvertError&) {
      }
    }
  }
  for (PaletteKind kind :
       {PaletteKind::Morvin, PaletteKind::Gimp, PaletteKind::Jasc, PaletteKind::Act,
        PaletteKind::Hex, PaletteKind::Raw, PaletteKind::Riff}) {
    for (ShortPalette cut : {ShortPalette::Refused, ShortPalette::Black}) {
      if (cut == ShortPalette::Black && kind != PaletteKind::Morvin) continue;
      try {
        const Palette256 pal = ReadPalette(bytes, kind, cut);
        // Every colour read is one of 6-bit levels, and written out (a RIFF palette as MORVIN's)
        // it reads back the same.
        for (PackedColor c : pal) {
          if ((c & ~0x3F3F3F) != 0) std::abort();
        }
        const PaletteKind back = kind == PaletteKind::Riff ? PaletteKind::Morvin : kind;
        if (ReadPalette(WritePalette(pal, back), back) != pal) std::abort();
      } catch (const ConvertError&) {
      }
    }
  }
  return 0;
}

}  // namespace morvin
