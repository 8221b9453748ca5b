#include "platform/x_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Whether the window manager says it answers `what`. Only the root window is
// read: a window of a window manager that has gone would be an X error.
bool WindowManagerSupports(Display* display, Window root, Atom what) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data && type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == what;
  }
  if (data) XFree(data);
  return found;
}

bool ReadExtents(Display* display, Window window, Atom property, FrameExtents* frame) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool got = false;
  if (XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && count == 4) {
    // Format 32 arrives as longs; the order is left, right, top, bottom.
    const long* v = reinterpret_cast<const long*>(data);
    frame->left = static_cast<int>(v[0]);
    frame->right = static_cast<int>(v[1]);
    frame->top = static_cast<int>(v[2]);
    frame->bottom = static_cast<int>(v[3]);
    got = true;
  }
  if (data) XFree(data);
  return got;
}

}  // namespace

bool AskFrameExtents(SDL_Window* window, int waitMs, FrameExtents* frame) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  const Window root = DefaultRootWindow(display);
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (!WindowManagerSupports(display, root, request)) return false;
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = xwindow;
  ask.xclient.message_type = request;
  ask.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
  XFlush(display);
  // The answer is a property the window manager sets on the window; SDL
  // reads the change too and learns the frame from it.
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    if (ReadExtents(display, xwindow, extents, frame)) return true;
    if (SDL_GetTicks() - start >= static_cast<Uint32>(waitMs)) return false;
    SDL_Delay(5);
  }
}
