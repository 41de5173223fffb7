#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/composer.h"
#include "hosts/presenter.h"

namespace morvin {

// The window's own surface: the X server's shared memory itself, no GPU work at all. Null when
// the window system offers none, or one in an odd pixel format.
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, PixelLayout& layout);
// A streaming texture of the window's size through a renderer, copied 1:1.
std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Window* window, PixelLayout& layout);

}  // namespace morvin
