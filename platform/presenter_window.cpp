// The real window: one SDL2 window whose own surface receives the display,
// scaled to the window with its 4:3 aspect kept (black bars fill the rest)
// and the nearest pixel sampled so the 640x480 picture stays sharp. The
// conversion through the palette and the scaling are one pass over the rows
// that changed, and only those rows are sent to the window system: a still
// screen costs next to nothing, and no renderer or texture upload is needed.
//
// Sending only the changed rows is right only while the window still holds
// every row sent before. The window system may throw its contents away (the
// window was covered, unmapped, restored, resized, or another window went
// from over it), and a sending that failed leaves it behind too: from then on
// the whole picture is sent until a whole sending has reached it.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "platform/presenter.h"
#include "platform/window_events.h"
#include "platform/window_place.h"
#include "platform/x_errors.h"

namespace {

// The pacing waits sleep in the window's event queue: a key press wakes the
// program at once, and nothing else does until the deadline.
bool WaitForWindowEvent(uint32_t ms) {
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms)) == 1;
}

class WindowPresenter : public Presenter {
 public:
  ~WindowPresenter() override {
    if (watchInstalled_) SDL_DelEventWatch(&WindowPresenter::Watch, this);
    if (waiterInstalled_) SetEventWaiter(previousWaiter_);
    // Closed by the game itself: no longer watched for another program's
    // doing. A window another program destroyed is left as it is: SDL would
    // hide it first, reading its state from the window system, which has
    // none for a window that is gone, and might then wait for ever to hear
    // that it was hidden (QuitPlatform leaves SDL's video alone then too).
    const bool lost = GameWindowLost();
    if (watched_) WatchGameWindow(nullptr);
    if (window_ && !lost) SDL_DestroyWindow(window_);
    if (videoStarted_ && !lost) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(std::string* error) {
    GuardAgainstErrorsOfGoneWindows();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("SDL video: ") + SDL_GetError();
      return false;
    }
    videoStarted_ = true;
    // The window system's own surface (shared memory on X11): the picture
    // is made here already, so a 3D renderer under it would only add a copy
    // and, without a graphics card, a software rasteriser's threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    RefuseDragAndDrop();
    window_ = OpenFirstWindow(kWindowTitle);
    if (!window_) {
      if (error) *error = std::string("SDL window: ") + SDL_GetError();
      return false;
    }
    WatchGameWindow(window_);
    watched_ = true;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
      if (error) *error = std::string("SDL window surface: ") + SDL_GetError();
      return false;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    // Seen as SDL queues them, whoever takes them from the queue after (the
    // main loop, a screen's own pump, a notice window's loop).
    windowId_ = SDL_GetWindowID(window_);
    SDL_AddEventWatch(&WindowPresenter::Watch, this);
    watchInstalled_ = true;
    previousWaiter_ = SetEventWaiter(WaitForWindowEvent);
    waiterInstalled_ = true;
    return true;
  }

  void Refresh() override { Draw(true); }
  bool IsHeadless() const override { return false; }
  SDL_Window* GetWindow() const override { return window_; }

 protected:
  void Show() override { Draw(false); }

 private:
  // Where the picture goes in a surface of w x h, and which source column
  // each of its columns shows.
  void Layout(int w, int h) {
    if (static_cast<int64_t>(w) * height_ > static_cast<int64_t>(h) * width_) {
      pictureH_ = h;
      pictureW_ = static_cast<int>(static_cast<int64_t>(h) * width_ / height_);
    } else {
      pictureW_ = w;
      pictureH_ = static_cast<int>(static_cast<int64_t>(w) * height_ / width_);
    }
    pictureX_ = (w - pictureW_) / 2;
    pictureY_ = (h - pictureH_) / 2;
    columns_.resize(static_cast<size_t>(std::max(pictureW_, 0)));
    for (int x = 0; x < pictureW_; ++x) columns_[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * width_ / pictureW_);
  }

  // One row of the picture, scaled, as 0x00RRGGBB.
  void ScaleRow(int sourceRow, uint32_t* out) const {
    const uint32_t* in = frame_.data() + static_cast<size_t>(sourceRow) * width_;
    for (int x = 0; x < pictureW_; ++x) out[x] = in[columns_[static_cast<size_t>(x)]];
  }

