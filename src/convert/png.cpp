/*
 * Reads and writes PNG through libspng. ReadPng has the header and dimensions checked before any
 * pixel buffer is made, then goes by colour type: an indexed picture keeps its indexes and palette
 * beside its colours, any other gives colours only. WritePng goes the other way, from 6-bit
 * palette and indexes to a PNG in memory. The context belongs to a smart pointer in both, so an
 * exception on the way still frees it.
 */
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "convert/picturefile.h"

namespace morvin {

namespace {

using SpngPtr = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

void Check(int status, const char* what) {
  // libspng answers 0 for success; `what` names the step that failed in the message.
  if (status != 0) {
    FailPicture(std::string("bad PNG (") + what + ": " + spng_strerror(status) + ")");
  }
}

// What the chunks beside the pixels may take, text and profiles: their own bytes, and what a
// compressed one inflates to (libspng bounds that by the chunk size too).
constexpr std::size_t InflatedChunkBytes = std::size_t{16} << 20;

void ReadIndexes(spng_ctx* ctx, const spng_ihdr& ihdr, Picture& pic) {
  spng_plte plte{};
  Check(spng_get_plte(ctx, &plte), "palette");
  spng_trns trns{};
  // A picture without a tRNS chunk gives a nonzero status here, which is no error: its colours are
  // all opaque.
  const bool hasTrns = spng_get_trns(ctx, &trns) == 0;
  for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
    // The chunk may be shorter than the palette, and the entries it does not reach are opaque.
    // With 16 colours and one alpha value, entry 0 takes that value and entries 1 to 15 take 255.
    const std::uint8_t alpha = hasTrns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
    pic.palette.push_back(
        {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue, alpha});
  }
  // The rows as stored, then unpacked to one index a byte.
  std::size_t size = 0;
  Check(spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size), "size");
  std::vector<std::uint8_t> packed(size);
  Check(spng_decode_image(ctx, packed.data(), size, SPNG_FMT_PNG, 0), "image data");
  const int depth = ihdr.bit_depth;
  // Each row starts on a fresh byte, so the size divides evenly: 5 pixels of 2 bits are 10 bits
  // and take 2 bytes. The height is not 0, as CheckDimensions has passed it.
  const std::size_t rowBytes = size / ihdr.height;
  pic.indexes.resize(std::size_t{ihdr.width} * ihdr.height);
  for (std::size_t y = 0; y < ihdr.height; ++y) {
    const std::uint8_t* row = packed.data() + y * rowBytes;
    for (std::size_t x = 0; x < ihdr.width; ++x) {
      const std::size_t bit = x * static_cast<std::size_t>(depth);
      // The leftmost pixel sits in the highest bits of its byte. At depth 2, pixel 5 begins at bit
      // 10: byte 1, shift 8 - 2 - 2 = 4, mask 3. At depth 8 the shift is 0 and the mask 255.
      const int shift = 8 - depth - static_cast<int>(bit % 8);
      pic.indexes[y * ihdr.width + x] =
          static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
    }
  }
  // A palette may hold fewer colours than the depth can number, such as 10 at 4 bits, where 10 to
  // 15 could still be stored. Refusing them here means FillFromIndexes never has to put black in
  // their place.
  if (std::any_of(pic.indexes.begin(), pic.indexes.end(),
                  [&](std::uint8_t k) { return k >= pic.palette.size(); })) {
    FailPicture("bad PNG (a pixel's index lies outside its palette)");
  }
  FillFromIndexes(pic);
}

