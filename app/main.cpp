// Program entry: one copy per user, one window (or the memory presenter when
// headless), and the loop that hands the window's events to the window
// procedure and runs the shell one frame at a time while the game has the
// focus. The program ends only through the shell's own shutdown: the main
// menu's quit, a fatal start-up error, SIGINT or SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/debug.h"
#include "base/registry.h"
#include "events/climbing/climbing_event.h"
#include "events/computer_throw/computer_throw_event.h"
#include "events/doggie_jump/doggie_jump_event.h"
#include "events/hippo_run/hippo_run_event.h"
#include "events/javelin_catch/javelin_event.h"
#include "events/kickboxing/kickboxing_event.h"
#include "events/troubled_waters/swim_event.h"
#include "frontend/computer_training.h"
#include "frontend/front_end.h"
#include "events/figure_skating/figure_skating_event.h"
#include "events/maze3d/maze3d_event.h"
#include "events/roller_derby/derby_event.h"
#include "graphics/display.h"
#include "graphics/notice_picture.h"
#include "graphics/paint.h"
#include "input/input.h"
#include "net/net_session.h"
#include "platform/cursor_set.h"
#include "platform/joystick_reader.h"
#include "platform/keyboard.h"
#include "platform/main_loop.h"
#include "platform/message_box.h"
#include "platform/notice_window.h"
#include "platform/presenter.h"
#include "platform/quit_request.h"
#include "platform/single_instance.h"
#include "platform/window_events.h"
#include "platform/x_errors.h"
#include "screen/config.h"
#include "screen/game_screen.h"
#include "shell/shell.h"
#include "video/video_screen.h"

namespace {

// A copy started while another runs waits this long for it to go; one that
// said it is leaving (its player chose QUIT) is waited for longer, through
// its credits picture and shutdown.
constexpr uint32_t kLockGraceMs = 1500;
constexpr uint32_t kLockLeavingMs = 15000;

// A message in a window of our own; false when none could be shown. The
// player closes it with a key or a click, as he would a box.
bool ShowNotice(const char* text, const char* caption, const NoticeStacking& stacking = {}) {
  const NoticePicture picture = DrawNoticePicture(text);
  // The other machines of a network game go on hearing this one while the
  // player reads (a host told that a player is still joining).
  return !picture.pixels.empty() &&
         ShowNoticeWindow(caption && *caption ? caption : kWindowTitle, picture.pixels.data(), picture.width,
                          picture.height,
                          [] {
                            if (g_netSession) g_netSession->Pump();
                          },
                          stacking);
}

// A box the desktop could not show, in a window of our own.
void ShowNoticeInstead(const char* text, const char* caption) { ShowNotice(text, caption); }

// Another copy runs: the player is told where he looks, in a window of our
// own kept above the others and over the running copy's window (`holder` is
// its process): a box that a click on that window hid would hold this copy
// unseen. The window also ends on SIGTERM, where the system's box, which
// waits in a process of its own, holds this one until it is closed. That
// box only when no window of ours can be shown. Headless runs and a desktop
// without either say it on stderr.
void TellAnotherCopyRuns(int holder) {
  const char* text = TextOf(1012, "Another copy of Kelvanthrop is running.");
  if (IsHeadlessEnvironment()) {
    ShowMessageBox(text, kWindowTitle, kMbIconExclamation);
    return;
  }
  // The terminal, if any, hears it too.
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  LogShownMessage(text, kWindowTitle);
  if (ShowNotice(text, kWindowTitle, NoticeStacking{true, holder})) return;
  ShowSystemMessageBox(text, kWindowTitle, kMbIconExclamation);
}

// No place could hold the one-copy lock: this copy runs, but unguarded, and
// the player is told so in the game's window before anything plays.
void TellRunningUnguarded() {
  ShowMessageBox(TextOf(1045, "No lock file could be made: Kelvanthrop cannot\n"
                              "tell whether another copy of it is running.\n"
                              "Do not start a second copy, or the two will\n"
                              "write over each other's settings and saves."),
                 kWindowTitle, kMbIconExclamation);
}

// The window's connection with the X server was closed under the game (a
// window killer, the X server gone). Nothing of the window's can be used
// from here on, so this is the quit, made in the handler of the loss: the
// settings written, and the other machines of a network game told that this
// one leaves. A failed write is told where the player can still read it:
// the terminal and the record of messages (no box can be shown now).
void EndWithoutWindow() {
  const bool configSaved = SaveConfiguration();
  const bool controlsSaved = SaveControls();
  if (!configSaved || !controlsSaved) {
    const std::string message = SettingsNotSavedText();
    std::fprintf(stderr, "%s\n", message.c_str());
    LogShownMessage(message.c_str(), kWindowTitle);
  }
  if (g_netSession) g_netSession->Close();
}

// The window and what lives with it. False when there is no window to run in.
bool InitInstance(std::unique_ptr<Presenter>* presenter, bool unguarded) {
  std::string error;
  *presenter = CreatePresenter(&error);
  if (!*presenter) {
    DebugPrintf("no window: %s\n", error.c_str());
    return false;
  }
  SetDisplayPresenter(presenter->get());
  SetLostConnectionEnd(EndWithoutWindow);
  SetMessageBoxParent((*presenter)->GetWindow());
  SetMessageBoxFallback(ShowNoticeInstead);
  ResetKeyboardState();
  g_cursorSet = new CursorSet;
  g_appActive = 1;
  if (unguarded) TellRunningUnguarded();
  return ShellStartup();
}

}  // namespace

