/*
 * Runs the real program in a real X window and lets a test act as its user. The constructor starts
 * a private Xvfb server, then the program on it, finds the window, works out where the 4:3 picture
 * lies and dismisses the welcome screen, each step relying on the one before. Input goes in
 * through the XTest extension and results come back by reading window pixels. Callers speak in
 * 320x200 picture coordinates, which are converted with the geometry that locate() stores, so that
 * geometry must be refreshed when the window changes size.
 */
#include "window/session.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/tempdir.h"

namespace morvin {

namespace fs = std::filesystem;

namespace {

constexpr int RootWidth = 1280, RootHeight = 1024;

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Into a file of the directory, or nowhere.
void Redirect(int fd, const std::string& path) {
  // Called in a forked child before exec, so the new program inherits the redirected descriptor.
  // If the file cannot be opened, the descriptor stays as it was.
  const int to = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (to >= 0) {
    dup2(to, fd);
    close(to);
  }
}

// A colour component of the image's visual, as 0..255.
int Component(unsigned long pixel, unsigned long mask) {
  // Without this return an empty mask would lead to a shift by the full width of the type and a
  // division by zero.
  if (mask == 0) return 0;
  // Scales a field of any width to 255. A 16-bit visual with green mask 0x07E0 has shift 5 and
  // maximum 63, so a raw 32 becomes 32 * 255 / 63 = 129.
  const int shift = std::countr_zero(mask);
  return static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The grey level of a pixel, in any depth the display has.
int Level(const XImage* image, unsigned long pixel) {
  // The plain mean of the components, not weighted for the eye: pure green gives 85.
  return (Component(pixel, image->red_mask) + Component(pixel, image->green_mask) +
          Component(pixel, image->blue_mask)) /
         3;
}

}  // namespace

// For InDirectory the data files and the working directory are one place; otherwise the program
// starts in a second, empty directory. cwd_ is built from dir_, so dir_ has to be declared before
// it in the class.
WindowSession::WindowSession(int depth, Start start)
    : dir_(MakeTempDir("morvin-window-")),
      start_(start),
      cwd_(start == Start::InDirectory ? dir_ : MakeTempDir("morvin-window-")),
      depth_(depth) {
  if (start == Start::InDirectory) {
    fs::copy_file(fs::path(MORVIN_DATA_DIR) / "TOOLS.ICO", dir_ / "TOOLS.ICO");
    fs::copy_file(fs::path(MORVIN_DATA_DIR) / "DEFAULT.PAL", dir_ / "DEFAULT.PAL");
  }
  startDisplay();
  startProgram();
  findWindow();
  locate();
  pause(0.3);
  key("space");
  // Samples the left, right and bottom edges of the frame, so a partly drawn screen does not pass
  // as ready.
  if (!waitFor([this] { return white(50, 60) && white(319, 60) && white(185, 135); })) {
    throw std::runtime_error("the canvas frame never appeared after the welcome key");
  }
  // Leaves the pointer at a known spot on the canvas, so tests start from the same position.
  move(150, 60);
  pause(0.1);
}

WindowSession::~WindowSession() {
  // A status of 0 or more means running() has already collected the process, and its number may no
  // longer be ours to signal.
  if (program_ > 0 && status_ < 0) {
    kill(program_, SIGKILL);
    waitpid(program_, nullptr, 0);
  }
  // The connection is closed before the server is stopped, because Xlib ends the calling process
  // when it finds the connection broken.
  if (display_ != nullptr) XCloseDisplay(display_);
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }
  std::error_code ec;
  // The error code overload does not throw, which matters in a destructor. When both paths are the
  // same directory, the second call simply finds nothing.
  fs::remove_all(dir_, ec);
  fs::remove_all(cwd_, ec);
}

// A display of its own: the number MORVIN_TEST_DISPLAY names, or the first free one, which the
// server reports through a pipe.
void WindowSession::startDisplay() {
  const char* fixed = std::getenv("MORVIN_TEST_DISPLAY");
  int pipeFds[2] = {-1, -1};
  if (fixed == nullptr && pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const std::string geometry =
      std::to_string(RootWidth) + "x" + std::to_string(RootHeight) + "x" + std::to_string(depth_);
  xvfb_ = fork();
  if (xvfb_ < 0) throw std::runtime_error("fork failed");
  if (xvfb_ == 0) {
    Redirect(1, "/dev/null");
    Redirect(2, "/dev/null");
    if (fixed != nullptr) {
      // A fixed number such as 7 gives the display name ":7".
      const std::string name = std::string(":") + fixed;
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    } else {
      close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(),
             "-nolisten", "tcp", static_cast<char*>(nullptr));
    }
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  std::string name;
  if (fixed != nullptr) {
    name = std::string(":") + fixed;
  } else {
    // The parent must drop its copy of the write end: otherwise a server that dies without
    // reporting would leave read() waiting for ever instead of returning end of file.
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(pipeFds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    name = ":" + number;
  }
  // Set in the test process so that the program forked later inherits it.
  setenv("DISPLAY", name.c_str(), 1);
  // With a fixed number nothing reports that the server is ready, so connecting is retried, 100
  // times at 0.05 s, about 5 seconds.
  for (int i = 0; i < 100 && display_ == nullptr; ++i) {
    display_ = XOpenDisplay(name.c_str());
    if (display_ == nullptr) Sleep(0.05);
  }
  if (display_ == nullptr) throw std::runtime_error("Xvfb does not answer on " + name);
  // A window can go between listing it and asking its name (SDL makes the window anew for
  // OpenGL): Xlib's default would end the suite. A failed read shows in what it returns.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  // XTest supplies the fake input; the four results are required by the call but not used.
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    throw std::runtime_error("the display has no XTest extension");
  }
}

void WindowSession::loseDisplay() {
  // Our own connection goes first: Xlib would end this process on the lost display too.
  XCloseDisplay(display_);
  // Null and -1 tell the destructor that both are already gone. Input and pixel reads need the
  // connection, so after this only the process side remains usable: running(), waitForExit(),
  // signal() and output().
  display_ = nullptr;
  kill(xvfb_, SIGKILL);
  waitpid(xvfb_, nullptr, 0);
  xvfb_ = -1;
}

void WindowSession::startProgram() {
  program_ = fork();
  if (program_ < 0) throw std::runtime_error("fork failed");
  if (program_ == 0) {
    // Changing directory in the child leaves the test process where it is.
    if (chdir(cwd_.c_str()) != 0) _exit(127);
    // Makes SDL open its window on the X display, where it can be found and read.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Redirect(1, (cwd_ / "stdout.txt").string());
    // Kept apart from stdout, so output() does not contain error text.
    Redirect(2, (cwd_ / "stderr.txt").string());
    if (start_ == Start::DirectoryArgument) {
      execl(MORVIN_EXE, MORVIN_EXE, dir_.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(MORVIN_EXE, MORVIN_EXE, static_cast<char*>(nullptr));
    }
    _exit(127);
  }
}

void WindowSession::findWindow() {
  // Polls for about 10 seconds, 200 times 0.05 s. Only direct children of the root are searched,
  // which is enough with no window manager to wrap the window in a frame.
  for (int attempt = 0; attempt < 200 && window_ == 0; ++attempt) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && window_ == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display_, children[i], &name) && name != nullptr) {
          if (std::string(name) == "MORVIN") window_ = children[i];
          XFree(name);
        }
      }
      if (children != nullptr) XFree(children);
    }
    if (window_ == 0) Sleep(0.05);
  }
  if (window_ == 0) throw std::runtime_error("no window named MORVIN appeared");
}

