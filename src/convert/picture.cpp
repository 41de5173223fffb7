#include "convert/picture.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw ConvertError(reason);
}

std::string Size(std::size_t width, std::size_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Dimensions the readers accept; checked before any pixel buffer is made.
void CheckDimensions(std::size_t width, std::size_t height) {
  if (width == 0 || height == 0) Fail("the picture has no pixels (" + Size(width, height) + ")");
  if (width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels) {
    Fail("the picture is " + Size(width, height) + ", more than the " +
         std::to_string(MaxPicturePixels) + " pixels the converter reads");
  }
}

void FillFromIndexes(Picture& pic) {
  pic.pixels.resize(pic.indexes.size());
  for (std::size_t i = 0; i < pic.indexes.size(); ++i) {
    const std::size_t k = pic.indexes[i];
    pic.pixels[i] = k < pic.palette.size() ? pic.palette[k] : Rgba{0, 0, 0, 255};
  }
}

// ---- PNG ----

using SpngPtr = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

void Check(int status, const char* what) {
  if (status != 0) Fail(std::string("bad PNG (") + what + ": " + spng_strerror(status) + ")");
}

Picture ReadPng(std::span<const std::uint8_t> bytes) {
  SpngPtr ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) Fail("out of memory");
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  // Chunks beyond the pixels (text, profiles) are capped too.
  spng_set_chunk_limits(ctx.get(), 1 << 20, 1 << 22);
  Check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), "header");
  spng_ihdr ihdr{};
  Check(spng_get_ihdr(ctx.get(), &ihdr), "header");
  CheckDimensions(ihdr.width, ihdr.height);

  Picture pic;
  pic.width = static_cast<int>(ihdr.width);
  pic.height = static_cast<int>(ihdr.height);
  const std::size_t count = std::size_t{ihdr.width} * ihdr.height;
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte plte{};
    Check(spng_get_plte(ctx.get(), &plte), "palette");
    spng_trns trns{};
    const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
      const std::uint8_t alpha = hasTrns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
      pic.palette.push_back(
          {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue, alpha});
    }
    // The rows as stored, then unpacked to one index a byte.
    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size), "size");
    std::vector<std::uint8_t> packed(size);
    Check(spng_decode_image(ctx.get(), packed.data(), size, SPNG_FMT_PNG, 0), "image data");
    const int depth = ihdr.bit_depth;
    const std::size_t rowBytes = size / ihdr.height;
    pic.indexes.resize(count);
    for (std::size_t y = 0; y < ihdr.height; ++y) {
      const std::uint8_t* row = packed.data() + y * rowBytes;
      for (std::size_t x = 0; x < ihdr.width; ++x) {
        const std::size_t bit = x * static_cast<std::size_t>(depth);
        const int shift = 8 - depth - static_cast<int>(bit % 8);
        pic.indexes[y * ihdr.width + x] =
            static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
      }
    }
    if (std::any_of(pic.indexes.begin(), pic.indexes.end(),
                    [&](std::uint8_t k) { return k >= pic.palette.size(); })) {
      Fail("bad PNG (a pixel's index lies outside its palette)");
    }
    FillFromIndexes(pic);
    return pic;
  }
  std::size_t size = 0;
  Check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), "size");
  if (size != count * 4) Fail("bad PNG (unexpected image size)");
  pic.pixels.resize(count);
  Check(spng_decode_image(ctx.get(), pic.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
        "image data");
  return pic;
}

// ---- GIF (87a and 89a, the first image) ----

struct GifSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const std::size_t k = std::min(static_cast<std::size_t>(n), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, k);
  src->at += k;
  return static_cast<int>(k);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void GifFail(int error) {
  const char* text = GifErrorString(error);
  Fail(std::string("bad GIF (") + (text != nullptr ? text : "unknown error") + ")");
}

