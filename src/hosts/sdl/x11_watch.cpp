#include "hosts/sdl/x11_watch.h"

#include <SDL_syswm.h>

namespace morvin {

namespace x11 {
namespace {

bool windowGone = false;
bool displayLost = false;
::Window watched = 0;

// A request on the destroyed window fails; other failed requests change nothing the program
// relies on.
int OnError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) windowGone = true;
  return 0;
}

int OnIOError(Display*) {
  displayLost = true;
  return 0;
}

// Xlib would end the process here; returning leaves the connection marked dead instead, and
// every later call on it fails at once.
void OnIOErrorExit(Display*, void*) {
  displayLost = true;
}

}  // namespace

void Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watched = info.info.x11.window;
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIOError);
  XSetIOErrorExitHandler(info.info.x11.display, OnIOErrorExit, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool WindowGone() {
  return windowGone;
}

bool DisplayLost() {
  return displayLost;
}

void Notice(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched) windowGone = true;
}

}  // namespace x11

}  // namespace morvin
