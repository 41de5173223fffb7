#pragma once

#include <cstdint>
#include <vector>

namespace morvin {

// Scales a picture to the size the window shows it at, looking as a whole-number nearest-
// neighbour upscale to at least that size followed by one smoothed step down to it: the pixels
// stay sharp at any size. Both steps are folded into one pass over precomputed taps, so a frame
// costs about one write per output pixel, and only a changed part need be scaled again. Pixels
// are 32 bits of four 8-bit channels in any order; the top byte comes out as FF.
class PictureScaler {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;  // empty when w or h is 0
  };

  // Makes the taps for a source of sourceW x sourceH shown at outW x outH (all at least 1).
  void Resize(int sourceW, int sourceH, int outW, int outH);
  int outWidth() const { return static_cast<int>(columns_.size()); }
  int outHeight() const { return static_cast<int>(rows_.size()); }

  // The output pixels that depend on the given source pixels.
  Rect Affected(const Rect& source) const;
  // Writes the output pixels of `out` (output coordinates) into dest, whose (0,0) is the output's
  // (0,0); pitches count pixels.
  void Scale(const std::uint32_t* source, int sourcePitch, const Rect& out, std::uint32_t* dest,
             int destPitch);

 private:
  // An output pixel mixes source pixels a and b, b weighing `weight` / 256 (0: a alone).
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Tap> MakeTaps(int source, int out);
  static void Span(const std::vector<Tap>& taps, int source0, int source1, int& first, int& last);
  const std::uint32_t* ScaledRow(const std::uint32_t* source, int sourcePitch, int row,
                                 const Rect& out);

  int sourceW_ = 0, sourceH_ = 0;
  std::vector<Tap> columns_, rows_;
  // Two source rows scaled across, kept while consecutive output rows use them.
  std::vector<std::uint32_t> cache_[2];
  int cachedRow_[2] = {-1, -1};
  int next_ = 0;
};

}  // namespace morvin
