#include "hosts/web/web_backend.h"

#include <emscripten.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "formats/bsv.h"
#include "formats/errors.h"
#include "formats/palette.h"
#include "hosts/clock.h"
#include "hosts/composer.h"
#include "hosts/keys.h"
#include "hosts/mouseevents.h"

namespace morvin {

// The page's side of the host lives in host.js (Module.morvin); these are its entries.
EM_JS(void, CanvasSize, (int* width, int* height), {
  HEAP32[width >> 2] = Module.morvin.canvas.width;
  HEAP32[height >> 2] = Module.morvin.canvas.height;
});
EM_JS(void, PutRects, (const void* pixels, int width, int height, const int* rects, int count),
      { Module.morvin.put(pixels, width, height, rects, count); });
EM_JS(int, HoldFrame, (), { return Module.morvin.holdFrame() ? 1 : 0; });
EM_ASYNC_JS(void, WaitForInput, (int ms), { await Module.morvin.waitForInput(ms); });
EM_ASYNC_JS(void, YieldToPage, (), { await Module.morvin.yieldToPage(); });
EM_JS(int, FilesChanged, (), { return Module.morvin.filesChanged() ? 1 : 0; });
EM_ASYNC_JS(int, SyncDirectory, (), { return (await Module.morvin.syncFiles()) ? 1 : 0; });
EM_JS(void, ShowEnded, (const char* text), { Module.morvin.ended(UTF8ToString(text)); });
EM_JS(void, ToggleFullScreen, (), { Module.morvin.toggleFullScreen(); });
EM_JS(void, MountedDirectory, (char* out, int size),
      { stringToUTF8(Module.morvin.directory, out, size); });

namespace {

// The longest an idle poll waits for input. The loops that watch the clock do so with a button
// held, and get about one display frame; otherwise the next event ends the wait, and waking a
// page costs, so it lasts longer.
constexpr auto HeldWait = std::chrono::milliseconds(16);
constexpr auto IdleWait = std::chrono::milliseconds(200);
// A busy program gives the page a turn this often, so that it shows frames and takes input.
constexpr auto BusyTurn = std::chrono::milliseconds(8);

// The canvas's backing store, painted in the browser's RGBA byte order.
class CanvasPresenter : public Presenter {
 public:
  void Size(int& width, int& height) const override { CanvasSize(&width, &height); }

  bool Begin(OutputPixels& out, bool& fresh) override {
    int w = 0, h = 0;
    Size(w, h);
    if (w <= 0 || h <= 0) return false;
    fresh = buffer_.Fit(w, h, FrameComposer::Black);
    out = buffer_.pixels();
    return true;
  }

  bool Finish(std::span<const PictureScaler::Rect> changed) override {
    rects_.clear();
    for (const auto& r : changed) rects_.insert(rects_.end(), {r.x, r.y, r.w, r.h});
    PutRects(buffer_.at(0, 0), buffer_.width(), buffer_.height(), rects_.data(),
             static_cast<int>(changed.size()));
    return true;
  }

  std::string Name() const override { return "canvas"; }

 private:
  OutputBuffer buffer_;
  std::vector<int> rects_;
};

WebBackend::Page* thePage = nullptr;

// The whole picture in the forms the page takes it: RGBA for a PNG, a BSV file that Load B
// brings back whole, the palette file of its colours, and a fingerprint that tells whether it
// changed. The page reads `fields`: the RGBA's address, the BSV's address and length, the
// palette file's address and length, the fingerprint.
struct WholePictureData {
  std::array<std::uint8_t, Screen::Width * Screen::Height> pixels{};
  std::array<Rgb, 256> palette{};
  std::vector<std::uint8_t> rgba, bsv, pal;
  std::array<std::uint32_t, 6> fields{};

