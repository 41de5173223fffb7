#pragma once

// morvin-convert run in-process in a scratch directory of its own, and the files it is given.

#include <spng.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/palettetext.h"
#include "convert/picture.h"
#include "formats/bsv.h"
#include "formats/palette.h"
#include "harness/tempdir.h"

namespace morvin {

namespace convert_run {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory that is the current one while the object lives.
class Scratch {
 public:
  Scratch() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~Scratch() { fs::current_path(previous_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return dir_.path(); }

 private:
  fs::path previous_;
  TempDir dir_{"morvin-convert-"};
};

struct Result {
  int status = -1;
  std::string out, err;
};

// The converter with these arguments, `input` on its standard input.
inline Result Convert(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Result r;
  r.status = RunConvert(args, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// An RGBA PNG of the pixels, row by row.
inline Bytes RgbaPng(int w, int h, const std::vector<Rgba>& pixels) {
  Bytes raw;
  for (const Rgba& p : pixels) raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(w);
  ihdr.height = static_cast<std::uint32_t>(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  if (spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    spng_ctx_free(ctx);
    throw std::runtime_error("spng_encode_image");
  }
  std::size_t size = 0;
  int error = 0;
  auto* data = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
  Bytes png(data, data + size);
  std::free(data);
  spng_ctx_free(ctx);
  return png;
}

// The colour of entry i of a palette in 8-bit levels.
inline Rgba Colour8(PackedColor c) {
  const ColourLevels l = SplitColour(c);
  return {static_cast<std::uint8_t>(Level8(l.red)), static_cast<std::uint8_t>(Level8(l.green)),
          static_cast<std::uint8_t>(Level8(l.blue)), 255};
}

inline Bytes PalFile(const std::array<PackedColor, 256>& pal) {
  Bytes b;
  WritePaletteSlots(b, pal);
  return b;
}

// 256 distinct colours, entry 0 black.
inline std::array<PackedColor, 256> DistinctPalette() {
  std::array<PackedColor, 256> pal{};
  for (int i = 0; i < 256; ++i) {
    pal[static_cast<std::size_t>(i)] = PackColour(i % 16 * 4, i / 16 * 4, (i * 5) % 64);
  }
  pal[0] = 0;
  return pal;
}

// w x h pixels of the palette's colours in a fixed pseudo-random order; with holes, about one in
// five is transparent.
inline std::vector<Rgba> Noise(int w, int h, std::uint32_t seed, bool holes = false) {
  const auto pal = DistinctPalette();
  std::vector<Rgba> px;
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    Rgba c = Colour8(pal[seed >> 24]);
    if (holes && (seed >> 8) % 5 == 0) c.a = 0;
    px.push_back(c);
  }
  return px;
}

// The reason a palette file of this kind is refused, empty when it is read.
inline std::string ReadError(const Bytes& bytes, PaletteKind kind) {
  try {
    ReadPalette(bytes, kind);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

// The BSV's data bytes.
inline Bytes BsvData(const Bytes& file) {
  Bytes data(BsvMaxData);
  data.resize(LoadBsvData(file, data));
  return data;
}

}  // namespace convert_run

}  // namespace morvin