void WindowSession::locate() {
  XWindowAttributes a{};
  XGetWindowAttributes(display_, window_, &a);
  width_ = a.width;
  height_ = a.height;
  Window child = 0;
  // Finds the window's corner in root coordinates, which the fake pointer motion needs.
  XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &rootX_, &rootY_,
                        &child);
  // 4:3, centred, black bars on the long side.
  pictureW_ = width_;
  pictureH_ = height_;
  // A 1000x600 window is too wide (3000 > 2400): the picture is 800 wide with bars of 100 on both
  // sides. At 640x600 it is 480 high with bars of 60 above and below. An exact 4:3 size takes the
  // second branch and gets no bars.
  if (width_ * 3 > height_ * 4) {
    pictureW_ = height_ * 4 / 3;
  } else {
    pictureH_ = width_ * 3 / 4;
  }
  pictureX_ = (width_ - pictureW_) / 2;
  pictureY_ = (height_ - pictureH_) / 2;
}

namespace {

// The first whole window pixel at or after the point, the program mapping a window pixel by its
// left or top edge; where a picture pixel is only a window pixel or two wide, the last one that
// is still inside it.
int WindowPixel(int pixel, int eighth, int pixels, int size) {
  // With 320 picture pixels on 640, pixel 1 covers window pixels 2 and 3. Eighth 0 gives 2 and
  // eighth 4 gives 3; eighth 7 rounds up to 4, which already belongs to pixel 2, so the loop steps
  // back to 3.
  int at = static_cast<int>(std::ceil((8.0 * pixel + eighth) * size / (8.0 * pixels)));
  while (at > 0 && at * pixels / size > pixel) --at;
  return at;
}

}  // namespace

