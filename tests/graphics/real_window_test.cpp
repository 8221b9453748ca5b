// The real SDL2 window under a virtual X server: RealWindow.UnderXvfb starts
// one and this same test program again on its display, where the RealWindowInside
// tests open the window, present pictures and read the window's pixels back
// from the X server: PatternAndFade a test pattern and palette fades,
// PictureAndKeysAfterOtherWindowsGo what the window shows and who gets the
// keys once a window over it has gone (with no window manager, as there),
// ErrorsAboutGoneWindowsEndNothing that only SDL's wake-up of a closed
// window is an X error passed over, LossOfTheWindowEndsTheGame that the
// window destroyed by another program ends the game through its quit, and
// WindowAndBoxesOnTheScreen that the window and the boxes over it are on
// the screen. RealWindow.OnSmallAndWideScreens runs that last one again on
// screens of 640x480 and 1280x720, and under a window manager with a panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "graphics/display.h"
#include "graphics/fade.h"
#include "graphics/surface.h"
#include "platform/keyboard.h"
#include "platform/main_loop.h"
#include "platform/message_box.h"
#include "platform/notice_window.h"
#include "platform/presenter.h"
#include "platform/quit_request.h"
#include "platform/window_events.h"
#include "platform/x_errors.h"
#include "tests/support/x_server.h"

// The X headers come last: their macros (None, Bool, Status) clash with others.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr const char* kInsideVar = "KEL_INSIDE_XVFB";
// Set inside when a window manager runs on the display.
constexpr const char* kWindowManagerVar = "KEL_INSIDE_WINDOW_MANAGER";
// Set inside, to its height, when a panel lies along the bottom of the
// screen.
constexpr const char* kPanelVar = "KEL_INSIDE_PANEL";

std::string SelfProgram() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "";
  self[n] = 0;
  return self;
}

// A panel along the bottom of the screen, as a desktop's: the window
// manager keeps the windows' area off it. It lasts as long as `display`'s
// connection.
Window MakePanel(Display* display, int height) {
  const int w = DisplayWidth(display, DefaultScreen(display)), h = DisplayHeight(display, DefaultScreen(display));
  Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, h - height, unsigned(w),
                                     unsigned(height), 0, 0, 0x404040);
  Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dock), 1);
  long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, w - 1};
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
  XMapWindow(display, panel);
  XSync(display, False);
  return panel;
}

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Runs this program again on a virtual X server of `screen` with only
// `filter`'s tests, and expects `tests` of them to pass. With
// `windowManager`, a window manager of that name runs on the display too,
// and with `panelHeight`, a panel of that height lies along the bottom of
// the screen.
void RunInsideXvfb(const std::string& screen, const std::string& filter, int tests,
                   const std::string& windowManager = "", int panelHeight = 0) {
  SCOPED_TRACE(screen + (windowManager.empty() ? "" : " with " + windowManager) +
               (panelHeight > 0 ? " and a panel" : ""));
  const std::string timeoutTool = FindOnPath("timeout");
  const std::string self = SelfProgram();
  ASSERT_FALSE(self.empty());
  // A display of this test's own, which no test started beside it can share.
  VirtualXServer server(screen);
  ASSERT_TRUE(server.Ready()) << server.Error();
  // The panel is there before the window manager starts, as a desktop's
  // is at a login, and the manager takes it in with the windows it finds.
  // A window mapped while the manager starts may be lost: openbox names
  // itself on the screen a moment before it takes the windows' requests,
  // and a panel mapped in between never showed.
  std::unique_ptr<Display, CloseDisplay> panelOwner;
  if (panelHeight > 0) {
    panelOwner.reset(XOpenDisplay(server.Display().c_str()));
    ASSERT_NE(panelOwner, nullptr) << "cannot open " << server.Display() << " for the panel";
    MakePanel(panelOwner.get(), panelHeight);
  }
  pid_t manager = -1;
  if (!windowManager.empty()) {
    const std::string program = FindOnPath(windowManager.c_str());
    const std::string display = "DISPLAY=" + server.Display();
    const pid_t parent = ::getpid();
    manager = ::fork();
    if (manager == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      ::putenv(const_cast<char*>(display.c_str()));
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl(program.c_str(), program.c_str(), "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(manager, 0);
  }
  std::string cmd = (timeoutTool.empty() ? "" : timeoutTool + " -k 10 120 ") + "env DISPLAY=" + server.Display() + " " +
                    kInsideVar + "=1 " + (windowManager.empty() ? "" : std::string(kWindowManagerVar) + "=1 ") +
                    (panelHeight > 0 ? std::string(kPanelVar) + "=" + std::to_string(panelHeight) + " " : "") +
                    "SDL_VIDEODRIVER=x11 KELVANTHROP_HEADLESS=0 ASAN_OPTIONS=detect_leaks=0 '" + self +
                    "' --gtest_filter='" + filter + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof(buf), pipe)) > 0) output.append(buf, got);
  int status = pclose(pipe);
  if (manager > 0) {
    ::kill(manager, SIGTERM);
    int ended = 0;
    ::waitpid(manager, &ended, 0);
  }
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] " + std::to_string(tests) + (tests == 1 ? " test" : " tests")),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

