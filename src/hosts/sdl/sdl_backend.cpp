#include "hosts/sdl/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "hosts/sdl/x11_watch.h"

namespace {

constexpr int GraphicsWidth = Screen::Width;
constexpr int GraphicsHeight = Screen::Height;
constexpr int TextWidth = Screen::TextColumns * 8;
constexpr int TextHeight = Screen::TextRows * 8;
constexpr int DriverWidth = 640;  // horizontal driver units in the 320x200 mode
constexpr int DriverHeight = 200;
constexpr int StartWidth = 1280;  // 4:3, so each of the 200 rows is 1.2 columns tall
constexpr int StartHeight = 960;
// The longest an idle poll sleeps: about one display frame, so loops that watch the clock
// still run and a drag stays as quick as the display.
constexpr auto IdleWait = std::chrono::milliseconds(16);

// SIGTERM and SIGHUP end the program as closing the window does.
volatile std::sig_atomic_t endSignalled = 0;

extern "C" void OnEndSignal(int) {
  endSignalled = 1;
}

// The display is gone: the poll or present that found it ends the program as closing the window
// does, and nothing of SDL is called again.
[[noreturn]] void EndWithTheDisplay() {
  throw WindowClosed{};
}

[[noreturn]] void SdlFailure(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

std::uint32_t Level(std::uint8_t sixBit) {
  return static_cast<std::uint32_t>(sixBit) * 255 / 63;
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

// The PC scan code of a key that gives no character; 0 for every other key.
int ScanCode(SDL_Keycode sym, bool numLock) {
  switch (sym) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return 59 + (sym - SDLK_F1);
  if (numLock) return 0;  // the keypad types digits then
  switch (sym) {
    case SDLK_KP_8:
      return 72;
    case SDLK_KP_2:
      return 80;
    case SDLK_KP_4:
      return 75;
    case SDLK_KP_6:
      return 77;
    case SDLK_KP_7:
      return 71;
    case SDLK_KP_1:
      return 79;
    case SDLK_KP_9:
      return 73;
    case SDLK_KP_3:
      return 81;
    case SDLK_KP_0:
      return 82;
    case SDLK_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

}  // namespace

SdlBackend::Subsystem::Subsystem() {
  // Presenting must never wait for the display's refresh: the program presents from its
  // polling loops.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The window's surface is the X server's shared memory itself, not a texture drawn by OpenGL
  // (which without a GPU costs every core).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) SdlFailure("cannot start SDL");
}

SdlBackend::Subsystem::~Subsystem() {
  // SDL's ending would ask for the window or the display that are gone, and Xlib then ends the
  // process on the failed request.
  if (!x11::WindowGone() && !x11::DisplayLost()) SDL_Quit();
}

namespace {

// The display's refresh interval; 60 Hz when it cannot be known.
std::chrono::steady_clock::duration RefreshInterval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const bool known =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / (known ? mode.refresh_rate : 60)));
}

}  // namespace

SdlBackend::SdlBackend() : pacer_(IdleWait) {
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
  pacer_ = FramePacer(RefreshInterval(window_.get()));
  SDL_SetWindowMinimumSize(window_.get(), GraphicsWidth, GraphicsHeight);

  // The scaled picture goes straight into the window's surface; only where the window system
  // offers none (or in an odd pixel format) through a renderer.
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface != nullptr && surface->format->BytesPerPixel == 4 &&
      (surface->format->Rmask | surface->format->Gmask | surface->format->Bmask) == 0x00FFFFFFu) {
    useSurface_ = true;
    format_.reset(SDL_AllocFormat(surface->format->format));
  } else {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) SdlFailure("cannot draw in the window");
    format_.reset(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888));
  }
  if (!format_) SdlFailure("cannot draw in the window");
  black_ = SDL_MapRGB(format_.get(), 0, 0, 0) | 0xFF000000u;
  white_ = SDL_MapRGB(format_.get(), 255, 255, 255) | 0xFF000000u;
  textColour_ = SDL_MapRGB(format_.get(), 0xAA, 0xAA, 0xAA) | 0xFF000000u;  // light grey

  WatchWindowSystem();
  SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer
  SDL_StartTextInput();

  // Until the device moves, it stands where the driver's reset puts it.
  state_.rawX = DriverWidth / 2;
  state_.y = DriverHeight / 2;

  const char* stats = std::getenv("MORVIN_PRESENT_STATS");
  stats_ = stats != nullptr && std::string(stats) == "1";

  if (useSurface_) {
    SDL_FillRect(surface, nullptr, black_);
    SDL_UpdateWindowSurface(window_.get());
  } else {
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderPresent(renderer_.get());
  }
}

