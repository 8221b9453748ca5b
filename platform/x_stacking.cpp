#include "platform/x_stacking.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {
// The connection the windows of other programs are looked at on: any of
// them may go meanwhile, and an error about one that went is nobody's fault.
Display* g_looking = nullptr;
XErrorHandler g_before = nullptr;

int PassOverErrorsWhileLooking(Display* display, XErrorEvent* e) {
  if (display == g_looking) return 0;
  return g_before ? g_before(display, e) : 0;
}

// Up to `most` items of a format-32 property.
std::vector<unsigned long> ReadList(Display* display, Window window, const char* name, Atom kind, long most) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False, kind, &type, &format,
                         &count, &after, &data) == Success &&
      data && type == kind && format == 32) {
    // Format 32 arrives as longs.
    const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
    items.assign(v, v + count);
  }
  if (data) XFree(data);
  return items;
}

// The window the window manager manages for process pid (the first it
// lists), 0 when there is none.
Window WindowOfProcess(Display* display, int pid) {
  const Window root = DefaultRootWindow(display);
  for (const unsigned long client : ReadList(display, root, "_NET_CLIENT_LIST", XA_WINDOW, 4096)) {
    const std::vector<unsigned long> owner = ReadList(display, client, "_NET_WM_PID", XA_CARDINAL, 1);
    if (!owner.empty() && owner[0] == static_cast<unsigned long>(pid)) return client;
  }
  return 0;
}
}  // namespace

bool StandOverWindowOfProcess(SDL_Window* window, int pid) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (pid <= 0 || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // Another connection for the looking, whose errors are passed over: the
  // one the window is drawn on keeps the game's handling of its own.
  Display* looking = XOpenDisplay(DisplayString(display));
  if (!looking) return false;
  g_looking = looking;
  g_before = XSetErrorHandler(PassOverErrorsWhileLooking);
  const Window over = WindowOfProcess(looking, pid);
  XSync(looking, False);
  XSetErrorHandler(g_before);
  g_looking = nullptr;
  XCloseDisplay(looking);
  if (!over) return false;
  XSetTransientForHint(display, info.info.x11.window, over);
  XFlush(display);
  return true;
}
