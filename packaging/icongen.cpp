// The program's icons, drawn from the toolbar picture in the default palette: at 16 pixels the
// brush button as the toolbar shows it, its frame and its art; larger, a grey panel inside a
// transparent margin with the brush button (and from 64 pixels four of the toolbar's buttons) over
// a colour strip. The hicolor PNGs, an SVG, and the window's icon as an include of RGBA bytes.
//
//   icongen <TOOLS.ICO> <icon theme dir> <window icon include>

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/bsv.h"
#include "formats/palette.h"

using namespace morvin;

namespace fs = std::filesystem;

namespace {

constexpr int Sizes[] = {16, 32, 48, 64, 128, 256, 512};
constexpr int WindowIconSize = 64;
constexpr int SvgSize = 64;

// The toolbar's buttons are squares of 20 pixels in two columns, neighbours sharing a side.
constexpr int ButtonSide = 20, ButtonStep = 19;
struct Button {
  int column, row;
};
constexpr Button Brush{1, 0};
// From 64 pixels: the brush, the circle, the line and the box.
constexpr std::array<Button, 4> Four = {{{1, 0}, {0, 1}, {1, 2}, {0, 2}}};

constexpr int Black = 0, White = 15, LightGrey = 7, DarkGrey = 8;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

struct Toolbar {
  std::vector<std::uint8_t> block;
  int width = 0, height = 0;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
      throw std::runtime_error("TOOLS.ICO too small");
    return block[BlockHeaderBytes + static_cast<std::size_t>(y * width + x)];
  }
};

// Palette indexes, -1 transparent.
struct Icon {
  int side;
  std::vector<int> pixels;
  explicit Icon(int s) : side(s), pixels(static_cast<std::size_t>(s * s), -1) {}
  int& At(int x, int y) { return pixels[static_cast<std::size_t>(y * side + x)]; }
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * side + x)]; }
  void Fill(int x0, int y0, int x1, int y1, int colour) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) At(x, y) = colour;
    }
  }
};

// A button of the toolbar in the square of `side` at (x0, y0): its frame, and inside the art
// at the largest whole scale that fits, centred (squeezed when not even one does).
void DrawButton(Icon& icon, const Toolbar& tools, Button button, int x0, int y0, int side) {
  const int frame = std::max(1, side / 20), inside = side - 2 * frame;
  icon.Fill(x0, y0, x0 + side, y0 + side, White);
  icon.Fill(x0 + frame, y0 + frame, x0 + side - frame, y0 + side - frame, Black);
  const int artX = button.column * ButtonStep + 1, artY = button.row * ButtonStep + 1;
  constexpr int ArtSide = ButtonSide - 2;
  int left = ArtSide, right = -1, top = ArtSide, bottom = -1;
  for (int y = 0; y < ArtSide; ++y) {
    for (int x = 0; x < ArtSide; ++x) {
      if (tools.At(artX + x, artY + y) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) throw std::runtime_error("a button of TOOLS.ICO has no picture");
  const int width = right - left + 1, height = bottom - top + 1;
  // Clear of the frame once there is room for it, as on the toolbar.
  const int room = inside - (inside >= 20 ? 2 * (inside / 10) : 0);
  const int scale = std::min(room / width, room / height);
  const auto art = [&](int x, int y) { return tools.At(artX + x, artY + y) == 0 ? Black : White; };
  if (scale == 0) {
    for (int y = 0; y < inside; ++y) {
      for (int x = 0; x < inside; ++x) {
        icon.At(x0 + frame + x, y0 + frame + y) = art(x * ArtSide / inside, y * ArtSide / inside);
      }
    }
    return;
  }
  const int fromX = x0 + frame + (inside - width * scale) / 2;
  const int fromY = y0 + frame + (inside - height * scale) / 2;
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x) {
      icon.At(fromX + x, fromY + y) = art(left + x / scale, top + y / scale);
    }
  }
}

