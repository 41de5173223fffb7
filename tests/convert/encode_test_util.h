#pragma once

// Pictures made by libspng and libjpeg, for the converter's tests and benchmarks.

#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
// jpeglib.h after the standard headers: it needs their types.
#include <jpeglib.h>

namespace morvin {

namespace encode {

using Bytes = std::vector<std::uint8_t>;

// A PNG of the rows as the colour type and depth store them (16-bit levels in the host's byte
// order), with one text chunk of `textBytes` letters, compressed when `zipped`.
inline Bytes Png(int width, int height, int colourType, int depth, Bytes image,
                 std::size_t textBytes = 0, bool zipped = false) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = static_cast<std::uint8_t>(depth);
  ihdr.color_type = static_cast<std::uint8_t>(colourType);
  spng_set_ihdr(ctx, &ihdr);
  std::string text(textBytes, 'x');
  spng_text chunk{};
  std::strcpy(chunk.keyword, "Comment");
  chunk.type = zipped ? SPNG_ZTXT : SPNG_TEXT;
  chunk.length = text.size();
  chunk.text = text.data();
  if (textBytes > 0) spng_set_text(ctx, &chunk, 1);
  const int status =
      spng_encode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  int error = 0;
  auto* out = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
  spng_ctx_free(ctx);
  if (status != 0 || out == nullptr) throw std::runtime_error("spng_encode_image");
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A JPEG of three (RGB) or four (CMYK) bytes a pixel, every channel at full resolution; Adobe's
// marker (under which CMYK is stored inverted) only when `adobe` is set.
inline Bytes Jpeg(int width, int height, const Bytes& samples, bool cmyk, int quality,
                  bool adobe = true) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  info.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * (cmyk ? 4 : 3);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

// RGB rows of a photo-like picture: smooth colour fields, `stretch` times as wide, with grain,
// so that most 6-bit colours differ.
inline Bytes PhotoRgb(int width, int height, double stretch) {
  Bytes rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      auto level = [&](double v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + grain, 0, 255));
      };
      rgb.push_back(level(128 + 120 * std::sin((x / 37.0 + y / 53.0) / stretch)));
      rgb.push_back(level(128 + 110 * std::cos((x / 23.0 - y / 31.0) / stretch)));
      rgb.push_back(level(40 + 200.0 * y / (height - 1)));
    }
  }
  return rgb;
}

}  // namespace encode

}  // namespace morvin
