#pragma once
// X protocol errors about windows that are already gone.
//
// Xlib's own handler ends the program on any protocol error. A request
// about a window that no longer exists can come from no fault of the game:
// SDL wakes a window that waits for events by sending it an event through a
// second X connection, and that send can reach the X server after the window
// was closed on the first one (a notice window the player just closed, the
// game's window at shutdown). The error then arrives when that connection
// is next read, at the latest when it is closed, and the game would end
// there with status 1.

// Puts the game's handler before Xlib's: an error about a window or drawable
// that no longer exists is told once and passed over; every other error
// goes on to the handler that was there before (Xlib's, which ends the
// program). Call before the video starts, so that SDL, which keeps the
// handler it found and puts it back when its video ends, keeps this one for
// the closing of its connections too. Calling it again changes nothing.
void GuardAgainstErrorsOfGoneWindows();

// How many errors about gone windows were passed over (for the tests).
int PassedOverWindowErrors();
