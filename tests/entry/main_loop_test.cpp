// The main loop and window procedure on SDL's event queue (no display).
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "platform/message_box.h"
#include "platform/quit_request.h"
#include "platform/window_events.h"
#include "tests/support/fifo_watch.h"

namespace {

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ClearRecordedMessageBoxes();
    ClearQuitRequest();
    g_appActive = 1;
    hooks_.activate = [this](bool a) { activations_.push_back(a); };
    hooks_.paint = [this] { ++paints_; };
  }
  void TearDown() override {
    ClearQuitRequest();
    g_appActive = 1;
    SDL_Quit();
  }
  static void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  MainLoopHooks hooks_;
  std::vector<bool> activations_;
  int paints_ = 0;
};

TEST_F(MainLoopTest, CloseNeverEndsTheGameAndInactiveFramesWait) {
  int frames = 0;
  int framesWhileInactive = 0;
  hooks_.runFrame = [&] {
    ++frames;
    if (!g_appActive) ++framesWhileInactive;
    return frames == 3 ? 1 : 0;  // the main menu's quit
  };
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);  // active: nothing at all
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // no change, no second call
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);       // inactive: where to quit
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  });
  RunMainLoop(hooks_);
  later.join();

  EXPECT_EQ(frames, 3);
  EXPECT_EQ(framesWhileInactive, 0);
  EXPECT_EQ(activations_, (std::vector<bool>{false, true}));
  EXPECT_EQ(g_appActive, 1);
  EXPECT_EQ(paints_, 2);  // the exposure, and the focus coming back
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "Please quit Kelvanthrop in the game main menu.");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "KELVANTHROP");
}

// Without the focus no frame runs, but what must go on (the network session)
// is called between the waits, and never while the game has the focus.
TEST_F(MainLoopTest, WhileInactiveRunsBetweenTheWaitsOnly) {
  int frames = 0;
  std::atomic<int> inactiveCalls{0};
  int callsWhileActive = 0;
  hooks_.runFrame = [&] { return ++frames == 2 ? 1 : 0; };
  hooks_.whileInactive = [&] {
    ++inactiveCalls;
    if (g_appActive) ++callsWhileActive;
  };
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  // No event comes while inactive, so each call is a wait that ended by
  // its deadline: the focus comes back after four of them (a loaded
  // machine takes longer than 100 ms a wait), or at the latest after ten
  // seconds, when the waits would never end by themselves.
  std::thread later([&inactiveCalls] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (inactiveCalls < 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  });
  RunMainLoop(hooks_);
  later.join();
  EXPECT_EQ(frames, 2);
  EXPECT_GE(inactiveCalls, 4) << "the waits while inactive end by themselves";
  EXPECT_EQ(callsWhileActive, 0);
}

TEST_F(MainLoopTest, AQuitRequestEndsTheLoopEvenWhileInactive) {
  int frames = 0;
  hooks_.runFrame = [&] {
    ++frames;
    return 0;
  };
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RequestQuit();  // what SIGTERM does
  });
  RunMainLoop(hooks_);
  later.join();
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(IsQuitRequested());

  // A fatal start-up error tells the player and ends the loop the same way.
  ClearQuitRequest();
  g_appActive = 1;
  hooks_.runFrame = [&] {
    if (++frames == 2) FatalExit();
    return 0;
  };
  RunMainLoop(hooks_);
  EXPECT_EQ(frames, 2);
  ASSERT_FALSE(RecordedMessageBoxes().empty());
  EXPECT_EQ(RecordedMessageBoxes().back().text, "DirectDraw init failed.");
  EXPECT_EQ(RecordedMessageBoxes().back().caption, "ERROR");
}

TEST_F(MainLoopTest, SigtermOnlyRaisesTheQuitRequest) {
  InstallQuitSignalHandlers();
  ::raise(SIGTERM);
  EXPECT_TRUE(IsQuitRequested());
  ClearQuitRequest();
  ::raise(SIGINT);
  EXPECT_TRUE(IsQuitRequested());
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
}