SdlBackend::~SdlBackend() {
  if (x11::WindowGone() || x11::DisplayLost()) {
    // Their destruction would ask for the window or the display that are gone.
    (void)texture_.release();
    (void)renderer_.release();
    (void)window_.release();
    return;
  }
  if (stats_ && presents_ > 0) {
    const double meanMs =
        std::chrono::duration<double, std::milli>(presentTime_).count() / double(presents_);
    SDL_RendererInfo info{};
    if (renderer_) SDL_GetRendererInfo(renderer_.get(), &info);
    const char* way = useSurface_ ? "window surface" : info.name != nullptr ? info.name : "unknown";
    int w = 0, h = 0;
    OutputSize(w, h);
    std::fprintf(stderr, "MORVIN present: %llu frames at %dx%d (%s), mean %.3f ms\n",
                 static_cast<unsigned long long>(presents_), w, h, way, meanMs);
  }
}

void SdlBackend::WatchWindowSystem() {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  x11::Watch(window_.get(), EndWithTheDisplay);
}

void SdlBackend::present(const Frame& frame) {
  if (frame.screen == nullptr || x11::DisplayLost()) return;
  Compose(frame);
  ShowIfDue();
}

void SdlBackend::Compose(const Frame& frame) {
  const bool graphics = frame.screen->mode() == Screen::Mode::Graphics;
  const int w = graphics ? GraphicsWidth : TextWidth;
  const int h = graphics ? GraphicsHeight : TextHeight;
  previous_.swap(picture_);
  picture_.resize(static_cast<std::size_t>(w) * h);
  if (graphics) {
    ComposeGraphics(frame);
  } else {
    ComposeText(*frame.screen);
  }
  const bool whole = !haveFrame_ || w != pictureWidth_ || h != pictureHeight_;
  haveFrame_ = true;
  pictureWidth_ = w;
  pictureHeight_ = h;
  for (int y = 0; y < h; ++y) {
    Span& band = dirty_[static_cast<std::size_t>(y / BandRows)];
    if (whole) {
      band = {0, w - 1};
      continue;
    }
    // The columns of this row that differ from the last frame.
    const std::uint32_t* a = picture_.data() + static_cast<std::ptrdiff_t>(y) * w;
    const std::uint32_t* b = previous_.data() + static_cast<std::ptrdiff_t>(y) * w;
    if (std::equal(a, a + w, b)) continue;
    int first = 0, last = w - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    if (band.last < 0) {
      band = {first, last};
    } else {
      band = {std::min(band.first, first), std::max(band.last, last)};
    }
  }
}

void SdlBackend::ComposeGraphics(const Frame& frame) {
  std::array<std::uint32_t, 256> colours{};
  const auto& palette = frame.screen->palette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = SDL_MapRGB(format_.get(), static_cast<Uint8>(Level(palette[i].r)),
                            static_cast<Uint8>(Level(palette[i].g)),
                            static_cast<Uint8>(Level(palette[i].b))) |
                 0xFF000000u;
  }
  std::uint32_t* out = picture_.data();
  for (std::size_t i = 0; i < picture_.size(); ++i) out[i] = colours[frame.pixels[i]];
  if (!frame.pointerVisible) return;
  // The pointer goes over the picture here only, never into the screen bytes: a cleared pixel
  // shows black, a set cursor bit inverts, so it stays visible on any palette.
  for (int r = 0; r < 16; ++r) {
    const int y = frame.pointerTop + r;
    if (y < 0 || y >= GraphicsHeight) continue;
    for (int c = 0; c < 16; ++c) {
      const int x = frame.pointerLeft + c;
      if (x < 0 || x >= GraphicsWidth) continue;
      const bool screenBit = (frame.pointer[static_cast<std::size_t>(r)] >> (15 - c) & 1) != 0;
      const bool cursorBit = (frame.pointer[static_cast<std::size_t>(16 + r)] >> (15 - c) & 1) != 0;
      std::uint32_t& pixel = out[y * GraphicsWidth + x];
      if (!screenBit) {
        pixel = cursorBit ? white_ : black_;
      } else if (cursorBit) {
        pixel ^= 0x00FFFFFFu;
      }
    }
  }
}

