#include "platform/x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/debug.h"
#include "platform/quit_request.h"

namespace {
XErrorHandler g_previous = nullptr;
XIOErrorHandler g_previousIo = nullptr;
std::atomic<int> g_passedOver{0};
// The connection the game's windows are made on, compared only: it may have
// been closed since.
std::atomic<Display*> g_drawing{nullptr};
// The game's watched window (0: none), and the connection it was watched on.
std::atomic<unsigned long> g_gameWindow{0};
std::atomic<Display*> g_gameConnection{nullptr};
std::atomic<bool> g_lost{false};
std::atomic<LostConnectionEnd> g_lostConnectionEnd{nullptr};
// The game's window that another program destroyed: the requests about it
// that the game still sends, up to its own closing of it in the shutdown,
// fail, and nothing more comes of that.
std::atomic<unsigned long> g_lostWindow{0};

void Lose(const char* how, unsigned long window) {
  if (window) g_lostWindow = window;
  if (g_lost.exchange(true)) return;
  DebugPrintf("the game's window %s: the game ends\n", how);
  RequestQuit();
}

// SDL's wake-up of a window that was closed: the only error passed over.
bool WakeUpOfAGoneWindow(Display* display, const XErrorEvent& e) {
  return e.error_code == BadWindow && e.request_code == X_SendEvent && display != g_drawing.load();
}

// An error that says the game's window is gone: it was not closed by the
// game (whose watch ends before it closes the window), so another program
// destroyed it.
bool AboutTheLostGameWindow(const XErrorEvent& e) {
  if (e.error_code != BadWindow && e.error_code != BadDrawable) return false;
  const unsigned long window = g_gameWindow.load(), lost = g_lostWindow.load();
  return e.resourceid != 0 && (e.resourceid == window || e.resourceid == lost);
}

// Called by Xlib with its display locked: nothing here may talk to the X
// server.
int OnXError(Display* display, XErrorEvent* e) {
  if (e && WakeUpOfAGoneWindow(display, *e)) {
    if (g_passedOver.fetch_add(1) == 0)
      DebugPrintf("X error passed over: request %d about window 0x%lx, which is gone (error %d, serial %lu); "
                  "later ones are not told\n",
                  e->request_code, e->resourceid, e->error_code, e->serial);
    return 0;
  }
  if (e && AboutTheLostGameWindow(*e)) {
    Lose("was destroyed by another program", e->resourceid);
    return 0;
  }
  return g_previous ? g_previous(display, e) : 0;
}

// The connection was closed (its client killed, the server gone). Xlib
// cannot go on with a closed connection (SDL would read events that never
// came), so the game's end is made here: what a quit keeps, then the
// process's end, with nothing more of SDL's or Xlib's run.
int OnXIoError(Display* display) {
  LostConnectionEnd end = g_lostConnectionEnd.load();
  if (display && display == g_gameConnection.load() && end) {
    Lose("lost its connection to the X server", 0);
    end();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
  }
  return g_previousIo ? g_previousIo(display) : 0;
}

int SDLCALL WatchDestruction(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT || !event->syswm.msg || event->syswm.msg->subsystem != SDL_SYSWM_X11)
    return 0;
  const XEvent& x = event->syswm.msg->msg.x11.event;
  const unsigned long window = g_gameWindow.load();
  if (x.type == DestroyNotify && window != 0 && x.xdestroywindow.window == window)
    Lose("was destroyed by another program", window);
  return 0;
}

bool X11Of(SDL_Window* window, Display** display, Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}
}  // namespace

void GuardAgainstErrorsOfGoneWindows() {
  static std::once_flag once;
  std::call_once(once, [] {
    // SDL starts Xlib's threads itself; doing it first here keeps this the
    // first call into Xlib, as Xlib asks of a program with threads.
    XInitThreads();
    g_previous = XSetErrorHandler(OnXError);
    g_previousIo = XSetIOErrorHandler(OnXIoError);
  });
}

void NoteWindowConnection(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (X11Of(window, &display, &xwindow)) g_drawing = display;
}

void WatchGameWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  // SDL forgets its watches when its events end; one of ours left from
  // before is taken away first, so that there is never a second.
  SDL_DelEventWatch(WatchDestruction, nullptr);
  if (!window || !X11Of(window, &display, &xwindow)) {
    g_gameWindow = 0;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    return;
  }
  g_drawing = display;
  g_gameConnection = display;
  g_gameWindow = xwindow;
  g_lost = false;
  // The destruction reaches the game as an X event that SDL hands on only
  // when asked to (it has no happening of its own for it).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(WatchDestruction, nullptr);
}

bool GameWindowLost() { return g_lost.load(); }

void SetLostConnectionEnd(LostConnectionEnd end) { g_lostConnectionEnd = end; }

void RefuseDragAndDrop() {
  SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
}

int PassedOverWindowErrors() { return g_passedOver.load(); }
