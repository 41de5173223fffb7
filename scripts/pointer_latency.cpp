// Time from a pointer movement to changed pixels in a window, as a person sees it: the pointer
// is moved through the X test extension, then a small square of the window around the new
// position is read back until it differs. Used by scripts/idle_cpu.sh.
//
//   pointer_latency WINDOW X1 Y1 X2 Y2 MOVES     (window coordinates; the pointer alternates)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int Half = 8;  // the square read back: 17x17 window pixels around the hot spot

std::vector<unsigned long> Grab(Display* d, Window w, int x, int y) {
  std::vector<unsigned long> pixels;
  XImage* image =
      XGetImage(d, w, x - Half, y - Half, 2 * Half + 1, 2 * Half + 1, AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int j = 0; j <= 2 * Half; ++j) {
    for (int i = 0; i <= 2 * Half; ++i) pixels.push_back(XGetPixel(image, i, j));
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: pointer_latency WINDOW X1 Y1 X2 Y2 MOVES\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 2;
  const Window w = std::strtoul(argv[1], nullptr, 0);
  const int xs[2] = {std::atoi(argv[2]), std::atoi(argv[4])};
  const int ys[2] = {std::atoi(argv[3]), std::atoi(argv[5])};
  const int moves = std::atoi(argv[6]);
  std::vector<double> ms;
  for (int n = 0; n < moves; ++n) {
    const int x = xs[n % 2], y = ys[n % 2];
    const std::vector<unsigned long> before = Grab(d, w, x, y);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    const auto start = std::chrono::steady_clock::now();
    XTestFakeMotionEvent(d, -1, rootX, rootY, 0);
    XFlush(d);
    for (;;) {
      const double elapsed =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      if (Grab(d, w, x, y) != before) {
        ms.push_back(elapsed);
        break;
      }
      if (elapsed > 500) break;  // counted as missed
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  XCloseDisplay(d);
  if (ms.empty()) {
    std::printf("pointer to pixels: no movement was seen in %d moves\n", moves);
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("pointer to pixels: median %.1f ms, max %.1f ms (%zu of %d moves seen)\n",
              ms[ms.size() / 2], ms.back(), ms.size(), moves);
  return 0;
}
