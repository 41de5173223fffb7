// The toolbar picture as the build makes it: the main loop highlights a button by a fill from
// its seed in colour 7 and removes the highlight by fills from its reset seeds, both bounded by
// colour 15, so every button must be a closed region of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/screen.h"

namespace morvin {

namespace {

struct Button {
  const char* name;
  int x1, y1, x2, y2;  // inclusive area
  int seedX, seedY;    // highlight seed
  int resetY;          // row of the seed the unhighlighting fill starts from
};

constexpr std::array<Button, 16> Buttons{{
    {"L1", 1, 1, 18, 18, 1, 1, 1},
    {"L2", 1, 20, 18, 37, 1, 20, 20},
    {"L3", 1, 39, 18, 56, 1, 39, 39},
    {"L4", 1, 58, 18, 75, 1, 58, 58},
    {"L5", 1, 77, 18, 94, 1, 77, 77},
    {"L6", 1, 96, 18, 112, 1, 96, 96},
    {"L7", 1, 114, 18, 130, 1, 114, 115},
    {"L8", 1, 132, 18, 148, 1, 132, 134},
    {"R1", 20, 1, 38, 18, 20, 1, 1},
    {"R2", 20, 20, 38, 37, 20, 20, 20},
    {"R3", 20, 39, 38, 56, 20, 39, 39},
    {"R4", 20, 58, 38, 75, 20, 58, 58},
    {"R5", 20, 77, 38, 94, 20, 77, 77},
    {"R6", 20, 96, 38, 112, 20, 96, 96},
    {"R7", 20, 114, 38, 130, 20, 114, 115},
    {"R8", 20, 132, 38, 148, 20, 132, 134},
}};

struct Toolbar {
  std::vector<std::uint8_t> file;
  int width = 0, height = 0;
  int at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;  // the screen around it is black
    return file[static_cast<std::size_t>(11 + y * width + x)];
  }
};

int Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

Toolbar LoadToolbar() {
  std::ifstream in(std::string(MORVIN_DATA_DIR) + "/TOOLS.ICO", std::ios::binary);
  Toolbar t;
  t.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (t.file.size() >= 11) {
    t.width = Word(t.file, 7) / 8;
    t.height = Word(t.file, 9);
  }
  return t;
}

struct FillResult {
  std::vector<std::pair<int, int>> reached;
  bool reaches(int x, int y) const {
    for (auto [rx, ry] : reached)
      if (rx == x && ry == y) return true;
    return false;
  }
};

// Plain 4-connected fill over pixels that are not colour 15, bounded by the screen.
FillResult Reach(const Toolbar& t, int seedX, int seedY) {
  FillResult r;
  std::vector<bool> seen(Screen::Width * Screen::Height, false);
  std::deque<std::pair<int, int>> queue{{seedX, seedY}};
  seen[static_cast<std::size_t>(seedY * Screen::Width + seedX)] = true;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    r.reached.emplace_back(x, y);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= Screen::Width || ny >= Screen::Height) continue;
      const auto index = static_cast<std::size_t>(ny * Screen::Width + nx);
      if (seen[index] || t.at(nx, ny) == 15) continue;
      seen[index] = true;
      queue.emplace_back(nx, ny);
    }
  }
  return r;
}

TEST(ToolsIco, IsOneBlockThatFitsLeftOfTheCanvasAndAboveTheMessages) {
  const Toolbar t = LoadToolbar();
  ASSERT_GE(t.file.size(), 11u);
  EXPECT_EQ(t.file[0], 0xFD);
  const int length = Word(t.file, 5);
  EXPECT_EQ(Word(t.file, 7) % 8, 0);
  EXPECT_EQ(length, 4 + t.width * t.height);
  EXPECT_EQ(t.file.size(), 7u + static_cast<std::size_t>(length));
  // Covers every button, yet stays off the canvas frame (x = 50) and the rows 24..25 (y 184).
  EXPECT_GE(t.width, 39);
  EXPECT_LE(t.width, 50);
  EXPECT_GE(t.height, 149);
  EXPECT_LE(t.height, 184);
}

TEST(ToolsIco, EveryButtonIsClosedFreeAtItsSeedsAndCarriesAnIcon) {
  const Toolbar t = LoadToolbar();
  ASSERT_GE(t.height, 149);
  for (const Button& b : Buttons) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(t.at(b.seedX, b.seedY), 0);
    EXPECT_EQ(t.at(b.seedX, b.resetY), 0);
    const FillResult fill = Reach(t, b.seedX, b.seedY);
    int outside = 0;
    for (auto [x, y] : fill.reached)
      if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2) ++outside;
    EXPECT_EQ(outside, 0) << "the highlight leaks out of the button";
    EXPECT_TRUE(fill.reaches(b.seedX, b.resetY)) << "the reset fill cannot reach the highlight";
    const int area = (b.x2 - b.x1 + 1) * (b.y2 - b.y1 + 1);
    EXPECT_GE(static_cast<int>(fill.reached.size()) * 2, area)
        << "the highlight covers less than half the button";
    int icon = 0;
    for (int y = b.y1; y <= b.y2; ++y)
      for (int x = b.x1; x <= b.x2; ++x) icon += t.at(x, y) == 15;
    EXPECT_GE(icon, 20) << "no icon";
  }
}

// The fills as the program runs them: highlighting a button touches no other pixel, and the
// unhighlighting fills put the picture back exactly.
TEST(ToolsIco, HighlightAndResetFillsRestoreThePicture) {
  const Toolbar t = LoadToolbar();
  ASSERT_GE(t.file.size(), 11u);
  Screen screen;
  screen.SetGraphicsMode();
  screen.PutBlock(0, 0, std::span<const std::uint8_t>(t.file).subspan(7), PutAction::Pset);
  const auto original = screen.pixels();
  const std::vector<std::uint8_t> before(original.begin(), original.end());
  for (const Button& b : Buttons) {
    SCOPED_TRACE(b.name);
    screen.FloodFill(b.seedX, b.seedY, 7, 15);
    int changedOutside = 0, highlighted = 0;
    for (int y = 0; y < Screen::Height; ++y) {
      for (int x = 0; x < Screen::Width; ++x) {
        const int now = screen.GetPixel(x, y);
        if (now == before[static_cast<std::size_t>(y * Screen::Width + x)]) continue;
        if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2) ++changedOutside;
        highlighted += now == 7;
      }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(highlighted, 0);
    for (int y : {1, 20, 39, 58, 77, 96, 115, 134}) {
      screen.FloodFill(1, y, 0, 15);
      screen.FloodFill(20, y, 0, 15);
    }
    const auto after = screen.pixels();
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
  }
}

}  // namespace

}  // namespace morvin
