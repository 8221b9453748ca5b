// The program as a process: one copy per user, headless runs without a
// display, signals ending through the shutdown, and (under a virtual X
// server) the real window with keys typed by xdotool reaching the key state.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/single_instance.h"
#include "platform/window_events.h"
#include "tests/support/game_process.h"
#include "tests/support/own_namespace.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace {

using game_process::SelfPath;

using Env = std::map<std::string, std::string>;  // value "\x01" removes the variable
const std::string kUnset = "\x01";

// A directory of its own for one test; removed when the test passed, kept
// with the programs' logs when it failed.
struct ScopedDir {
  explicit ScopedDir(const std::string& name)
      : path(std::string(KEL_BINARY_DIR) + "/test-home/entry-" + name + "-" +
             std::to_string(::getpid())) {
    std::filesystem::remove_all(path);
    ::mkdir(path.c_str(), 0700);
  }
  ~ScopedDir() {
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(path);
  }
  const std::string path;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

struct Child {
  pid_t pid = -1;
  std::string log;  // stdout and stderr
  bool ended = false;
  int status = 0;
};

// Starts argv with the environment changed as given, its output into log,
// in the folder cwd (when given).
Child Spawn(const std::vector<std::string>& argv, const Env& changes, const std::string& log,
            const std::string& cwd = "") {
  Env env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : changes) {
    if (v == kUnset)
      env.erase(k);
    else
      env[k] = v;
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  Child c;
  c.log = log;
  c.pid = ::fork();
  if (c.pid == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return c;
}

// True (with c.status) once the child has ended.
bool Reap(Child& c) {
  if (c.ended) return true;
  if (c.pid <= 0) return false;
  if (::waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.ended = true;
  return c.ended;
}

bool StillRunning(Child& c) { return !Reap(c); }

void KillHard(Child& c) {
  if (Reap(c)) return;
  ::kill(c.pid, SIGKILL);
  ::waitpid(c.pid, &c.status, 0);
  c.ended = true;
}

// Waits for the child's end; false when it is still running after the time,
// and it is then killed, so that no test leaves a game behind.
bool WaitExit(Child& c, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Reap(c)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  KillHard(c);
  return false;
}

bool ExitedZero(const Child& c) { return c.ended && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0; }

// True once the process has its own handler for the signal (the "SigCgt" mask
// of /proc/<pid>/status). A signal sent before that, while a loaded machine is
// still starting the sanitized program, would end it with the default action.
bool CatchesSignal(pid_t pid, int sig) {
  std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (mask >> (sig - 1)) & 1ull;
}

// Ends a game that is still running with the signal (it must leave through its
// shutdown with code 0); a game that has ended by itself must have ended with 0.
void EndGame(Child& c, int sig) {
  for (int i = 0; i < 1500 && StillRunning(c) && !CatchesSignal(c.pid, sig); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (StillRunning(c)) ::kill(c.pid, sig);
  bool ended = WaitExit(c, 30);
  EXPECT_TRUE(ended) << "signal " << sig << " did not end the game";
  EXPECT_TRUE(ExitedZero(c)) << "status " << c.status << "\n" << ReadFile(c.log);
}

std::string GameBinary() { return std::string(KEL_BINARY_DIR) + "/kelvanthrop"; }

// A headless game with its own runtime, config and data homes.
Env HeadlessEnv(const std::string& dir) {
  ::mkdir((dir + "/run").c_str(), 0700);
  return {{"KELVANTHROP_HEADLESS", "1"},
          {"SDL_VIDEODRIVER", "dummy"},
          {"DISPLAY", kUnset},
          {"WAYLAND_DISPLAY", kUnset},
          {"XDG_RUNTIME_DIR", dir + "/run"},
          {"XDG_CONFIG_HOME", dir + "/config"},
          {"XDG_DATA_HOME", dir + "/data"},
          {"XDG_STATE_HOME", dir + "/state"},
          {"ASAN_OPTIONS", "detect_leaks=0"}};
}

// Sets (or, with kUnset, removes) environment variables for its lifetime.
class ScopedEnv {
 public:
  explicit ScopedEnv(const Env& changes) {
    for (const auto& [k, v] : changes) {
      const char* old = std::getenv(k.c_str());
      saved_.push_back({k, old ? old : kUnset});
      if (v == kUnset)
        ::unsetenv(k.c_str());
      else
        ::setenv(k.c_str(), v.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    for (const auto& [k, v] : saved_) {
      if (v == kUnset)
        ::unsetenv(k.c_str());
      else
        ::setenv(k.c_str(), v.c_str(), 1);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Set in the run of a test again inside a user and mount namespace of its
// own, where its cases with a read-only folder or a password file of the
// test's own run.
constexpr char kOwnNamespace[] = "KEL_ENTRY_OWN_NAMESPACE";

// After the cases that need no mount ran here: the current test again in a
// namespace of its own, for its cases that need one (skipped, saying why,
// where no namespace with a read-only bind mount can be made). `dir` is a
// folder of the test's to try the mount on.
void RunMountCasesInOwnNamespace(const std::string& dir) {
  const std::string d = ShellQuoted(dir);
  std::string why;
  const int status = RerunInOwnNamespace(kOwnNamespace, "1", "",
                                         "mount --bind " + d + " " + d + " && mount -o remount,bind,ro " + d, &why);
  if (status < 0) GTEST_SKIP() << why;
  EXPECT_EQ(status, 0) << "the cases in a namespace of the test's own failed: their output is above";
}

// Mounts over folders for one case (in the namespace of the test's own),
// taken away when the case ends.
class CaseMounts {
 public:
  // Each folder read-only; false (with a test failure) when one cannot be.
  bool ReadOnly(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
      if (!Add(folder, ScopedMount::Kind::kReadOnly)) return false;
    return true;
  }
  bool Add(const std::string& target, ScopedMount::Kind kind, const std::string& source = "") {
    mounts_.push_back(std::make_unique<ScopedMount>(target, kind, source));
    EXPECT_FALSE(mounts_.back()->Failed()) << "no mount over " << target;
    return !mounts_.back()->Failed();
  }
  void Clear() {
    while (!mounts_.empty()) mounts_.pop_back();  // the last made goes first
  }
  ~CaseMounts() { Clear(); }

 private:
  std::vector<std::unique_ptr<ScopedMount>> mounts_;
};

// Whether a copy holds its lock on the folder: a moment's shared lock of the
// test's own cannot be had beside it (a copy that finds the moment's lock
// tries again).
bool FolderLocked(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

class GameProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Executable(GameBinary())) GTEST_SKIP() << "the game binary is not built: " << GameBinary();
  }
};

// Holds the game's lock from this process, as a running copy would.
class LockHolder {
 public:
  explicit LockHolder(const std::string& runtimeDir) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    result_ = lock_.Acquire();
    if (old)
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  SingleInstanceLock::Result result() const { return result_; }
  void Release() { lock_.Release(); }
  void MarkLeaving() { lock_.MarkLeaving(); }

 private:
  SingleInstanceLock lock_;
  SingleInstanceLock::Result result_;
};

TEST_F(GameProcessTest, SecondCopyShowsTheMessageAndExitsZero) {
  ScopedDir scoped("twice");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  LockHolder running(dir + "/run");
  ASSERT_EQ(running.result(), SingleInstanceLock::Result::kAcquired);

  Child second = Spawn({GameBinary()}, env, dir + "/second.log");
  bool ended = WaitExit(second, 30);
  ASSERT_TRUE(ended) << "the second copy kept running";
  EXPECT_TRUE(ExitedZero(second)) << second.status;
  EXPECT_NE(ReadFile(second.log).find("Another copy of Kelvanthrop is running."), std::string::npos)
      << ReadFile(second.log);

  // Once the first copy is gone, the game starts.
  running.Release();
  Child next = Spawn({GameBinary()}, env, dir + "/next.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EndGame(next, SIGINT);
  EXPECT_EQ(ReadFile(next.log).find("Another copy"), std::string::npos);
}

// A runtime directory that cannot hold the lock (here a file) does not let a
// second copy run beside the first: both meet on the lock in the state
// folder, and the second says so and leaves.
TEST_F(GameProcessTest, SecondCopyIsRefusedWhenTheRuntimeDirectoryCannotHoldTheLock) {
  ScopedDir scoped("twice-no-runtime");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  env["XDG_RUNTIME_DIR"] = dir + "/a-file";
  WriteText(dir + "/a-file", "");
  SingleInstanceLock running;
  {
    ScopedEnv same(env);
    ASSERT_EQ(running.Acquire(), SingleInstanceLock::Result::kAcquired);
  }
  EXPECT_EQ(running.Path(), dir + "/state/kelvanthrop");

  Child second = Spawn({GameBinary()}, env, dir + "/second.log");
  bool ended = WaitExit(second, 30);
  ASSERT_TRUE(ended) << "the second copy kept running: " << ReadFile(second.log);
  EXPECT_TRUE(ExitedZero(second)) << second.status;
  EXPECT_NE(ReadFile(second.log).find("Another copy of Kelvanthrop is running."), std::string::npos)
      << ReadFile(second.log);
}

// Copies that do not see the same places still meet where they would share
// files: one without a runtime directory, or started before the directory
// was made, holds its lock in the state folder, where a copy with the
// directory takes it too; where the state folder is read-only for both (and
// its folder of the game's cannot be made), copies with runtime directories
// of their own, or one without, meet at their settings. The second is
// refused, and still waits for a first that says it is leaving.
TEST_F(GameProcessTest, CopiesThatSeeDifferentPlacesStillMeet) {
  ScopedDir scoped("twice-runtime-or-not");
  const std::string& dir = scoped.path;
  const std::string later = dir + "/made-later";
  const std::string stateLock = dir + "/state/kelvanthrop";
  const std::string configLock = dir + "/config/kelvanthrop";
  ::mkdir((dir + "/run2").c_str(), 0700);
  struct Case {
    const char* what;
    Env first, second;  // over the headless environment
    std::function<void()> between;
    std::string meet;  // the lock file where the second copy finds the first
    bool readOnlyState = false;  // for both copies: in a namespace of the test's own
  };
  const std::vector<Case> cases = {
      {"a first copy with a runtime directory, a second without one", {}, {{"XDG_RUNTIME_DIR", kUnset}}, [] {},
       stateLock},
      {"a first copy without one, then the directory made, a second with it",
       {{"XDG_RUNTIME_DIR", later}},
       {{"XDG_RUNTIME_DIR", later}},
       [&] { ::mkdir(later.c_str(), 0700); }, stateLock},
      {"a read-only state folder, a second copy with another runtime directory", {},
       {{"XDG_RUNTIME_DIR", dir + "/run2"}}, [] {}, configLock, true},
      {"a read-only state folder, a second copy without a runtime directory", {}, {{"XDG_RUNTIME_DIR", kUnset}},
       [] {}, configLock, true},
  };
  const bool inNamespace = InOwnNamespace(kOwnNamespace);
  int n = 0;
  for (const Case& c : cases) {
    if (c.readOnlyState != inNamespace) continue;
    SCOPED_TRACE(c.what);
    for (const char* sub : {"/state", "/config", "/data"}) {
      std::filesystem::remove_all(dir + sub);
      std::filesystem::create_directory(dir + sub);
    }
    std::filesystem::remove_all(later);
    CaseMounts mounts;
    if (c.readOnlyState && !mounts.ReadOnly({dir + "/state"})) continue;
    Env first = HeadlessEnv(dir), second = HeadlessEnv(dir);
    for (const auto& [k, v] : c.first) first[k] = v;
    for (const auto& [k, v] : c.second) second[k] = v;
    SingleInstanceLock running;
    {
      ScopedEnv scopedEnv(first);
      ASSERT_EQ(running.Acquire(), SingleInstanceLock::Result::kAcquired);
    }
    c.between();

    const std::string log = dir + "/second-" + std::to_string(++n) + ".log";
    Child game = Spawn({GameBinary()}, second, log);
    ASSERT_TRUE(WaitExit(game, 30)) << "the second copy kept running: " << ReadFile(log);
    EXPECT_TRUE(ExitedZero(game)) << game.status;
    EXPECT_NE(ReadFile(log).find("Another copy of Kelvanthrop is running."), std::string::npos) << ReadFile(log);

    ScopedEnv scopedEnv(second);
    SingleInstanceLock other;
    EXPECT_EQ(other.Acquire(), SingleInstanceLock::Result::kAnotherRunning);
    EXPECT_EQ(other.Path(), c.meet);
    EXPECT_FALSE(other.HolderIsLeaving());
    running.MarkLeaving();
    EXPECT_TRUE(other.HolderIsLeaving());
    running.Release();
    EXPECT_EQ(other.Acquire(), SingleInstanceLock::Result::kAcquired);
  }
  if (!inNamespace) RunMountCasesInOwnNamespace(dir);
}

// Relative or empty XDG folders (and TMPDIR) are not folders the desktop's
// rules allow: the game takes its defaults under the home folder and makes
// nothing in the folder it was started from (not even in a folder there
// named as the variable says). Without HOME the home folder is the one the
// password database gives; where that is no absolute path either, the game
// keeps nothing (its lock goes to the temporary directory) and says that
// its settings were not saved. Those cases run in a namespace of the test's
// own, with a password file and a temporary directory of its own.
TEST_F(GameProcessTest, RelativeOrEmptyXdgFoldersMakeNothingInTheWorkingFolder) {
  namespace fs = std::filesystem;
  ScopedDir scoped("relative-xdg");
  const std::string& dir = scoped.path;
  const std::string work = dir + "/work", home = dir + "/home";
  auto listing = [](const std::string& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  struct Home {
    const char* what;
    bool unset;               // HOME unset (in the namespace)
    std::string passwdHome;   // then the password database's home for this user
    bool keptUnderHome;       // the game's files go under `home`; else nowhere
  };
  const std::vector<Home> homes = {
      {"HOME set", false, "", true},
      {"HOME unset, the password database's home", true, home, true},
      // Taken from the working folder, that would be work/home.
      {"HOME unset, a relative home in the password database", true, "home", false},
  };
  const bool inNamespace = InOwnNamespace(kOwnNamespace);
  for (const Home& h : homes) {
    if (h.unset != inNamespace) continue;
    for (const char* value : {"rel", ""}) {
      const std::string v = value;
      SCOPED_TRACE(std::string(h.what) + ", XDG folders \"" + v + "...\"");
      fs::remove_all(work);
      fs::remove_all(home);
      fs::create_directories(home);
      CaseMounts mounts;
      if (h.unset) {
        WriteText(dir + "/passwd", "root:x:0:0:root:" + h.passwdHome + ":/bin/sh\n");
        if (!mounts.Add("/etc/passwd", ScopedMount::Kind::kBind, dir + "/passwd") ||
            !mounts.Add("/tmp", ScopedMount::Kind::kTmpfs, KEL_BINARY_DIR))
          continue;
      }
      Env env = HeadlessEnv(dir);
      env["HOME"] = h.unset ? kUnset : home;
      env["KELVANTHROP_CONFIG_DIR"] = kUnset;
      env["KELVANTHROP_EXIT_AT_MENU"] = "1";
      for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        env[var] = v.empty() ? v : v + var;
        // Folders of those names already there, as a player might have them.
        if (!v.empty()) fs::create_directories(work + "/" + v + var);
      }
      fs::create_directories(work);
      const std::vector<std::string> before = listing(work);
      Child game = Spawn({GameBinary()}, env, dir + "/game.log", work);
      const bool ended = WaitExit(game, 120);
      const std::string log = ReadFile(game.log);
      ASSERT_TRUE(ended) << log;
      EXPECT_TRUE(ExitedZero(game)) << game.status << "\n" << log;
      EXPECT_NE(log.find("main menu reached"), std::string::npos) << log;
      EXPECT_EQ(listing(work), before) << log;
      if (h.keptUnderHome) {
        // The defaults under the home folder took what the game keeps.
        EXPECT_TRUE(fs::is_directory(home + "/.local/state/kelvanthrop"));
        EXPECT_TRUE(fs::is_directory(home + "/.local/share/kelvanthrop"));
        EXPECT_TRUE(fs::is_regular_file(home + "/.config/kelvanthrop/settings.ini"));
        // The record of messages says what was passed over, and for what.
        if (!v.empty()) {
          const std::string record = ReadFile(home + "/.local/state/kelvanthrop/messages.log");
          const std::vector<std::pair<std::string, std::string>> passedOver = {
              {"XDG_CONFIG_HOME", " for " + home + "/.config"},
              {"XDG_DATA_HOME", " for " + home + "/.local/share"},
              {"XDG_STATE_HOME", " for " + home + "/.local/state"},
              {"XDG_RUNTIME_DIR", ""}};
          for (const auto& [var, instead] : passedOver)
            EXPECT_NE(record.find("Kelvanthrop: " + var + " \"" + v + var + "\" is not an absolute path: passed over" +
                                  instead + ".\n"),
                      std::string::npos)
                << record;
        }
      } else {
        EXPECT_TRUE(fs::is_empty(home));
        EXPECT_TRUE(fs::is_regular_file("/tmp/kelvanthrop-" + std::to_string(::geteuid()) + ".lock"));
        EXPECT_EQ(log.find("No lock file could be made"), std::string::npos) << log;
        EXPECT_NE(log.find("MessageBox [Kelvanthrop]: The settings were not saved (there is no home folder): "
                           "~/.config/kelvanthrop/settings.ini"),
                  std::string::npos)
            << log;
      }
    }
  }
  if (!inNamespace) RunMountCasesInOwnNamespace(dir);
}

// Where no lock can be made at all, the game still starts, and tells the
// player that it runs unguarded.
TEST_F(GameProcessTest, WithoutAnyPlaceForTheLockTheGameStartsAndSaysSo) {
  ScopedDir scoped("no-lock");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  const std::string file = dir + "/a-file";
  WriteText(file, "");
  env["XDG_RUNTIME_DIR"] = file;
  env["XDG_STATE_HOME"] = file + "/state";
  env["XDG_CONFIG_HOME"] = file + "/config";
  env["XDG_DATA_HOME"] = file + "/data";
  env["HOME"] = file;
  env["TMPDIR"] = file + "/tmp";
  env["KELVANTHROP_EXIT_AT_MENU"] = "1";
  Child game = Spawn({GameBinary()}, env, dir + "/game.log");
  bool ended = WaitExit(game, 120);
  const std::string log = ReadFile(game.log);
  ASSERT_TRUE(ended) << log;
  EXPECT_TRUE(ExitedZero(game)) << game.status << "\n" << log;
  EXPECT_NE(log.find("main menu reached"), std::string::npos) << log;
  EXPECT_NE(log.find("MessageBox [Kelvanthrop]: No lock file could be made"), std::string::npos) << log;
}

// A copy started while the last one is on its way out (its player chose
// QUIT) waits for it to go instead of refusing, and then runs.
TEST_F(GameProcessTest, CopyStartedWhileTheLastOneLeavesWaitsForIt) {
  ScopedDir scoped("after-quit");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  env["KELVANTHROP_EXIT_AT_MENU"] = "1";
  LockHolder leaving(dir + "/run");
  ASSERT_EQ(leaving.result(), SingleInstanceLock::Result::kAcquired);
  leaving.MarkLeaving();

  Child next = Spawn({GameBinary()}, env, dir + "/next.log");
  // Longer than a copy that is not leaving is waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(StillRunning(next)) << "it did not wait: " << ReadFile(next.log);
  leaving.Release();
  bool ended = WaitExit(next, 120);
  const std::string log = ReadFile(next.log);
  ASSERT_TRUE(ended) << log;
  EXPECT_TRUE(ExitedZero(next)) << next.status << "\n" << log;
  EXPECT_EQ(log.find("Another copy"), std::string::npos) << log;
  EXPECT_NE(log.find("main menu reached"), std::string::npos) << log;
}

// The copies of the tests below run as a plain user: root may write a
// read-only file, so copies of root's do not show what a player's do. Where
// the tests run as root, the copies run as a user of their own with no entry
// in the password database (setpriv), in folders made his.
class PlainUser {
 public:
  PlainUser() {
    if (::geteuid() != 0) return;
    for (const char* path : {"/usr/bin/setpriv", "/bin/setpriv"})
      if (Executable(path)) setpriv_ = path;
    if (setpriv_.empty()) {
      why_ = "the test runs as root, and setpriv (util-linux) is not there to start the copies as a plain user";
      return;
    }
    uid_ = 47000;
    while (::getpwuid(uid_)) ++uid_;
    // He must reach the programs: a build tree in a folder of root's alone
    // is out of his reach.
    const std::string self = SelfPath();
    if (std::system(("exec " + ShellQuoted(setpriv_) + Prefix() + " test -x " + ShellQuoted(GameBinary()) +
                     " -a -x " + ShellQuoted(self))
                        .c_str()) != 0)
      why_ = "uid " + std::to_string(uid_) + " (a plain user) cannot reach the programs of this build tree";
  }
  // Empty when copies can be started as a plain user; else why not.
  const std::string& Why() const { return why_; }
  std::vector<std::string> Command(std::vector<std::string> argv) const {
    if (setpriv_.empty()) return argv;
    argv.insert(argv.begin(), {setpriv_, "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(uid_),
                               "--clear-groups"});
    return argv;
  }
  // Makes everything under `dir` his (nothing to do when the test is his).
  void Own(const std::string& dir) const {
    if (setpriv_.empty()) return;
    ::chown(dir.c_str(), uid_, uid_);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      ::lchown(e.path().c_str(), uid_, uid_);
  }

 private:
  std::string Prefix() const {
    return " --reuid=" + std::to_string(uid_) + " --regid=" + std::to_string(uid_) + " --clear-groups";
  }
  std::string setpriv_;
  uid_t uid_ = 0;
  std::string why_;
};

// A copy that holds the lock and does nothing else, as a running game
// would hold it: this test program again, in its holder's part below.
constexpr char kHoldLock[] = "KEL_ENTRY_HOLD_LOCK";

TEST(SingleInstanceHolder, HoldsTheLockUntilEnded) {
  if (!std::getenv(kHoldLock)) GTEST_SKIP() << "holds the lock for a test of the game's copies only";
  SingleInstanceLock lock;
  const SingleInstanceLock::Result result = lock.Acquire();
  std::printf("LOCK-HOLDER %s %s\n", result == SingleInstanceLock::Result::kAcquired ? "acquired" : "not-acquired",
              lock.Path().c_str());
  std::fflush(stdout);
  ASSERT_EQ(result, SingleInstanceLock::Result::kAcquired);
  // Until the test ends it (and for no longer than a test may run).
  for (int i = 0; i < 6000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Two copies of a plain user that share one folder of the settings or the
// saves are refused, whatever lies in it at the name an older version kept
// its lock file under (a read-only one, restored from a backup; a folder),
// and so are two whose settings name one folder for the saves; the second
// copy says so and leaves. Copies that share none of their folders both
// run, though their folders lie side by side and they share a temporary
// directory. The first copy holds the lock as the game does; the second is
// the game.
TEST_F(GameProcessTest, CopiesOfAPlainUserSharingAFolderAreRefused) {
  namespace fs = std::filesystem;
  const PlainUser user;
  if (!user.Why().empty()) GTEST_SKIP() << user.Why();
  ScopedDir scoped("shared-folder");
  const std::string& dir = scoped.path;
  const std::string shared = dir + "/shared";
  struct Case {
    const char* what;
    const char* variable;  // set to `shared` for both copies (null: none)
    std::function<void(const std::string&)> make;  // in the folder where they meet
    bool saveGamePathShared = false;  // both settings name shared/saves for the saves
    bool refused = true;
  };
  auto readOnlyLock = [](const std::string& folder) {
    WriteText(folder + "/kelvanthrop.lock", "");
    ::chmod((folder + "/kelvanthrop.lock").c_str(), 0444);
  };
  auto folderAtLock = [](const std::string& folder) { fs::create_directory(folder + "/kelvanthrop.lock"); };
  const std::vector<Case> cases = {
      {"a read-only lock file in a shared saves folder", "XDG_DATA_HOME", readOnlyLock},
      {"a folder at the lock's name in a shared saves folder", "XDG_DATA_HOME", folderAtLock},
      {"a read-only lock file in a shared settings folder", "XDG_CONFIG_HOME", readOnlyLock},
      {"a folder at the lock's name in a shared settings folder", "XDG_CONFIG_HOME", folderAtLock},
      {"one SAVEGAMEPATH in both copies' settings", nullptr, readOnlyLock, true},
      {"nothing shared", nullptr, [](const std::string&) {}, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    for (const char* sub : {"/a", "/b", "/shared", "/tmp"}) {
      fs::remove_all(dir + sub);
      fs::create_directories(dir + sub);
    }
    auto envOf = [&](const std::string& own) {
      Env env = HeadlessEnv(own);
      env["HOME"] = own + "/home";
      env["TMPDIR"] = dir + "/tmp";
      if (c.variable) env[c.variable] = shared;
      // Each copy's settings name a folder for the saves: one for both, or
      // one of each copy's own.
      fs::create_directories(own + "/config/kelvanthrop");
      WriteText(own + "/config/kelvanthrop/settings.ini",
                "[CONFIG]\nSAVEGAMEPATH=" + (c.saveGamePathShared ? shared : own) + "/saves/\n");
      return env;
    };
    Env first = envOf(dir + "/a"), second = envOf(dir + "/b");
    const std::string meet = c.saveGamePathShared ? shared + "/saves" : shared + "/kelvanthrop";
    fs::create_directories(meet);
    c.make(meet);
    user.Own(dir);

    first[kHoldLock] = "1";
    Child holder = Spawn(user.Command({SelfPath(), "--gtest_filter=SingleInstanceHolder.*"}), first,
                         dir + "/holder-" + std::to_string(n) + ".log");
    struct Ender {
      Child& child;
      ~Ender() { KillHard(child); }
    } ender{holder};
    for (int i = 0; i < 3000 && StillRunning(holder) && ReadFile(holder.log).find("LOCK-HOLDER") == std::string::npos;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ReadFile(holder.log).find("LOCK-HOLDER acquired"), std::string::npos)
        << "the first copy did not take the lock:\n" << ReadFile(holder.log);
    ASSERT_TRUE(StillRunning(holder)) << ReadFile(holder.log);

    second["KELVANTHROP_EXIT_AT_MENU"] = "1";
    const std::string log = dir + "/second-" + std::to_string(n) + ".log";
    Child game = Spawn(user.Command({GameBinary()}), second, log);
    ASSERT_TRUE(WaitExit(game, 120)) << "the second copy neither left nor reached its menu:\n" << ReadFile(log);
    EXPECT_TRUE(ExitedZero(game)) << game.status << "\n" << ReadFile(log);
    const std::string said = ReadFile(log);
    if (c.refused) {
      EXPECT_NE(said.find("Another copy of Kelvanthrop is running."), std::string::npos) << said;
      EXPECT_EQ(said.find("main menu reached"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find("Another copy"), std::string::npos) << said;
      EXPECT_NE(said.find("main menu reached"), std::string::npos) << said;
    }
    EXPECT_TRUE(StillRunning(holder)) << ReadFile(holder.log);
  }
}

// A relative SAVEGAMEPATH in the settings, or a relative
// KELVANTHROP_CONFIG_DIR, is passed over for the default, as a relative XDG
// folder is: nothing is made in the folder the game was started from, and
// the record of messages says what was passed over and what was taken.
TEST_F(GameProcessTest, RelativeSaveAndSettingsFoldersMakeNothingInTheWorkingFolder) {
  namespace fs = std::filesystem;
  const PlainUser user;
  if (!user.Why().empty()) GTEST_SKIP() << user.Why();
  ScopedDir scoped("relative-saves");
  const std::string& dir = scoped.path;
  const std::string work = dir + "/work";
  const std::string settings = dir + "/config/kelvanthrop/settings.ini";
  struct Case {
    const char* what;
    Env env;
    std::string settingsText;  // written into the default settings file
    std::string line;          // what the record says
    std::string taken;         // the folder taken instead
  };
  const std::vector<Case> cases = {
      {"a relative SAVEGAMEPATH", {}, "[CONFIG]\nSAVEGAMEPATH=relsaves/\n",
       "SAVEGAMEPATH of " + settings + " \"relsaves/\" is not an absolute path: passed over for " + dir +
           "/data/kelvanthrop.",
       dir + "/data/kelvanthrop"},
      {"a relative KELVANTHROP_CONFIG_DIR", {{"KELVANTHROP_CONFIG_DIR", "relconfig"}}, "",
       "KELVANTHROP_CONFIG_DIR \"relconfig\" is not an absolute path: passed over for " + dir + "/config/kelvanthrop.",
       dir + "/config/kelvanthrop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* sub : {"/work", "/config", "/data", "/state", "/run"}) fs::remove_all(dir + sub);
    fs::create_directories(work);
    Env env = HeadlessEnv(dir);
    env["HOME"] = dir + "/home";
    env["KELVANTHROP_EXIT_AT_MENU"] = "1";
    for (const auto& [k, v] : c.env) env[k] = v;
    if (!c.settingsText.empty()) {
      fs::create_directories(dir + "/config/kelvanthrop");
      WriteText(settings, c.settingsText);
    }
    user.Own(dir);
    Child game = Spawn(user.Command({GameBinary()}), env, dir + "/game.log", work);
    const bool ended = WaitExit(game, 120);
    const std::string log = ReadFile(game.log);
    ASSERT_TRUE(ended) << log;
    EXPECT_TRUE(ExitedZero(game)) << game.status << "\n" << log;
    EXPECT_NE(log.find("main menu reached"), std::string::npos) << log;
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(work)) made.push_back(e.path().string());
    EXPECT_TRUE(made.empty()) << "made in the working folder: " << made.front() << "\n" << log;
    EXPECT_TRUE(fs::is_directory(c.taken));
    const std::string record = ReadFile(dir + "/state/kelvanthrop/messages.log");
    EXPECT_NE(record.find("Kelvanthrop: " + c.line + "\n"), std::string::npos) << record << "\n" << log;
  }
}

TEST_F(GameProcessTest, HeadlessRunsWithoutADisplayAndEndsOnSigterm) {
  ScopedDir scoped("headless");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  env["SDL_VIDEODRIVER"] = kUnset;  // no display and no driver named: still runs
  Child game = Spawn({GameBinary()}, env, dir + "/game.log");
  // Up and holding its lock (on the runtime directory), or already through
  // its whole run.
  bool locked = false;
  for (int i = 0; i < 3000 && StillRunning(game) && !(locked = FolderLocked(dir + "/run")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EndGame(game, SIGTERM);
  std::string log = ReadFile(game.log);
  EXPECT_EQ(log.find("no window"), std::string::npos) << log;
  EXPECT_TRUE(locked) << "the game took no lock on its runtime directory\n" << log;
  // The lock went with the process.
  LockHolder after(dir + "/run");
  EXPECT_EQ(after.result(), SingleInstanceLock::Result::kAcquired);
}

// A FIFO where the settings file should be: the game says so, with the path
// and the reason, and reaches its menu on its defaults instead of waiting in
// open() for a writer that never comes; as it ends it says that the
// settings were not saved.
TEST_F(GameProcessTest, SettingsFifoIsReportedAndTheGameGoesOn) {
  ScopedDir scoped("fifo-settings");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  env["KELVANTHROP_EXIT_AT_MENU"] = "1";
  const std::string store = dir + "/config/kelvanthrop/settings.ini";
  std::filesystem::create_directories(dir + "/config/kelvanthrop");
  ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);
  Child game = Spawn({GameBinary()}, env, dir + "/game.log");
  bool ended = WaitExit(game, 120);
  const std::string log = ReadFile(game.log);
  ASSERT_TRUE(ended) << "the game waited on the FIFO\n" << log;
  EXPECT_TRUE(ExitedZero(game)) << game.status << "\n" << log;
  EXPECT_NE(log.find(store), std::string::npos) << log;
  EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
  // The settings the game writes back as it ends cannot go there either:
  // the player is told so in a box (written out, headless), not only stderr.
  EXPECT_NE(log.find("MessageBox [Kelvanthrop]: The settings were not saved (the file there cannot be read, not a "
                     "regular file): " + store),
            std::string::npos)
      << log;
}

// A data tree like the default one but for one file, which is empty: the
// rest are links into the default tree.
std::string DataTreeWithEmptyFile(const std::string& dir, const std::string& relative) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(KEL_BINARY_DIR) / "gamedata";
  const fs::path root = fs::path(dir) / "gamedata";
  fs::path src = from, dst = root;
  fs::create_directories(dst);
  fs::path rest = relative;
  for (auto part = rest.begin(); part != rest.end(); ++part) {
    const bool last = std::next(part) == rest.end();
    for (const auto& e : fs::directory_iterator(src))
      if (e.path().filename() != *part) fs::create_directory_symlink(e.path(), dst / e.path().filename());
    src /= *part;
    dst /= *part;
    if (last) {
      std::ofstream(dst.string(), std::ios::binary);  // empty
    } else {
      fs::create_directories(dst);
    }
  }
  return root.string();
}

// A computer training headless, on a tree whose menu music is an empty
// file: the file is refused with its name, and nothing waits for music that
// is not there (the shop after the event faded it out for ever): the
// program ends by itself when the training is over.
TEST_F(GameProcessTest, ComputerTrainingWithAnEmptyMenuThemeEndsByItself) {
  if (!std::filesystem::exists(std::string(KEL_BINARY_DIR) + "/gamedata/program/sounds/menu/theme.wav"))
    GTEST_SKIP() << "the default data set is not built";
  ScopedDir scoped("notheme");
  const std::string& dir = scoped.path;
  Env env = HeadlessEnv(dir);
  env["KELVANTHROP_DATA_ROOT"] = DataTreeWithEmptyFile(dir, "program/sounds/menu/theme.wav");
  env["KELVANTHROP_COMPUTER_TRAINING"] = "1";
  Child c = Spawn({GameBinary()}, env, dir + "/log.txt");
  const bool ended = WaitExit(c, 240);
  const std::string log = ReadFile(c.log);
  EXPECT_TRUE(ended) << "the training did not end:\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  EXPECT_TRUE(ExitedZero(c)) << "status " << c.status;
  EXPECT_NE(log.find("theme.wav is empty"), std::string::npos) << "the refused file is named with its reason";
}

TEST(SingleInstanceLockTest, OneHolderPerRuntimeDirectory) {
  ScopedDir scoped("lock");
  const std::string& dir = scoped.path;
  LockHolder first(dir);
  EXPECT_EQ(first.result(), SingleInstanceLock::Result::kAcquired);
  LockHolder second(dir);
  EXPECT_EQ(second.result(), SingleInstanceLock::Result::kAnotherRunning);
  first.Release();
  LockHolder third(dir);
  EXPECT_EQ(third.result(), SingleInstanceLock::Result::kAcquired);
  // What a holder says of itself: only "leaving" after it said so, and a new
  // holder starts afresh.
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  SingleInstanceLock probe;  // a copy refused, asking after the holder
  EXPECT_EQ(probe.Acquire(), SingleInstanceLock::Result::kAnotherRunning);
  EXPECT_FALSE(probe.HolderIsLeaving());
  third.MarkLeaving();
  EXPECT_TRUE(probe.HolderIsLeaving());
  {
    SingleInstanceLock waiter;
    std::thread release([&third] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      third.Release();
    });
    // No grace for a copy that stays, time enough for one that leaves.
    EXPECT_EQ(waiter.AcquireWaiting(0, 20000), SingleInstanceLock::Result::kAcquired);
    release.join();
    EXPECT_EQ(probe.Acquire(), SingleInstanceLock::Result::kAnotherRunning);
    EXPECT_FALSE(probe.HolderIsLeaving());
    SingleInstanceLock refused;
    EXPECT_EQ(refused.AcquireWaiting(200, 20000), SingleInstanceLock::Result::kAnotherRunning);
  }
  if (old)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

// Where the runtime directory cannot hold the lock, the copies still meet in
// the next place every copy tries (the state folder, the settings' folder,
// the saves' folder, then the temporary directory): the second is refused,
// hears that the first is leaving, and nothing in those folders is followed
// or cut. Copies that see different places (runtime directories of their
// own, a state folder read-only for one or both) meet where they would
// share files. The cases with a read-only folder run in a namespace of the
// test's own.
TEST(SingleInstanceLockTest, CopiesMeetInTheNextPlaceThatCanHoldTheLock) {
  namespace fs = std::filesystem;
  ScopedDir scoped("lock-places");
  const std::string& dir = scoped.path;
  const bool root = ::geteuid() == 0;
  const std::string file = dir + "/a-file";  // no folder can be made under it
  WriteText(file, "a file\n");
  const std::string stateLock = dir + "/state/kelvanthrop";
  const std::string configLock = dir + "/config/kelvanthrop";
  const std::string dataLock = dir + "/data/kelvanthrop";
  const std::string tmpLock = dir + "/tmp/kelvanthrop-" + std::to_string(::geteuid()) + ".lock";
  struct Case {
    const char* what;
    Env env = {};  // over the base below
    std::function<void()> make = {};
    std::string lock = "";  // where the copies meet; empty: nowhere
    bool onlyWithoutRoot = false;
    bool onlyAsRoot = false;
    Env second = {};  // the second copy's own changes over env
    // The first place each copy holds when it runs ("": lock).
    std::string firstLock = "", secondLock = "";
    // Folders read-only for the first copy, and then for the second.
    std::vector<std::string> readOnlyFirst = {}, readOnlySecond = {};
  };
  const std::string run = dir + "/run", run2 = dir + "/run2";
  const Env noStateFolder = {{"XDG_RUNTIME_DIR", file}, {"XDG_STATE_HOME", file + "/state"}};
  auto with = [](Env env, const Env& more) {
    for (const auto& [k, v] : more) env[k] = v;
    return env;
  };
  const std::vector<Case> cases = {
      {"a runtime directory that works", {}, [] {}, run},
      {"no runtime directory set", {{"XDG_RUNTIME_DIR", kUnset}}, [] {}, stateLock},
      {"a runtime directory that is not there", {{"XDG_RUNTIME_DIR", dir + "/missing"}}, [] {}, stateLock},
      {"a runtime directory that is a file", {{"XDG_RUNTIME_DIR", file}}, [] {}, stateLock},
      // The folder is locked, which needs no right to write it...
      {"a runtime directory we cannot write", {}, [&] { ::chmod(run.c_str(), 0500); }, run, true},
      // ...but one to read it: where there is none, a lock file of the
      // user's own in it.
      {"a runtime directory we cannot read", {}, [&] { ::chmod(run.c_str(), 0300); },
       run + "/kelvanthrop-" + std::to_string(::geteuid()) + ".lock", true},
      // A folder that is not the user's own (a runtime directory of /tmp):
      // a lock on the folder would meet other users' copies, so the lock is
      // a file of his in it.
      {"another user's runtime directory", {},
       [&] { ASSERT_EQ(::chown(run.c_str(), 54321, 54321), 0); },
       run + "/kelvanthrop-" + std::to_string(::geteuid()) + ".lock", false, true},
      {"a runtime directory that is the state folder", {{"XDG_RUNTIME_DIR", dir + "/state/kelvanthrop"}},
       [&] { fs::create_directories(dir + "/state/kelvanthrop"); }, stateLock},
      {"a runtime directory that is a link to the state folder", {},
       [&] {
         fs::remove(run);
         fs::create_directories(dir + "/state/kelvanthrop");
         fs::create_directory_symlink(dir + "/state/kelvanthrop", run);
       },
       run},
      {"the state folder from HOME", {{"XDG_RUNTIME_DIR", file}, {"XDG_STATE_HOME", kUnset}}, [] {},
       dir + "/home/.local/state/kelvanthrop"},
      {"no state folder: the settings' folder", noStateFolder, [] {}, configLock},
      {"the settings' folder that KELVANTHROP_CONFIG_DIR names",
       with(noStateFolder, {{"KELVANTHROP_CONFIG_DIR", dir + "/config/own"}}), [] {}, dir + "/config/own"},
      {"nor a settings folder: the saves' folder", with(noStateFolder, {{"XDG_CONFIG_HOME", file + "/config"}}),
       [] {}, dataLock},
      {"a settings folder that is the saves folder, taken once",
       with(noStateFolder, {{"XDG_DATA_HOME", dir + "/config"}}), [] {}, configLock},
      {"the settings' and the saves' folders from HOME",
       with(noStateFolder, {{"XDG_CONFIG_HOME", kUnset}, {"XDG_DATA_HOME", kUnset}}), [] {},
       dir + "/home/.config/kelvanthrop"},
      {"no state, settings or saves folder either",
       with(noStateFolder, {{"XDG_CONFIG_HOME", file + "/config"}, {"XDG_DATA_HOME", file + "/data"}, {"HOME", file}}),
       [] {}, tmpLock},
      {"nowhere",
       with(noStateFolder, {{"XDG_CONFIG_HOME", file + "/config"}, {"XDG_DATA_HOME", file + "/data"}, {"HOME", file},
                            {"TMPDIR", file + "/tmp"}}),
       [] {}, ""},
      // A read-only state folder where the game's own folder cannot be made
      // holds no lock (and nothing else of the game's): the copies meet at
      // the settings they would share.
      {.what = "a read-only state folder, a second copy with another runtime directory",
       .lock = configLock,
       .second = {{"XDG_RUNTIME_DIR", run2}},
       .firstLock = run,
       .secondLock = run2,
       .readOnlyFirst = {dir + "/state"},
       .readOnlySecond = {dir + "/state"}},
      {.what = "a read-only state folder, a second copy without a runtime directory",
       .lock = configLock,
       .second = {{"XDG_RUNTIME_DIR", kUnset}},
       .firstLock = run,
       .secondLock = configLock,
       .readOnlyFirst = {dir + "/state"},
       .readOnlySecond = {dir + "/state"}},
      // One that is there holds the lock, read-only or not (the folder is
      // locked, which needs no right to write it).
      {.what = "a state folder made read-only while the first copy runs",
       .lock = stateLock,
       .second = {{"XDG_RUNTIME_DIR", run2}},
       .firstLock = run,
       .secondLock = run2,
       .readOnlySecond = {dir + "/state"}},
      {.what = "a state folder read-only for the first copy only, with an earlier version's lock file",
       .env = {{"XDG_CONFIG_HOME", file + "/config"}, {"XDG_DATA_HOME", file + "/data"}},
       .make =
           [&] {
             fs::create_directories(dir + "/state/kelvanthrop");
             WriteText(dir + "/state/kelvanthrop/kelvanthrop.lock", "");
           },
       .lock = stateLock,
       .second = {{"XDG_RUNTIME_DIR", run2}},
       .firstLock = run,
       .secondLock = run2,
       .readOnlyFirst = {dir + "/state"}},
  };
  const bool inNamespace = InOwnNamespace(kOwnNamespace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.onlyWithoutRoot && root) || (c.onlyAsRoot && !root)) continue;
    if ((!c.readOnlyFirst.empty() || !c.readOnlySecond.empty()) != inNamespace) continue;
    for (const char* sub : {"/run", "/run2", "/state", "/config", "/data", "/home", "/tmp"}) {
      ::chmod((dir + sub).c_str(), 0700);
      fs::remove_all(dir + sub);
      fs::create_directory(dir + sub);
    }
    ::chmod(run.c_str(), 0700);
    Env env = {{"XDG_RUNTIME_DIR", run},
               {"XDG_STATE_HOME", dir + "/state"},
               {"XDG_CONFIG_HOME", dir + "/config"},
               {"XDG_DATA_HOME", dir + "/data"},
               {"KELVANTHROP_CONFIG_DIR", kUnset},
               {"HOME", dir + "/home"},
               {"TMPDIR", dir + "/tmp"}};
    for (const auto& [k, v] : c.env) env[k] = v;
    ScopedEnv scopedEnv(env);
    if (c.make) c.make();
    CaseMounts mounts;  // made before the copies, gone after them
    if (!mounts.ReadOnly(c.readOnlyFirst)) continue;
    SingleInstanceLock first;
    SingleInstanceLock second;
    auto secondAcquires = [&] {
      ScopedEnv own(c.second);
      return second.Acquire();
    };
    const std::string firstLock = c.firstLock.empty() ? c.lock : c.firstLock;
    const std::string secondLock = c.secondLock.empty() ? c.lock : c.secondLock;
    if (c.lock.empty()) {
      // No lock can be made anywhere: the game runs, unguarded, rather
      // than not at all.
      EXPECT_EQ(first.Acquire(), SingleInstanceLock::Result::kUnavailable);
      EXPECT_EQ(first.Path(), "");
    } else {
      EXPECT_EQ(first.Acquire(), SingleInstanceLock::Result::kAcquired);
      EXPECT_EQ(first.Path(), firstLock);
      if (c.readOnlySecond != c.readOnlyFirst) {
        mounts.Clear();
        if (!mounts.ReadOnly(c.readOnlySecond)) continue;
      }
      EXPECT_EQ(secondAcquires(), SingleInstanceLock::Result::kAnotherRunning);
      EXPECT_EQ(second.Path(), c.lock);
      EXPECT_FALSE(second.HolderIsLeaving());
      first.MarkLeaving();
      EXPECT_TRUE(second.HolderIsLeaving());
      first.Release();
      EXPECT_EQ(secondAcquires(), SingleInstanceLock::Result::kAcquired);
      EXPECT_EQ(second.Path(), secondLock);
    }
    ::chmod(run.c_str(), 0700);
  }
  if (!inNamespace) RunMountCasesInOwnNamespace(dir);
}

// Two copies that share one folder of the game's (runtime, state, settings,
// saves, or the saves folder both their settings name) meet there, whatever
// lies in it at the name an older version kept its lock file under: a
// restored backup's read-only lock file (which still says "leaving"), a
// folder, a FIFO, a link to another file, a second name of one, another
// user's file. The second copy is refused, hears that the first is leaving
// only once it is, and takes the lock once the first is gone; nothing in the
// folder is followed, cut or replaced.
TEST(SingleInstanceLockTest, CopiesSharingAFolderMeetThereWhateverLiesInIt) {
  namespace fs = std::filesystem;
  ScopedDir scoped("lock-shared");
  const std::string& dir = scoped.path;
  const std::string shared = dir + "/shared", other = dir + "/other.txt";
  const std::string otherText = "the user's own file\n";
  struct Share {
    const char* what;
    const char* variable;  // set to `shared` for both copies; null: SAVEGAMEPATH
    std::string folder;    // the folder where they meet
  };
  const std::vector<Share> shares = {
      {"the runtime directory", "XDG_RUNTIME_DIR", shared},
      {"the state folder", "XDG_STATE_HOME", shared + "/kelvanthrop"},
      {"the settings' folder", "XDG_CONFIG_HOME", shared + "/kelvanthrop"},
      {"the saves' folder", "XDG_DATA_HOME", shared + "/kelvanthrop"},
      {"the folder both settings name for the saves", nullptr, shared + "/saves"},
  };
  struct Junk {
    const char* what;
    std::function<void(const std::string&)> make;  // at the old lock file's path
    bool onlyAsRoot = false;                       // needs a file of another user's
  };
  const std::vector<Junk> junks = {
      {"nothing", [](const std::string&) {}},
      {"a read-only lock file",
       [](const std::string& at) {
         WriteText(at, "leaving");
         ::chmod(at.c_str(), 0444);
       }},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link to another file", [&](const std::string& at) { fs::create_symlink(other, at); }},
      {"a second name of another file", [&](const std::string& at) { fs::create_hard_link(other, at); }},
      {"another user's file",
       [](const std::string& at) {
         WriteText(at, "");
         ASSERT_EQ(::chown(at.c_str(), 54321, 54321), 0);
       },
       true},
  };
  // What stands at `path`, to see it left as it was.
  auto kindOf = [](const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::string("nothing");
    return std::to_string(st.st_mode) + "/" + std::to_string(st.st_uid) + "/" + std::to_string(st.st_nlink);
  };
  for (const Share& share : shares) {
    for (const Junk& junk : junks) {
      SCOPED_TRACE(std::string(share.what) + " shared, with " + junk.what + " in it");
      if (junk.onlyAsRoot && ::geteuid() != 0) continue;
      for (const char* sub : {"/a", "/b", "/shared", "/tmp"}) {
        fs::remove_all(dir + sub);
        fs::create_directories(dir + sub);
      }
      WriteText(other, otherText);
      auto envOf = [&](const std::string& own) {
        Env env = {{"XDG_RUNTIME_DIR", own + "/run"},
                   {"XDG_STATE_HOME", own + "/state"},
                   {"XDG_CONFIG_HOME", own + "/config"},
                   {"XDG_DATA_HOME", own + "/data"},
                   {"KELVANTHROP_CONFIG_DIR", kUnset},
                   {"HOME", own + "/home"},
                   {"TMPDIR", dir + "/tmp"}};
        fs::create_directories(own + "/run");
        if (share.variable) {
          env[share.variable] = shared;
        } else {
          fs::create_directories(own + "/config/kelvanthrop");
          WriteText(own + "/config/kelvanthrop/settings.ini", "[CONFIG]\nSAVEGAMEPATH=" + share.folder + "/\n");
        }
        return env;
      };
      const Env envA = envOf(dir + "/a"), envB = envOf(dir + "/b");
      fs::create_directories(share.folder);
      const std::string oldLock = share.folder + "/kelvanthrop.lock";
      junk.make(oldLock);
      const std::string before = kindOf(oldLock);

      SingleInstanceLock first, second;
      auto acquire = [](SingleInstanceLock& lock, const Env& env) {
        ScopedEnv scopedEnv(env);
        return lock.Acquire();
      };
      ASSERT_EQ(acquire(first, envA), SingleInstanceLock::Result::kAcquired);
      EXPECT_EQ(acquire(second, envB), SingleInstanceLock::Result::kAnotherRunning);
      EXPECT_EQ(second.Path(), share.folder);
      EXPECT_FALSE(second.HolderIsLeaving());
      first.MarkLeaving();
      EXPECT_TRUE(second.HolderIsLeaving());
      EXPECT_EQ(acquire(second, envB), SingleInstanceLock::Result::kAnotherRunning);
      first.Release();
      EXPECT_EQ(acquire(second, envB), SingleInstanceLock::Result::kAcquired);
      EXPECT_EQ(kindOf(oldLock), before);
      EXPECT_EQ(ReadFile(other), otherText);
      if (std::string(junk.what) == "a read-only lock file") {
        EXPECT_EQ(ReadFile(oldLock), "leaving");
      }
      ::chmod(oldLock.c_str(), 0644);
    }
  }
}

// --- Under a virtual X server ------------------------------------------------

bool HaveXvfb() { return !VirtualXServer::Program().empty() && Executable("/usr/bin/xdotool"); }

// The environment of a program on `server`'s display.
Env XvfbEnv(const std::string& dir, const VirtualXServer& server) {
  Env env = HeadlessEnv(dir);
  env["KELVANTHROP_HEADLESS"] = kUnset;
  env["SDL_VIDEODRIVER"] = "x11";
  env["DISPLAY"] = server.Display();
  return env;
}

TEST(XvfbWindowTest, KeysTypedWithXdotoolReachTheKeyState) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  ScopedDir scoped("xvfb-keys");
  const std::string& dir = scoped.path;
  VirtualXServer server;
  if (!server.Ready()) GTEST_SKIP() << server.Error();
  Env env = XvfbEnv(dir, server);
  env["KEL_ENTRY_XVFB_CHILD"] = "1";
  Child child = Spawn({SelfPath(), "--gtest_filter=XvfbChild.*"}, env, dir + "/child.log");
  bool ended = WaitExit(child, 120);
  std::string log = ReadFile(child.log);
  ASSERT_TRUE(ended) << log;
  if (log.find("XVFB-UNAVAILABLE") != std::string::npos)
    GTEST_SKIP() << "the virtual X server could not be used: " << log;
  EXPECT_TRUE(ExitedZero(child)) << log;
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

// A number a shell line of the form NAME=<number> gives in `log` (-1 when
// there is none).
int ShellValue(const std::string& log, const std::string& name) {
  const size_t at = log.find("\n" + name + "=");
  return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + name.size() + 2);
}

// The game's window on screens of several sizes (no window manager): the
// largest 4:3 window the screen holds, wholly on it; on a screen of the
// picture's own size, the whole screen.
TEST(XvfbWindowTest, TheGameOpensItsWindowOnTheScreen) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  if (!Executable(GameBinary())) GTEST_SKIP() << "the game binary is not built";
  struct Case {
    const char* screen;
    int w, h, x, y;  // the screen's size, and where the window goes
  } const cases[] = {{"640x480x24", 640, 480, 0, 0}, {"1280x720x24", 1280, 720, 160, 0},
                     {"1280x1024x24", 1280, 1024, 0, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    ScopedDir scoped(std::string("xvfb-window-") + c.screen);
    const std::string& dir = scoped.path;
    VirtualXServer server(c.screen);
    if (!server.Ready()) GTEST_SKIP() << server.Error();
    // The game in the background; xdotool waits for its window to show and
    // reports where it is; then the game is told to stop.
    std::string script =
        "\"$0\" & game=$!; "
        "win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kelvanthrop$' | head -n 1); "
        "[ -n \"$win\" ] && xdotool getwindowgeometry --shell \"$win\"; "
        "kill -TERM $game; wait $game; echo \"GAME-EXIT=$?\"";
    Child run = Spawn({"/bin/sh", "-c", script, GameBinary()}, XvfbEnv(dir, server), dir + "/run.log");
    bool ended = WaitExit(run, 120);
    std::string log = "\n" + ReadFile(run.log);
    ASSERT_TRUE(ended) << log;
    const int x = ShellValue(log, "X"), y = ShellValue(log, "Y");
    const int w = ShellValue(log, "WIDTH"), h = ShellValue(log, "HEIGHT");
    EXPECT_EQ(w, c.w - 2 * c.x) << log;
    EXPECT_EQ(h, c.h - 2 * c.y) << log;
    EXPECT_EQ(x, c.x) << log;
    EXPECT_EQ(y, c.y) << log;
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= c.w && y + h <= c.h) << "off the screen\n" << log;
    EXPECT_NE(log.find("GAME-EXIT=0"), std::string::npos) << log;
  }
}

// Another program takes the game's window: destroys it (xdotool's
// windowclose), or closes the game's connection with the X server
// (windowkill, the window killer's way). The game ends as a quit does,
// through its shutdown: it says why, writes its settings and leaves with
// status 0; it never runs on without a window.
TEST(XvfbWindowTest, TheGameEndsWhenAnotherProgramTakesItsWindow) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  if (!Executable(GameBinary())) GTEST_SKIP() << "the game binary is not built";
  struct Case {
    const char* how;   // xdotool's command
    const char* told;  // what the game says
  } const cases[] = {{"windowclose", "was destroyed by another program: the game ends"},
                     {"windowkill", "lost its connection to the X server: the game ends"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ScopedDir scoped(std::string("xvfb-taken-") + c.how);
    const std::string& dir = scoped.path;
    VirtualXServer server;
    if (!server.Ready()) GTEST_SKIP() << server.Error();
    const Env env = XvfbEnv(dir, server);
    Child game = Spawn({GameBinary()}, env, dir + "/game.log");
    Child look = Spawn({"/bin/sh", "-c", "timeout 60 xdotool search --sync --onlyvisible --name '^Kelvanthrop$'"}, env,
                       dir + "/look.log");
    ASSERT_TRUE(WaitExit(look, 90) && ExitedZero(look)) << "no window came\n" << ReadFile(game.log);
    const std::string settings = dir + "/config/kelvanthrop/settings.ini";
    ASSERT_NE(::access(settings.c_str(), F_OK), 0) << "the settings were written before the end";
    Child take = Spawn({"/bin/sh", "-c", std::string("xdotool search --name '^Kelvanthrop$' ") + c.how}, env,
                       dir + "/take.log");
    ASSERT_TRUE(WaitExit(take, 30)) << ReadFile(take.log);
    const bool ended = WaitExit(game, 60);
    const std::string log = ReadFile(game.log);
    EXPECT_TRUE(ended) << "the game runs on without its window\n" << log;
    EXPECT_TRUE(ExitedZero(game)) << "status " << game.status << "\n" << log;
    EXPECT_NE(log.find(c.told), std::string::npos) << log;
    EXPECT_EQ(::access(settings.c_str(), F_OK), 0) << "the settings were not written\n" << log;
  }
}

// Runs only inside the virtual X server started above.
TEST(XvfbChild, WindowAndTypedKeys) {
  if (!std::getenv("KEL_ENTRY_XVFB_CHILD")) GTEST_SKIP() << "runs on the parent test's virtual X server only";
  std::string error;
  std::unique_ptr<Presenter> presenter = CreateWindowPresenter(&error);
  if (!presenter) {
    std::printf("XVFB-UNAVAILABLE %s\n", error.c_str());
    GTEST_SKIP() << error;
  }
  SDL_Window* window = presenter->GetWindow();
  ASSERT_NE(window, nullptr);
  // The largest 4:3 window on the parent's 1280x1024 screen.
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  ResetKeyboardState();
  WindowEventHandlers handlers;
  auto pump = [&](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    SDL_Event e;
    while (std::chrono::steady_clock::now() < end) {
      while (SDL_PollEvent(&e)) HandleWindowEvent(e, handlers);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  pump(300);
  // The window by its title; given the focus, then keys and a pointer move.
  ASSERT_EQ(std::system("xdotool search --sync --name '^Kelvanthrop$' windowfocus --sync %1"), 0);
  pump(200);
  ASSERT_EQ(std::system("xdotool keydown a keyup a key Return keydown Left"
                        " search --name '^Kelvanthrop$' mousemove --window %1 640 480"),
            0);
  pump(500);
  EXPECT_EQ(GetKeyPressCount('A'), 1u);
  EXPECT_FALSE(IsKeyDown('A'));
  EXPECT_EQ(GetKeyPressCount(kVkReturn), 1u);
  EXPECT_TRUE(IsKeyDown(kVkLeft));
  std::string typed;
  while (char c = ReadTypedChar()) typed += c;
  EXPECT_EQ(typed, "a\r");
  EXPECT_EQ(g_mouseX, 320);
  EXPECT_EQ(g_mouseY, 240);
  std::system("xdotool keyup Left");
  pump(200);
  EXPECT_FALSE(IsKeyDown(kVkLeft));

  // Once a frame is shown the renderer reports positions in display pixels
  // itself; they must not be scaled twice.
  std::vector<uint8_t> pixels(640 * 480, 0);
  PresentColour palette[256] = {};
  presenter->PresentIndexed(pixels.data(), 640, 480, 640, palette);
  pump(100);
  ASSERT_EQ(std::system("xdotool search --name '^Kelvanthrop$' mousemove --window %1 320 240"), 0);
  pump(300);
  EXPECT_EQ(g_mouseX, 160);
  EXPECT_EQ(g_mouseY, 120);
}

}  // namespace