Picture ReadGif(std::span<const std::uint8_t> bytes) {
  GifSource source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) GifFail(error);
  std::optional<int> transparent;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) GifFail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) Fail("bad GIF (no image in the file)");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) GifFail(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        transparent.reset();
        if ((block[1] & 1) != 0) transparent = block[4];
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) GifFail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifFail(gif->Error);
    const GifImageDesc& desc = gif->Image;
    CheckDimensions(static_cast<std::size_t>(std::max(desc.Width, 0)),
                    static_cast<std::size_t>(std::max(desc.Height, 0)));
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) Fail("bad GIF (no colour table)");
    Picture pic;
    pic.width = desc.Width;
    pic.height = desc.Height;
    for (int i = 0; i < map->ColorCount; ++i) {
      pic.palette.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255});
    }
    if (transparent && *transparent < map->ColorCount) {
      pic.palette[static_cast<std::size_t>(*transparent)].a = 0;
      pic.transparentIndex = transparent;
    }
    const auto w = static_cast<std::size_t>(pic.width);
    pic.indexes.resize(w * static_cast<std::size_t>(pic.height));
    // Interlaced rows come in four passes.
    std::vector<int> rows;
    if (desc.Interlace) {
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
    for (std::uint8_t& k : pic.indexes) {
      if (k >= pic.palette.size()) Fail("bad GIF (a pixel's index lies outside its colour table)");
    }
    FillFromIndexes(pic);
    return pic;
  }
}

// ---- BMP (uncompressed, 1, 4, 8, 24 and 32 bits) ----

std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int n) {
  if (at + static_cast<std::size_t>(n) > b.size()) Fail("bad BMP (cut short)");
  std::uint32_t v = 0;
  for (int k = 0; k < n; ++k) v |= std::uint32_t{b[at + static_cast<std::size_t>(k)]} << (8 * k);
  return v;
}

Picture ReadBmp(std::span<const std::uint8_t> b) {
  const std::uint32_t dataAt = Le(b, 10, 4);
  const std::uint32_t headerSize = Le(b, 14, 4);
  if (headerSize < 40)
    Fail("bad BMP (only Windows bitmaps with a 40-byte header or more are read)");
  const auto width = static_cast<std::int32_t>(Le(b, 18, 4));
  const auto height = static_cast<std::int32_t>(Le(b, 22, 4));
  const std::uint32_t bits = Le(b, 28, 2);
  const std::uint32_t compression = Le(b, 30, 4);
  std::uint32_t colours = Le(b, 46, 4);
  if (compression != 0 && !(compression == 3 && bits == 32)) {
    Fail("bad BMP (compressed bitmaps are not read)");
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    Fail("bad BMP (" + std::to_string(bits) + " bits a pixel are not read)");
  }
  if (width <= 0 || height == 0 || height == INT32_MIN) Fail("bad BMP (no pixels)");
  const bool topDown = height < 0;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h =
      static_cast<std::size_t>(topDown ? -static_cast<std::int64_t>(height) : height);
  CheckDimensions(w, h);
  const std::size_t stride = (w * bits + 31) / 32 * 4;
  if (dataAt > b.size() || (b.size() - dataAt) / stride < h) Fail("bad BMP (cut short)");

  Picture pic;
  pic.width = static_cast<int>(w);
  pic.height = static_cast<int>(h);
  if (bits <= 8) {
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    const std::size_t tableAt = 14 + headerSize;
    for (std::uint32_t i = 0; i < colours; ++i) {
      const std::uint32_t c = Le(b, tableAt + 4 * i, 4);
      pic.palette.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c), 255});
    }
    pic.indexes.resize(w * h);
  } else {
    pic.pixels.resize(w * h);
  }
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = b.data() + dataAt + (topDown ? y : h - 1 - y) * stride;
    for (std::size_t x = 0; x < w; ++x) {
      if (bits <= 8) {
        const std::size_t bit = x * bits;
        const int shift = 8 - static_cast<int>(bits) - static_cast<int>(bit % 8);
        const int k = (row[bit / 8] >> shift) & ((1 << bits) - 1);
        if (static_cast<std::size_t>(k) >= pic.palette.size()) {
          Fail("bad BMP (a pixel's index lies outside its colour table)");
        }
        pic.indexes[y * w + x] = static_cast<std::uint8_t>(k);
      } else {
        const std::uint8_t* p = row + x * (bits / 8);
        pic.pixels[y * w + x] = {p[2], p[1], p[0], 255};
      }
    }
  }
  if (bits <= 8) FillFromIndexes(pic);
  return pic;
}

// ---- JPEG (libjpeg, whose errors end in a jump back to the reader) ----

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// A warning is a damaged file (cut short, say), which libjpeg would otherwise fill with grey.
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) JpegExit(info);
}

