#pragma once

// GIF files built for tests, with an LZW encoder of their own for crafted streams, and giflib's
// reading of a file to compare with.

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvin {

namespace giftest {

using Bytes = std::vector<std::uint8_t>;

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Codes packed from the lowest bit of each byte upward.
class CodeWriter {
 public:
  void put(int code, int width) {
    acc_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  Bytes bytes() const {
    Bytes b = out_;
    if (bits_ > 0) b.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
    return b;
  }

 private:
  Bytes out_;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

// Follows the code width exactly as a decoder does: the width grows once the decoder's next
// free entry reaches 2 to the power of the width, up to 12 bits; the first code after a clear
// code makes no entry.
class CodeWidth {
 public:
  explicit CodeWidth(int m) : m_(m) { reset(); }
  int width() const { return width_; }
  int next() const { return next_; }
  void reset() {
    width_ = m_ + 1;
    next_ = (1 << m_) + 2;
    previous_ = false;
  }
  // After the decoder has taken a code.
  void took(int code) {
    if (code == (1 << m_)) {
      reset();
      return;
    }
    if (previous_ && next_ < 4096) {
      ++next_;
      if (next_ >= (1 << width_) && width_ < 12) ++width_;
    }
    previous_ = true;
  }

 private:
  int m_;
  int width_ = 0, next_ = 0;
  bool previous_ = false;
};

struct LzwOptions {
  bool clearFirst = true;
  bool endCode = true;
  bool clearWhenFull = true;  // false: the table stays full and coding goes on (deferred clear)
};

// A plain greedy LZW encoder as the GIF standard describes it.
inline Bytes LzwEncode(std::span<const std::uint8_t> pixels, int m, LzwOptions opt = {}) {
  const int clear = 1 << m;
  const int end = clear + 1;
  CodeWriter w;
  CodeWidth width(m);
  auto emit = [&](int code) {
    w.put(code, width.width());
    width.took(code);
  };
  std::unordered_map<std::uint32_t, int> dict;
  dict.reserve(8192);
  int free = clear + 2;
  if (opt.clearFirst) emit(clear);
  if (!pixels.empty()) {
    int cur = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const std::uint32_t key = static_cast<std::uint32_t>(cur) << 12 | pixels[i];
      auto it = dict.find(key);
      if (it != dict.end()) {
        cur = it->second;
        continue;
      }
      emit(cur);
      if (free < 4096) {
        dict[key] = free++;
      } else if (opt.clearWhenFull) {
        emit(clear);
        dict.clear();
        free = clear + 2;
      }
      cur = pixels[i];
    }
    emit(cur);
  }
  if (opt.endCode) emit(end);
  return w.bytes();
}

// The parts of a GIF file, written in order.
struct GifLayout {
  std::string signature = "GIF87a";
  int screenWidth = 320, screenHeight = 200;
  int screenFlags = -1;  // -1: from the global table (bit 7 and its size)
  int background = 0;
  std::vector<Colour> globalTable;
  std::vector<Bytes> extensions;  // whole blocks, 0x21 included
  int left = 0, top = 0, width = 1, height = 1;
  int imageFlags = -1;  // -1: interlace bit and the local table's bit and size
  bool interlaced = false;
  std::vector<Colour> localTable;
  int minCodeSize = 2;
  Bytes data;  // the LZW stream
  int subBlock = 255;
  bool terminator = true;
  bool trailer = true;
};

inline int TableBits(std::size_t entries) {
  int s = 0;
  while ((std::size_t{2} << s) < entries) ++s;
  return s;
}

inline Bytes BuildGif(const GifLayout& g) {
  Bytes out(g.signature.begin(), g.signature.end());
  auto word = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  auto table = [&](const std::vector<Colour>& t) {
    for (const Colour& c : t) out.insert(out.end(), {c.r, c.g, c.b});
  };
  word(g.screenWidth);
  word(g.screenHeight);
  int flags = g.screenFlags;
  if (flags < 0) flags = g.globalTable.empty() ? 0 : 0x80 | 0x70 | TableBits(g.globalTable.size());
  out.push_back(static_cast<std::uint8_t>(flags));
  out.push_back(static_cast<std::uint8_t>(g.background));
  out.push_back(0);
  table(g.globalTable);
  for (const Bytes& e : g.extensions) out.insert(out.end(), e.begin(), e.end());
  out.push_back(0x2C);
  word(g.left);
  word(g.top);
  word(g.width);
  word(g.height);
  int iflags = g.imageFlags;
  if (iflags < 0) {
    iflags = g.interlaced ? 0x40 : 0;
    if (!g.localTable.empty()) iflags |= 0x80 | TableBits(g.localTable.size());
  }
  out.push_back(static_cast<std::uint8_t>(iflags));
  table(g.localTable);
  out.push_back(static_cast<std::uint8_t>(g.minCodeSize));
  for (std::size_t at = 0; at < g.data.size();) {
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(g.subBlock), g.data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), g.data.begin() + static_cast<std::ptrdiff_t>(at),
               g.data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  if (g.terminator) out.push_back(0);
  if (g.trailer) out.push_back(0x3B);
  return out;
}

// n colours, each distinct.
inline std::vector<Colour> Ramp(int n) {
  std::vector<Colour> t;
  for (int i = 0; i < n; ++i) {
    t.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                 static_cast<std::uint8_t>((i * 37) & 0xFF)});
  }
  return t;
}

// The rows of an interlaced image in the order they are stored: 0, 8, ...; 4, 12, ...;
// 2, 6, ...; 1, 3, ...
inline std::vector<int> InterlacedRowOrder(int height) {
  std::vector<int> rows;
  const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = first[pass]; y < height; y += step[pass]) rows.push_back(y);
  }
  return rows;
}

