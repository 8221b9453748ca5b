#pragma once
// The frame a window manager on X puts round a window, asked for before the
// window shows.
#include "platform/window_place.h"

struct SDL_Window;

// Asks the window manager what frame it will put round `window` (made and
// not yet shown) and waits at most `waitMs` for the answer. False when the
// window is not on X, no window manager that answers such a question runs,
// or it did not answer in time: the frame is not known.
bool AskFrameExtents(SDL_Window* window, int waitMs, FrameExtents* frame);
