// The tests' own virtual X servers: servers started at the same moment each
// get a display no other has, a client reaches the server it was given, a
// server is gone with its object, and one that does not come up says why
// within its time and leaves no process behind.
#include "tests/support/x_server.h"

#include "tests/support/game_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

bool XServerProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The screen size the X server at `display` reports, "W H", or what failed.
std::string ScreenSizeAt(const std::string& display) {
  std::string out = game_process::Capture("DISPLAY=" + display + " xdotool getdisplaygeometry 2>&1");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(VirtualXServer, ServersStartedTogetherEachGetADisplayOfTheirOwn) {
  if (VirtualXServer::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  // Eight servers started at once, each with a screen of a size of its own,
  // so that a client that reached another's server would see the wrong size.
  constexpr int kServers = 8;
  std::vector<std::unique_ptr<VirtualXServer>> servers(kServers);
  std::latch started(kServers);
  std::latch checked(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kServers; ++i) {
    threads.emplace_back([&, i] {
      servers[i] = std::make_unique<VirtualXServer>(std::to_string(640 + 16 * i) + "x480x24");
      started.count_down();
      // A server stops when the thread that started it ends: the thread
      // waits until the checks are done and then stops it itself.
      checked.wait();
      servers[i].reset();
    });
  }
  started.wait();
  std::set<std::string> displays;
  std::vector<pid_t> pids;
  for (int i = 0; i < kServers; ++i) {
    const VirtualXServer& s = *servers[i];
    ASSERT_TRUE(s.Ready()) << s.Error();
    displays.insert(s.Display());
    pids.push_back(s.Pid());
    EXPECT_EQ(ScreenSizeAt(s.Display()), std::to_string(640 + 16 * i) + " 480") << "display " << s.Display();
  }
  EXPECT_EQ(displays.size(), size_t(kServers));
  checked.count_down();
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < pids.size(); ++i) EXPECT_TRUE(XServerProcessGone(pids[i])) << "server " << i;
}

// Stands in for Xvfb on PATH for as long as it lives.
struct FakeXvfb {
  explicit FakeXvfb(const std::string& body)
      : dir(std::string(KEL_BINARY_DIR) + "/test-home/fake-xvfb-" + std::to_string(::getpid())) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/Xvfb") << "#!/bin/sh\n" << body << "\n";
    ::chmod((dir + "/Xvfb").c_str(), 0755);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    ::setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  }
  ~FakeXvfb() {
    ::setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::string oldPath;
};

TEST(VirtualXServer, AServerThatDoesNotComeUpSaysWhyAndIsGone) {
  // The fake server's arguments start with "-displayfd <fd>".
  struct Case {
    const char* what;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"never reports", "echo waiting for nothing; exec sleep 60", "no display within 500 ms"},
      {"reports nonsense", "echo 'not a number' >&$2; exec sleep 60", "reported \"not a number"},
      {"ends at once", "echo 'Fatal server error: no room'; exit 3", "ended before it reported a display"},
      {"dies of a signal", "kill -9 $$", "killed by signal 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeXvfb fake(c.body);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid;
    {
      VirtualXServer server("640x480x24", 500);
      EXPECT_FALSE(server.Ready());
      EXPECT_EQ(server.Display(), "");
      EXPECT_NE(server.Error().find(c.error), std::string::npos) << server.Error();
      pid = server.Pid();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(XServerProcessGone(pid));
  }
  {
    FakeXvfb fake("echo 'Fatal server error: no room'; exit 3");
    VirtualXServer server("640x480x24", 500);
    EXPECT_NE(server.Error().find("Fatal server error: no room"), std::string::npos) << server.Error();
    EXPECT_NE(server.Error().find("status 3"), std::string::npos) << server.Error();
  }
}

}  // namespace
