#pragma once
// X protocol errors about windows that are gone, and the loss of the game's
// own window.
//
// Xlib's own handler ends the program on any protocol error, and on the
// loss of the connection to the X server. Two errors come from no fault of
// the game:
//
// - SDL wakes a window that waits for events by sending it an event through
//   a second X connection of its own, and that send can reach the X server
//   after the window was closed on the first one (a notice window the
//   player just closed, the game's window at shutdown). The X server's
//   answer, BadWindow from SendEvent, arrives when that connection is next
//   read, at the latest when it is closed. It harms nothing and is passed
//   over. The same error on the connection the game draws on, and every
//   other error, still ends the program: it is a request of the game's own
//   about a window it closed, a fault.
// - Another program destroys the game's window (a desktop's "force quit"),
//   or closes the game's connection with the X server (a window killer).
//   The game never runs on without a window. A destroyed window is learnt
//   from its destruction's event, or from errors about it in requests sent
//   before that event was read; the game then ends as a quit does, through
//   its shutdown (the settings are written). A closed connection cannot be
//   read any further (SDL would take events that never came from it): the
//   game ends in the handler of the loss, with what a quit keeps
//   (SetLostConnectionEnd) and status 0.

struct SDL_Window;

// Puts the game's handlers before Xlib's (the error handler, and the one of
// a lost connection). Call before the video starts, so that SDL, which keeps
// the handler it found and puts it back when its video ends, keeps this one
// for the closing of its connections too. Calling it again changes nothing.
void GuardAgainstErrorsOfGoneWindows();

// The connection the game makes its windows on and draws on (SDL's first):
// a window of the game's own was just made there. SDL's wake-ups come on
// another.
void NoteWindowConnection(SDL_Window* window);

// The game's own window, from now on watched: its destruction by another
// program, or an error about it as gone, raises a quit request
// (quit_request.h) and makes GameWindowLost() true; the end of its
// connection ends the program (SetLostConnectionEnd). Also notes its
// connection. Null stops the watch: call it before the game closes the
// window itself.
void WatchGameWindow(SDL_Window* window);

// What the program does when the connection of its watched window is
// closed under it, before it ends there with status 0: what a quit must
// keep (the settings). It runs inside Xlib's handler, with SDL's video
// unusable: it may not touch the window. Null (the default): the program
// ends as Xlib ends it, with status 1.
using LostConnectionEnd = void (*)();
void SetLostConnectionEnd(LostConnectionEnd end);

// True once the watched window was lost, until another window is watched. The requests about the lost window that the game still
// sends on its way out (up to its own closing of the window) fail quietly.
bool GameWindowLost();

// The game's windows are no place to drop files or text: a drag over one
// would have it answer the dragging program's windows, which may be gone
// by then (an error from SendEvent on the game's own connection). Call
// before making a window.
void RefuseDragAndDrop();

// How many wake-ups to gone windows were passed over (for the tests).
int PassedOverWindowErrors();
