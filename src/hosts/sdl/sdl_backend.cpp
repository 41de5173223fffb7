#include "hosts/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/clock.h"
#include "hosts/composer.h"
#include "hosts/keys.h"
#include "hosts/mouseevents.h"
#include "hosts/pacer.h"
#include "hosts/sdl/presenters.h"
#include "hosts/sdl/x11_watch.h"

namespace morvin {

namespace {

constexpr int StartWidth = 1280;  // 4:3, so each of the 200 rows is 1.2 columns tall
constexpr int StartHeight = 960;
// The longest an idle poll sleeps: about one display frame, so loops that watch the clock
// still run and a drag stays as quick as the display.
constexpr auto IdleWait = std::chrono::milliseconds(16);

// The icon drawn from the toolbar picture at build time, as the menu entry's.
#include "window_icon.inc"  // WindowIconSide, WindowIconRgba

void SetIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<unsigned char*>(WindowIconRgba), WindowIconSide, WindowIconSide, 32,
      WindowIconSide * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;  // a window without its icon still works
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// SIGTERM and SIGHUP end the program as closing the window does.
volatile std::sig_atomic_t endSignalled = 0;

extern "C" void OnEndSignal(int) {
  endSignalled = 1;
}

[[noreturn]] void SdlFailure(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

int ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

// The display's refresh interval; 60 Hz when it cannot be known.
std::chrono::steady_clock::duration RefreshInterval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const bool known =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / (known ? mode.refresh_rate : 60)));
}

// SDL's video drivers that open no window anyone sees.
bool ShowsNothing(const char* driver) {
  return driver == nullptr || std::string_view(driver) == "dummy" ||
         std::string_view(driver) == "offscreen";
}

}  // namespace

class SdlBackend::Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void Present(const Frame& frame);
  DeviceInput Poll(PollKind kind, bool mayWait);

 private:
  struct Subsystem {  // SDL_Init and SDL_Quit as one object, destroyed last
    Subsystem();
    ~Subsystem();
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
  };
  struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };

  bool Lost() const { return x11::WindowGone() || x11::DisplayLost(); }
  void ShowIfDue();
  void Show();
  void Redraw();  // the whole window again (exposed, resized, full screen)
  void HandleEvent(const SDL_Event& e);
  void HandleKey(const SDL_KeyboardEvent& key);
  void ToggleFullScreen();

  Subsystem sdl_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  PixelLayout layout_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<FrameComposer> composer_;
  FramePacer pacer_;  // at most one update of the window per display frame

  DeviceInput state_;        // the keys and the window's state between polls
  MouseEvents mouseEvents_;  // taken from SDL, handed over at the next poll
  static constexpr int KeyChecksPerPump = 16;
  int keyChecksSincePump_ = 0;
  bool fullScreen_ = false;

  // Mean time of a window update for MORVIN_PRESENT_STATS=1.
  bool stats_ = false;
  std::uint64_t presents_ = 0;
  std::chrono::steady_clock::duration presentTime_{};
};

SdlBackend::Window::Subsystem::Subsystem() {
  // Presenting must never wait for the display's refresh: the program presents from its
  // polling loops.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The window's surface is the X server's shared memory itself, not a texture drawn by OpenGL
  // (which without a GPU costs every core).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The class the menu entry names (StartupWMClass), whatever the program's file is called;
  // SDL reads it from the environment only, where a user's own stays.
  ::setenv("SDL_VIDEO_X11_WMCLASS", "morvin", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) SdlFailure("cannot start SDL");
  if (const char* driver = SDL_GetCurrentVideoDriver(); ShowsNothing(driver)) {
    SDL_Quit();
    throw std::runtime_error(std::string("no window system: SDL's video driver \"") +
                             (driver != nullptr ? driver : "none") + "\" shows no window");
  }
}

SdlBackend::Window::Subsystem::~Subsystem() {
  // SDL's ending would ask for the window or the display that are gone, and Xlib then ends the
  // process on the failed request.
  if (!x11::WindowGone() && !x11::DisplayLost()) SDL_Quit();
}

