#pragma once
// Where a window of the game's stands among the desktop's others.
//
// A window kept above the others (_NET_WM_STATE_ABOVE) still goes under a
// window that fills the screen once that one has the focus: a window
// manager lifts a focused full-screen window over every other layer. Only a
// window's transients stay over it then. So a window that must stay in
// sight over another program's window (the box of a second copy, over the
// first copy's window) is made that window's transient.

struct SDL_Window;

// Makes `window` (made hidden and not yet shown, so that the window manager
// sees it so from the start) the transient of the window of process `pid`
// that the window manager manages on the same X display. False when there
// is none (no window manager, a process without a window there, no X
// display): the window then stands as any other.
bool StandOverWindowOfProcess(SDL_Window* window, int pid);
