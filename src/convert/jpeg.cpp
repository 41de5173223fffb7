// libjpeg, whose errors end in a jump back to the reader.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h after the standard headers, and jerror.h after it: each needs the types before.
#include <jerror.h>
#include <jpeglib.h>

#include "convert/picturefile.h"

namespace morvin {

namespace {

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

// A warning is a damaged file, which libjpeg would otherwise fill with grey: all but the end of
// the file coming before its end marker, which leaves every pixel whole (the entropy decoder
// warns of its own when data are missing as well).
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code != JWRN_JPEG_EOF) JpegExit(info);
}

// The orientation of an Exif block (APP1): 1 as stored, up to 8; 1 when there is none.
int ExifOrientation(const jpeg_saved_marker_ptr markers) {
  for (jpeg_saved_marker_ptr m = markers; m != nullptr; m = m->next) {
    const std::span<const std::uint8_t> d(m->data, m->data_length);
    if (m->marker != JPEG_APP0 + 1 || d.size() < 14 || std::memcmp(d.data(), "Exif\0\0", 6) != 0) {
      continue;
    }
    const std::span<const std::uint8_t> tiff = d.subspan(6);
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    auto get = [&](std::size_t at, int n) -> std::uint32_t {
      if (at > tiff.size() || static_cast<std::size_t>(n) > tiff.size() - at) return 0;
      std::uint32_t v = 0;
      for (int k = 0; k < n; ++k) {
        const std::uint32_t byte = tiff[at + static_cast<std::size_t>(k)];
        v |= little ? byte << (8 * k) : byte << (8 * (n - 1 - k));
      }
      return v;
    };
    const std::size_t ifd = get(4, 4);
    const std::uint32_t entries = get(ifd, 2);
    for (std::uint32_t e = 0; e < entries; ++e) {
      const std::size_t at = ifd + 2 + 12 * std::size_t{e};
      if (at + 12 > tiff.size()) break;
      if (get(at, 2) == 0x0112 && get(at + 2, 2) == 3) {
        const std::uint32_t v = get(at + 8, 2);
        return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
      }
    }
  }
  return 1;
}

// Stored pixels shown upright: the stored picture mirrored and turned as its Exif tag says.
void Orient(Picture& pic, int orientation) {
  if (orientation == 1) return;
  const auto w = static_cast<std::size_t>(pic.width), h = static_cast<std::size_t>(pic.height);
  const bool turned = orientation >= 5;
  const std::size_t outWidth = turned ? h : w;
  std::vector<Rgba> out(pic.pixels.size());
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      std::size_t ox = x, oy = y;
      switch (orientation) {
        case 2:
          ox = w - 1 - x;
          break;
        case 3:
          ox = w - 1 - x;
          oy = h - 1 - y;
          break;
        case 4:
          oy = h - 1 - y;
          break;
        case 5:
          ox = y;
          oy = x;
          break;
        case 6:
          ox = h - 1 - y;
          oy = x;
          break;
        case 7:
          ox = h - 1 - y;
          oy = w - 1 - x;
          break;
        default:
          ox = y;
          oy = w - 1 - x;
          break;
      }
      out[oy * outWidth + ox] = pic.pixels[y * w + x];
    }
  }
  pic.pixels = std::move(out);
  if (turned) std::swap(pic.width, pic.height);
}

// CMYK as decoded (Adobe's files store it inverted) to RGB.
void CmykToRgb(Picture& pic, bool inverted) {
  for (Rgba& p : pic.pixels) {
    int c = p.r, m = p.g, y = p.b, k = p.a;
    if (!inverted) {
      c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    }
    auto level = [k](int v) { return static_cast<std::uint8_t>((v * k + 127) / 255); };
    p = {level(c), level(m), level(y), 255};
  }
}

struct Decoded {
  int orientation = 1;
  bool cmyk = false, inverted = false;
};

// Decodes into `pic`; false with the reason in `failure`. The dimensions are checked before
// any pixel memory is taken (`failure` stays empty then). Nothing with a destructor is made
// between the jump's setting and the jumps back to it.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, std::optional<FitSize> fit, Picture& pic,
                Decoded& got, std::string& failure) {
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
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  got.orientation = ExifOrientation(info.marker_list);
  if (fit && info.image_width > 0 && info.image_height > 0 && info.image_width <= MaxPictureSide &&
      info.image_height <= MaxPictureSide) {
    // The fewest eighths that still give the picture its fitted size, upright as it is shown.
    const bool turned = got.orientation >= 5;
    const auto upright = [turned](int w, int h) { return turned ? FitSize{h, w} : FitSize{w, h}; };
    const FitSize shown =
        upright(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    const FitSize wanted = FittedSize(shown.width, shown.height, fit->width, fit->height);
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
      jpeg_calc_output_dimensions(&info);
      const FitSize scaled =
          upright(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
      if (scaled.width >= wanted.width && scaled.height >= wanted.height &&
          FittedSize(scaled.width, scaled.height, fit->width, fit->height) == wanted) {
        break;
      }
    }
  }
  jpeg_calc_output_dimensions(&info);
  const std::size_t w = info.output_width, h = info.output_height;
  pic.width = static_cast<int>(std::min<std::size_t>(w, MaxPictureSide + 1));
  pic.height = static_cast<int>(std::min<std::size_t>(h, MaxPictureSide + 1));
  if (w == 0 || h == 0 || w > MaxPictureSide || h > MaxPictureSide || w * h > MaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  got.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  got.inverted = info.saw_Adobe_marker != 0;
  // CMYK comes as four bytes a pixel, converted once the picture is whole.
  info.out_color_space = got.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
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

}  // namespace

Picture ReadJpeg(std::span<const std::uint8_t> bytes, std::optional<FitSize> fit) {
  Picture pic;
  Decoded got;
  std::string failure;
  if (DecodeJpeg(bytes, fit, pic, got, failure)) {
    if (got.cmyk) CmykToRgb(pic, got.inverted);
    Orient(pic, got.orientation);
    return pic;
  }
  if (failure.empty()) {
    CheckDimensions(static_cast<std::size_t>(pic.width), static_cast<std::size_t>(pic.height));
  }
  FailPicture("bad JPEG (" + failure + ")");
}

}  // namespace morvin
