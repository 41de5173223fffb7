#include "convert/kinds.h"

#include <algorithm>

#include "convert/palettetext.h"
#include "convert/picture.h"

namespace morvin {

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
  if (IsJascPalette(b) || b.size() >= PaletteFileBytes) return ".pal";
  return std::nullopt;
}

}  // namespace morvin