int WindowSession::windowX(int x, int eighth) const {
  // Relative to the window, with the black bar included; move() adds the window's place on the
  // root.
  return pictureX_ + WindowPixel(x, eighth, 320, pictureW_);
}

int WindowSession::windowY(int y, int eighth) const {
  return pictureY_ + WindowPixel(y, eighth, 200, pictureH_);
}

void WindowSession::flush() {
  // During a burst the events wait in Xlib's output buffer.
  if (!bursting_) XFlush(display_);
}

void WindowSession::burst(const std::function<void()>& input) {
  // Events from several calls reach the server together instead of one by one. Inside the burst, a
  // call that waits for a server reply, such as level(), would send the buffer early.
  bursting_ = true;
  input();
  bursting_ = false;
  flush();
}

void WindowSession::move(int x, int y, int eighthX, int eighthY) {
  // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay in
  // milliseconds, and CurrentTime is 0, so the event is not held back.
  XTestFakeMotionEvent(display_, -1, rootX_ + windowX(x, eighthX), rootY_ + windowY(y, eighthY),
                       CurrentTime);
  flush();
}

void WindowSession::down(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  flush();
}

void WindowSession::up(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  flush();
}

void WindowSession::click(int x, int y, double seconds, int button) {
  move(x, y);
  // Gives the program time to take in the motion before the button goes down; seconds is how long
  // the button is then held.
  pause(0.05);
  down(button);
  pause(seconds);
  up(button);
}

void WindowSession::key(const char* keysym) {
  // Takes an X keysym name such as "space" or "Return". No modifier is pressed with it, so the
  // plain key is sent.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  flush();
  pause(0.02);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  flush();
  pause(0.03);
}

void WindowSession::type(const std::string& text) {
  for (char c : text) {
    // Letters and digits are their own keysym names, but Return and the period have to be spelled
    // out.
    if (c == '\r') {
      key("Return");
    } else if (c == '.') {
      key("period");
    } else {
      key(std::string(1, c).c_str());
    }
  }
}

void WindowSession::pause(double seconds) {
  Sleep(seconds);
}

int WindowSession::level(int x, int y) {
  XImage* image =
      XGetImage(display_, window_, windowX(x, 4), windowY(y, 4), 1, 1, AllPlanes, ZPixmap);
  // A failed read gives -1, which lies below any real level, so range checks on it come out false.
  if (image == nullptr) return -1;
  const int l = Level(image, XGetPixel(image, 0, 0));
  XDestroyImage(image);
  return l;
}

