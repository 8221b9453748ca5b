#pragma once
// The window's event queue for headless tests. A key a player presses while
// a frame runs (a screen loading, a palette fading) waits in this queue until
// the event loop hands it to the window procedure between two frames; tests
// put presses there "during" a frame and hand them out as the loop would.
#include <SDL.h>

#include "platform/main_loop.h"

class WindowQueue {
 public:
  WindowQueue() {
    SetProgramEventHints();
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  ~WindowQueue() {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  WindowQueue(const WindowQueue&) = delete;
  WindowQueue& operator=(const WindowQueue&) = delete;

  // A key pressed and let go while the next frame runs.
  void TapDuringFrame(SDL_Scancode sc) {
    Key(SDL_KEYDOWN, sc);
    Key(SDL_KEYUP, sc);
  }
  // A click of the left mouse button while the next frame runs.
  void ClickDuringFrame() {
    SDL_Event e{};
    e.button.button = SDL_BUTTON_LEFT;
    e.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
  }
  // What the event loop does between two frames.
  void HandOut() { PumpWindowEvents(MainLoopHooks{}); }

 private:
  static void Key(SDL_EventType type, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
};
