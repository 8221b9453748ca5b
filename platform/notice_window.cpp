#include "platform/notice_window.h"

#include <SDL.h>

#include <vector>

#include "base/debug.h"
#include "platform/quit_request.h"
#include "platform/window_place.h"
#include "platform/x_errors.h"
#include "platform/x_stacking.h"

namespace {
constexpr uint32_t kPaper = 0xFFE8E4D8;  // ARGB
constexpr uint32_t kInk = 0xFF202020;
// How often the window is drawn again and whileOpen is called.
constexpr Uint32 kRefreshMs = 100;
// How often the window's events are looked at. The loop looks rather than
// sleeps in SDL's wait: that wait has SDL wake the window it waits on by
// sending it an event through a second X connection, and the key that
// closes this window comes in during the wait, so the wake-up would be on
// its way to a window that is destroyed the moment after. Should the X
// server take the two the other way round, the wake-up's error about a
// window that is gone comes back when that connection is next read.
constexpr Uint32 kLookMs = 10;

bool Closes(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_MOUSEBUTTONUP:
      return true;
    case SDL_KEYDOWN:
      // A key still held from the menu choice that brought the notice up
      // repeats; only a new press closes it.
      return e.key.repeat == 0;
    case SDL_WINDOWEVENT:
      return e.window.event == SDL_WINDOWEVENT_CLOSE;
    default:
      return false;
  }
}
}  // namespace

bool ShowNoticeWindow(const char* title, const uint8_t* picture, int width, int height,
                      const std::function<void()>& whileOpen, const NoticeStacking& stacking) {
  if (!picture || width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
  // The game whose window another program destroyed is on its way out: a
  // notice now would close at once, over nothing.
  if (GameWindowLost()) return false;
  const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!videoWasUp) GuardAgainstErrorsOfGoneWindows();
  if (!videoWasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    DebugPrintf("notice window: %s\n", SDL_GetError());
    return false;
  }
  bool shown = false;
  // The window the player typed into before: it gets the keys back after.
  SDL_Window* focused = videoWasUp && !GameWindowLost() ? SDL_GetKeyboardFocus() : nullptr;
  // Over the window the player looks at, or in the middle of the screen,
  // and wholly on the screen either way.
  ScreenRect display, usable, over;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (ScreenOf(focused, &display, &usable)) {
    over = usable;
    if (focused) {
      SDL_GetWindowPosition(focused, &over.x, &over.y);
      SDL_GetWindowSize(focused, &over.w, &over.h);
    }
    PlaceOver(over, usable, width, height, &x, &y);
  }
  RefuseDragAndDrop();
  // Made hidden: the window manager learns how it stands before it shows.
  SDL_Window* window = SDL_CreateWindow(title ? title : "", x, y, width, height,
                                        SDL_WINDOW_HIDDEN | (stacking.keepAbove ? SDL_WINDOW_ALWAYS_ON_TOP : 0));
  if (window) NoteWindowConnection(window);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STATIC, width, height)
                                  : nullptr;
  if (texture) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = picture[i] >= 128 ? kInk : kPaper;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
    // Only now: the renderer may have made the window afresh (SDL does so
    // for a renderer of the graphics card), and a new window is a new one
    // to the window manager.
    NoteWindowConnection(window);
    if (stacking.overProcess > 0 && !StandOverWindowOfProcess(window, stacking.overProcess))
      DebugPrintf("notice window: no window of process %d to stand over\n", stacking.overProcess);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    shown = true;
    bool open = true;
    bool draw = true;
    Uint32 lastRefresh = SDL_GetTicks();
    while (open && !IsQuitRequested()) {
      if (draw) {
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        draw = false;
      }
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (Closes(e)) open = false;
        draw = true;
      }
      if (SDL_GetTicks() - lastRefresh >= kRefreshMs) {
        lastRefresh = SDL_GetTicks();
        draw = true;
        if (whileOpen) whileOpen();
      }
      if (open) SDL_Delay(kLookMs);
    }
  } else {
    DebugPrintf("notice window: %s\n", SDL_GetError());
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  // A window destroyed while the notice was up takes the keys no more.
  if (focused && !GameWindowLost()) {
    // With no window manager to hand it back, the focus would stay with
    // nobody: the game held, and every key lost.
    SDL_RaiseWindow(focused);
    SDL_SetWindowInputFocus(focused);
  }
  if (!videoWasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}
