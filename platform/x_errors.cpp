#include "platform/x_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

#include "base/debug.h"

namespace {
XErrorHandler g_previous = nullptr;
std::atomic<int> g_passedOver{0};

bool AboutAGoneWindow(const XErrorEvent& e) { return e.error_code == BadWindow || e.error_code == BadDrawable; }

// Called by Xlib with its display locked: nothing here may talk to the X
// server.
int OnXError(Display* display, XErrorEvent* e) {
  if (e && AboutAGoneWindow(*e)) {
    if (g_passedOver.fetch_add(1) == 0)
      DebugPrintf("X error passed over: request %d about window 0x%lx, which is gone (error %d, serial %lu); "
                  "later ones are not told\n",
                  e->request_code, e->resourceid, e->error_code, e->serial);
    return 0;
  }
  return g_previous ? g_previous(display, e) : 0;
}
}  // namespace

void GuardAgainstErrorsOfGoneWindows() {
  static std::once_flag once;
  std::call_once(once, [] {
    // SDL starts Xlib's threads itself; doing it first here keeps this the
    // first call into Xlib, as Xlib asks of a program with threads.
    XInitThreads();
    g_previous = XSetErrorHandler(OnXError);
  });
}

int PassedOverWindowErrors() { return g_passedOver.load(); }