// Decodes into `pic`; false with the reason in `failure`. The dimensions are checked before
// any pixel memory is taken (`failure` stays empty then). Nothing with a destructor is made
// between the jump's setting and the jumps back to it.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Picture& pic, std::string& failure) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegExit;
  errors.manager.emit_message = JpegMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    failure = errors.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  const std::size_t w = info.image_width, h = info.image_height;
  pic.width = static_cast<int>(std::min<std::size_t>(w, MaxPictureSide + 1));
  pic.height = static_cast<int>(std::min<std::size_t>(h, MaxPictureSide + 1));
  if (w == 0 || h == 0 || w > MaxPictureSide || h > MaxPictureSide || w * h > MaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  pic.pixels.resize(w * h);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(pic.pixels.data() + info.output_scanline * w);
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Picture ReadJpeg(std::span<const std::uint8_t> bytes) {
  Picture pic;
  std::string failure;
  if (DecodeJpeg(bytes, pic, failure)) return pic;
  if (failure.empty()) {
    CheckDimensions(static_cast<std::size_t>(pic.width), static_cast<std::size_t>(pic.height));
  }
  Fail("bad JPEG (" + failure + ")");
}

// ---- Writing ----

std::array<Rgba, 256> Colours8(const IndexedPicture& picture) {
  std::array<Rgba, 256> out{};
  for (std::size_t i = 0; i < 256; ++i) {
    const ColorLevels c = SplitColor(picture.palette[i]);
    out[i] = {static_cast<std::uint8_t>(Level8(c.red)), static_cast<std::uint8_t>(Level8(c.green)),
              static_cast<std::uint8_t>(Level8(c.blue)), 255};
  }
  return out;
}

}  // namespace

std::optional<PictureKind> SniffPicture(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::equal(PngSignature, PngSignature + 8, bytes.begin())) {
    return PictureKind::Png;
  }
  if (bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0) return PictureKind::Gif;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureKind::Bmp;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return PictureKind::Jpeg;
  }
  return std::nullopt;
}

Picture ReadPicture(std::span<const std::uint8_t> bytes, PictureKind kind) {
  switch (kind) {
    case PictureKind::Png:
      return ReadPng(bytes);
    case PictureKind::Gif:
      return ReadGif(bytes);
    case PictureKind::Bmp:
      return ReadBmp(bytes);
    case PictureKind::Jpeg:
      return ReadJpeg(bytes);
  }
  Fail("unknown picture kind");
}

std::vector<std::uint8_t> WritePng(const IndexedPicture& picture, int scale) {
  const auto w = static_cast<std::size_t>(picture.width * scale);
  const auto h = static_cast<std::size_t>(picture.height * scale);
  std::vector<std::uint8_t> image(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      image[y * w + x] = picture.pixels[(y / static_cast<std::size_t>(scale)) *
                                            static_cast<std::size_t>(picture.width) +
                                        x / static_cast<std::size_t>(scale)];
    }
  }
  SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) Fail("out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_set_ihdr(ctx.get(), &ihdr);
  spng_plte plte{};
  plte.n_entries = 256;
  const std::array<Rgba, 256> colours = Colours8(picture);
  for (std::size_t i = 0; i < 256; ++i) {
    plte.entries[i] = {colours[i].r, colours[i].g, colours[i].b, 0};
  }
  spng_set_plte(ctx.get(), &plte);
  const int status =
      spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (status != 0) Fail(std::string("cannot write PNG (") + spng_strerror(status) + ")");
  std::size_t size = 0;
  int error = 0;
  void* out = spng_get_png_buffer(ctx.get(), &size, &error);
  if (out == nullptr) Fail(std::string("cannot write PNG (") + spng_strerror(error) + ")");
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(out),
                                  static_cast<std::uint8_t*>(out) + size);
  std::free(out);
  return bytes;
}

namespace {

int WriteGifBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

std::vector<std::uint8_t> WriteGif87a(const IndexedPicture& picture) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGifBytes, &error);
  if (gif == nullptr) GifFail(error);
  std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> map(GifMakeMapObject(256, nullptr),
                                                                   GifFreeMapObject);
  const std::array<Rgba, 256> colours = Colours8(picture);
  for (std::size_t i = 0; i < 256; ++i) map->Colors[i] = {colours[i].r, colours[i].g, colours[i].b};
  EGifSetGifVersion(gif, false);
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<std::size_t>(picture.width));
  for (int y = 0; ok && y < picture.height; ++y) {
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                picture.width, row.begin());
    ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
  }
  const int lastError = gif->Error;
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) GifFail(ok ? error : lastError);
  return out;
}
