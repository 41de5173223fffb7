#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "machine/backend.h"

namespace morvin {

// The web host: the picture on the page's <canvas id="screen"> at 4:3, the mouse and keyboard of
// the page, the local time of day, and the program's directory kept in the browser's
// IndexedDB. The page's script (host.js) hands events in and runs the waits.
class WebBackend : public Backend {
 public:
  // The directory the page mounted for the program.
  static std::filesystem::path Directory();

  // What an uploaded file's name becomes in the directory, by the program's own name rules;
  // throws NumberedError when the program could not use it.
  using UploadName = std::function<std::string(const std::string& name)>;
  // Whether the name is one of the program's own files (work files, TOOLS.ICO, DEFAULT.PAL).
  using OwnFile = std::function<bool(std::string_view name)>;
  // The whole 320x200 picture as it stands, whichever view is up, and its palette; false while
  // there is none (the welcome and closing screens).
  using WholePicture = std::function<bool(std::span<std::uint8_t, Screen::Width * Screen::Height>,
                                          std::array<Rgb, 256>&)>;
  // What the page asks of the program while it runs, and the program's work that can wait
  // until its first frame is on the page (run once, at the first poll).
  struct Services {
    UploadName uploadName;
    OwnFile ownFile;
    WholePicture picture;
    std::function<void()> afterFirstFrame;
  };

  WebBackend();
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  void present(const Frame& frame) override;
  DeviceInput poll(PollKind kind, bool mayWait) override;
  double secondsSinceMidnight() override;

  // The flush of the directory's files: returns once IndexedDB holds every change so far;
  // false when it refused them (the quota full), which a save takes for the disk full.
  static bool KeepFiles();

  void SetServices(Services services);
  // The program has ended: every change reaches IndexedDB, then the page shows the closing text
  // and a button that starts the program again.
  void Ended(const std::string& text);

  class Page;  // the page's side, reached from its events

 private:
  std::unique_ptr<Page> page_;
};

}  // namespace morvin
