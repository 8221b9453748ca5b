// Two copies never lose a save, a setting or a line of the other's: a copy
// writes its files into the very folders its one-copy lock holds, also
// when one is moved under it and another copy takes a new folder at the old
// path; settings that spell a copy's folder in other letter case meet its
// lock. A write past the file-size limit fails as one on a full disk does;
// the settings file never grows past what the game reads back; and the box
// of a refused second copy stays over the first copy's window and goes with
// SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/player_records.h"
#include "base/registry.h"
#include "frontend/save_game.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "screen/config.h"
#include "tests/support/atomic_temp_files.h"
#include "tests/support/game_process.h"
#include "tests/support/own_namespace.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace saves_lock_test {

namespace fs = std::filesystem;
using game_process::Capture;
using game_process::ReadFile;
using game_process::SelfPath;
using game_process::Spawn;
using game_process::WaitEnd;

std::string Game() { return std::string(KEL_BINARY_DIR) + "/kelvanthrop"; }
bool HaveGame() { return ::access(Game().c_str(), X_OK) == 0; }

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A work folder of the test's own, kept with the programs' logs when the
// test failed.
struct WorkFolder {
  explicit WorkFolder(const std::string& name) : path(game_process::WorkDir("saves-" + name)) {}
  ~WorkFolder() {
    if (!::testing::Test::HasFailure()) fs::remove_all(path);
  }
  const std::string path;
};

// The folders of one copy under `home`, headless, as "NAME=value" entries;
// its settings name `saves` for the saves (none when empty).
std::vector<std::string> CopyEnv(const std::string& home, const std::string& saves) {
  fs::create_directories(home + "/run");
  ::chmod((home + "/run").c_str(), 0700);
  if (!saves.empty()) Put(home + "/config/kelvanthrop/settings.ini", "[CONFIG]\nSAVEGAMEPATH=" + saves + "/\n");
  return {"XDG_RUNTIME_DIR=" + home + "/run", "XDG_CONFIG_HOME=" + home + "/config",
          "XDG_DATA_HOME=" + home + "/data", "XDG_STATE_HOME=" + home + "/state", "HOME=" + home,
          "KELVANTHROP_CONFIG_DIR=", "KELVANTHROP_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
          "ASAN_OPTIONS=detect_leaks=0"};
}

// `entry` ("NAME=value") in place of the entry of that name.
void Set(std::vector<std::string>* env, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  env->erase(std::remove_if(env->begin(), env->end(), [&name](const std::string& e) { return e.rfind(name, 0) == 0; }),
             env->end());
  env->push_back(entry);
}