  void Encode() {
    rgba.resize(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Rgb& c = palette[pixels[i]];
      rgba[4 * i] = static_cast<std::uint8_t>(Level8(c.r));
      rgba[4 * i + 1] = static_cast<std::uint8_t>(Level8(c.g));
      rgba[4 * i + 2] = static_cast<std::uint8_t>(Level8(c.b));
      rgba[4 * i + 3] = 0xFF;
    }
    const std::vector<std::uint8_t> block = MakeBlock(Screen::Width, Screen::Height, pixels);
    bsv = BsvFile(block, block.size());
    std::array<PackedColor, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = PackColour(palette[i].r, palette[i].g, palette[i].b);
    }
    pal.clear();
    WritePaletteSlots(pal, table);
    // FNV-1a over the pixels and the palette.
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 16777619u; };
    for (std::uint8_t v : pixels) mix(v);
    for (const Rgb& c : palette) {
      mix(c.r);
      mix(c.g);
      mix(c.b);
    }
    const auto at = [](const std::vector<std::uint8_t>& v) {
      return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v.data()));
    };
    fields = {at(rgba),
              at(bsv),
              static_cast<std::uint32_t>(bsv.size()),
              at(pal),
              static_cast<std::uint32_t>(pal.size()),
              hash};
  }
};

// Waits until every change of the directory since the last sync is in IndexedDB; false when
// IndexedDB refused it (the quota full).
bool SyncFiles() {
  return FilesChanged() == 0 || SyncDirectory() != 0;
}

}  // namespace

class WebBackend::Page {
 public:
  Page() : composer_(PixelLayout{0, 8, 16}) {}

  void Present(const Frame& frame) {
    if (frame.screen == nullptr) return;
    textMode_ = frame.screen->mode() == Screen::Mode::Text;
    composer_.Compose(frame);
    ShowIfDue();
  }

  DeviceInput Poll(PollKind, bool mayWait) {
    ShowIfDue();  // a frame is not held back for IndexedDB
    if (services_.afterFirstFrame) std::exchange(services_.afterFirstFrame, nullptr)();
    SyncFiles();
    const auto now = std::chrono::steady_clock::now();
    if (mouseEvents_.empty() && state_.keys.empty() && mayWait) {
      // A frame held for the next animation frame is shown then, the wait going on.
      const auto wait = mouseEvents_.buttons() != 0 ? HeldWait : IdleWait;
      WaitForInput(static_cast<int>(wait.count()));
      lastTurn_ = std::chrono::steady_clock::now();
    } else if (now - lastTurn_ >= BusyTurn) {
      YieldToPage();
      lastTurn_ = std::chrono::steady_clock::now();
    }
    ShowIfDue();
    DeviceInput in = state_;
    mouseEvents_.Report(in);
    state_.keys.clear();
    return in;
  }

  void Mouse(double x, double y, int bit, bool down) {
    int w = 1, h = 1;
    presenter_.Size(w, h);
    int rawX = 0, rawY = 0;
    FrameComposer::DevicePosition(x, y, w, h, rawX, rawY);
    // On the welcome screen a tap or a click is the key it asks for, and no press of the
    // mouse: neither it nor its release reaches the program's mouse.
    if (bit != 0 && down && textMode_) {
      state_.keys += '\r';
      swallowed_ |= bit;
      bit = 0;
    } else if (bit != 0 && !down && (swallowed_ & bit) != 0) {
      swallowed_ &= ~bit;
      bit = 0;
    }
    if (bit == 0) {
      mouseEvents_.Motion(rawX, rawY);
    } else {
      mouseEvents_.Button(rawX, rawY, bit, down);
    }
  }

  void Lifted() { mouseEvents_.Lifted(); }

  bool Key(const char* code, const char* key, bool alt, bool numLock) {
    if (TogglesFullScreen(code, key, alt)) {
      ToggleFullScreen();
      return true;
    }
    const std::string programKey = ProgramKey(code, key, numLock);
    if (!programKey.empty()) {
      state_.keys += programKey;
      return true;
    }
    const std::size_t before = state_.keys.size();
    if (std::string_view(key).size() == 1) AppendTyped(key, state_.keys);
    return state_.keys.size() != before;
  }