bool WindowSession::highlighted(int x, int y) {
  const int l = level(x, y);
  // A band of mid greys that excludes both black and full white.
  return l >= 150 && l <= 190;
}

bool WindowSession::anyLit(int x1, int y1, int x2, int y2) {
  // Eighths 1 and 7 keep the rectangle just inside its outer picture pixels. The area is fetched
  // as one image, which avoids a server round trip per pixel.
  const int left = windowX(x1, 1), top = windowY(y1, 1);
  const int w = windowX(x2, 7) - left + 1, h = windowY(y2, 7) - top + 1;
  XImage* image = XGetImage(display_, window_, left, top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  // A failed read counts as dark.
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < h && !lit; ++y) {
    for (int x = 0; x < w && !lit; ++x) lit = Level(image, XGetPixel(image, x, y)) > 40;
  }
  XDestroyImage(image);
  return lit;
}

WindowSession::Capture WindowSession::capture() {
  Capture c;
  // The whole window in window pixels, black bars included, stored row by row as red, green, blue.
  // If the read fails, the empty Capture is returned.
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (image == nullptr) return c;
  c.width = width_;
  c.height = height_;
  c.rgb.reserve(static_cast<std::size_t>(width_ * height_ * 3));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      for (unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask}) {
        c.rgb.push_back(static_cast<unsigned char>(Component(pixel, mask)));
      }
    }
  }
  XDestroyImage(image);
  return c;
}

int WindowSession::brightestColumn(int y, int x1, int x2) {
  // Ends one window pixel before column x2 + 1 begins, so the full width of x2 is covered at any
  // scale.
  const int left = windowX(x1, 0), right = windowX(x2 + 1, 0) - 1;
  XImage* image = XGetImage(display_, window_, left, windowY(y, 4),
                            static_cast<unsigned>(right - left + 1), 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  // Starting at 40 means a row with nothing brighter gives -1.
  int best = 40, first = -1, last = -1;
  for (int i = 0; i <= right - left; ++i) {
    const int l = Level(image, XGetPixel(image, i, 0));
    if (l > best) {
      best = l;
      first = last = i;
    } else if (l == best && last == i - 1) {
      last = i;
    }
  }
  XDestroyImage(image);
  if (first < 0) return -1;
  // Takes the middle of the brightest run, removes the bar and scales back: on a 640 wide picture,
  // window column 301 is picture column 150.
  const int peak = left + (first + last) / 2 - pictureX_;
  return static_cast<int>(std::floor(peak * 320.0 / pictureW_));
}

bool WindowSession::waitFor(const std::function<bool()>& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    // The condition is tested before the clock, so it is tried at least once even with a time
    // limit of 0.
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(0.01);
  }
  return true;
}

void WindowSession::resize(int width, int height) {
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  flush();
  // The server handles the request on its own time, so the new size is awaited before locate()
  // reads it; the old geometry would send clicks to the wrong places.
  waitFor([&] {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window_, &a);
    return a.width == width && a.height == height;
  });
  locate();
  pause(0.3);  // the program redraws at the new size
}

void WindowSession::destroyWindow() {
  XDestroyWindow(display_, window_);
  // Waits until the server has handled the request, so the window is gone when this returns.
  XSync(display_, False);
}

void WindowSession::signal(int number) {
  kill(program_, number);
}

bool WindowSession::running() {
  // A process can be collected only once, so the stored status answers later calls.
  if (status_ >= 0) return false;
  int status = 0;
  if (waitpid(program_, &status, WNOHANG) == program_) {
    // Follows the shell's convention: an exit code is kept as it is, and death by signal 9 becomes
    // 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int WindowSession::waitForExit(double seconds) {
  waitFor([this] { return !running(); }, seconds);
  // Still negative if the program had not ended within the time.
  return status_;
}

std::string WindowSession::output() const {
  // Holds what the program has written to the file so far; text still in its own buffers is not
  // there yet.
  std::ifstream in(cwd_ / "stdout.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace morvin