// The program's record of what its boxes told the player: one line a box,
// its caption and text whatever they hold, under the state home; a record
// grown too long starts afresh, and one that cannot be written is no error.
TEST(MessageLogTest, OneLineABoxUnderTheStateHome) {
  const std::string dir = std::string(KEL_BINARY_DIR) + "/test-home/message-log-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const std::string saved = oldState ? oldState : "";
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  const std::string path = DefaultMessageLogPath();
  EXPECT_EQ(path, dir + "/kelvanthrop/messages.log");
  SetMessageLog(path);
  LogShownMessage("Joystick 1 is not connected.", "Kelvanthrop");
  LogShownMessage("Synchronization lost.\nGame terminated.\n", "KELVANTHROP");
  auto lines = [&path] {
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find(" Kelvanthrop: Joystick 1 is not connected."), std::string::npos) << got[0];
  const std::string second = " KELVANTHROP: Synchronization lost. Game terminated.";
  EXPECT_TRUE(got[1].size() > second.size() && got[1].compare(got[1].size() - second.size(), second.size(),
                                                              second) == 0)
      << "its line ends folded into one: " << got[1];
  std::ofstream(path, std::ios::app) << std::string(70 * 1024, 'x') << "\n";
  LogShownMessage("Player BERT is joining the game.", "Kelvanthrop");
  got = lines();
  ASSERT_EQ(got.size(), 1u) << "a long record starts afresh";
  EXPECT_NE(got[0].find("Player BERT is joining the game."), std::string::npos);
  SetMessageLog(dir + "/kelvanthrop/messages.log/not-a-directory/messages.log");
  LogShownMessage("nowhere to write", "Kelvanthrop");  // quietly not written
  SetMessageLog("");
  if (oldState) {
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
  std::filesystem::remove_all(dir);
}

// Anything but a regular file of the user's own where the record should be
// is left alone and the record skipped: the box never waits on a FIFO, and
// neither a line nor the restart of a record past its limit reaches another
// file through a link, nor makes the file a dangling link names.
TEST(MessageLogTest, OnlyARegularFileOfItsOwnIsTheRecord) {
  namespace fs = std::filesystem;
  const std::string dir =
      std::string(KEL_BINARY_DIR) + "/test-home/message-log-others-" + std::to_string(::getpid());
  const std::string log = dir + "/messages.log";
  const std::string other = dir + "/other.txt";
  // Longer than the record may grow: a record this long starts afresh.
  const std::string big(84000, 'o');
  std::unique_ptr<FifoWatch> fifo;  // the FIFO case's, released if the record waits in it
  struct Case {
    const char* what;
    std::function<void()> make;
    bool otherExists = true;
    bool onlyAsRoot = false;
  };
  const std::vector<Case> cases = {
      {"a FIFO",
       [&] {
         fifo = std::make_unique<FifoWatch>(log);
         ASSERT_TRUE(fifo->made());
       }},
      {"a link to another file", [&] { fs::create_symlink(other, log); }},
      {"a dangling link", [&] { fs::create_symlink(other, log); }, false},
      {"a hard link to another file", [&] { fs::create_hard_link(other, log); }},
      {"a directory", [&] { fs::create_directory(log); }},
      {"another user's file",
       [&] {
         std::ofstream(log, std::ios::binary) << big;
         ASSERT_EQ(::chown(log.c_str(), 54321, 54321), 0);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onlyAsRoot && ::geteuid() != 0) continue;
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.otherExists) std::ofstream(other, std::ios::binary) << big;
    c.make();
    const fs::file_type type = fs::symlink_status(log).type();
    SetMessageLog(log);
    LogShownMessage("Joystick 1 is not connected.", "Kelvanthrop");
    SetMessageLog("");
    if (fifo) {
      EXPECT_FALSE(fifo->unblocked()) << "the record waited in open()";
    }
    EXPECT_EQ(fs::symlink_status(log).type(), type);
    fifo.reset();
    if (c.otherExists) {
      std::ifstream in(other, std::ios::binary);
      const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept.size(), big.size());
      EXPECT_TRUE(kept == big) << "the other file was written into";
    } else {
      EXPECT_FALSE(fs::exists(other)) << "the link made the file it names";
    }
    if (c.onlyAsRoot) {
      EXPECT_EQ(fs::file_size(log), big.size()) << "another user's file was cut";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