TEST(RealWindow, UnderXvfb) {
  if (std::getenv(kInsideVar)) GTEST_SKIP() << "already inside the virtual X server";
  if (VirtualXServer::Program().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
  RunInsideXvfb("1280x1024x24", "RealWindowInside.*", 5);
}

// The window and the boxes over it on the smallest screen, a wide one, and
// a laptop's under a window manager that frames windows, with a panel at
// the bottom of the screen.
TEST(RealWindow, OnSmallAndWideScreens) {
  if (std::getenv(kInsideVar)) GTEST_SKIP() << "already inside the virtual X server";
  if (VirtualXServer::Program().empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
  RunInsideXvfb("640x480x24", "RealWindowInside.WindowAndBoxesOnTheScreen", 1);
  RunInsideXvfb("1280x720x24", "RealWindowInside.WindowAndBoxesOnTheScreen", 1);
  if (FindOnPath("openbox").empty()) GTEST_SKIP() << "openbox is not installed (scripts/deps.sh installs it)";
  RunInsideXvfb("1366x768x24", "RealWindowInside.WindowAndBoxesOnTheScreen", 1, "openbox", 30);
  RunInsideXvfb("640x480x24", "RealWindowInside.WindowAndBoxesOnTheScreen", 1, "openbox");
}

// Reads pixels of an X window through the X library SDL itself loaded.
class XReader {
 public:
  XReader(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib_) lib_ = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib_) return;
    getImage_ = reinterpret_cast<GetImageFn>(dlsym(lib_, "XGetImage"));
    sync_ = reinterpret_cast<SyncFn>(dlsym(lib_, "XSync"));
    root_ = reinterpret_cast<RootFn>(dlsym(lib_, "XDefaultRootWindow"));
    create_ = reinterpret_cast<CreateFn>(dlsym(lib_, "XCreateSimpleWindow"));
    map_ = reinterpret_cast<WindowFn>(dlsym(lib_, "XMapRaised"));
    destroy_ = reinterpret_cast<WindowFn>(dlsym(lib_, "XDestroyWindow"));
  }
  ~XReader() {
    if (lib_) dlclose(lib_);
  }
  bool ok() const { return display_ && getImage_ && sync_ && root_ && create_ && map_ && destroy_; }

  // A window of another program's kind laid over the screen at x, y (screen
  // coordinates), filled with colour; and taken away again.
  void Cover(int x, int y, int w, int h, uint32_t colour) {
    cover_ = create_(display_, root_(display_), x, y, unsigned(w), unsigned(h), 0, 0, colour);
    map_(display_, cover_);
    sync_(display_, False);
  }
  void Uncover() {
    destroy_(display_, cover_);
    sync_(display_, False);
    cover_ = 0;
  }

  // 0x00RRGGBB at window coordinates, or ~0 when it cannot be read.
  uint32_t Pixel(int x, int y) { return PixelOf(window_, x, y); }
  // What the screen shows at x, y: the window's own pixels there say
  // nothing once another window lies over them.
  uint32_t ScreenPixel(int x, int y) { return root_ ? PixelOf(root_(display_), x, y) : ~0u; }
  uint32_t PixelOf(Window window, int x, int y) {
    sync_(display_, False);
    XImage* image = getImage_(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0u;
    unsigned long v = image->f.get_pixel(image, 0, 0);
    image->f.destroy_image(image);
    return uint32_t(v & 0xFFFFFF);
  }

 private:
  using GetImageFn = XImage* (*)(Display*, Window, int, int, unsigned, unsigned, unsigned long,
                                 int);
  using SyncFn = int (*)(Display*, Bool);
  using RootFn = Window (*)(Display*);
  using CreateFn = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                              unsigned long, unsigned long);
  using WindowFn = int (*)(Display*, Window);
  Display* display_ = nullptr;
  Window window_ = 0;
  Window cover_ = 0;
  void* lib_ = nullptr;
  GetImageFn getImage_ = nullptr;
  SyncFn sync_ = nullptr;
  RootFn root_ = nullptr;
  CreateFn create_ = nullptr;
  WindowFn map_ = nullptr;
  WindowFn destroy_ = nullptr;
};

