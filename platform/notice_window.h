#pragma once
// A small window of the game's own that shows one message, for when the
// system's message box cannot be shown (no dialog helper installed, no
// fonts for it) and the player would otherwise learn nothing: the second
// copy's "already running" before the game has a window of its own.
//
// The caller draws the message into a picture (one byte a pixel, 0 paper
// and 255 ink), a box's text no wider than the game's screen; the window
// shows it dark on light, centred, and stays until the player closes it
// with a key, a click or the close button, or a quit signal comes. The
// window that had the keys before it gets them back.
#include <cstdint>
#include <functional>

// How the window stands among the desktop's others.
struct NoticeStacking {
  // Kept above the other windows: a notice that goes under another window
  // holds a process nobody sees (a second copy waiting to be told it may
  // not run).
  bool keepAbove = false;
  // The process whose window the notice goes with (the copy of the game
  // that refused this one; 0: none): the notice is made that window's
  // transient, which the window manager keeps over it also when the player
  // clicks it and it fills the screen (x_stacking.h).
  int overProcess = 0;
};

// False when no window could be made (no display); true once it was closed.
// While it is open, whileOpen (when given) is called at least every 100 ms:
// the network session goes on answering the other machines.
bool ShowNoticeWindow(const char* title, const uint8_t* picture, int width, int height,
                      const std::function<void()>& whileOpen = {}, const NoticeStacking& stacking = {});
