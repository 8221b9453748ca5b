#include "platform/message_box.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/atomic_file.h"
#include "base/debug.h"
#include "base/held_folders.h"
#include "base/paths.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/x_errors.h"

namespace {
SDL_Window* g_parent = nullptr;
MessageBoxFallback g_fallback = nullptr;
std::vector<RecordedMessageBox> g_recorded;
std::string g_logPath;
constexpr long kMessageLogLimit = 64 * 1024;

// A box's text on one line, as its record and the terminal tell it: the
// line ends the box breaks its text at become blanks.
std::string OneLine(const char* text) {
  std::string line;
  for (const char* p = text ? text : ""; *p; ++p) line += (*p == '\n' || *p == '\r') ? ' ' : *p;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void Record(const char* text, const char* caption, unsigned flags) {
  g_recorded.push_back({text, caption, flags});
  std::fprintf(stderr, "MessageBox [%s]: %s\n", caption, OneLine(text).c_str());
  std::fflush(stderr);
}
}  // namespace

bool ShowSystemMessageBox(const char* text, const char* caption, unsigned flags) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (IsHeadlessEnvironment()) return false;
  Uint32 sdlFlags = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == kMbIconError) sdlFlags = SDL_MESSAGEBOX_ERROR;
  if ((flags & 0xF0) == kMbIconExclamation) sdlFlags = SDL_MESSAGEBOX_WARNING;
  // A window another program destroyed is nobody's parent: the box is
  // placed over it from its geometry, which can no longer be read.
  SDL_Window* parent = GameWindowLost() ? nullptr : g_parent;
  if (SDL_ShowSimpleMessageBox(sdlFlags, caption, text, parent) != 0) {
    DebugPrintf("message box not shown: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void SetMessageLog(const std::string& path) { g_logPath = path; }

std::string DefaultMessageLogPath() {
  const std::string dir = GameStateFolder();
  return dir.empty() ? "" : JoinPath(dir, "messages.log");
}

void LogShownMessage(const char* text, const char* caption) {
  if (g_logPath.empty()) return;
  // The state folder the one-copy lock holds is there, wherever it has
  // been moved: a folder made at its old path would be another copy's.
  if (!InHeldFolder(g_logPath)) MakeFolderOf(g_logPath);
  // The record goes only into a regular file of its own: a FIFO put there
  // never holds the box (and the whole game) in open(), and neither a link
  // nor a second name of another file leads the line, or the restart below,
  // into that file (nor makes the file a dangling link names).
  const int fd = OpenOwnFile(g_logPath, O_WRONLY | O_APPEND);
  if (fd < 0) return;  // a record that cannot be written keeps no box from showing
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  // Past its limit the record starts afresh: the same checked file, cut
  // through this descriptor, never a name opened again.
  if (st.st_size > kMessageLogLimit && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return;
  }
  char when[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local {};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  // One line a message: its own line ends become blanks.
  std::string line = std::string(when) + " " + (caption ? caption : "") + ": " + OneLine(text);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line += '\n';
  // One write of the whole line: O_APPEND puts it at the end even when
  // another copy of the game (another runtime directory) writes too.
  WriteAll(fd, line.data(), line.size());
  ::close(fd);
}

int ShowMessageBox(const char* text, const char* caption, unsigned flags) {
  if (!text) text = "";
  if (!caption) caption = "";
  // Written before the box shows: it waits until the player has closed it.
  if (!IsHeadlessEnvironment()) LogShownMessage(text, caption);
  bool shown = ShowSystemMessageBox(text, caption, flags);
  if (!shown) {
    Record(text, caption, flags);
    // A player at a desktop that has no box for us still has to read it:
    // "Joystick 1 is not connected." that nobody sees is a menu row that
    // seems to do nothing.
    if (g_fallback && !IsHeadlessEnvironment()) {
      g_fallback(text, caption);
      shown = true;
    }
  }
  // The keys pressed while the box was up (the one that closed it, or one
  // that reached the game's window behind it) were meant for the box, not
  // for the screen that goes on under it.
  if (shown) FlushInput(1);
  return 1;
}

void SetMessageBoxFallback(MessageBoxFallback fallback) { g_fallback = fallback; }

void SetMessageBoxParent(SDL_Window* window) { g_parent = window; }

const std::vector<RecordedMessageBox>& RecordedMessageBoxes() { return g_recorded; }
void ClearRecordedMessageBoxes() { g_recorded.clear(); }