TEST(RealWindowInside, PatternAndFade) {
  if (!std::getenv(kInsideVar)) {
    GTEST_SKIP() << "runs only inside the virtual X server started by RealWindow.UnderXvfb";
  }
  VirtualClock clock(0);
  Clock* oldClock = SetClock(&clock);
  std::string error;
  std::unique_ptr<Presenter> presenter = CreateWindowPresenter(&error);
  ASSERT_NE(presenter, nullptr) << error;
  SDL_Window* window = presenter->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Kelvanthrop");
  EXPECT_NE(presenter->GetWindowId(), 0u);
  EXPECT_FALSE(presenter->IsHeadless());

  ASSERT_EQ(InitDirectDraw(presenter.get(), 0), 1);
  ASSERT_EQ(SetVideoMode(640, 480, 8, 2, 0), 1);

  // Test pattern: four quadrants in colours 1..4.
  auto drawPattern = [] {
    DDSurface* back = g_backDDSurface;
    back->FillRect(0, 0, 320, 240, 1);
    back->FillRect(320, 0, 320, 240, 2);
    back->FillRect(0, 240, 320, 240, 3);
    back->FillRect(320, 240, 320, 240, 4);
  };
  drawPattern();
  PaletteEntry entries[256] = {};
  entries[1] = {255, 0, 0, 0};
  entries[2] = {0, 255, 0, 0};
  entries[3] = {0, 0, 255, 0};
  entries[4] = {255, 255, 255, 0};
  DDPalette* palette = new DDPalette(kDisplayPaletteCaps, entries);
  FlipScreen();

  XReader reader(window);
  ASSERT_TRUE(reader.ok()) << "cannot read the window back from the X server";

  // Points in each quadrant, in window coordinates of the scaled picture.
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  ASSERT_GT(w, 0);
  // The picture keeps 4:3 inside the window; find its rectangle.
  double scale = std::min(w / 640.0, h / 480.0);
  int offX = int((w - 640 * scale) / 2), offY = int((h - 480 * scale) / 2);
  auto at = [&](int dx, int dy) {
    return std::array<int, 2>{offX + int(dx * scale), offY + int(dy * scale)};
  };
  std::array<std::array<int, 2>, 4> points = {at(160, 120), at(480, 120), at(160, 360),
                                               at(480, 360)};

  // Waits until the window shows the four expected colours (the window may
  // take a moment to be mapped; each try presents again).
  auto expect = [&](const std::array<uint32_t, 4>& want, const char* what) {
    std::array<uint32_t, 4> got{};
    for (int attempt = 0; attempt < 100; ++attempt) {
      SDL_PumpEvents();
      presenter->Refresh();
      for (int i = 0; i < 4; ++i) got[i] = reader.Pixel(points[i][0], points[i][1]);
      if (got == want) return;
      SDL_Delay(30);
    }
    for (int i = 0; i < 4; ++i) {
      ADD_FAILURE() << what << ": quadrant " << i << " shows " << std::hex << got[i]
                    << " instead of " << want[i];
    }
  };

  // Before any fade the display palette is black.
  expect({0, 0, 0, 0}, "black palette");
  FadePalette(palette, 8, 1);
  expect({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, "after fade in");
  // A fade changes only the palette; the pixels stay and show at once.
  PaletteEntry half[256] = {};
  for (int i = 0; i < 256; ++i) {
    half[i] = {uint8_t(entries[i].red / 2), uint8_t(entries[i].green / 2),
               uint8_t(entries[i].blue / 2), 0};
  }
  g_primaryDDSurface->GetPalette()->SetEntries(0, 256, half);
  expect({0x7F0000, 0x007F00, 0x00007F, 0x7F7F7F}, "half palette");
  FadePalette(palette, 8, 0);
  expect({0, 0, 0, 0}, "after fade out");

  // Outside the picture, the bars (if any) are black as well; a letterboxed
  // window keeps the aspect.
  SDL_SetWindowSize(window, 1200, 600);
  SDL_PumpEvents();
  drawPattern();  // the fade out left the screen filled with colour 0
  FlipScreen();
  FadePalette(palette, 0, 1);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 600);
  {
    scale = std::min(w / 640.0, h / 480.0);
    offX = int((w - 640 * scale) / 2);
    offY = int((h - 480 * scale) / 2);
    points = {at(160, 120), at(480, 120), at(160, 360), at(480, 360)};
    expect({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, "resized window");
    EXPECT_EQ(reader.Pixel(5, h / 2), 0u) << "left bar";
  }

  palette->Release();
  ReleaseDirectDraw();
  presenter.reset();
  SetClock(oldClock);
}

// What the window shows and who gets the keys once another window over it
// has gone. The window system throws away what was under it and says so
// with an exposure; a loop other than the game's may take that happening
// from the queue (the notice window's own loop takes all), and the game
// goes on handing over the same picture, so only a whole picture sent
// because of the happening brings it back. And the game's own notice
// window, closed with a key, leaves the keys with the game's window and the
// game running, where with no window manager nobody would hand them back.
TEST(RealWindowInside, PictureAndKeysAfterOtherWindowsGo) {
  if (!std::getenv(kInsideVar)) {
    GTEST_SKIP() << "runs only inside the virtual X server started by RealWindow.UnderXvfb";
  }
  std::string error;
  std::unique_ptr<Presenter> presenter = CreateWindowPresenter(&error);
  ASSERT_NE(presenter, nullptr) << error;
  SDL_Window* window = presenter->GetWindow();
  XReader reader(window);
  ASSERT_TRUE(reader.ok()) << "cannot reach the X server's window functions";

  std::vector<uint8_t> pixels(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels[size_t(y) * 640 + x] = uint8_t(1 + (x >= 320) + 2 * (y >= 240));
  PresentColour palette[256] = {};
  palette[1] = {255, 0, 0};
  palette[2] = {0, 255, 0};
  palette[3] = {0, 0, 255};
  palette[4] = {255, 255, 255};
  const std::array<uint32_t, 4> pattern = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const double scale = std::min(w / 640.0, h / 480.0);
  const int offX = int((w - 640 * scale) / 2), offY = int((h - 480 * scale) / 2);
  std::array<std::array<int, 2>, 4> points{};
  for (int i = 0; i < 4; ++i)
    points[size_t(i)] = {offX + int((160 + 320 * (i % 2)) * scale), offY + int((120 + 240 * (i / 2)) * scale)};
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  auto read = [&] {
    std::array<uint32_t, 4> got{};
    for (int i = 0; i < 4; ++i)
      got[size_t(i)] = reader.ScreenPixel(wx + points[size_t(i)][0], wy + points[size_t(i)][1]);
    return got;
  };
  // The game's frames: the same picture handed over again and again, while
  // the window's happenings are taken by someone else.
  auto framesUntil = [&](const std::array<uint32_t, 4>& want, const char* what) {
    std::array<uint32_t, 4> got{};
    for (int frame = 0; frame < 60; ++frame) {
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
      presenter->PresentIndexed(pixels.data(), 640, 480, 640, palette);
      got = read();
      if (got == want) return;
      SDL_Delay(30);
    }
    for (int i = 0; i < 4; ++i)
      ADD_FAILURE() << what << ": quadrant " << i << " shows " << std::hex << got[size_t(i)] << " instead of "
                    << want[size_t(i)];
  };
  framesUntil(pattern, "first picture");

  reader.Cover(wx, wy, w, h, 0x123456);
  EXPECT_EQ(read(), (std::array<uint32_t, 4>{0x123456, 0x123456, 0x123456, 0x123456})) << "the cover is on top";
  reader.Uncover();
  framesUntil(pattern, "after the window over it went");

  // The game's window has the keys (the virtual X server has no window
  // manager: SDL gives the focus to the window it maps).
  MainLoopHooks hooks;
  std::vector<bool> activations;
  hooks.activate = [&](bool a) { activations.push_back(a); };
  hooks.windowId = presenter->GetWindowId();
  g_appActive = 1;
  auto pumpFor = [&](int ms) {
    for (int t = 0; t < ms; t += 10) {
      PumpWindowEvents(hooks);
      SDL_Delay(10);
    }
  };
  pumpFor(300);
  ASSERT_EQ(SDL_GetKeyboardFocus(), window);

  // A notice over it, closed with a key once it has the keys.
  std::vector<uint8_t> notice(240 * 60, 0);
  int calls = 0;
  bool pressed = false;
  ASSERT_TRUE(ShowNoticeWindow("Kelvanthrop", notice.data(), 240, 60, [&] {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (pressed || (focus == window && ++calls < 50)) return;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    key.key.windowID = focus ? SDL_GetWindowID(focus) : 0;
    SDL_PushEvent(&key);
    pressed = true;
  }));
  EXPECT_LT(calls, 50) << "the notice never took the keys";
  pumpFor(500);
  EXPECT_EQ(SDL_GetKeyboardFocus(), window) << "the keys went back to the game's window";
  EXPECT_EQ(g_appActive, 1) << "the game runs on";
  EXPECT_EQ(std::count(activations.begin(), activations.end(), false), 0);
  ResetKeyboardState();
  if (std::system("command -v xdotool >/dev/null && xdotool key a") == 0) {
    pumpFor(300);
    EXPECT_EQ(GetKeyPressCount('A'), 1u) << "a key typed now reaches the game";
  }
  framesUntil(pattern, "after the notice went");
  presenter.reset();
  g_appActive = 1;
}

// What provokes an X error, or the loss of the game's window, in a process
// of its own.
enum class Provoke {
  kWakeUpOfAClosedWindow,
  kOwnSendToAClosedWindow,
  kOwnMapOfAClosedWindow,
  kOtherError,
  kDestroyedWhileDrawing,
  kDestroyedWhileWaiting,
  kConnectionKilled,
};

// Waits at most 10 s for a quit request, doing `step` in between.
template <typename Step>
bool UntilQuitRequested(Step step) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!IsQuitRequested() && std::chrono::steady_clock::now() < end) step();
  return IsQuitRequested();
}

