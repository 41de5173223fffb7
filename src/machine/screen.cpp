/*
 * Keeps a 320x200 picture of one byte per pixel in memory and draws into it, together with its
 * palette registers and clip. Lines and circles go through SetPixel, which drops what lies outside
 * the clip; filled boxes, flood fills and blocks settle their bounds first and then write rows
 * directly. Drawing and palette changes raise the version only when a stored value really differs,
 * so comparing versions tells whether the picture must be shown again. Arguments are checked
 * before anything is written.
 */
#include "machine/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/errors.h"

namespace morvin {

Screen::Screen() : palette_(DefaultPalette()) {
  textCells_.fill(' ');
}

// ---- Mode and clip ----

void Screen::SetGraphicsMode() {
  // Asking for graphics mode while in it keeps the picture, palette, clip and cursor as they are.
  if (mode_ == Mode::Graphics) return;
  mode_ = Mode::Graphics;
  pixels_.fill(0);
  palette_ = DefaultPalette();
  ClearClip();
  windowTop_ = 1;
  windowBottom_ = 24;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  ++version_;
}

void Screen::SetTextMode() {
  if (mode_ != Mode::Text) {
    mode_ = Mode::Text;
    ++version_;
  }
  ClearTextCells();
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Screen::SetClip(int x1, int y1, int x2, int y2) {
  auto onScreen = [](int x, int y) { return x >= 0 && x < Width && y >= 0 && y < Height; };
  // The corners may come in either order, but equal x or equal y is refused, so a clip is at least
  // two pixels wide and high.
  if (!onScreen(x1, y1) || !onScreen(x2, y2) || x1 == x2 || y1 == y2) {
    RaiseError(err::IllegalFunctionCall);
  }
  clip_ = Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // Plain copies of the bounds let InClip test a pixel without asking whether a clip is set;
  // ClearClip must reset both forms together.
  clipX1_ = clip_->x1;
  clipY1_ = clip_->y1;
  clipX2_ = clip_->x2;
  clipY2_ = clip_->y2;
}

void Screen::ClearClip() {
  clip_.reset();
  clipX1_ = 0;
  clipY1_ = 0;
  clipX2_ = Width - 1;
  clipY2_ = Height - 1;
}

// ---- Shapes ----

void Screen::FillRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  bool changed = false;
  const auto w = static_cast<std::size_t>(x2 - x1 + 1);
  for (int y = y1; y <= y2; ++y) {
    std::uint8_t* row = pixels_.data() + y * Width + x1;
    if (std::any_of(row, row + w, [colour](std::uint8_t p) { return p != colour; })) {
      std::fill(row, row + w, colour);
      changed = true;
    }
  }
  if (changed) ++version_;
}

namespace {

// One bit per side of the clip, so a point beyond a corner has two: above and to the left is 1 | 4
// = 5.
enum Outcode : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// n / d rounded to the nearest integer, halves away from zero.
long long RoundedDivide(long long n, long long d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Adding half the divisor before a truncating division rounds: 5 / 2 gives 12 / 4 = 3, and -5 /
  // 2 mirrors it to -3.
  return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

}  // namespace

void Screen::DrawLine(int x1, int y1, int x2, int y2, int colour) {
  const auto c = static_cast<std::uint8_t>(colour);
  long long ax = x1, ay = y1, bx = x2, by = y2;
  auto code = [this](long long x, long long y) {
    unsigned k = 0;
    if (x < clipX1_) k |= kLeft;
    if (x > clipX2_) k |= kRight;
    if (y < clipY1_) k |= kTop;
    if (y > clipY2_) k |= kBottom;
    return k;
  };
  // Cut to the clip; every step puts one end point on a clip edge.
  unsigned ca = code(ax, ay), cb = code(bx, by);
  while ((ca | cb) != 0) {
    // Both ends lie beyond the same side, so no part can cross the clip. Past this test the ends
    // differ on the side being cut, which keeps the divisors below from being zero.
    if ((ca & cb) != 0) return;
    const bool first = ca != 0;
    const unsigned out = first ? ca : cb;
    long long x = 0, y = 0;
    if (out & kBottom) {
      y = clipY2_;
      x = ax + RoundedDivide((bx - ax) * (y - ay), by - ay);
    } else if (out & kTop) {
      y = clipY1_;
      x = ax + RoundedDivide((bx - ax) * (y - ay), by - ay);
    } else if (out & kRight) {
      x = clipX2_;
      y = ay + RoundedDivide((by - ay) * (x - ax), bx - ax);
    } else {
      x = clipX1_;
      y = ay + RoundedDivide((by - ay) * (x - ax), bx - ax);
    }
    if (first) {
      ax = x;
      ay = y;
      ca = code(ax, ay);
    } else {
      bx = x;
      by = y;
      cb = code(bx, by);
    }
  }

  int px = static_cast<int>(ax), py = static_cast<int>(ay);
  int qx = static_cast<int>(bx), qy = static_cast<int>(by);
  // Going left to right means x only ever rises, and only y needs a signed step.
  if (qx < px) {
    std::swap(px, qx);
    std::swap(py, qy);
  }
  const int dx = qx - px;
  const int dy = qy - py;
  const int ystep = dy < 0 ? -1 : 1;
  const bool xMajor = std::abs(dy) < dx;
  const int major = xMajor ? dx : std::abs(dy);
  const int minor = xMajor ? std::abs(dy) : dx;
  // The minor axis steps once the ideal line is a quarter pixel past the current row or column.
  // From (0,0) to (4,1) e starts at 0, so the step comes at once: (1,1), then e climbs from -12 by
  // 4 a pixel through (2,1) and (3,1) to (4,1). At exactly 45 degrees e never drops below zero and
  // each step is diagonal.
  int e = 4 * minor - major;
  int x = px, y = py;
  for (int i = 0; i <= major; ++i) {
    SetPixel(x, y, c);
    if (e >= 0) {
      x += 1;
      y += ystep;
      e += 4 * (minor - major);
    } else {
      if (xMajor) {
        x += 1;
      } else {
        y += ystep;
      }
      e += 4 * minor;
    }
  }
}

void Screen::DrawBox(int x1, int y1, int x2, int y2, int colour) {
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x2, y1, x2, y2, colour);
  DrawLine(x2, y2, x1, y2, colour);
  DrawLine(x1, y2, x1, y1, colour);
}

void Screen::FillBox(int x1, int y1, int x2, int y2, int colour) {
  // Corners in any order are sorted and cut to the clip; a box wholly outside ends with left >
  // right or top > bottom and draws nothing.
  const int left = std::max(std::min(x1, x2), clipX1_);
  const int right = std::min(std::max(x1, x2), clipX2_);
  const int top = std::max(std::min(y1, y2), clipY1_);
  const int bottom = std::min(std::max(y1, y2), clipY2_);
  if (left > right || top > bottom) return;
  FillRect(left, top, right, bottom, static_cast<std::uint8_t>(colour));
}

void Screen::DrawCircle(int cx, int cy, double radius, int colour, std::optional<double> aspect) {
  const double rounded = std::nearbyint(radius);  // halves to even in the default rounding mode
  // Written as a negated test so that a NaN radius is refused too. A radius of -0.4 rounds to zero
  // and passes.
  if (!(rounded >= 0)) RaiseError(err::IllegalFunctionCall);
  if (rounded >= 32768) RaiseError(err::Overflow);
  const int r = static_cast<int>(rounded);

  int q = 213;  // the mode's default: vertical offsets scaled by 213/256
  bool vertical = true;
  if (aspect) {
    const double a = *aspect;
    // Above 1 the height stays full and the width shrinks: aspect 2 gives q = 128, half the width.
    // Otherwise the height shrinks, and zero or less flattens the figure to a horizontal line.
    if (a > 1) {
      vertical = false;
      q = static_cast<int>(std::nearbyint(256.0 / a));
    } else {
      q = a > 0 ? static_cast<int>(std::nearbyint(256.0 * a)) : 0;
    }
  }
  auto s = [q](int v) { return (v * q + 128) / 256; };
  const auto c = static_cast<std::uint8_t>(colour);
  auto plot4 = [&](int ox, int oy) {
    SetPixel(cx + ox, cy + oy, c);
    SetPixel(cx - ox, cy + oy, c);
    SetPixel(cx + ox, cy - oy, c);
    SetPixel(cx - ox, cy - oy, c);
  };

  // Walks one eighth of the circle from (0, r) to the diagonal, and the two plot4 calls mirror it
  // into the other seven. For r = 3, d runs -2, 1, 2 and the points are (0,3), (1,3), (2,2).
  // Squashing is applied only when plotting, so the walk itself stays circular.
  int x = 0, y = r, d = 1 - r;
  for (;;) {
    if (vertical) {
      plot4(x, s(y));
      plot4(y, s(x));
    } else {
      plot4(s(x), y);
      plot4(s(y), x);
    }
    // Tested after plotting, so radius 0 still gives its single point.
    if (x >= y) break;
    if (d >= 0) {
      d += 2 * (x - y) + 5;
      --y;
    } else {
      d += 2 * x + 3;
    }
    ++x;
  }
}

// ---- Flood fill ----

int Screen::PaintRight(std::uint8_t* row, int x, std::uint8_t paint, std::uint8_t border,
                       bool& changed) {
  // Only the border colour or the clip edge stops the run; pixels already in the paint colour are
  // passed over without setting changed. The result is the last x painted, or one before the start
  // if nothing was.
  for (; x <= clipX2_ && row[x] != border; ++x) {
    changed |= row[x] != paint;
    row[x] = paint;
  }
  return x - 1;
}

// The mirror of PaintRight: returns the leftmost x painted, or one past the start when the first
// pixel is already blocked.
int Screen::PaintLeft(std::uint8_t* row, int x, std::uint8_t paint, std::uint8_t border,
                      bool& changed) {
  for (; x >= clipX1_ && row[x] != border; --x) {
    changed |= row[x] != paint;
    row[x] = paint;
  }
  return x + 1;
}

// Takes a painted run a..b on row entry.y and paints every open run touching it on the next row in
// direction dir. Runs found there are queued to go on the same way, and parts reaching past a or b
// are queued to go back, since they may open into areas the first row could not reach.
void Screen::ProcessFillEntry(const FillEntry& entry, std::uint8_t paint, std::uint8_t border,
                              bool& changed) {
  const int y = entry.y + entry.dir;
  if (y < clipY1_ || y > clipY2_) return;
  std::uint8_t* row = pixels_.data() + y * Width;
  const int a = entry.a, b = entry.b;

  int p = a;
  while (p <= b && row[p] == border) ++p;
  if (p > b) return;
  bool runChanged = false;
  int e = PaintRight(row, p, paint, border, runChanged);
  int s = p;
  if (p == a) {
    bool leftChanged = false;
    s = PaintLeft(row, a - 1, paint, border, leftChanged);
    // An overhang of one pixel lies only against the spot where a full run ended, so turning back
    // needs at least two.
    if (a - s >= 2 && leftChanged) fillQueue_.push_back({y, s, a - 1, -entry.dir});
    runChanged |= leftChanged;
  }
  // A run that was already all paint is not followed further. As each pixel can change only once,
  // this is what brings the fill to an end.
  if (runChanged) fillQueue_.push_back({y, s, e, entry.dir});
  changed |= runChanged;

  while (e < b) {
    p = e + 1;
    while (p <= b && row[p] == border) ++p;
    if (p > b) break;
    runChanged = false;
    e = PaintRight(row, p, paint, border, runChanged);
    if (runChanged) fillQueue_.push_back({y, p, e, entry.dir});
    changed |= runChanged;
  }
  // The pixel at b + 1 is where the run above or below stopped, so the way back starts at b + 2:
  // with b = 10 and e = 14, 12..14 is queued. This happens even if nothing changed, but a chain of
  // such entries moves right each time and so runs out.
  if (e > b + 1) fillQueue_.push_back({y, b + 2, e, -entry.dir});
}

void Screen::FloodFill(int x, int y, int paint, int border) {
  const auto pc = static_cast<std::uint8_t>(paint);
  const auto bc = static_cast<std::uint8_t>(border);
  if (!InClip(x, y)) return;
  std::uint8_t* row = pixels_.data() + y * Width;
  if (row[x] == bc) return;

  bool changed = false;
  const int b = PaintRight(row, x, pc, bc, changed);
  const int a = PaintLeft(row, x - 1, pc, bc, changed);
  fillQueue_.clear();
  fillQueue_.push_back({y, a, b, +1});
  // The row above the seed is handled right away, while the downward entry already waits at the
  // head of the queue.
  ProcessFillEntry({y, a, b, -1}, pc, bc, changed);
  // First in, first out; entries are appended while the queue is walked.
  for (std::size_t next = 0; next < fillQueue_.size(); ++next) {
    // Copied, not referenced: ProcessFillEntry appends to the same vector, which may move its
    // storage.
    const FillEntry entry = fillQueue_[next];
    ProcessFillEntry(entry, pc, bc, changed);
  }
  fillQueue_.clear();
  if (changed) ++version_;
}

// ---- Blocks ----

void Screen::CaptureBlock(int x1, int y1, int x2, int y2, std::span<std::uint8_t> dest) const {
  // Reads the screen regardless of the clip, with the corners in either order.
  const long long left = std::min(x1, x2), top = std::min(y1, y2);
  const long long w = std::llabs(static_cast<long long>(x2) - x1) + 1;
  const long long h = std::llabs(static_cast<long long>(y2) - y1) + 1;
  // The header holds the width in bits in 16 bits.
  if (w * 8 > 0xFFFF || h > 0xFFFF) RaiseError(err::IllegalFunctionCall);
  if (static_cast<long long>(dest.size()) < 4 + w * h) RaiseError(err::IllegalFunctionCall);
  const auto bits = static_cast<std::uint16_t>(w * 8);
  const auto rows = static_cast<std::uint16_t>(h);
  // Low byte first: a block 40 wide and 10 high has 320 bits a row, so the header is 64, 1, 10, 0,
  // and 400 pixel bytes follow.
  dest[0] = static_cast<std::uint8_t>(bits & 0xFF);
  dest[1] = static_cast<std::uint8_t>(bits >> 8);
  dest[2] = static_cast<std::uint8_t>(rows & 0xFF);
  dest[3] = static_cast<std::uint8_t>(rows >> 8);
  std::uint8_t* out = dest.data() + 4;
  for (long long y = top; y < top + h; ++y) {
    const bool rowOnScreen = y >= 0 && y < Height;
    for (long long x = left; x < left + w; ++x) {
      // Off the screen there is nothing to show; such cells capture as colour 0.
      *out++ = rowOnScreen && x >= 0 && x < Width ? pixels_[static_cast<std::size_t>(y * Width + x)]
                                                  : std::uint8_t{0};
    }
  }
}

namespace {

template <typename Combine>
bool PutRows(std::uint8_t* screen, const std::uint8_t* src, int w, int h, Combine combine) {
  std::uint8_t differ = 0;  // OR of old ^ new over the block: a plain loop the compiler vectorizes
  for (int y = 0; y < h; ++y) {
    // Screen rows lie Width apart, while the block's rows are packed w apart.
    std::uint8_t* d = screen + y * Screen::Width;
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const auto n = static_cast<std::uint8_t>(combine(d[x], s[x]));
      differ = static_cast<std::uint8_t>(differ | (n ^ d[x]));
      d[x] = n;
    }
  }
  return differ != 0;
}

}  // namespace

