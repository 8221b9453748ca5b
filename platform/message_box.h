#pragma once
// Message boxes for the errors the player must see. With a display they are
// SDL's modal boxes, or the fallback's window when the desktop cannot show
// one; headless (or when no box can be shown) the box is recorded and its
// text written to stderr (on one line, its line breaks as blanks), so that
// tests and unattended runs see what the player would have seen.
//
// A box breaks its text only where the text has a '\n': the system's box on
// X11 draws a longer line whole, however wide. Every text of the game's that
// reaches a box therefore carries the breaks that keep each of its lines
// within the game's 640-pixel screen (tests/frontend/box_texts_test.cpp).
#include <string>
#include <vector>

struct SDL_Window;

// The kinds of box the game asks for.
enum : unsigned {
  kMbOk = 0x00,
  kMbIconError = 0x10,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
};

// Shows the box and waits until it is closed. Returns 1 (OK) always: every
// box of the game has the one OK button.
int ShowMessageBox(const char* text, const char* caption, unsigned flags);

// The system's box only: false when it could not be shown (headless, or no
// way to show one on this desktop), and nothing is recorded then.
bool ShowSystemMessageBox(const char* text, const char* caption, unsigned flags);

// The window the boxes belong to (null: none).
void SetMessageBoxParent(SDL_Window* window);

// What shows a box when the system's cannot be shown on a desktop (no
// dialog helper, no fonts for it): the program's own notice window, which
// the program's entry can draw the text for. It waits, as the box would,
// until the player closes it. Null: none (the box is only recorded).
using MessageBoxFallback = void (*)(const char* text, const char* caption);
void SetMessageBoxFallback(MessageBoxFallback fallback);

// The program's own record of what its boxes told the player: every box
// shown in a window (the system's or the fallback's) adds a line with the
// time, the caption and the text to this file before it shows, whatever
// the desktop draws the box with. Empty: no record (tests, tools). A record
// grown beyond 64 KiB starts afresh at its next line. Only a regular file of
// the user's own, with no other name, is the record: anything else at the
// path (a FIFO, a link, a directory, a hard link) is left alone, and the box
// shows without a line in the record.
void SetMessageLog(const std::string& path);
// The file that SetMessageLog would be given by default: messages.log under
// XDG_STATE_HOME (else ~/.local/state) in a folder "kelvanthrop".
std::string DefaultMessageLogPath();
// Adds a line to the record, as a box shown does (for a message told in a
// window of the caller's own).
void LogShownMessage(const char* text, const char* caption);

struct RecordedMessageBox {
  std::string text;
  std::string caption;
  unsigned flags = 0;
};
// Boxes recorded instead of shown, oldest first.
const std::vector<RecordedMessageBox>& RecordedMessageBoxes();
void ClearRecordedMessageBoxes();
