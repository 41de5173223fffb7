/*
 * Reads the first image of a GIF held in memory, and writes an indexed picture as a GIF, both
 * through giflib. The library is given callbacks in place of files: reading moves a GifSource
 * along the input bytes, writing appends to the result vector. Reading walks the records up to the
 * first image, gathering the transparent colour on the way. Failures of giflib leave through
 * GifFail with the library's own text.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "convert/picturefile.h"

namespace morvin {

namespace {

// `at` is the next byte to hand out and never passes the end, which keeps the subtraction in
// ReadGifBytes from wrapping round.
struct GifSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  // At the end fewer bytes than asked are returned, or 0, which giflib takes as a read error: a
  // truncated file fails there.
  const std::size_t k = std::min(static_cast<std::size_t>(n), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, k);
  src->at += k;
  return static_cast<int>(k);
}

int WriteGifBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    // The error of closing is dropped: by then the image is read, or another failure is already on
    // its way.
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void GifFail(int error) {
  const char* text = GifErrorString(error);
  FailPicture(std::string("bad GIF (") + (text != nullptr ? text : "unknown error") + ")");
}

// The number of bits of the smallest colour table (2 to 256 entries) that holds every index.
int TableBits(const std::vector<std::uint8_t>& pixels) {
  const std::uint8_t top = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
  // Starts at 1, as a GIF colour table has at least 2 entries. A highest index of 5 goes through 2
  // and 4 to 8 entries, so 3 bits; 255 gives 8.
  int bits = 1;
  while ((1 << bits) <= top) ++bits;
  return bits;
}

}  // namespace

// GIF 87a and 89a, the first image.
Picture ReadGif(std::span<const std::uint8_t> bytes) {
  GifSource source{bytes};
  int error = 0;
  // `source` is declared before `gif`, and so outlives the reader that points to it.
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) GifFail(error);
  std::optional<int> transparent;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) GifFail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) FailPicture("bad GIF (no image in the file)");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) GifFail(gif->Error);
      // block[0] is the block's length, which must cover the flags in block[1] and the index in
      // block[4]. A later control block replaces an earlier one, also when it sets no
      // transparency.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        transparent.reset();
        if ((block[1] & 1) != 0) transparent = block[4];
      }
      // The extension's remaining sub-blocks must be read to their end, or the next record would
      // be looked for in the middle of them.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) GifFail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifFail(gif->Error);
    const GifImageDesc& desc = gif->Image;
    // Done before the pixels are allocated; a negative size is passed as 0, as the cast would make
    // a huge number of it.
    CheckDimensions(static_cast<std::size_t>(std::max(desc.Width, 0)),
                    static_cast<std::size_t>(std::max(desc.Height, 0)));
    // The image's own colour table goes before the one shared by the whole file.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) FailPicture("bad GIF (no colour table)");
    Picture pic;
    pic.width = desc.Width;
    pic.height = desc.Height;
    for (int i = 0; i < map->ColorCount; ++i) {
      pic.palette.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255});
    }
    // A transparent index past the table, say 200 with 16 colours, is ignored and the picture
    // stays opaque.
    if (transparent && *transparent < map->ColorCount) {
      pic.palette[static_cast<std::size_t>(*transparent)].a = 0;
      pic.transparentIndex = transparent;
    }
    const auto w = static_cast<std::size_t>(pic.width);
    pic.indexes.resize(w * static_cast<std::size_t>(pic.height));
    // Interlaced rows come in four passes.
    std::vector<int> rows;
    if (desc.Interlace) {
      // Each pair is a pass's first row and its step. With 10 rows the file holds 0 8, then 4,
      // then 2 6, then 1 3 5 7 9.
      for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = first; y < pic.height; y += step) rows.push_back(y);
      }
    } else {
      for (int y = 0; y < pic.height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      if (DGifGetLine(gif.get(), pic.indexes.data() + static_cast<std::size_t>(y) * w, pic.width) ==
          GIF_ERROR) {
        GifFail(gif->Error);
      }
    }
    // The table may have fewer than 256 entries while a pixel can hold any byte, so the indexes
    // are checked before colours are looked up by them.
    for (std::uint8_t& k : pic.indexes) {
      if (k >= pic.palette.size()) {
        FailPicture("bad GIF (a pixel's index lies outside its colour table)");
      }
    }
    FillFromIndexes(pic);
    return pic;
  }
}

std::vector<std::uint8_t> WriteGif(const IndexedPicture& picture) {
  std::vector<std::uint8_t> out;
  int error = 0;
  // From here to the close, failures are gathered in `ok` instead of thrown, so that EGifCloseFile
  // is still reached and frees `gif`.
  GifFileType* gif = EGifOpen(&out, WriteGifBytes, &error);
  if (gif == nullptr) GifFail(error);
  // The table must hold the transparent index even when no pixel uses it: pixels up to 3 need 2
  // bits, but a transparent 9 raises that to 4.
  int bits = TableBits(picture.pixels);
  while (picture.transparent && (1 << bits) <= *picture.transparent) ++bits;
  std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> map(
      GifMakeMapObject(1 << bits, nullptr), GifFreeMapObject);
  const std::array<Rgba, 256> colours = Colours8(picture);
  for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
    map->Colors[i] = {colours[i].r, colours[i].g, colours[i].b};
  }
  // Transparency needs the graphic control extension, which came with GIF 89a; without it the file
  // is marked 87a.
  EGifSetGifVersion(gif, picture.transparent.has_value());
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, bits, 0, map.get()) == GIF_OK;
  // The control block applies to the image that follows it, so it is written before the image
  // descriptor.
  if (ok && picture.transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = *picture.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  // A copy of each row, since EGifPutLine takes a pointer it may write through and the picture is
  // const.
  std::vector<GifPixelType> row(static_cast<std::size_t>(picture.width));
  for (int y = 0; ok && y < picture.height; ++y) {
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                picture.width, row.begin());
    ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
  }
  // Read before the close, which frees `gif`. The close also writes the file's end, so `out` is
  // complete only after it.
  const int lastError = gif->Error;
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) GifFail(ok ? error : lastError);
  return out;
}

}  // namespace morvin
