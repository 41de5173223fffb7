#pragma once

#include <SDL.h>

namespace morvin {

// Under the X11 window system, notices the window destroyed or the display lost under SDL,
// which would otherwise end the program on an X error. Apart from the rest of the SDL host: the
// X11 headers name types as the program does.
namespace x11 {

// Installs the X error handlers, which only note what happened: the host's next poll ends the
// program, and nothing unwinds through Xlib or SDL. Nothing is done under another window system.
void Watch(SDL_Window* window);
bool WindowGone();  // destroyed, or a request on it failed as on a destroyed window
bool DisplayLost();
// Notes a system event that tells of the window's destruction.
void Notice(const SDL_Event& e);

}  // namespace x11

}  // namespace morvin
