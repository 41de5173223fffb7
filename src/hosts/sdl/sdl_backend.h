#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/mouseevents.h"
#include "hosts/pacer.h"
#include "hosts/scaler.h"
#include "machine/backend.h"

// The real host: one resizable SDL window showing the picture at 4:3, the mouse and keyboard
// of that window, and the local time of day.
class SdlBackend : public Backend {
 public:
  SdlBackend();  // throws std::runtime_error when no window can be opened
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void present(const Frame& frame) override;
  DeviceInput poll(PollKind kind, bool mayWait) override;
  double secondsSinceMidnight() override;

 private:
  struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_PixelFormat* f) const { SDL_FreeFormat(f); }
  };
  template <typename T>
  using SdlPtr = std::unique_ptr<T, SdlDeleter>;

  struct Subsystem {  // SDL_Init and SDL_Quit as one object, destroyed last
    Subsystem();
    ~Subsystem();
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
  };

  // Puts the frame into picture_ and marks in dirty_ what changed.
  void Compose(const Frame& frame);
  void ComposeGraphics(const Frame& frame);
  void ComposeText(const Screen& screen);
  bool Holding() const;  // a frame, or part of one, waits for the window
  void ShowIfDue();
  void Show();    // the dirty part of the picture onto the window
  void Redraw();  // the whole window again (exposed, resized, full screen)
  void OutputSize(int& w, int& h) const;
  SDL_Rect PictureRect() const;  // the 4:3 letterboxed area, in output pixels
  void HandleEvent(const SDL_Event& e, DeviceInput& in);
  void DevicePosition(int windowX, int windowY, int& rawX, int& y) const;
  void WatchWindowSystem();
  void HandleKey(const SDL_KeyboardEvent& key, DeviceInput& in);
  void ToggleFullScreen();

  Subsystem sdl_;
  SdlPtr<SDL_Window> window_;
  // Where the scaled picture goes: the window's own surface when the window system offers one
  // (no GPU work at all), else a streaming texture of the window's size, copied 1:1.
  bool useSurface_ = false;
  SdlPtr<SDL_Renderer> renderer_;
  SdlPtr<SDL_Texture> texture_;
  std::vector<std::uint32_t> output_;  // the texture's pixels
  int outputWidth_ = 0, outputHeight_ = 0;

  // The picture before scaling, in the output's pixel format: 320x200 in graphics, 640x200
  // (80x25 cells of 8x8) in text.
  std::vector<std::uint32_t> picture_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool haveFrame_ = false;
  std::vector<std::uint32_t> previous_;  // the frame before, for what changed
  // What is not yet on the window: per band of picture rows, the columns first..last.
  static constexpr int BandRows = 8;
  struct Span {
    int first = 0, last = -1;  // none when last < 0
  };
  std::array<Span, Screen::Height / BandRows> dirty_{};  // both modes are 200 rows high
  bool clearBars_ = true;                                // the letterbox bars need painting
  PictureScaler scaler_;
  std::uint32_t black_ = 0, white_ = 0, textColour_ = 0;
  SdlPtr<SDL_PixelFormat> format_;

  FramePacer pacer_;  // at most one update of the window per display frame

  DeviceInput state_;        // position, buttons and window state between polls
  MouseEvents mouseEvents_;  // taken from SDL, reported one button transition per poll
  static constexpr int KeyChecksPerPump = 16;
  int keyChecksSincePump_ = 0;
  bool fullScreen_ = false;

  // Mean time of a window update for MORVIN_PRESENT_STATS=1.
  bool stats_ = false;
  std::uint64_t presents_ = 0;
  std::chrono::steady_clock::duration presentTime_{};
};
