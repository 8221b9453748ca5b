#pragma once
// Where the game's first window goes and how large it is, and where a small
// window of the game's (the notice window) goes over it.
//
// The window shows the 640x480 picture scaled: it opens at the largest 4:3
// size whose window, with the frame a window manager puts round it, fits
// the part of the screen that windows may use (less the panels), and never
// smaller than 640x480. A screen that cannot hold a framed 640x480 window
// (a 640x480 screen) gets the picture at its own size, unframed, in the
// screen's top left corner, or centred on a screen a little larger: every
// part of the picture stays on the screen.
#include <cstdint>

struct SDL_Window;

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// What a window manager puts round a window, in pixels (all 0 without one).
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct WindowPlace {
  // The top left corner of the window with its frame, and the size of the
  // window itself (its frame not counted).
  int x = 0, y = 0, w = 0, h = 0;
  bool framed = true;  // false: the window goes without a frame
};

// The smallest window: the picture at its own size.
inline constexpr int kSmallestWindowWidth = 640;
inline constexpr int kSmallestWindowHeight = 480;

// The first window's place on a screen (`display`) whose windows may use
// `usable` (the screen less its panels; an empty or outside one counts as
// the whole screen), for a window manager that frames windows with `frame`.
WindowPlace PlaceFirstWindow(const ScreenRect& display, const ScreenRect& usable, const FrameExtents& frame);

// A w x h window centred over `over` and moved, where that would put a part
// of it off `usable`, back onto it (its top left corner wins when it is
// larger than `usable`). Its top left corner.
void PlaceOver(const ScreenRect& over, const ScreenRect& usable, int w, int h, int* x, int* y);

// The screen that the window `window` is on (the first screen when null)
// and the part of it that windows may use. False when SDL's video cannot
// tell.
bool ScreenOf(SDL_Window* window, ScreenRect* display, ScreenRect* usable);

// Opens the game's first window ("Kelvanthrop", resizable) at its place on
// the first screen (PlaceFirstWindow). The window is made hidden; where a
// window manager frames windows, it is asked for the frame before the
// window shows, so that the window shows once, at its place. Null (SDL's
// error set) when no window could be made.
SDL_Window* OpenFirstWindow(const char* title);