// Opens the game's window and a second one as the notice window does,
// provokes the error or the loss, closes everything as the game's shutdown
// does and ends the process: status 0 when it got there and the error was
// passed over, or the loss raised a quit; 2 when neither came.
[[noreturn]] void OpenProvokeAndQuit(Provoke provoke) {
  std::string error;
  std::unique_ptr<Presenter> presenter = CreateWindowPresenter(&error);
  if (!presenter) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    std::_Exit(3);
  }
  SDL_Window* notice = SDL_CreateWindow("Kelvanthrop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 240, 60,
                                        SDL_WINDOW_SHOWN);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!notice || !SDL_GetWindowWMInfo(notice, &info) || info.subsystem != SDL_SYSWM_X11) std::_Exit(3);
  Display* display = info.info.x11.display;
  const Window noticeId = info.info.x11.window;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(presenter->GetWindow(), &info)) std::_Exit(3);
  const Window gameId = info.info.x11.window;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  // Another program's connection, which destroys the game's window or
  // closes the game's connection.
  auto otherProgram = [](auto act) {
    Display* other = XOpenDisplay(nullptr);
    if (!other) std::_Exit(3);
    act(other);
    XSync(other, False);
    XCloseDisplay(other);
  };
  std::vector<uint8_t> pixels(640 * 480, 0);
  PresentColour palette[256] = {};
  palette[1] = {255, 255, 255};
  bool lossExpected = false;
  switch (provoke) {
    case Provoke::kWakeUpOfAClosedWindow: {
      // SDL's wait on the newest window: an event put in the queue by
      // another thread meanwhile has SDL wake that window through its
      // second X connection. The server is held by the game's own
      // connection until the window is destroyed, so the wake-up reaches
      // it afterwards, as it can on a loaded machine when the player's key
      // closes the notice during the wait.
      XGrabServer(display);
      XSync(display, False);
      std::atomic<bool> done{false};
      std::thread other([&done] {
        for (int i = 0; i < 10; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          SDL_Event user{};
          user.type = SDL_USEREVENT;
          SDL_PushEvent(&user);
        }
        done = true;
      });
      while (!done) SDL_WaitEventTimeout(&e, 50);
      other.join();
      SDL_DestroyWindow(notice);
      XUngrabServer(display);
      XSync(display, False);
      break;
    }
    case Provoke::kOwnSendToAClosedWindow: {
      // The wake-up's request, but on the connection the game draws on: a
      // fault of the game's own.
      SDL_DestroyWindow(notice);
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = noticeId;
      ev.xclient.format = 8;
      XSendEvent(display, noticeId, False, NoEventMask, &ev);
      XSync(display, False);
      break;
    }
    case Provoke::kOwnMapOfAClosedWindow:
      SDL_DestroyWindow(notice);
      XMapWindow(display, noticeId);
      XSync(display, False);
      break;
    case Provoke::kOtherError:
      SDL_DestroyWindow(notice);
      XFree(XGetAtomName(display, 0x7FFFFFF));  // no such atom
      break;
    case Provoke::kDestroyedWhileDrawing:
      // Pictures sent to the window with no event read: the errors about
      // the window tell the game before its destruction's event is read.
      SDL_DestroyWindow(notice);
      otherProgram([gameId](Display* other) { XDestroyWindow(other, gameId); });
      lossExpected = true;
      UntilQuitRequested([&] {
        pixels[0] = uint8_t(1 - pixels[0]);
        presenter->PresentIndexed(pixels.data(), 640, 480, 640, palette);
        SDL_Delay(10);
      });
      break;
    case Provoke::kDestroyedWhileWaiting:
      // A game without the focus only waits for events: nothing it sends
      // names the window, and the destruction's event is what tells it.
      SDL_DestroyWindow(notice);
      otherProgram([gameId](Display* other) { XDestroyWindow(other, gameId); });
      lossExpected = true;
      UntilQuitRequested([&] { SDL_WaitEventTimeout(&e, 50); });
      break;
    case Provoke::kConnectionKilled:
      // The program ends in the handler of the loss, after what a quit
      // keeps; nothing comes back here.
      SetLostConnectionEnd([] { std::fprintf(stderr, "what a quit keeps is kept\n"); });
      SDL_DestroyWindow(notice);
      otherProgram([gameId](Display* other) { XKillClient(other, gameId); });
      lossExpected = true;
      UntilQuitRequested([&] { SDL_WaitEventTimeout(&e, 50); });
      std::fprintf(stderr, "the game came back from a closed connection\n");
      std::_Exit(2);
  }
  // What the game's shutdown does with the window: a last picture, and the
  // window closed.
  if (lossExpected) presenter->PresentIndexed(pixels.data(), 640, 480, 640, palette);
  presenter.reset();
  // The end of SDL's video closes its connections, and reads the errors
  // not read before.
  QuitPlatform();
  std::fprintf(stderr, "passed over %d, window lost %d, quit requested %d, ended normally\n",
               PassedOverWindowErrors(), GameWindowLost() ? 1 : 0, IsQuitRequested() ? 1 : 0);
  if (lossExpected) std::exit(GameWindowLost() && IsQuitRequested() ? 0 : 2);
  std::exit(PassedOverWindowErrors() > 0 ? 0 : 2);
}

