#include "platform/message_box.h"

#include <SDL.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/debug.h"
#include "base/paths.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"

namespace {
SDL_Window* g_parent = nullptr;
MessageBoxFallback g_fallback = nullptr;
std::vector<RecordedMessageBox> g_recorded;
std::string g_logPath;
constexpr long kMessageLogLimit = 64 * 1024;

void Record(const char* text, const char* caption, unsigned flags) {
  g_recorded.push_back({text, caption, flags});
  std::fprintf(stderr, "MessageBox [%s]: %s\n", caption, text);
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
  if (SDL_ShowSimpleMessageBox(sdlFlags, caption, text, g_parent) != 0) {
    DebugPrintf("message box not shown: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void SetMessageLog(const std::string& path) { g_logPath = path; }

std::string DefaultMessageLogPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string dir;
  if (state && *state) {
    dir = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::string(home) + "/.local/state";
  } else {
    return "";
  }
  return JoinPath(JoinPath(dir, "kelvanthrop"), "messages.log");
}

void LogShownMessage(const char* text, const char* caption) {
  if (g_logPath.empty()) return;
  const size_t slash = g_logPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeDirectories(g_logPath.substr(0, slash));
  struct stat st {};
  const bool full = ::stat(g_logPath.c_str(), &st) == 0 && st.st_size > kMessageLogLimit;
  std::FILE* f = std::fopen(g_logPath.c_str(), full ? "w" : "a");
  if (!f) return;  // a record that cannot be written keeps no box from showing
  char when[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local {};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  // One line a message: its own line ends become blanks.
  std::string line = std::string(when) + " " + (caption ? caption : "") + ": ";
  for (const char* p = text ? text : ""; *p; ++p) line += (*p == '\n' || *p == '\r') ? ' ' : *p;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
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