int main(int, char**) {
  // SIGINT and SIGTERM are ours (they end through the shutdown), and the
  // window's close button is not a request to quit.
  SetProgramEventHints();
  InstallQuitSignalHandlers();
  // A write past the file-size limit fails as one on a full disk does (the
  // player told, the temporary file removed), instead of ending the game.
  FailWritesPastSizeLimit();
  SetMessageLog(DefaultMessageLogPath());
  // What the settings store had to leave out of its file goes into the
  // record of messages.
  RegSetNoteSink([](const std::string& line) { LogShownMessage(line.c_str(), kWindowTitle); });

  SingleInstanceLock lock;
  const SingleInstanceLock::Result locked = lock.AcquireWaiting(kLockGraceMs, kLockLeavingMs);
  if (locked == SingleInstanceLock::Result::kAnotherRunning) {
    const int holder = lock.HolderPid();
    DebugPrintf("another copy holds %s (process %d)\n", lock.Path().c_str(), holder);
    TellAnotherCopyRuns(holder);
    QuitPlatform();
    return 0;
  }

  // Headless runs are unpaced: every wait of the game passes at once.
  const bool headless = IsHeadlessEnvironment();
  VirtualClock virtualClock;
  if (headless) SetClock(&virtualClock);

  std::string sdlError;
  if (!StartEventSubsystem(&sdlError)) {
    DebugPrintf("SDL: %s\n", sdlError.c_str());
    return 0;
  }

  // KELVANTHROP_EXIT_AT_MENU=1 ends the program through its ordinary shutdown
  // once the main menu has run a frame: the benchmarks time the start-up.
  const char* exitAtMenuEnv = std::getenv("KELVANTHROP_EXIT_AT_MENU");
  const bool exitAtMenu = exitAtMenuEnv && *exitAtMenuEnv && *exitAtMenuEnv != '0';
  int menuFrames = 0;

  RegisterVideoScreens();  // the cut-scene screen
  RegisterFrontEndScreens();  // menus, new game, shop, ceremony, hall of fame
  RegisterComputerThrowEvent();
  RegisterDoggieJumpEvent();
  RegisterTroubledWatersEvent();
  RegisterHippoRunEvent();
  RegisterFigureSkatingEvent();
  RegisterClimbingEvent();
  RegisterMaze3DEvent();
  RegisterKickboxingEvent();
  RegisterJavelinCatchEvent();
  RegisterRollerDerbyEvent();
  RegisterComputerTrainingIfAsked();  // KELVANTHROP_COMPUTER_TRAINING=<event>, for the benchmarks

  std::unique_ptr<Presenter> presenter;
  if (InitInstance(&presenter, locked == SingleInstanceLock::Result::kUnavailable)) {
    MainLoopHooks hooks;
    hooks.runFrame = [&virtualClock, headless, exitAtMenu, &menuFrames] {
      uint32_t before = TimeGetTime();
      int r = ShellRunFrame();
      // A screen that only watches the clock (Sleep(0) until its period
      // has passed) must still see time go by on the virtual clock.
      if (headless && TimeGetTime() == before) virtualClock.Advance(1);
      if (exitAtMenu && g_shellState == 0 && g_currentScreen && ++menuFrames >= 2) {
        DebugPrintf("main menu reached, leaving as asked\n");
        return 1;
      }
      return r;
    };
    hooks.activate = ShellActivate;
    hooks.paint = PaintWindow;
    hooks.windowId = presenter->GetWindowId();
    // The game is held, not the session: the other machines still find this
    // one, join its game and hear it, as they would from a host whose player
    // looks at another window (or at the other copy on the same desktop).
    hooks.whileInactive = [] {
      if (g_netSession) g_netSession->Pump();
    };
    RunMainLoop(hooks);
  }
  // A copy started from now on waits for this one instead of refusing.
  lock.MarkLeaving();

  ShellShutdown();
  delete g_cursorSet;
  g_cursorSet = nullptr;
  SetMessageBoxParent(nullptr);
  SetMessageBoxFallback(nullptr);
  SetDisplayPresenter(nullptr);
  presenter.reset();
  CloseSdlJoysticks();
  QuitPlatform();
  SetClock(nullptr);
  return 0;
}
