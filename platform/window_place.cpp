#include "platform/window_place.h"

#include <SDL.h>

#include <algorithm>

#include "base/debug.h"
#include "platform/x_frame.h"

namespace {

ScreenRect Intersection(const ScreenRect& a, const ScreenRect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// Where a length `size` starts when centred in `len` from `lo`; a length
// that does not fit starts at `lo`.
int Centred(int lo, int len, int size) { return lo + std::max(0, (len - size) / 2); }

// How long a window manager is given to tell its frame before the window
// shows without it being known.
constexpr int kFrameAnswerMs = 500;

}  // namespace

WindowPlace PlaceFirstWindow(const ScreenRect& display, const ScreenRect& usable, const FrameExtents& frame) {
  ScreenRect screen = display;
  if (screen.w <= 0 || screen.h <= 0) screen = {0, 0, kSmallestWindowWidth, kSmallestWindowHeight};
  ScreenRect area = Intersection(usable, screen);
  if (area.w <= 0 || area.h <= 0) area = screen;

  // The largest 4:3 window that fits with its frame: 4n x 3n, so that the
  // picture fills it with no bars.
  const int frameW = std::max(0, frame.left) + std::max(0, frame.right);
  const int frameH = std::max(0, frame.top) + std::max(0, frame.bottom);
  const int roomW = area.w - frameW, roomH = area.h - frameH;
  const int step = std::min(roomW / 4, roomH / 3);
  WindowPlace place;
  if (step * 4 >= kSmallestWindowWidth && step * 3 >= kSmallestWindowHeight) {
    place.w = step * 4;
    place.h = step * 3;
    place.x = area.x + (roomW - place.w) / 2;
    place.y = area.y + (roomH - place.h) / 2;
    return place;
  }
  // Too small a screen for a framed 640x480 window: the picture at its own
  // size without a frame, in the usable part when it fits there, else on
  // the whole screen, its top left corner kept on it.
  place.framed = false;
  place.w = kSmallestWindowWidth;
  place.h = kSmallestWindowHeight;
  const ScreenRect& in = (area.w >= place.w && area.h >= place.h) ? area : screen;
  place.x = Centred(in.x, in.w, place.w);
  place.y = Centred(in.y, in.h, place.h);
  return place;
}

void PlaceOver(const ScreenRect& over, const ScreenRect& usable, int w, int h, int* x, int* y) {
  int px = over.x + (over.w - w) / 2, py = over.y + (over.h - h) / 2;
  if (usable.w > 0 && usable.h > 0) {
    px = std::max(usable.x, std::min(px, usable.x + usable.w - w));
    py = std::max(usable.y, std::min(py, usable.y + usable.h - h));
  }
  *x = px;
  *y = py;
}

bool ScreenOf(SDL_Window* window, ScreenRect* display, ScreenRect* usable) {
  int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (index < 0) index = 0;
  SDL_Rect d{}, u{};
  if (SDL_GetDisplayBounds(index, &d) != 0) return false;
  if (SDL_GetDisplayUsableBounds(index, &u) != 0) u = d;
  *display = {d.x, d.y, d.w, d.h};
  *usable = {u.x, u.y, u.w, u.h};
  return true;
}

SDL_Window* OpenFirstWindow(const char* title) {
  ScreenRect display, usable;
  if (!ScreenOf(nullptr, &display, &usable)) display = usable = {};
  const WindowPlace guess = PlaceFirstWindow(display, usable, {});
  // Made hidden: SDL's position is the window's own, but before the window
  // manager has framed it, the frame goes where it is asked for (the
  // window's gravity), so the place asked for is the frame's.
  SDL_Window* window =
      SDL_CreateWindow(title, guess.x, guess.y, guess.w, guess.h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | (guess.framed ? 0 : SDL_WINDOW_BORDERLESS));
  if (!window) return nullptr;
  FrameExtents frame;
  WindowPlace place = guess;
  if (AskFrameExtents(window, kFrameAnswerMs, &frame)) {
    place = PlaceFirstWindow(display, usable, frame);
    if (!place.framed) SDL_SetWindowBordered(window, SDL_FALSE);
    if (place.w != guess.w || place.h != guess.h) SDL_SetWindowSize(window, place.w, place.h);
    if (place.x != guess.x || place.y != guess.y) SDL_SetWindowPosition(window, place.x, place.y);
  }
  // What a report of a window off the screen needs to know.
  DebugPrintf("window %dx%d at %d,%d%s on a screen of %dx%d at %d,%d (windows may use %dx%d at %d,%d; frame %d,%d,%d,%d)\n",
              place.w, place.h, place.x, place.y, place.framed ? "" : " without a frame", display.w, display.h,
              display.x, display.y, usable.w, usable.h, usable.x, usable.y, frame.left, frame.right, frame.top,
              frame.bottom);
  SDL_ShowWindow(window);
  return window;
}
