// The menu icons, drawn from the toolbar picture: the brush button as the toolbar shows it,
// its art in a frame of colour 15, at every hicolor size and as SVG.
//
//   icongen <TOOLS.ICO> <icon theme dir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/picture.h"
#include "formats/bsv.h"
#include "formats/palette.h"

using namespace morvin;

namespace fs = std::filesystem;

namespace {

// The brush button's inside in the toolbar picture (x 20..38, y 1..18).
constexpr int ButtonLeft = 20, ButtonTop = 1, ButtonRight = 38, ButtonBottom = 18;
constexpr int Side = 16;  // the smallest icon: the art at one pixel a pixel, with its frame
constexpr int Frame = 15;
constexpr int Sizes[] = {16, 32, 48, 64, 128, 256};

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

// The 16 x 16 icon: the art of the button centred in a square of 14, framed.
IndexedPicture Icon(const std::vector<std::uint8_t>& toolsIco) {
  std::vector<std::uint8_t> block(BlockHeaderBytes + 64000);
  LoadBsvData(toolsIco, block);
  const int width = BlockWidth(block);
  const auto pixel = [&](int x, int y) {
    return block[BlockHeaderBytes + static_cast<std::size_t>(y * width + x)];
  };
  int left = ButtonRight, right = ButtonLeft, top = ButtonBottom, bottom = ButtonTop;
  for (int y = ButtonTop; y <= ButtonBottom; ++y) {
    for (int x = ButtonLeft; x <= ButtonRight; ++x) {
      if (pixel(x, y) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  constexpr int Inside = Side - 2;
  if (right - left >= Inside || bottom - top >= Inside) {
    throw std::runtime_error("the brush button's art is larger than the icon");
  }
  const int fromX = left - (Inside - (right - left + 1)) / 2;
  const int fromY = top - (Inside - (bottom - top + 1)) / 2;
  IndexedPicture icon;
  icon.width = icon.height = Side;
  icon.pixels.assign(Side * Side, Frame);
  for (int y = 1; y < Side - 1; ++y) {
    for (int x = 1; x < Side - 1; ++x) {
      icon.pixels[static_cast<std::size_t>(y * Side + x)] = pixel(fromX + x - 1, fromY + y - 1);
    }
  }
  const auto& palette = DefaultPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    icon.palette[i] = PackColour(palette[i].r, palette[i].g, palette[i].b);
  }
  return icon;
}

std::string Hex(PackedColor colour) {
  const ColourLevels c = SplitColour(colour);
  std::ostringstream hex;
  hex << '#' << std::hex;
  for (int level : {c.red, c.green, c.blue}) {
    const int v = Level8(level);
    hex << (v >> 4) << (v & 15);
  }
  return hex.str();
}

// One square per pixel, a run of a colour as one rectangle.
std::string Svg(const IndexedPicture& icon) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Side << "\" height=\"" << Side
      << "\" viewBox=\"0 0 " << Side << ' ' << Side << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side;) {
      const auto colour = icon.pixels[static_cast<std::size_t>(y * Side + x)];
      int end = x + 1;
      while (end < Side && icon.pixels[static_cast<std::size_t>(y * Side + end)] == colour) ++end;
      svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
          << "\" height=\"1\" fill=\"" << Hex(icon.palette[colour]) << "\"/>\n";
      x = end;
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: icongen TOOLS.ICO THEME_DIR\n";
    return 2;
  }
  try {
    const IndexedPicture icon = Icon(ReadAll(argv[1]));
    const fs::path theme = argv[2];
    for (int size : Sizes) {
      const std::vector<std::uint8_t> png = WritePng(icon, size / Side);
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      WriteAll(theme / name / "apps" / "morvin.png", std::string(png.begin(), png.end()));
    }
    WriteAll(theme / "scalable" / "apps" / "morvin.svg", Svg(icon));
  } catch (const std::exception& e) {
    std::cerr << "icongen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