// This process as a copy with those folders, for as long as it lives: the
// environment set, and the settings and the record of messages read from
// there.
class AsCopy {
 public:
  explicit AsCopy(const std::vector<std::string>& env) {
    for (const std::string& entry : env) {
      const size_t eq = entry.find('=');
      const std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    RegSetStorePath("");
    SetMessageLog(DefaultMessageLogPath());
  }
  ~AsCopy() {
    SetMessageLog("");
    for (const auto& [name, old] : saved_) {
      if (old.first)
        ::setenv(name.c_str(), old.second.c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    RegSetStorePath("");
    ResetConfigurationDefaults();
  }

 private:
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

// A save of a championship after event `eventIndex`, which tells it apart.
SaveGameRecord SaveAfter(int eventIndex) {
  SaveGameRecord rec;
  rec.eventIndex = eventIndex;
  for (int i = 0; i < kMaxPlayers; ++i) {
    InitPlayerRecord(&rec.players[i], i);
    rec.players[i].human = i == 0;
    SetPlayerName(&rec.players[i], i == 0 ? "ANNA" : "CPU");
  }
  rec.localPlayers[0] = 0;
  rec.localPlayers[1] = -1;
  return rec;
}

// The event after which the save in `file` was made; -1 when it is no save.
int SavedAfter(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SaveGameRecord rec;
  if (DecodeSaveGame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &rec, nullptr) != kSaveOk)
    return -1;
  return rec.eventIndex;
}

constexpr char kSecondCopy[] = "KEL_ENTRY_SECOND_COPY";

// The second copy of the test below: it takes the lock as the game does and
// saves once (after event 7), then leaves.
TEST(SavesSecondCopy, TakesTheLockAndSaves) {
  if (!std::getenv(kSecondCopy)) GTEST_SKIP() << "the second copy of a test of the game's copies only";
  SingleInstanceLock lock;
  ASSERT_EQ(lock.Acquire(), SingleInstanceLock::Result::kAcquired) << "met at " << lock.Path();
  LoadConfiguration();
  ASSERT_TRUE(WriteSaveGame(0, SaveAfter(7)));
  std::printf("SECOND-COPY saved into %s\n", SaveGamePath(0).c_str());
}

// Two copies whose settings name one folder for the saves. While the first
// runs, its saves folder is renamed (and its settings' and state folders
// with it); the second copy, started then, finds new folders at the paths,
// takes them and saves. The first copy's next save, settings and message go
// into the folders it locked, wherever they are now: the second copy's save
// is kept. A folder removed under the first copy takes nothing more: its
// save fails (the shop then says so), and nothing is made at the path.
TEST(SavesWhereTheLockIs, AFolderMovedUnderACopyLosesNothing) {
  WorkFolder work("moved");
  const std::string& dir = work.path;
  const std::string shared = dir + "/shared/saves";
  const std::vector<std::string> firstEnv = CopyEnv(dir + "/a", shared), secondEnv = CopyEnv(dir + "/b", shared);
  const fs::path config = dir + "/a/config/kelvanthrop", state = dir + "/a/state/kelvanthrop";

  AsCopy first(firstEnv);
  SingleInstanceLock lock;
  ASSERT_EQ(lock.Acquire(), SingleInstanceLock::Result::kAcquired);
  LoadConfiguration();
  ASSERT_TRUE(fs::is_directory(shared) && fs::is_directory(state));
  const fs::path moved = shared + "-moved";
  fs::rename(shared, moved);
  fs::rename(config, config.string() + "-moved");
  fs::rename(state, state.string() + "-moved");

  std::vector<std::string> env = secondEnv;
  env.push_back(std::string(kSecondCopy) + "=1");
  const std::string log = dir + "/second.log";
  const pid_t second = Spawn({SelfPath(), "--gtest_filter=SavesSecondCopy.*"}, env, log);
  int status = 0;
  ASSERT_TRUE(WaitEnd(second, 60000, &status)) << "the second copy did not end:\n" << ReadFile(log);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
  ASSERT_NE(ReadFile(log).find("SECOND-COPY saved"), std::string::npos) << ReadFile(log);
  ASSERT_EQ(SavedAfter(fs::path(shared) / "game0.dat"), 7);

  EXPECT_TRUE(WriteSaveGame(0, SaveAfter(3)));
  EXPECT_EQ(SavedAfter(fs::path(shared) / "game0.dat"), 7) << "the second copy's save was replaced";
  EXPECT_EQ(SavedAfter(moved / "game0.dat"), 3);
  SaveGameRecord back;
  std::string why;
  EXPECT_EQ(ReadSaveGame(0, &back, &why), kSaveOk) << why;
  EXPECT_EQ(back.eventIndex, 3) << "the first copy reads another copy's save";
  EXPECT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 4));
  LogShownMessage("The first copy's line.", "Kelvanthrop");
  EXPECT_NE(ReadFile(config.string() + "-moved/settings.ini").find("VOLUME=4"), std::string::npos);
  EXPECT_NE(ReadFile(state.string() + "-moved/messages.log").find("The first copy's line."), std::string::npos);
  EXPECT_FALSE(fs::exists(config)) << "a settings folder was made at the old path";
  EXPECT_FALSE(fs::exists(state)) << "a state folder was made at the old path";

  fs::remove_all(moved);
  EXPECT_FALSE(WriteSaveGame(1, SaveAfter(4)));
  EXPECT_FALSE(fs::exists(moved));
  EXPECT_FALSE(fs::exists(fs::path(shared) / "game1.dat"));
}

constexpr char kOwnNamespaceVar[] = "KEL_ENTRY_SAVES_NAMESPACE";

// One saves folder, two spellings: the first copy's settings name
// ".../Saves", the second's ".../saves", which the game's file access takes
// for the same folder. The second copy meets the first copy's lock there and
// is refused, whether the folder's parent lets it make a "saves" of its own
// or (read-only, in a namespace of the test's own) not, where it would have
// run beside the first and saved into its folder. Nothing is made under the
// parent.
TEST(SavesWhereTheLockIs, TwoSpellingsOfOneFolderMeetAtOneLock) {
  if (!HaveGame()) GTEST_SKIP() << "the game binary is not built";
  const bool inNamespace = InOwnNamespace(kOwnNamespaceVar);
  WorkFolder work(inNamespace ? "spelling-ro" : "spelling");
  const std::string& dir = work.path;
  const std::string parent = dir + "/p";
  fs::create_directories(parent + "/Saves");
  std::unique_ptr<ScopedMount> readOnly;
  if (inNamespace) {
    readOnly = std::make_unique<ScopedMount>(parent, ScopedMount::Kind::kReadOnly);
    ASSERT_FALSE(readOnly->Failed()) << "no read-only mount over " << parent;
  }
  {
    AsCopy first(CopyEnv(dir + "/a", parent + "/Saves"));
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(), SingleInstanceLock::Result::kAcquired);
    std::vector<std::string> env = CopyEnv(dir + "/b", parent + "/saves");
    env.push_back("KELVANTHROP_EXIT_AT_MENU=1");
    const std::string log = dir + "/second.log";
    const pid_t second = Spawn({Game()}, env, log);
    int status = 0;
    ASSERT_TRUE(WaitEnd(second, 120000, &status)) << "the second copy neither left nor reached its menu:\n"
                                                  << ReadFile(log);
    const std::string said = ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
    EXPECT_NE(said.find("Another copy of Kelvanthrop is running."), std::string::npos) << said;
    EXPECT_EQ(said.find("main menu reached"), std::string::npos) << said;
    std::vector<std::string> under;
    for (const auto& e : fs::directory_iterator(parent)) under.push_back(e.path().filename().string());
    EXPECT_EQ(under, std::vector<std::string>{"Saves"});
  }
  readOnly.reset();
  if (inNamespace) return;
  std::string why;
  const int status = RerunInOwnNamespace(kOwnNamespaceVar, "1", "", "", &why);
  if (status < 0) GTEST_SKIP() << why;
  EXPECT_EQ(status, 0) << "the read-only case failed: its output is above";
}