SdlBackend::Window::Window() : pacer_(IdleWait) {
  int width = StartWidth, height = StartHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Shrink to fit a small desktop, keeping 4:3.
    const double fit = std::min({1.0, usable.w * 0.95 / width, usable.h * 0.9 / height});
    width = static_cast<int>(width * fit);
    height = width * 3 / 4;
  }
  window_.reset(SDL_CreateWindow("MORVIN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                 height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) SdlFailure("cannot open the window");
  SetIcon(window_.get());
  pacer_ = FramePacer(RefreshInterval(window_.get()));
  SDL_SetWindowMinimumSize(window_.get(), Screen::Width, Screen::Height);

  presenter_ = MakeSurfacePresenter(window_.get(), layout_);
  if (!presenter_) presenter_ = MakeTexturePresenter(window_.get(), layout_);
  if (!presenter_) SdlFailure("cannot draw in the window");
  composer_ = std::make_unique<FrameComposer>(layout_);

  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  x11::Watch(window_.get());
  SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer
  SDL_StartTextInput();

  const char* stats = std::getenv("MORVIN_PRESENT_STATS");
  stats_ = stats != nullptr && std::string(stats) == "1";
  composer_->Paint(*presenter_);  // black until the first frame
}

SdlBackend::Window::~Window() {
  if (Lost()) {
    // Their destruction would ask for the window or the display that are gone.
    (void)presenter_.release();
    (void)window_.release();
    return;
  }
  if (stats_ && presents_ > 0) {
    const double meanMs =
        std::chrono::duration<double, std::milli>(presentTime_).count() / double(presents_);
    int w = 0, h = 0;
    presenter_->Size(w, h);
    std::fprintf(stderr, "MORVIN present: %llu frames at %dx%d (%s), mean %.3f ms\n",
                 static_cast<unsigned long long>(presents_), w, h, presenter_->Name().c_str(),
                 meanMs);
  }
}

void SdlBackend::Window::Present(const Frame& frame) {
  if (frame.screen == nullptr || Lost()) return;
  composer_->Compose(frame);
  ShowIfDue();
}

void SdlBackend::Window::ShowIfDue() {
  if (composer_->Pending() && pacer_.Due(std::chrono::steady_clock::now())) Show();
}

void SdlBackend::Window::Show() {
  if (Lost()) return;
  const auto start = std::chrono::steady_clock::now();
  // A failed update is tried again a frame later, with everything still marked to show.
  pacer_.Shown(start);
  if (composer_->Paint(*presenter_) && stats_) {
    presentTime_ += std::chrono::steady_clock::now() - start;
    ++presents_;
  }
}

void SdlBackend::Window::Redraw() {
  composer_->Invalidate();
  Show();
}

DeviceInput SdlBackend::Window::Poll(PollKind kind, bool mayWait) {
  if (Lost() || endSignalled != 0) {
    DeviceInput in = state_;
    mouseEvents_.Report(in);
    in.windowClosed = true;
    return in;
  }
  // A busy loop that only checks the keyboard (the GIF decoder, once per code) need not ask the
  // window system every time; mouse reads and typed lines always do.
  if (kind == PollKind::KeyCheck && !mayWait && mouseEvents_.empty() &&
      ++keyChecksSincePump_ < KeyChecksPerPump) {
    DeviceInput in = state_;
    mouseEvents_.Report(in);
    return in;
  }
  keyChecksSincePump_ = 0;
  ShowIfDue();
  state_.keys.clear();
  SDL_Event e;
  if (mouseEvents_.empty() && mayWait) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        pacer_.WaitFor(std::chrono::steady_clock::now(), IdleWait, composer_->Pending()));
    if (SDL_WaitEventTimeout(&e, static_cast<int>(wait.count())) != 0) HandleEvent(e);
  }
  while (!Lost() && SDL_PollEvent(&e) != 0) HandleEvent(e);
  ShowIfDue();
  DeviceInput in = state_;
  mouseEvents_.Report(in);
  in.windowClosed = in.windowClosed || Lost();
  state_.keys.clear();
  return in;
}

void SdlBackend::Window::HandleEvent(const SDL_Event& e) {
  // Window coordinates to the output's pixels (more of them on a high-density display).
  const auto place = [&](int windowX, int windowY, int& rawX, int& y) {
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_.get(), &winW, &winH);
    presenter_->Size(outW, outH);
    FrameComposer::DevicePosition(double(windowX) * outW / std::max(winW, 1),
                                  double(windowY) * outH / std::max(winH, 1), outW, outH, rawX, y);
  };
  int rawX = 0, y = 0;
  switch (e.type) {
    case SDL_QUIT:
      state_.windowClosed = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        state_.windowClosed = true;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Redraw();
      }
      break;
    case SDL_SYSWMEVENT:
      x11::Notice(e);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      Redraw();
      break;
    case SDL_MOUSEMOTION:
      place(e.motion.x, e.motion.y, rawX, y);
      mouseEvents_.Motion(rawX, y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      place(e.button.x, e.button.y, rawX, y);
      mouseEvents_.Button(rawX, y, ButtonBit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_KEYDOWN:
      HandleKey(e.key);
      break;
    case SDL_TEXTINPUT:
      AppendTyped(e.text.text, state_.keys);
      break;
    default:
      break;
  }
}

void SdlBackend::Window::HandleKey(const SDL_KeyboardEvent& key) {
  const int usage = key.keysym.scancode;  // SDL's scancodes are the USB HID usages
  const int keycode = key.keysym.sym;     // what the keymap makes of the key
  if (TogglesFullScreen(usage, keycode, (key.keysym.mod & KMOD_ALT) != 0)) {
    if (key.repeat == 0) ToggleFullScreen();
    return;
  }
  // Keys with a character come as text input; these give none there.
  state_.keys += ProgramKey(usage, keycode, (key.keysym.mod & KMOD_NUM) != 0);
}

void SdlBackend::Window::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_.get(), fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  Redraw();
}

SdlBackend::SdlBackend() : window_(std::make_unique<Window>()) {}

SdlBackend::~SdlBackend() = default;

void SdlBackend::present(const Frame& frame) {
  window_->Present(frame);
}

DeviceInput SdlBackend::poll(PollKind kind, bool mayWait) {
  return window_->Poll(kind, mayWait);
}

double SdlBackend::secondsSinceMidnight() {
  return LocalSecondsSinceMidnight();
}

}  // namespace morvin