void SdlBackend::ComposeText(const Screen& screen) {
  const auto& cells = screen.textCells();
  std::uint32_t* out = picture_.data();
  for (int row = 0; row < Screen::TextRows; ++row) {
    for (int column = 0; column < Screen::TextColumns; ++column) {
      const auto& glyph =
          Glyph(cells[static_cast<std::size_t>(row * Screen::TextColumns + column)]);
      for (int gy = 0; gy < 8; ++gy) {
        std::uint32_t* dest = out + (row * 8 + gy) * TextWidth + column * 8;
        const std::uint8_t bits = glyph[static_cast<std::size_t>(gy)];
        for (int gx = 0; gx < 8; ++gx) dest[gx] = (bits >> (7 - gx) & 1) ? textColour_ : black_;
      }
    }
  }
}

void SdlBackend::OutputSize(int& w, int& h) const {
  w = h = 0;
  if (useSurface_) {
    SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  }
}

SDL_Rect SdlBackend::PictureRect() const {
  int w = 0, h = 0;
  OutputSize(w, h);
  SDL_Rect r{0, 0, w, h};
  if (w * 3 > h * 4) {
    r.w = h * 4 / 3;
  } else {
    r.h = w * 3 / 4;
  }
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

bool SdlBackend::Holding() const {
  return haveFrame_ && (clearBars_ || std::any_of(dirty_.begin(), dirty_.end(),
                                                  [](const Span& b) { return b.last >= 0; }));
}

void SdlBackend::ShowIfDue() {
  if (Holding() && pacer_.Due(std::chrono::steady_clock::now())) Show();
}

void SdlBackend::Show() {
  const auto start = std::chrono::steady_clock::now();
  // A failed update is tried again a frame later, with everything still marked to show.
  pacer_.Shown(start);
  std::uint32_t* pixels = nullptr;
  int pitch = 0, w = 0, h = 0;
  SDL_Surface* surface = nullptr;
  if (useSurface_) {
    surface = SDL_GetWindowSurface(window_.get());  // a new one after a resize
    if (surface == nullptr || SDL_LockSurface(surface) != 0) return;
    pixels = static_cast<std::uint32_t*>(surface->pixels);
    pitch = surface->pitch / static_cast<int>(sizeof(std::uint32_t));
    w = surface->w;
    h = surface->h;
  } else {
    OutputSize(w, h);
    if (w <= 0 || h <= 0) return;
    if (w != outputWidth_ || h != outputHeight_ || !texture_) {
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, w, h));
      if (!texture_) return;
      output_.assign(static_cast<std::size_t>(w) * h, black_);
      outputWidth_ = w;
      outputHeight_ = h;
      clearBars_ = true;
    }
    pixels = output_.data();
    pitch = w;
  }
  SDL_Rect place = PictureRect();
  place.w = std::min(place.w, w - place.x);
  place.h = std::min(place.h, h - place.y);
  scaler_.Resize(pictureWidth_, pictureHeight_, place.w, place.h);
  // One update per band of rows, each as wide as that band's change: a slanted line or a brush
  // stroke sends little more than the pixels it changed.
  std::vector<SDL_Rect> updates;
  if (clearBars_) {
    for (int y = 0; y < h; ++y) {
      std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch, w, black_);
    }
    for (Span& band : dirty_) band = {0, pictureWidth_ - 1};
  }
  std::uint32_t* picture = pixels + static_cast<std::ptrdiff_t>(place.y) * pitch + place.x;
  for (std::size_t i = 0; i < dirty_.size(); ++i) {
    const Span& band = dirty_[i];
    const int top = static_cast<int>(i) * BandRows;
    if (band.last < 0 || top >= pictureHeight_) continue;
    const PictureScaler::Rect out = scaler_.Affected(
        {band.first, top, band.last - band.first + 1, std::min(BandRows, pictureHeight_ - top)});
    scaler_.Scale(picture_.data(), pictureWidth_, out, picture, pitch);
    updates.push_back({place.x + out.x, place.y + out.y, out.w, out.h});
  }
  if (clearBars_) updates.assign(1, SDL_Rect{0, 0, w, h});
  bool shown = false;
  if (useSurface_) {
    SDL_UnlockSurface(surface);
    shown = SDL_UpdateWindowSurfaceRects(window_.get(), updates.data(),
                                         static_cast<int>(updates.size())) == 0;
  } else {
    shown = true;
    for (const SDL_Rect& r : updates) {
      const std::uint32_t* first = pixels + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x;
      shown = shown && SDL_UpdateTexture(texture_.get(), &r, first,
                                         pitch * static_cast<int>(sizeof(std::uint32_t))) == 0;
    }
    if (shown) {
      SDL_RenderClear(renderer_.get());
      SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
      SDL_RenderPresent(renderer_.get());
    }
  }
  if (!shown) return;
  dirty_.fill({});
  clearBars_ = false;
  if (stats_) {
    presentTime_ += std::chrono::steady_clock::now() - start;
    ++presents_;
  }
}