// Starts the game with its file-size limit (RLIMIT_FSIZE) at `bytes`.
pid_t SpawnWithFileSizeLimit(const std::vector<std::string>& env, const std::string& log, rlim_t bytes) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (std::none_of(env.begin(), env.end(), [&kv](const std::string& c) {
          return kv.compare(0, c.find('=') + 1, c, 0, c.find('=') + 1) == 0;
        }))
      all.push_back(kv);
  }
  for (const std::string& c : env)
    if (c.back() != '=') all.push_back(c);
  std::vector<char*> envp;
  for (std::string& s : all) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = Game();
  char* argv[] = {program.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // As a shell's `ulimit -f` leaves it: the signal at its default.
    ::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit limit = {bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  return pid;
}

// Under a file-size limit smaller than the settings file, the settings
// written as the game ends fail as on a full disk: the player is told why,
// in the box of a failed write, the old file stays whole with nothing left
// beside it, and the game ends through its shutdown with status 0, where
// the system's signal ended it in the middle of the write.
TEST(FileSizeLimit, AWritePastItFailsAsOnAFullDisk) {
  if (!HaveGame()) GTEST_SKIP() << "the game binary is not built";
  WorkFolder work("fsize");
  const std::string& dir = work.path;
  std::vector<std::string> env = CopyEnv(dir, "");
  env.push_back("KELVANTHROP_EXIT_AT_MENU=1");
  const std::string settings = dir + "/config/kelvanthrop/settings.ini";
  const std::string before = "; " + std::string(20000, 'n') + "\n[CONFIG]\nNETPORT=27999\n";
  Put(settings, before);
  const std::string log = dir + "/game.log";
  const pid_t game = SpawnWithFileSizeLimit(env, log, 8192);
  int status = 0;
  ASSERT_TRUE(WaitEnd(game, 120000, &status)) << "the game did not end:\n" << ReadFile(log);
  const std::string said = ReadFile(log);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << said;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
  EXPECT_NE(said.find("main menu reached"), std::string::npos) << said;
  // The box shows the path from the home folder.
  EXPECT_NE(said.find("MessageBox [Kelvanthrop]: The settings were not saved (the file is too large for the "
                      "file-size limit): ~/config/kelvanthrop/settings.ini"),
            std::string::npos)
      << said;
  EXPECT_EQ(ReadFile(settings), before);
  EXPECT_TRUE(AtomicTempFilesOf(settings).empty());
}

// A settings file just under what the game reads (1 MiB), mostly notes of
// the player's: the settings written as the game ends would make it larger.
// It is written with the game's own sections only (the game port and the
// records kept), the record of messages says what was dropped, and the next
// start reads it.
TEST(SettingsReadLimit, TheFileStaysReadableAcrossStarts) {
  if (!HaveGame()) GTEST_SKIP() << "the game binary is not built";
  WorkFolder work("settings-limit");
  const std::string& dir = work.path;
  std::vector<std::string> env = CopyEnv(dir, "");
  env.push_back("KELVANTHROP_EXIT_AT_MENU=1");
  const std::string settings = dir + "/config/kelvanthrop/settings.ini";
  std::string text = "[CONFIG]\nNETPORT=27999\n\n[HALLOFFAME]\nRec1=250\nRec1Name=ANNA\n\n[NOTES]\n";
  const size_t limit = 1 << 20;
  while (text.size() + 64 <= limit - 10) text += "NOTE" + std::string(59, 'n') + "\n";
  text += std::string(limit - 10 - text.size() - 1, ';') + "\n";
  Put(settings, text);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const std::string log = dir + "/game" + std::to_string(start) + ".log";
    const pid_t game = Spawn({Game()}, env, log);
    int status = 0;
    ASSERT_TRUE(WaitEnd(game, 120000, &status)) << "the game did not end:\n" << ReadFile(log);
    const std::string said = ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
    EXPECT_EQ(said.find("Settings file " + settings + " cannot be read"), std::string::npos) << said;
    EXPECT_EQ(said.find("not saved"), std::string::npos) << said;
    const std::string after = ReadFile(settings);
    EXPECT_LE(after.size(), limit);
    EXPECT_NE(after.find("NETPORT=27999\n"), std::string::npos);
    EXPECT_NE(after.find("Rec1=250\n"), std::string::npos);
    EXPECT_NE(after.find("Rec1Name=ANNA\n"), std::string::npos);
    EXPECT_NE(after.find("HIGHCOLORVIDEO="), std::string::npos) << "the game's settings were not written";
    EXPECT_EQ(after.find("[NOTES]"), std::string::npos);
  }
  const std::string record = ReadFile(dir + "/state/kelvanthrop/messages.log");
  EXPECT_NE(record.find("Kelvanthrop: Settings file " + settings +
                        " would have grown past 1048576 bytes, which the game cannot read back"),
            std::string::npos)
      << record;
}