void ReadColours(spng_ctx* ctx, const spng_ihdr& ihdr, Picture& pic) {
  const std::size_t count = std::size_t{ihdr.width} * ihdr.height;
  pic.pixels.resize(count);
  std::size_t size = 0;
  if (ihdr.bit_depth < 16) {
    Check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size), "size");
    // The decoder writes straight into the pixels, so the size must match the buffer exactly, and
    // Rgba must stay four bytes in the order r, g, b, a.
    if (size != count * 4) FailPicture("bad PNG (unexpected image size)");
    Check(spng_decode_image(ctx, pic.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
          "image data");
    return;
  }
  // 16-bit levels keep their nearest 6-bit level.
  Check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA16, &size), "size");
  if (size != count * 8) FailPicture("bad PNG (unexpected image size)");
  std::vector<std::uint16_t> deep(count * 4);
  Check(spng_decode_image(ctx, deep.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS), "image data");
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t* p = &deep[4 * i];
    // Alpha needs no 6-bit care, only its side of the half that IsTransparent tests: 32767 becomes
    // 127 and 32768 becomes 128.
    pic.pixels[i] = {Level8Of16(p[0]), Level8Of16(p[1]), Level8Of16(p[2]),
                     static_cast<std::uint8_t>((p[3] * 255 + 32767) / 65535)};
  }
}

}  // namespace

Picture ReadPng(std::span<const std::uint8_t> bytes) {
  SpngPtr ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) FailPicture("out of memory");
  // A wrong checksum ends the reading even in a chunk that is not critical, so damaged
  // transparency is not silently dropped.
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  // The limits must be set before spng_get_ihdr starts reading chunks. The first is for one chunk,
  // the second for all that are kept.
  spng_set_chunk_limits(ctx.get(), bytes.size() + InflatedChunkBytes,
                        bytes.size() + InflatedChunkBytes);
  Check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), "header");
  spng_ihdr ihdr{};
  Check(spng_get_ihdr(ctx.get(), &ihdr), "header");
  // Must come before the casts to int and the buffers below, which rely on sides of 1 to 65535.
  CheckDimensions(ihdr.width, ihdr.height);

  Picture pic;
  pic.width = static_cast<int>(ihdr.width);
  pic.height = static_cast<int>(ihdr.height);
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
    ReadIndexes(ctx.get(), ihdr, pic);
  } else {
    ReadColours(ctx.get(), ihdr, pic);
  }
  return pic;
}

std::vector<std::uint8_t> WritePng(const IndexedPicture& picture, int scale) {
  const auto w = static_cast<std::size_t>(picture.width * scale);
  const auto h = static_cast<std::size_t>(picture.height * scale);
  std::vector<std::uint8_t> image(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      // Integer division repeats each pixel: at scale 3, columns 0 to 2 come from pixel 0 and
      // column 3 from pixel 1.
      image[y * w + x] = picture.pixels[(y / static_cast<std::size_t>(scale)) *
                                            static_cast<std::size_t>(picture.width) +
                                        x / static_cast<std::size_t>(scale)];
    }
  }
  SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) FailPicture("out of memory");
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
  if (picture.transparent) {
    // Every entry up to the transparent one opaque but it.
    spng_trns trns{};
    const auto t = static_cast<std::size_t>(*picture.transparent);
    // The index must be 0 to 255. For 3, entries 0 to 2 are 255, entry 3 is 0 and four are
    // written; those after it are opaque by the format.
    trns.n_type3_entries = static_cast<std::uint32_t>(t + 1);
    std::fill_n(trns.type3_alpha, t, 255);
    trns.type3_alpha[t] = 0;
    spng_set_trns(ctx.get(), &trns);
  }
  const int status =
      spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (status != 0) FailPicture(std::string("cannot write PNG (") + spng_strerror(status) + ")");
  std::size_t size = 0;
  int error = 0;
  // The buffer now belongs to this function, not to the context, so it is copied and then released
  // with free.
  void* out = spng_get_png_buffer(ctx.get(), &size, &error);
  if (out == nullptr) FailPicture(std::string("cannot write PNG (") + spng_strerror(error) + ")");
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(out),
                                  static_cast<std::uint8_t*>(out) + size);
  std::free(out);
  return bytes;
}

}  // namespace morvin
