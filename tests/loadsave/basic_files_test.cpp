// What a BASIC program does with the files the Save tool writes: BLOAD a BSV file into an
// integer array and PUT it, or merge the MRG statements and run them. Both are done here by
// small readers of their own, and the result is compared with the screen the box came from.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/fixtures.h"
#include "harness/scenario.h"

namespace morvin {

namespace {

using Picture = std::array<std::uint8_t, 320 * 200>;

int Colourful(int x, int y) {
  return (x / 3 * 5 + y / 2 * 11 + (x * y) % 7) % 256;
}

void PaintCanvas(Scenario& s, const std::function<int(int, int)>& colour) {
  s.writeFile("PAINT.BSV",
              PaintedBsv(268, 134, [&](int x, int y) { return colour(x + 51, y + 1); }));
  s.type("B\rPAINT\rN\rY\r").click(LoadButton.x, LoadButton.y);
}

// The release lasts one read, which the wait for movement takes, so the name reaches the prompt.
void SelectBox(Scenario& s, Point from, Point to, const std::string& name) {
  s.press(from.x, from.y).move(to.x, to.y).release(1).type(name + "\r");
}

// BLOAD: a 7-byte header (FD, segment, offset, length), then length bytes into the array.
std::vector<std::int16_t> Bload(const std::vector<std::uint8_t>& file) {
  EXPECT_GE(file.size(), 7u);
  EXPECT_EQ(file[0], 0xFD);
  const std::size_t length = file[5] | file[6] << 8;
  EXPECT_EQ(file.size(), 7 + length);
  std::vector<std::int16_t> array((length + 1) / 2);
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<std::uint16_t>(file[7 + i]);
    auto& word = reinterpret_cast<std::uint16_t&>(array[i / 2]);
    word = static_cast<std::uint16_t>(word | (i % 2 == 0 ? byte : byte << 8));
  }
  return array;
}

// PUT (x, y), array, PSET in the 256-colour mode: the first word is the width in bits, the
// second the height, then the rows of one byte per pixel.
void Put(Picture& screen, int x, int y, const std::vector<std::int16_t>& array) {
  const int w = static_cast<std::uint16_t>(array.at(0)) / 8;
  const int h = array.at(1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(array.data()) + 4;
  ASSERT_LE(4 + static_cast<std::size_t>(w * h), 2 * array.size());
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      screen[static_cast<std::size_t>((y + row) * 320 + x + col)] = bytes[row * w + col];
    }
  }
}

// Runs the merged statements: PSET(x,y),c and LINE (x1,y)-(x2,y),c, one per CR LF line.
void RunMrg(Picture& screen, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line without CR LF";
    std::string line = text.substr(start, end - start);
    start = end + 2;
    for (char& ch : line) {
      if (ch == '(' || ch == ')' || ch == ',' || ch == '-') ch = ' ';
    }
    std::istringstream in(line);
    std::string keyword;
    in >> keyword;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, c = 0;
    if (keyword == "PSET") {
      in >> x1 >> y1 >> c;
      x2 = x1;
      y2 = y1;
    } else {
      ASSERT_EQ(keyword, "LINE");
      in >> x1 >> y1 >> x2 >> y2 >> c;
      ASSERT_EQ(y1, y2);
    }
    ASSERT_FALSE(in.fail()) << line;
    for (int x = x1; x <= x2; ++x)
      screen[static_cast<std::size_t>(y1 * 320 + x)] = static_cast<std::uint8_t>(c);
  }
}

Picture ScreenOf(const Scenario& s) {
  Picture p{};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      p[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(s.pixel(x, y));
  }
  return p;
}

TEST(BasicFiles, BloadAndPutRedrawTheSavedBox) {
  Scenario s;
  PaintCanvas(s, Colourful);
  s.click(SaveButton.x, SaveButton.y);
  SelectBox(s, {70, 20}, {110, 49}, "BOX");
  s.run();
  Picture redrawn{};
  Put(redrawn, 70, 20, Bload(s.fileBytes("BOX.BSV")));
  const Picture shown = ScreenOf(s);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inBox = x >= 70 && x <= 110 && y >= 20 && y <= 49;
      const auto at = static_cast<std::size_t>(y * 320 + x);
      ASSERT_EQ(redrawn[at], inBox ? shown[at] : 0) << x << "," << y;
    }
  }
}

TEST(BasicFiles, MergedStatementsRedrawTheBox) {
  for (const char* removeBlack : {"N", "Y"}) {
    Scenario s;
    PaintCanvas(s, Colourful);
    s.type(std::string("M\r") + removeBlack + "\r")
        .click(SaveButton.x, SaveButton.y, Scenario::Right);
    SelectBox(s, {200, 90}, {318, 134}, "BOX");
    s.run();
    const auto bytes = s.fileBytes("BOX.MRG");
    Picture redrawn{};
    RunMrg(redrawn, std::string(bytes.begin(), bytes.end()));
    const Picture shown = ScreenOf(s);
    for (int y = 90; y <= 134; ++y) {
      for (int x = 200; x <= 318; ++x) {
        const auto at = static_cast<std::size_t>(y * 320 + x);
        ASSERT_EQ(redrawn[at], shown[at]) << removeBlack << ": " << x << "," << y;
      }
    }
  }
}

// A run that goes on right of the box is drawn one pixel longer, with its own colour.
TEST(BasicFiles, MergedStatementsReachRightOfTheBoxOnlyWithTheSameColour) {
  Scenario s;
  PaintCanvas(s, Colourful);
  s.type("M\rN\r").click(SaveButton.x, SaveButton.y, Scenario::Right);
  SelectBox(s, {60, 10}, {150, 80}, "BOX");
  s.run();
  const auto bytes = s.fileBytes("BOX.MRG");
  Picture redrawn{};
  redrawn.fill(255);
  RunMrg(redrawn, std::string(bytes.begin(), bytes.end()));
  int reached = 0;
  for (int y = 10; y <= 80; ++y) {
    const auto at = static_cast<std::size_t>(y * 320 + 151);
    if (redrawn[at] == 255) continue;
    ++reached;
    EXPECT_EQ(redrawn[at], s.pixel(151, y));
    EXPECT_EQ(s.pixel(150, y), s.pixel(151, y));
  }
  EXPECT_GT(reached, 0);
}

}  // namespace

}  // namespace morvin