// Larger: the panel with rounded corners, the buttons, and the colour strip of colours 1 to 14.
Icon Large(const Toolbar& tools, int side) {
  Icon icon(side);
  const int margin = side / 16, unit = std::max(1, side / 32);
  const int lo = margin, hi = side - margin;
  icon.Fill(lo, lo, hi, hi, DarkGrey);
  icon.Fill(lo + unit, lo + unit, hi - unit, hi - unit, LightGrey);
  for (int d = 0; d < unit; ++d) {  // the corners cut off
    for (int e = 0; d + e < unit; ++e) {
      for (const int x : {lo + d, hi - 1 - d}) {
        for (const int y : {lo + e, hi - 1 - e}) icon.At(x, y) = -1;
      }
    }
  }
  const int inLo = lo + 2 * unit, inHi = hi - 2 * unit, inside = inHi - inLo;
  const int strip = std::max(2 * unit, inside / 6);
  const int stripTop = inHi - strip;
  constexpr int StripColours = 14;
  for (int x = inLo; x < inHi; ++x) {
    const int colour = 1 + (x - inLo) * StripColours / inside;
    icon.Fill(x, stripTop, x + 1, inHi, colour);
  }
  const int room = stripTop - unit - inLo;
  if (side < 64) {
    DrawButton(icon, tools, Brush, inLo + (inside - room) / 2, inLo, room);
  } else {
    const int button = (room - unit) / 2;
    const int x0 = inLo + (inside - (2 * button + unit)) / 2;
    for (std::size_t i = 0; i < Four.size(); ++i) {
      const int column = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
      DrawButton(icon, tools, Four[i], x0 + column * (button + unit), inLo + row * (button + unit),
                 button);
    }
  }
  return icon;
}

Icon Draw(const Toolbar& tools, int side) {
  if (side > 16) return Large(tools, side);
  Icon icon(side);
  DrawButton(icon, tools, Brush, 0, 0, side);
  return icon;
}

struct Rgba8 {
  std::uint8_t r, g, b, a;
};

Rgba8 Colour(int index) {
  if (index < 0) return {0, 0, 0, 0};
  const Rgb& c = DefaultPalette()[static_cast<std::size_t>(index)];
  return {static_cast<std::uint8_t>(Level8(c.r)), static_cast<std::uint8_t>(Level8(c.g)),
          static_cast<std::uint8_t>(Level8(c.b)), 255};
}

std::vector<std::uint8_t> RgbaBytes(const Icon& icon) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(icon.pixels.size() * 4);
  for (const int index : icon.pixels) {
    const Rgba8 c = Colour(index);
    bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
  }
  return bytes;
}

std::string Png(const Icon& icon) {
  using SpngPtr = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;
  SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) throw std::runtime_error("out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = ihdr.height = static_cast<std::uint32_t>(icon.side);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  std::vector<std::uint8_t> image = RgbaBytes(icon);
  if (const int status = spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG,
                                           SPNG_ENCODE_FINALIZE)) {
    throw std::runtime_error(std::string("PNG: ") + spng_strerror(status));
  }
  std::size_t size = 0;
  int error = 0;
  const std::unique_ptr<void, decltype(&std::free)> out(
      spng_get_png_buffer(ctx.get(), &size, &error), std::free);
  if (!out) throw std::runtime_error(std::string("PNG: ") + spng_strerror(error));
  return {static_cast<const char*>(out.get()), size};
}

std::string Hex(int index) {
  const Rgba8 c = Colour(index);
  std::ostringstream hex;
  hex << '#' << std::hex;
  for (const int v : {c.r, c.g, c.b}) hex << (v >> 4) << (v & 15);
  return hex.str();
}

// One rectangle per run of a colour in a row; the margin left out.
std::string Svg(const Icon& icon) {
  const int side = icon.side;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << side << "\" height=\"" << side
      << "\" viewBox=\"0 0 " << side << ' ' << side << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side;) {
      const int colour = icon.At(x, y);
      int end = x + 1;
      while (end < side && icon.At(end, y) == colour) ++end;
      if (colour >= 0) {
        svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
            << "\" height=\"1\" fill=\"" << Hex(colour) << "\"/>\n";
      }
      x = end;
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

std::string WindowIconInclude(const Icon& icon) {
  std::ostringstream inc;
  inc << "// Made by icongen from TOOLS.ICO: the window's icon, RGBA row by row.\n"
      << "constexpr int WindowIconSide = " << icon.side << ";\n"
      << "constexpr unsigned char WindowIconRgba[] = {";
  const std::vector<std::uint8_t> bytes = RgbaBytes(icon);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    inc << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ',';
  }
  inc << "\n};\n";
  return inc.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: icongen TOOLS.ICO THEME_DIR WINDOW_ICON_INC\n";
    return 2;
  }
  try {
    Toolbar tools;
    tools.block.resize(BlockHeaderBytes + 64000);
    LoadBsvData(ReadAll(argv[1]), tools.block);
    tools.width = BlockWidth(tools.block);
    tools.height = BlockHeight(tools.block);
    const fs::path theme = argv[2];
    for (const int size : Sizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      WriteAll(theme / name / "apps" / "morvin.png", Png(Draw(tools, size)));
    }
    WriteAll(theme / "scalable" / "apps" / "morvin.svg", Svg(Draw(tools, SvgSize)));
    WriteAll(argv[3], WindowIconInclude(Draw(tools, WindowIconSize)));
  } catch (const std::exception& e) {
    std::cerr << "icongen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