// A whole image of the given pixels, coded with the encoder above.
inline GifLayout ImageLayout(int width, int height, const Bytes& pixels, std::vector<Colour> table,
                             int m) {
  GifLayout g;
  g.width = width;
  g.height = height;
  g.globalTable = std::move(table);
  g.minCodeSize = m;
  g.data = LzwEncode(pixels, m);
  return g;
}

// Pixels of a pattern that repeats little: a small generator, so that files stay alike run by
// run.
inline Bytes Noise(std::size_t n, int colours, std::uint32_t seed = 1) {
  Bytes px(n);
  for (auto& v : px) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>((seed >> 16) % static_cast<std::uint32_t>(colours));
  }
  return px;
}

// giflib's reading of a file: the first image, rows in picture order, and its colours (the
// local table when it has one, else the global one).
struct Reference {
  int width = 0, height = 0;
  Bytes raster;
  std::vector<Colour> colours;
};

inline Reference GiflibDecode(const Bytes& file) {
  struct Source {
    const Bytes* bytes;
    std::size_t at;
  } src{&file, 0};
  auto read = [](GifFileType* gif, GifByteType* buf, int n) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t left = s->bytes->size() - s->at;
    const std::size_t k = std::min(left, static_cast<std::size_t>(n));
    std::copy_n(s->bytes->begin() + static_cast<std::ptrdiff_t>(s->at), k, buf);
    s->at += k;
    return static_cast<int>(k);
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&src, read, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot open the file");
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error("giflib cannot read the file");
  }
  const SavedImage& image = gif->SavedImages[0];
  Reference ref;
  ref.width = image.ImageDesc.Width;
  ref.height = image.ImageDesc.Height;
  ref.raster.assign(image.RasterBits,
                    image.RasterBits + static_cast<std::ptrdiff_t>(ref.width) * ref.height);
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (map != nullptr) {
    for (int i = 0; i < map->ColorCount; ++i) {
      const GifColorType& c = map->Colors[i];
      ref.colours.push_back({c.Red, c.Green, c.Blue});
    }
  }
  DGifCloseFile(gif, &error);
  return ref;
}

inline std::int32_t Packed(const Colour& c) {
  return c.r / 4 + 256 * (c.g / 4) + 65536 * (c.b / 4);
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no file " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The GIF files of tests/loadsave/gif/, made by other programs.
inline std::filesystem::path FixtureDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "loadsave" / "gif";
}

}  // namespace giftest

}  // namespace morvin
