#pragma once

#include <memory>

#include "machine/backend.h"

namespace morvin {

// The real host: one resizable SDL window showing the picture at 4:3, the mouse and keyboard
// of that window, and the local time of day.
class SdlBackend : public Backend {
 public:
  // Throws std::runtime_error when no window can be opened, SDL's video driver among them
  // when it shows nothing (dummy, offscreen).
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void present(const Frame& frame) override;
  DeviceInput poll(PollKind kind, bool mayWait) override;
  double secondsSinceMidnight() override;

 private:
  class Window;
  std::unique_ptr<Window> window_;
};

}  // namespace morvin