// SDL's wake-up of a window that is gone is passed over and the program
// ends normally, whichever connection reads its error; the same request on
// the connection the game draws on, any other request about a window the
// game closed, and any other X error still end the program as Xlib's own
// handler does.
TEST(RealWindowInside, ErrorsAboutGoneWindowsEndNothing) {
  if (!std::getenv(kInsideVar)) {
    GTEST_SKIP() << "runs only inside the virtual X server started by RealWindow.UnderXvfb";
  }
  // Each case in a process started afresh: SDL's video and Xlib's handler
  // as at the start of the game.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kWakeUpOfAClosedWindow), testing::ExitedWithCode(0),
              "X error passed over: request 25 .*ended normally");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kOwnSendToAClosedWindow), testing::ExitedWithCode(1),
              "X Error of failed request: +BadWindow.*Major opcode of failed request: +25 ");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kOwnMapOfAClosedWindow), testing::ExitedWithCode(1),
              "X Error of failed request: +BadWindow.*Major opcode of failed request: +8 ");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kOtherError), testing::ExitedWithCode(1),
              "X Error of failed request: +BadAtom");
}

// Another program destroys the game's window: the game is asked to quit,
// as the player's quit would, and gets through its shutdown (a picture, the
// window closed) without an error ending it there. Another program closes
// the game's connection with the X server: the game keeps what a quit
// keeps and ends there, with status 0.
TEST(RealWindowInside, LossOfTheWindowEndsTheGame) {
  if (!std::getenv(kInsideVar)) {
    GTEST_SKIP() << "runs only inside the virtual X server started by RealWindow.UnderXvfb";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kDestroyedWhileDrawing), testing::ExitedWithCode(0),
              "window was destroyed by another program: the game ends.*window lost 1, quit requested 1");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kDestroyedWhileWaiting), testing::ExitedWithCode(0),
              "window was destroyed by another program: the game ends.*window lost 1, quit requested 1");
  EXPECT_EXIT(OpenProvokeAndQuit(Provoke::kConnectionKilled), testing::ExitedWithCode(0),
              "lost its connection to the X server: the game ends.*what a quit keeps is kept");
}