  // At most one update per animation frame, the first as soon as it is composed.
  void ShowIfDue() {
    if (composer_.Pending() && HoldFrame() == 0) composer_.Paint(presenter_);
  }

  void Resized() { composer_.Invalidate(); }
  void Closed() { state_.windowClosed = true; }

  const WebBackend::Services& services() const { return services_; }
  void SetServices(WebBackend::Services services) { services_ = std::move(services); }

 private:
  CanvasPresenter presenter_;
  FrameComposer composer_;
  DeviceInput state_;  // the keys and the page's state between polls
  MouseEvents mouseEvents_;
  bool textMode_ = true;  // the welcome screen is up
  int swallowed_ = 0;     // buttons pressed on it, not released yet
  std::chrono::steady_clock::time_point lastTurn_{};
  WebBackend::Services services_;
};

std::filesystem::path WebBackend::Directory() {
  char path[256] = {};
  MountedDirectory(path, sizeof path);
  return path;
}

WebBackend::WebBackend() : page_(std::make_unique<Page>()) {
  thePage = page_.get();
}

WebBackend::~WebBackend() {
  thePage = nullptr;
}

void WebBackend::present(const Frame& frame) {
  page_->Present(frame);
}

DeviceInput WebBackend::poll(PollKind kind, bool mayWait) {
  return page_->Poll(kind, mayWait);
}

double WebBackend::secondsSinceMidnight() {
  return LocalSecondsSinceMidnight();
}

void WebBackend::SetServices(Services services) {
  page_->SetServices(std::move(services));
}

void WebBackend::Ended(const std::string& text) {
  SyncFiles();
  ShowEnded(text.c_str());
}

bool WebBackend::KeepFiles() {
  return SyncFiles();
}

// The page's events, called while the program waits.
extern "C" {

EMSCRIPTEN_KEEPALIVE void morvin_mouse(double x, double y, int bit, int down) {
  if (thePage != nullptr) thePage->Mouse(x, y, bit, down != 0);
}

EMSCRIPTEN_KEEPALIVE int morvin_key(const char* code, const char* key, int alt, int numLock) {
  return thePage != nullptr && thePage->Key(code, key, alt != 0, numLock != 0) ? 1 : 0;
}

// The next animation frame: a frame held back for it is shown, the program left waiting.
EMSCRIPTEN_KEEPALIVE void morvin_show() {
  if (thePage != nullptr) thePage->ShowIfDue();
}

EMSCRIPTEN_KEEPALIVE void morvin_lifted() {
  if (thePage != nullptr) thePage->Lifted();
}

EMSCRIPTEN_KEEPALIVE void morvin_resized() {
  if (thePage != nullptr) thePage->Resized();
}

EMSCRIPTEN_KEEPALIVE void morvin_closed() {
  if (thePage != nullptr) thePage->Closed();
}

// The name an upload takes, or "!" and why the program cannot use it.
EMSCRIPTEN_KEEPALIVE const char* morvin_upload_name(const char* name) {
  static std::string answer;
  try {
    const auto& rule = thePage != nullptr ? thePage->services().uploadName : nullptr;
    answer = rule ? rule(name) : std::string("!the program is not running");
  } catch (const NumberedError& e) {
    answer = "!" + std::string(e.what());
  }
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE int morvin_own_file(const char* name) {
  const auto& own = thePage != nullptr ? thePage->services().ownFile : nullptr;
  return own && own(name) ? 1 : 0;
}

// The whole picture as it stands: its 320x200 pixel bytes and palette, from which the page takes
// its PNG, its recovery copy and whether anything changed. Null while there is none.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* morvin_whole_picture() {
  static WholePictureData data;
  const auto& picture = thePage != nullptr ? thePage->services().picture : nullptr;
  if (!picture || !picture(data.pixels, data.palette)) return nullptr;
  data.Encode();
  return data.fields.data();
}

}  // extern "C"

}  // namespace morvin