void Screen::PutBlock(int x, int y, std::span<const std::uint8_t> block, PutAction action) {
  if (block.size() < 4) RaiseError(err::IllegalFunctionCall);
  const int w = (block[0] | block[1] << 8) / 8;
  const int h = block[2] | block[3] << 8;
  if (block.size() < 4 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    RaiseError(err::IllegalFunctionCall);
  }
  // A block that does not fit is refused before any pixel changes, not cut at the edge as shapes
  // are.
  if (x < 0 || y < 0 || !InClip(x + w - 1, y + h - 1)) RaiseError(err::IllegalFunctionCall);

  std::uint8_t* dst = pixels_.data() + y * Width + x;
  const std::uint8_t* src = block.data() + 4;
  bool changed = false;
  switch (action) {
    case PutAction::Or:
      changed = PutRows(dst, src, w, h, [](unsigned d, unsigned s) { return d | s; });
      break;
    case PutAction::And:
      changed = PutRows(dst, src, w, h, [](unsigned d, unsigned s) { return d & s; });
      break;
    case PutAction::Preset:
      changed = PutRows(dst, src, w, h, [](unsigned, unsigned s) { return 255u - s; });
      break;
    case PutAction::Pset:
      changed = PutRows(dst, src, w, h, [](unsigned, unsigned s) { return s; });
      break;
    // Putting the same block twice at the same place restores what was there, since (d ^ s) ^ s =
    // d.
    case PutAction::Xor:
      changed = PutRows(dst, src, w, h, [](unsigned d, unsigned s) { return d ^ s; });
      break;
  }
  if (changed) ++version_;
}