// --- The window and the boxes over it on the screen ------------------------

struct OnScreen {
  int x = 0, y = 0, w = 0, h = 0;
};

std::ostream& operator<<(std::ostream& out, const OnScreen& r) {
  return out << r.w << "x" << r.h << " at " << r.x << "," << r.y;
}

bool Within(const OnScreen& inner, const OnScreen& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Up to `count` numbers of a property (format 32); how many there were.
int ReadCardinals(Display* display, Window window, const char* name, long* values, int count) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  int got = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, AnyPropertyType,
                         &type, &format, &n, &after, &data) == Success &&
      data && format == 32) {
    got = int(std::min<unsigned long>(n, unsigned(count)));
    for (int i = 0; i < got; ++i) values[i] = reinterpret_cast<long*>(data)[i];
  }
  if (data) XFree(data);
  return got;
}

// Where a shown window lies on the screen with the frame round it (none
// without a window manager). False while it is not shown.
bool FramedPlace(Display* display, Window window, OnScreen* place, long frame[4]) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  frame[0] = frame[1] = frame[2] = frame[3] = 0;  // left, right, top, bottom
  ReadCardinals(display, window, "_NET_FRAME_EXTENTS", frame, 4);
  *place = {x - int(frame[0]), y - int(frame[2]), a.width + int(frame[0] + frame[1]),
            a.height + int(frame[2] + frame[3])};
  return true;
}