  static int SDLCALL Watch(void* self, SDL_Event* event) {
    auto* p = static_cast<WindowPresenter*>(self);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == p->windowId_ &&
        WindowMayHaveLostPicture(event->window.event))
      p->sendWhole_ = true;
    return 0;
  }

  void Draw(bool whole) {
    // A window another program destroyed takes no picture; the game is on
    // its way out.
    if (!window_ || width_ <= 0 || height_ <= 0 || GameWindowLost()) return;
    // Taken here; a happening seen from now on sets it again, and so does a
    // picture that does not reach the window.
    if (sendWhole_.exchange(false)) whole = true;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) {
      sendWhole_ = true;
      return;
    }
    // A new surface may sit where the last one was freed: its pixels tell.
    if (surface != surface_ || surface->pixels != surfacePixels_ || surface->w != surfaceW_ ||
        surface->h != surfaceH_ || width_ != layoutW_ || height_ != layoutH_) {
      surface_ = surface;
      surfacePixels_ = surface->pixels;
      surfaceW_ = surface->w;
      surfaceH_ = surface->h;
      layoutW_ = width_;
      layoutH_ = height_;
      Layout(surface->w, surface->h);
      whole = true;
    }
    const int top = whole ? 0 : ChangedTop();
    const int bottom = whole ? height_ : ChangedBottom();
    EnsureConverted();
    if (pictureW_ <= 0 || pictureH_ <= 0) {
      sendWhole_ = true;
      return;
    }
    if (top >= bottom) return;  // the same picture: nothing to show

    // The surface of a 24-bit X display holds 0x00RRGGBB already; any other
    // layout goes through SDL's conversion a row at a time.
    const uint32_t format = surface->format->format;
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    const uint32_t alpha = format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0u;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
      sendWhole_ = true;
      return;
    }
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scratch_.resize(static_cast<size_t>(pictureW_));
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    const int bytes = surface->format->BytesPerPixel;
    int firstY = -1, lastY = -1, shownRow = -1;
    for (int y = 0; y < pictureH_; ++y) {
      const int sourceRow = static_cast<int>(static_cast<int64_t>(y) * height_ / pictureH_);
      if (sourceRow < top) continue;
      if (sourceRow >= bottom) break;
      uint8_t* dst = pixels + static_cast<ptrdiff_t>(pictureY_ + y) * surface->pitch + static_cast<ptrdiff_t>(pictureX_) * bytes;
      if (sourceRow == shownRow) {
        // The same source row as the line above: a copy of it.
        std::memcpy(dst, dst - surface->pitch, static_cast<size_t>(pictureW_) * bytes);
      } else if (direct) {
        auto* out = reinterpret_cast<uint32_t*>(dst);
        ScaleRow(sourceRow, out);
        if (alpha)
          for (int x = 0; x < pictureW_; ++x) out[x] |= alpha;
      } else {
        ScaleRow(sourceRow, scratch_.data());
        SDL_ConvertPixels(pictureW_, 1, SDL_PIXELFORMAT_RGB888, scratch_.data(), pictureW_ * 4, format, dst,
                          surface->pitch);
      }
      shownRow = sourceRow;
      if (firstY < 0) firstY = y;
      lastY = y;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    int sent = 0;
    if (whole) {
      sent = SDL_UpdateWindowSurface(window_);
    } else if (firstY >= 0) {
      SDL_Rect rect{pictureX_, pictureY_ + firstY, pictureW_, lastY - firstY + 1};
      sent = SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
    if (sent != 0) sendWhole_ = true;
  }

  SDL_Window* window_ = nullptr;
  uint32_t windowId_ = 0;
  // Set when the window may not hold all that was sent: by its happenings,
  // or by a picture that did not reach it. The next picture goes whole.
  std::atomic<bool> sendWhole_{true};
  SDL_Surface* surface_ = nullptr;  // the window's surface the layout was made for
  void* surfacePixels_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0, layoutW_ = 0, layoutH_ = 0;
  int pictureX_ = 0, pictureY_ = 0, pictureW_ = 0, pictureH_ = 0;
  std::vector<int> columns_;
  std::vector<uint32_t> scratch_;
  bool videoStarted_ = false;
  bool watched_ = false;
  bool watchInstalled_ = false;
  bool waiterInstalled_ = false;
  EventWaiter previousWaiter_ = nullptr;
};

}  // namespace

uint32_t Presenter::GetWindowId() const {
  SDL_Window* w = GetWindow();
  return w ? SDL_GetWindowID(w) : 0;
}

std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error) {
  auto p = std::make_unique<WindowPresenter>();
  if (!p->Open(error)) return nullptr;
  return p;
}