void SdlBackend::Redraw() {
  if (!haveFrame_) return;
  clearBars_ = true;
  Show();
}

DeviceInput SdlBackend::poll(PollKind kind, bool mayWait) {
  if (x11::DisplayLost() || x11::WindowGone() || endSignalled != 0) {
    DeviceInput in = state_;
    in.windowClosed = true;
    return in;
  }
  // A busy loop that only checks the keyboard (the GIF decoder, once per code) need not ask the
  // window system every time; mouse reads and typed lines always do.
  if (kind == PollKind::KeyCheck && !mayWait && mouseEvents_.empty() &&
      ++keyChecksSincePump_ < KeyChecksPerPump) {
    DeviceInput in = state_;
    in.keys.clear();
    return in;
  }
  keyChecksSincePump_ = 0;
  ShowIfDue();
  state_.keys.clear();
  SDL_Event e;
  if (mouseEvents_.empty() && mayWait) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        pacer_.WaitFor(std::chrono::steady_clock::now(), IdleWait, Holding()));
    if (SDL_WaitEventTimeout(&e, static_cast<int>(wait.count())) != 0) HandleEvent(e, state_);
  }
  while (SDL_PollEvent(&e) != 0) HandleEvent(e, state_);
  ShowIfDue();
  mouseEvents_.Apply(state_.rawX, state_.y, state_.buttons);
  DeviceInput in = state_;
  in.windowClosed = in.windowClosed || x11::WindowGone();
  state_.keys.clear();
  return in;
}

// Driver units of the picture pixel under the window position, clamped to the picture. x is
// reported even, twice the pixel, so that the pixel the program takes (x halved, ties to even)
// is the one under the pointer's hot spot.
void SdlBackend::DevicePosition(int windowX, int windowY, int& rawX, int& y) const {
  int winW = 1, winH = 1, outW = 1, outH = 1;
  SDL_GetWindowSize(window_.get(), &winW, &winH);
  OutputSize(outW, outH);
  const SDL_Rect r = PictureRect();
  const double px = double(windowX) * outW / std::max(winW, 1) - r.x;
  const double py = double(windowY) * outH / std::max(winH, 1) - r.y;
  const int column = static_cast<int>(std::floor(px * GraphicsWidth / r.w));
  rawX = 2 * std::clamp(column, 0, GraphicsWidth - 1);
  y = std::clamp(static_cast<int>(std::floor(py * DriverHeight / r.h)), 0, DriverHeight - 1);
}

void SdlBackend::HandleEvent(const SDL_Event& e, DeviceInput& in) {
  int rawX = 0, y = 0;
  switch (e.type) {
    case SDL_QUIT:
      in.windowClosed = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        in.windowClosed = true;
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
      DevicePosition(e.motion.x, e.motion.y, rawX, y);
      mouseEvents_.Motion(rawX, y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      DevicePosition(e.button.x, e.button.y, rawX, y);
      mouseEvents_.Button(rawX, y, ButtonBit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_KEYDOWN:
      HandleKey(e.key, in);
      break;
    case SDL_TEXTINPUT:
      for (const char* c = e.text.text; *c != '\0'; ++c) {
        if (*c >= 32 && *c < 127) in.keys.push_back(*c);  // printable ASCII only
      }
      break;
    default:
      break;
  }
}

void SdlBackend::HandleKey(const SDL_KeyboardEvent& key, DeviceInput& in) {
  const SDL_Keycode sym = key.keysym.sym;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if ((enter && (key.keysym.mod & KMOD_ALT) != 0) || sym == SDLK_F11) {
    if (key.repeat == 0) ToggleFullScreen();
    return;
  }
  // Keys with a character come as text input; these few give none there.
  if (enter) {
    in.keys.push_back(13);
  } else if (sym == SDLK_BACKSPACE) {
    in.keys.push_back(8);
  } else if (sym == SDLK_TAB) {
    in.keys.push_back(9);
  } else if (sym == SDLK_ESCAPE) {
    in.keys.push_back(27);
  } else if (const int code = ScanCode(sym, (key.keysym.mod & KMOD_NUM) != 0); code != 0) {
    in.keys.push_back('\0');
    in.keys.push_back(static_cast<char>(code));
  }
}

void SdlBackend::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_.get(), fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  Redraw();
}

double SdlBackend::secondsSinceMidnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t whole = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole, &local);
  const double fraction =
      std::clamp(duration<double>(now - system_clock::from_time_t(whole)).count(), 0.0, 0.999);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}
