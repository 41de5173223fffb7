#include "platform/sdl_backend.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "platform/x11_watch.h"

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
constexpr Uint32 IdleWaitMs = 16;
constexpr std::uint32_t TextColour = 0xFFAAAAAA;  // light grey
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t White = 0xFFFFFFFF;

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
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) SdlFailure("cannot start SDL");
}

SdlBackend::Subsystem::~Subsystem() {
  // SDL's ending would ask for the window or the display that are gone, and Xlib then ends the
  // process on the failed request.
  if (!x11::WindowGone() && !x11::DisplayLost()) SDL_Quit();
}

SdlBackend::SdlBackend() {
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
  SDL_SetWindowMinimumSize(window_.get(), GraphicsWidth, GraphicsHeight);

  renderer_.reset(
      SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) SdlFailure("cannot draw in the window");

  auto streaming = [this](int w, int h) {
    SdlPtr<SDL_Texture> t(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, w, h));
    if (!t) SdlFailure("cannot make a texture");
    SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeNearest);
    return t;
  };
  graphics_ = streaming(GraphicsWidth, GraphicsHeight);
  text_ = streaming(TextWidth, TextHeight);

  WatchWindowSystem();
  SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer
  SDL_StartTextInput();

  // Until the device moves, it stands where the driver's reset puts it.
  state_.rawX = DriverWidth / 2;
  state_.y = DriverHeight / 2;

  const char* stats = std::getenv("MORVIN_PRESENT_STATS");
  stats_ = stats != nullptr && std::string(stats) == "1";

  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
}

SdlBackend::~SdlBackend() {
  if (x11::WindowGone() || x11::DisplayLost()) {
    // Their destruction would ask for the window or the display that are gone.
    (void)upscaled_.release();
    (void)text_.release();
    (void)graphics_.release();
    (void)renderer_.release();
    (void)window_.release();
    return;
  }
  if (stats_ && presents_ > 0) {
    const double meanMs =
        std::chrono::duration<double, std::milli>(presentTime_).count() / double(presents_);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    std::fprintf(stderr, "MORVIN present: %llu frames at %dx%d (%s renderer), mean %.3f ms\n",
                 static_cast<unsigned long long>(presents_), w, h,
                 info.name != nullptr ? info.name : "unknown", meanMs);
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
  const auto start = std::chrono::steady_clock::now();
  const bool graphics = frame.screen->mode() == Screen::Mode::Graphics;
  SDL_Texture* texture = graphics ? graphics_.get() : text_.get();
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  auto* out = static_cast<std::uint32_t*>(pixels);
  const int pitchPixels = pitch / static_cast<int>(sizeof(std::uint32_t));
  if (graphics) {
    FillGraphics(frame, out, pitchPixels);
  } else {
    FillText(*frame.screen, out, pitchPixels);
  }
  SDL_UnlockTexture(texture);
  source_ = texture;
  sourceWidth_ = graphics ? GraphicsWidth : TextWidth;
  sourceHeight_ = graphics ? GraphicsHeight : TextHeight;
  Redraw();
  if (stats_) {
    presentTime_ += std::chrono::steady_clock::now() - start;
    ++presents_;
  }
}

void SdlBackend::FillGraphics(const Frame& frame, std::uint32_t* out, int pitch) const {
  std::array<std::uint32_t, 256> colours{};
  const auto& palette = frame.screen->palette();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] =
        0xFF000000u | Level(palette[i].r) << 16 | Level(palette[i].g) << 8 | Level(palette[i].b);
  }
  const auto screen = frame.screen->pixels();
  for (int y = 0; y < GraphicsHeight; ++y) {
    const std::uint8_t* row = screen.data() + y * GraphicsWidth;
    std::uint32_t* dest = out + y * pitch;
    for (int x = 0; x < GraphicsWidth; ++x) dest[x] = colours[row[x]];
  }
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
      std::uint32_t& pixel = out[y * pitch + x];
      if (!screenBit) {
        pixel = cursorBit ? White : Black;
      } else if (cursorBit) {
        pixel ^= 0x00FFFFFFu;
      }
    }
  }
}

void SdlBackend::FillText(const Screen& screen, std::uint32_t* out, int pitch) const {
  const auto& cells = screen.textCells();
  for (int row = 0; row < Screen::TextRows; ++row) {
    for (int column = 0; column < Screen::TextColumns; ++column) {
      const auto& glyph =
          Glyph(cells[static_cast<std::size_t>(row * Screen::TextColumns + column)]);
      for (int gy = 0; gy < 8; ++gy) {
        std::uint32_t* dest = out + (row * 8 + gy) * pitch + column * 8;
        const std::uint8_t bits = glyph[static_cast<std::size_t>(gy)];
        for (int gx = 0; gx < 8; ++gx) dest[gx] = (bits >> (7 - gx) & 1) ? TextColour : Black;
      }
    }
  }
}

SDL_Rect SdlBackend::PictureRect() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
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

void SdlBackend::Redraw() {
  if (source_ == nullptr) return;
  SDL_Renderer* renderer = renderer_.get();
  const SDL_Rect dest = PictureRect();
  SDL_Texture* shown = source_;
  if (SDL_RenderTargetSupported(renderer)) {
    // Sharp pixels at any size: blow the picture up by whole factors without smoothing to at
    // least the window's size, then let the renderer smooth only the last, small step.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    const int maxW = info.max_texture_width > 0 ? info.max_texture_width : 4096;
    const int maxH = info.max_texture_height > 0 ? info.max_texture_height : 4096;
    const int sx = std::clamp((dest.w + sourceWidth_ - 1) / sourceWidth_, 1, maxW / sourceWidth_);
    const int sy =
        std::clamp((dest.h + sourceHeight_ - 1) / sourceHeight_, 1, maxH / sourceHeight_);
    const int w = sourceWidth_ * sx, h = sourceHeight_ * sy;
    if (!upscaled_ || w != upscaledWidth_ || h != upscaledHeight_) {
      upscaled_.reset(
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
      upscaledWidth_ = w;
      upscaledHeight_ = h;
      if (upscaled_) SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
    }
    if (upscaled_ && SDL_SetRenderTarget(renderer, upscaled_.get()) == 0) {
      SDL_RenderCopy(renderer, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      shown = upscaled_.get();
    }
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, shown, nullptr, &dest);
  SDL_RenderPresent(renderer);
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
  state_.keys.clear();
  SDL_Event e;
  if (mouseEvents_.empty() && mayWait && SDL_WaitEventTimeout(&e, IdleWaitMs) != 0) {
    HandleEvent(e, state_);
  }
  while (SDL_PollEvent(&e) != 0) HandleEvent(e, state_);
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
  SDL_GetRendererOutputSize(renderer_.get(), &outW, &outH);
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
