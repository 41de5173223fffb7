#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/mouseevents.h"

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
  };
  template <typename T>
  using SdlPtr = std::unique_ptr<T, SdlDeleter>;

  struct Subsystem {  // SDL_Init and SDL_Quit as one object, destroyed last
    Subsystem();
    ~Subsystem();
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
  };

  void FillGraphics(const Frame& frame, std::uint32_t* out, int pitch) const;
  void FillText(const Screen& screen, std::uint32_t* out, int pitch) const;
  void Redraw();
  SDL_Rect PictureRect() const;  // the 4:3 letterboxed area, in renderer output pixels
  void HandleEvent(const SDL_Event& e, DeviceInput& in);
  void DevicePosition(int windowX, int windowY, int& rawX, int& y) const;
  void WatchWindowSystem();
  void HandleKey(const SDL_KeyboardEvent& key, DeviceInput& in);
  void ToggleFullScreen();

  Subsystem sdl_;
  SdlPtr<SDL_Window> window_;
  SdlPtr<SDL_Renderer> renderer_;
  SdlPtr<SDL_Texture> graphics_;   // 320x200, streamed every frame
  SdlPtr<SDL_Texture> text_;       // 640x200, the 80x25 cells of 8x8 glyphs
  SdlPtr<SDL_Texture> upscaled_;   // integer nearest-neighbour copy of the current source
  SDL_Texture* source_ = nullptr;  // graphics_ or text_, whichever the last frame used
  int sourceWidth_ = 0, sourceHeight_ = 0;
  int upscaledWidth_ = 0, upscaledHeight_ = 0;

  DeviceInput state_;        // position, buttons and window state between polls
  MouseEvents mouseEvents_;  // taken from SDL, reported one button transition per poll
  static constexpr int KeyChecksPerPump = 16;
  int keyChecksSincePump_ = 0;
  bool fullScreen_ = false;

  // Mean present time for MORVIN_PRESENT_STATS=1.
  bool stats_ = false;
  std::uint64_t presents_ = 0;
  std::chrono::steady_clock::duration presentTime_{};
};