// Errors of the test's own connection while it looks through the windows
// (one may go meanwhile) are nobody's concern; the others go on as before.
Display* g_lookingThrough = nullptr;
XErrorHandler g_beforeLooking = nullptr;
int IgnoreErrorsWhileLooking(Display* display, XErrorEvent* e) {
  return display == g_lookingThrough || !g_beforeLooking ? 0 : g_beforeLooking(display, e);
}

Window ShownWindowNamedIn(Display* display, Window parent, const std::string& title) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* name = nullptr;
    XWindowAttributes a{};
    if (XGetWindowProperty(display, children[i], XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                           AnyPropertyType, &type, &format, &n, &after, &name) == Success &&
        name && format == 8 && std::string(reinterpret_cast<char*>(name), n) == title &&
        XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    if (name) XFree(name);
    if (!found) found = ShownWindowNamedIn(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// The shown window of that title (SDL gives it as UTF-8 only, which
// xdotool's search does not read), 0 when there is none.
Window ShownWindowNamed(Display* display, const std::string& title) {
  XSync(display, False);
  g_lookingThrough = display;
  g_beforeLooking = XSetErrorHandler(IgnoreErrorsWhileLooking);
  const Window found = ShownWindowNamedIn(display, DefaultRootWindow(display), title);
  XSync(display, False);
  XSetErrorHandler(g_beforeLooking);
  return found;
}

// Waits at most 30 s for `ready`, pumping the game's events meanwhile.
template <typename Ready>
bool WaitFor(Ready ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    SDL_PumpEvents();
    SDL_Delay(20);
  }
  return true;
}

// Whether the window manager hears the windows' requests. It names itself
// on the screen a moment before it does, and what is asked in between is
// lost: a game started then asked for its frame and never got an answer.
// Asks, as the game does, for the frame of a window of the test's own until
// the manager answers, again every quarter second, for at most 30 s.
bool WindowManagerAnswers(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Window asking = XCreateSimpleWindow(display, root, 0, 0, 64, 48, 0, 0, 0);
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = asking;
  ask.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  ask.xclient.format = 32;
  auto askedAt = std::chrono::steady_clock::time_point{};
  const bool answered = WaitFor([&] {
    long frame[4];
    if (ReadCardinals(display, asking, "_NET_FRAME_EXTENTS", frame, 4) == 4) return true;
    if (std::chrono::steady_clock::now() - askedAt >= std::chrono::milliseconds(250)) {
      XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
      XFlush(display);
      askedAt = std::chrono::steady_clock::now();
    }
    return false;
  });
  XDestroyWindow(display, asking);
  XSync(display, False);
  return answered;
}

// The game's window opens at the largest 4:3 size that fits the part of the
// screen windows may use, frame and all, and lies within it; the picture's
// own size and the screen's top left corner on a screen no larger. A
// message box and a notice window over it lie on the screen too.
TEST(RealWindowInside, WindowAndBoxesOnTheScreen) {
  if (!std::getenv(kInsideVar)) {
    GTEST_SKIP() << "runs only inside the virtual X server started by RealWindow.UnderXvfb";
  }
  Display* probe = XOpenDisplay(nullptr);
  ASSERT_NE(probe, nullptr);
  const Window root = DefaultRootWindow(probe);
  const OnScreen screen{0, 0, DisplayWidth(probe, DefaultScreen(probe)), DisplayHeight(probe, DefaultScreen(probe))};
  OnScreen usable = screen;
  if (std::getenv(kWindowManagerVar)) {
    long check = 0;
    ASSERT_TRUE(WaitFor([&] { return ReadCardinals(probe, root, "_NET_SUPPORTING_WM_CHECK", &check, 1) == 1; }))
        << "the window manager did not start";
    // The game is started once the manager hears it, as a player's is.
    ASSERT_TRUE(WindowManagerAnswers(probe)) << "the window manager never told a window's frame";
    // The panel, on a screen that has one, once the manager has taken it
    // in (the smallest screen has none: it is all the game's).
    if (const char* panel = std::getenv(kPanelVar)) {
      const int height = std::atoi(panel);
      ASSERT_GT(height, 0) << kPanelVar << "=" << panel;
      long area[4] = {};
      ASSERT_TRUE(WaitFor([&] {
        return ReadCardinals(probe, root, "_NET_WORKAREA", area, 4) == 4 && area[3] == screen.h - height;
      })) << "the window manager did not leave the panel out of the windows' area";
      usable = {int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    }
  }

  std::string error;
  std::unique_ptr<Presenter> presenter = CreateWindowPresenter(&error);
  ASSERT_NE(presenter, nullptr) << error;
  SDL_Window* window = presenter->GetWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  const Window game = info.info.x11.window;
  OnScreen place;
  long frame[4] = {};
  ASSERT_TRUE(WaitFor([&] { return FramedPlace(probe, game, &place, frame); })) << "the window did not show";
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // The largest 4:3 size whose frame fits, but never below the picture's.
  const int step = std::max(160, std::min(int(usable.w - frame[0] - frame[1]) / 4,
                                          int(usable.h - frame[2] - frame[3]) / 3));
  EXPECT_EQ(w, 4 * step) << "on " << screen << ", windows' area " << usable;
  EXPECT_EQ(h, 3 * step) << "on " << screen << ", windows' area " << usable;
  EXPECT_TRUE(Within(place, screen)) << "the window, " << place << ", on " << screen;
  if (screen.w > 640 && screen.h > 480)
    EXPECT_TRUE(Within(place, usable)) << "the window, " << place << ", in the windows' area " << usable;
  else
    EXPECT_EQ(place.x + place.y, 0) << "the window, " << place << ", fills the screen";

  // Each box read while it is up, then closed with a key.
  auto boxPlace = [&](const std::string& title, OnScreen* where, Window* id) {
    *id = ShownWindowNamed(probe, title);
    long boxFrame[4];
    return *id != 0 && FramedPlace(probe, *id, where, boxFrame);
  };
  // The system's box holds this thread until it is closed (SDL shows it
  // from a process of its own): another thread reads it and closes it.
  OnScreen boxAt;
  std::atomic<bool> boxSeen{false}, boxDone{false};
  std::thread closer([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Window box = 0;
    while (!boxDone && !boxSeen && std::chrono::steady_clock::now() < end) {
      boxSeen = boxPlace("A box over the window", &boxAt, &box);
      if (!boxSeen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (box) {
      const std::string close = "xdotool windowfocus --sync " + std::to_string(box) + " key Return";
      while (!boxDone && std::chrono::steady_clock::now() < end + std::chrono::seconds(30)) {
        std::system(close.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    }
  });
  SetMessageBoxParent(window);
  const bool boxShown = ShowSystemMessageBox("This box is over the game's window.", "A box over the window", kMbOk);
  boxDone = true;
  closer.join();
  SetMessageBoxParent(nullptr);
  if (boxShown) {
    EXPECT_TRUE(boxSeen) << "the box was not seen";
    EXPECT_TRUE(Within(boxAt, screen)) << "the box, " << boxAt << ", on " << screen;
  }

  std::vector<uint8_t> picture(400 * 120, 0);
  OnScreen noticeAt;
  bool noticeSeen = false;
  int calls = 0;
  ASSERT_TRUE(ShowNoticeWindow("A notice over the window", picture.data(), 400, 120, [&] {
    if (!noticeSeen && ++calls < 300) {
      Window notice = 0;
      noticeSeen = boxPlace("A notice over the window", &noticeAt, &notice);
      if (!noticeSeen) return;
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&key);
  }));
  std::printf("window %dx%d at %d,%d with its frame, box %dx%d at %d,%d%s, notice %dx%d at %d,%d\n", place.w,
              place.h, place.x, place.y, boxAt.w, boxAt.h, boxAt.x, boxAt.y,
              boxShown ? "" : " (not shown: no way to show one here)", noticeAt.w, noticeAt.h, noticeAt.x, noticeAt.y);
  EXPECT_TRUE(noticeSeen) << "the notice was not seen";
  EXPECT_TRUE(Within(noticeAt, screen)) << "the notice, " << noticeAt << ", on " << screen;
  EXPECT_TRUE(Within(noticeAt, place)) << "the notice, " << noticeAt << ", over the window " << place;
  presenter.reset();
  XCloseDisplay(probe);
}

}  // namespace