// ---- Palette ----

namespace {

bool ValidColour(PackedColor colour) {
  // Three bytes of at most 63 each: 0x3F3F3F passes, 0x400000 does not. Negative values other than
  // -1 fail through their high bits.
  return colour == -1 || (colour & ~0x3F3F3F) == 0;
}

// A valid colour's levels, each 0..63.
Rgb Unpack(PackedColor colour) {
  const ColourLevels c = SplitColour(colour);
  return Rgb{static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
             static_cast<std::uint8_t>(c.blue)};
}

}  // namespace

void Screen::SetPaletteEntry(int reg, PackedColor colour) {
  if (reg < 0 || reg > 255 || !ValidColour(colour)) RaiseError(err::IllegalFunctionCall);
  // -1 means leave this register as it is.
  if (colour == -1) return;
  const Rgb rgb = Unpack(colour);
  Rgb& cell = palette_[static_cast<std::size_t>(reg)];
  if (cell != rgb) {
    cell = rgb;
    ++version_;
  }
}

void Screen::SetPalette(std::span<const PackedColor, 256> table) {
  // The whole table is checked first, so one bad entry leaves every register unchanged.
  if (!std::all_of(table.begin(), table.end(), ValidColour)) RaiseError(err::IllegalFunctionCall);
  for (std::size_t i = 0; i < table.size(); ++i) {
    SetPaletteEntry(static_cast<int>(i), table[i]);
  }
}

}  // namespace morvin