// --- The box of a refused second copy ----------------------------------------

// Hexadecimal window ids ("0x600002") in the order a property lists them.
std::vector<unsigned long> WindowIds(const std::string& text) {
  std::vector<unsigned long> ids;
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    ids.push_back(std::strtoul(text.c_str() + at, nullptr, 16));
  return ids;
}

// The windows of the game's title that the window manager manages (the
// system's box gives its title in UTF-8 only, which xdotool's search does
// not read).
std::vector<unsigned long> GameWindows(const std::string& display) {
  std::vector<unsigned long> ids;
  for (const unsigned long id : WindowIds(Capture("DISPLAY=" + display + " xprop -root _NET_CLIENT_LIST"))) {
    const std::string names =
        Capture("DISPLAY=" + display + " xprop -id " + std::to_string(id) + " _NET_WM_NAME WM_NAME 2>/dev/null");
    if (names.find("= \"Kelvanthrop\"") != std::string::npos) ids.push_back(id);
  }
  return ids;
}

// Waits (20 ms a look, at most `seconds`) for `ready`.
template <typename Ready>
bool WaitUntil(int seconds, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// On the smallest screen, under a window manager, the first copy's window
// fills the screen. A second copy shows its box over it; the player clicks
// the first copy's window, which takes the focus and, filling the screen,
// goes over every window kept above the others: the box stays over it all
// the same. SIGTERM ends the refused copy while its box is up, with status
// 0, and the first copy runs on.
TEST(RefusedCopyBox, StaysOverTheFirstCopyAndEndsOnSigterm) {
  if (VirtualXServer::Program().empty() || FindOnPath("xdotool").empty() || FindOnPath("xprop").empty())
    GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
  if (FindOnPath("openbox").empty()) GTEST_SKIP() << "openbox is not installed (scripts/deps.sh installs it)";
  if (!HaveGame()) GTEST_SKIP() << "the game binary is not built";
  WorkFolder work("refused-box");
  const std::string& dir = work.path;
  VirtualXServer server("640x480x24");
  if (!server.Ready()) GTEST_SKIP() << server.Error();
  const std::string display = server.Display();
  const pid_t manager = Spawn({FindOnPath("openbox"), "--sm-disable"}, {"DISPLAY=" + display}, dir + "/openbox.log");
  std::vector<pid_t> started = {manager};
  struct Ender {
    std::vector<pid_t>& pids;
    ~Ender() {
      for (const pid_t pid : pids) {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
        }
      }
    }
  } ender{started};
  ASSERT_TRUE(WaitUntil(30, [&] {
    return Capture("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
           std::string::npos;
  })) << "the window manager did not start";

  std::vector<std::string> env = CopyEnv(dir, "");
  for (const std::string& entry : {std::string("KELVANTHROP_HEADLESS="), std::string("SDL_VIDEODRIVER=x11"),
                                   "DISPLAY=" + display})
    Set(&env, entry);
  const pid_t first = Spawn({Game()}, env, dir + "/first.log");
  started.push_back(first);
  std::vector<unsigned long> windows;
  ASSERT_TRUE(WaitUntil(90, [&] { return (windows = GameWindows(display)).size() == 1; }))
      << "the first copy's window did not show:\n" << ReadFile(dir + "/first.log");
  const unsigned long firstWindow = windows[0];
  const std::string secondLog = dir + "/second.log";
  const pid_t second = Spawn({Game()}, env, secondLog);
  started.push_back(second);
  ASSERT_TRUE(WaitUntil(90, [&] { return (windows = GameWindows(display)).size() == 2; }))
      << "the second copy showed no box:\n" << ReadFile(secondLog);
  const unsigned long box = windows[0] == firstWindow ? windows[1] : windows[0];

  // The click on the first copy's window, away from the box; the window
  // manager gives it the focus.
  Capture("DISPLAY=" + display + " xdotool mousemove --sync 5 5 click 1");
  const std::string active = "DISPLAY=" + display + " xdotool getactivewindow";
  EXPECT_TRUE(WaitUntil(30, [&] { return std::strtoul(Capture(active).c_str(), nullptr, 10) == firstWindow; }))
      << "the click gave the first copy's window no focus; active: " << Capture(active);
  // The window manager's order of the windows, bottom first, looked at
  // ten times over a second: the box stays over the first copy's window.
  for (int look = 0; look < 10; ++look) {
    const std::string stacking = Capture("DISPLAY=" + display + " xprop -root _NET_CLIENT_LIST_STACKING");
    const std::vector<unsigned long> order = WindowIds(stacking);
    const auto firstAt = std::find(order.begin(), order.end(), firstWindow);
    const auto boxAt = std::find(order.begin(), order.end(), box);
    ASSERT_TRUE(firstAt != order.end() && boxAt != order.end()) << stacking;
    ASSERT_GT(boxAt, firstAt) << "the box went under the first copy's window: " << stacking;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  ::kill(second, SIGTERM);
  int status = 0;
  const bool ended = WaitEnd(second, 30000, &status);
  EXPECT_TRUE(ended) << "SIGTERM did not end the refused copy while its box was up:\n" << ReadFile(secondLog);
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadFile(secondLog);
  EXPECT_NE(ReadFile(secondLog).find("Another copy of Kelvanthrop is running."), std::string::npos);
  EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0) << "the first copy ended:\n" << ReadFile(dir + "/first.log");
  ::kill(first, SIGTERM);
  EXPECT_TRUE(WaitEnd(first, 60000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << status << "\n" << ReadFile(dir + "/first.log");
}

}  // namespace saves_lock_test
