/*
 * Puts painted pixels into an SDL window in one of two ways: straight into the window's surface,
 * or through a memory buffer uploaded to a texture. Each factory returns null if its way is not to
 * be had, and otherwise reports the pixel layout to paint in. Begin hands out the pixels and
 * Finish shows the changed rectangles, so a Finish belongs after each Begin that returned true.
 */
#include "hosts/sdl/presenters.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace morvin {

namespace {

class SurfacePresenter : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

  void Size(int& width, int& height) const override {
    SDL_GetWindowSizeInPixels(window_, &width, &height);
  }

  bool Begin(OutputPixels& out, bool& fresh) override {
    surface_ = SDL_GetWindowSurface(window_);  // a new one after a resize
    // The lock taken here is held while the caller paints, and Finish releases it.
    if (surface_ == nullptr || SDL_LockSurface(surface_) != 0) return false;
    out = {static_cast<std::uint32_t*>(surface_->pixels),
           surface_->pitch / static_cast<int>(sizeof(std::uint32_t)), surface_->w, surface_->h};
    // The size is compared too, as a new surface may lie at the old one's address. `last_` is only
    // compared, never followed.
    fresh = surface_ != last_ || surface_->w != lastWidth_ || surface_->h != lastHeight_;
    last_ = surface_;
    lastWidth_ = surface_->w;
    lastHeight_ = surface_->h;
    return true;
  }

  bool Finish(std::span<const PictureScaler::Rect> changed) override {
    SDL_UnlockSurface(surface_);
    rects_.clear();
    for (const auto& r : changed) rects_.push_back({r.x, r.y, r.w, r.h});
    return SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) ==
           0;
  }

  std::string Name() const override { return "window surface"; }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* last_ = nullptr;
  int lastWidth_ = 0, lastHeight_ = 0;
  std::vector<SDL_Rect> rects_;
};

struct SdlDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

class TexturePresenter : public Presenter {
 public:
  explicit TexturePresenter(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  }

  void Size(int& width, int& height) const override {
    // Zeros stay if the query fails, and Begin then reports no output.
    width = height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  }

  bool Begin(OutputPixels& out, bool& fresh) override {
    int w = 0, h = 0;
    Size(w, h);
    if (w <= 0 || h <= 0) return false;
    // Fit has to run first, as it also resizes the buffer. The texture test repeats the creation
    // after a failed one, when Fit sees no change of size.
    fresh = buffer_.Fit(w, h, FrameComposer::Black) || !texture_;
    if (fresh) {
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, w, h));
      if (!texture_) return false;
    }
    out = buffer_.pixels();
    return true;
  }

  // Only the changed rectangles are uploaded, but the whole texture is drawn each time, because
  // SDL does not promise that the back buffer keeps its contents after a present.
  bool Finish(std::span<const PictureScaler::Rect> changed) override {
    // SDL counts the pitch in bytes. It is the full buffer row even for a narrow rectangle, so
    // each step lands on the same column one row down.
    const int pitch = buffer_.width() * static_cast<int>(sizeof(std::uint32_t));
    for (const auto& r : changed) {
      const SDL_Rect rect{r.x, r.y, r.w, r.h};
      if (SDL_UpdateTexture(texture_.get(), &rect, buffer_.at(r.x, r.y), pitch) != 0) return false;
    }
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_RenderPresent(renderer_.get());
    return true;
  }

  std::string Name() const override {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    return info.name != nullptr ? info.name : "unknown renderer";
  }

 private:
  // Declared before the texture, so destroyed after it: SDL_DestroyRenderer frees the renderer's
  // textures itself, and the texture's own deleter must have run by then.
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
  OutputBuffer buffer_;
};

PixelLayout LayoutOf(const SDL_PixelFormat& f) {
  return {f.Rshift, f.Gshift, f.Bshift};
}

}  // namespace

// The three masks together must fill exactly the low 24 bits. Red at 0xFF0000, green at 0xFF00 and
// blue at 0xFF pass; a format with red in the top byte is refused. `layout` is written only on
// success.
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, PixelLayout& layout) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4 ||
      (surface->format->Rmask | surface->format->Gmask | surface->format->Bmask) != 0x00FFFFFFu) {
    return nullptr;
  }
  layout = LayoutOf(*surface->format);
  return std::make_unique<SurfacePresenter>(window);
}

std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Window* window, PixelLayout& layout) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  // Without an accelerated renderer, flags of 0 let SDL take whichever it has, software included.
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) return nullptr;
  // Has to agree with the pixel format Begin creates the texture in.
  layout = {16, 8, 0};  // ARGB8888
  return std::make_unique<TexturePresenter>(renderer);
}

}  // namespace morvin
