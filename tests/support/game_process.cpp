/*
 * Drives the built game in a virtual X server from a test and judges what it shows by its
 * screenshots. A parent test starts a private Xvfb and runs its own binary again with a gtest
 * filter, a variable naming a work folder and a deadline. That child test builds a data root of
 * links, starts the game on the display, steers it with xdotool keys and presses F11 with F12 to
 * make numbered sshotN.bmp files in root/data. Screens are told apart by the palette or pixels of
 * the newest screenshot, and every wait gives up once ChildOutOfTime is true. At the end the game
 * is terminated and its screenshots are checked and copied to the build tree.
 */
#include "tests/support/game_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "base/player_records.h"
#include "frontend/save_game.h"
#include "tests/support/event_harness.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace game_process {

namespace {
// The time limit the parent gives the child test, on the steady clock (the
// same for every process of the machine), in this variable of the child's.
const char kChildUntilVar[] = "KEL_XVFB_CHILD_UNTIL_MS";
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string SelfPath() {
  char buf[4096];
  // readlink does not add a terminating zero, hence the byte kept free in buf and the write at
  // buf[n].
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return buf;
}

std::string WorkDir(const std::string& name) {
  // The process id keeps apart the folders of tests run side by side, and any old folder with the
  // same name is cleared first.
  std::string d = std::string(KEL_BINARY_DIR) + "/test-home/" + name + "-" + std::to_string(::getpid());
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    bool replaced = false;
    // An env entry replaces an inherited variable when the two match up to and including the first
    // '=', so "DISPLAY=:5" drops the inherited DISPLAY.
    for (const std::string& c : env)
      if (kv.compare(0, c.find('=') + 1, c, 0, c.find('=') + 1) == 0) replaced = true;
    if (!replaced) all.push_back(kv);
  }
  // An entry that ends in '=' only removes the variable: "KELVANTHROP_HEADLESS=" leaves the child
  // without it, not with an empty value.
  for (const std::string& c : env)
    if (c.back() != '=') all.push_back(c);
  std::vector<char*> envp, args;
  for (auto& s : all) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);
  // All strings and pointer arrays are built before fork, so the child only opens the log,
  // duplicates it and calls execve.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child's standard output and error both go to the truncated log, or stay where the
    // parent's go if it cannot be opened. execve does not search PATH, so argv[0] must be a path,
    // and exit status 127 means the program could not be run.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

bool WaitEnd(pid_t pid, int ms, int* status) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // Polled every 20 ms. On timeout the process is killed and reaped, so no zombie is left, and
    // status then describes the kill.
    if (::waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, status, 0);
  return false;
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

void SkipWithoutXvfbAndGame(const char* childVar) {
  // Inside the child, the same test would otherwise start yet another server.
  if (std::getenv(childVar)) GTEST_SKIP() << "already inside the virtual X server";
  if (VirtualXServer::Program().empty() || !Executable("/usr/bin/xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps.sh installs them)";
  const std::string game = std::string(KEL_BINARY_DIR) + "/kelvanthrop";
  if (!Executable(game)) GTEST_SKIP() << "the game is not built: " << game;
}

void RunSelfUnderXvfb(const std::string& dir, const std::string& filter,
                      const std::vector<std::string>& env, int timeoutMs) {
  // A display of this test's own, which no test started beside it can share.
  VirtualXServer server;
  if (!server.Ready()) GTEST_SKIP() << server.Error();
  std::vector<std::string> childEnv = env;
  childEnv.push_back("DISPLAY=" + server.Display());
  childEnv.push_back("ASAN_OPTIONS=detect_leaks=0");
  // The child's waits give up a while before this limit (ChildOutOfTime),
  // leaving it the time to end the game and say what it saw.
  childEnv.push_back(std::string(kChildUntilVar) + "=" + std::to_string(SteadyMs() + timeoutMs - timeoutMs / 6));
  // For timeoutMs 60000, the child's deadline set above falls 50000 ms from now, 10000 ms before
  // WaitEnd kills it.
  pid_t pid = Spawn({SelfPath(), "--gtest_filter=" + filter}, childEnv, dir + "/child.log");
  int status = 0;
  bool ended = WaitEnd(pid, timeoutMs, &status);
  std::string log = ReadFile(dir + "/child.log");
  // A run that never ended fails here, before the log is searched for the unavailable-display
  // marker.
  ASSERT_TRUE(ended) << "the run on the virtual X server did not end\n" << log;
  if (log.find("XVFB-UNAVAILABLE") != std::string::npos)
    GTEST_SKIP() << "the virtual X server could not be used: " << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  // The child must report exactly one passed test, so filter has to select a single test.
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
  // Whenever the test failed, the work folder is kept, with the child's and the game's logs in it.
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

void RunEventUnderXvfb(const char* childVar, const std::string& dataFile, const std::string& name,
                       const std::string& filter, std::vector<std::string> env, int timeoutMs) {
  SkipWithoutXvfbAndGame(childVar);
  // GTEST_SKIP returns only from SkipWithoutXvfbAndGame, so the skip has to be checked again here.
  if (::testing::Test::IsSkipped()) return;
  if (!std::filesystem::exists(std::string(KEL_BINARY_DIR) + "/gamedata/data/" + dataFile))
    GTEST_SKIP() << "the game data is not built (target gamedata)";
  const std::string dir = WorkDir(name);
  // This one variable both tells the child that it is the child and names its work folder.
  env.push_back(std::string(childVar) + "=" + dir);
  RunSelfUnderXvfb(dir, filter, env, timeoutMs);
}

bool XvfbChildReady(const char* childVar, std::string* dir) {
  const char* value = std::getenv(childVar);
  if (!value) {
    // GTEST_SKIP returns from the enclosing function, so it is wrapped in a void lambda. The skip
    // still marks the current test, and the false result tells the caller to stop.
    [] { GTEST_SKIP() << "runs on the parent test's virtual X server only"; }();
    return false;
  }
  if (!std::getenv("DISPLAY")) {
    // The parent searches the child's log for this marker and skips instead of failing.
    std::printf("XVFB-UNAVAILABLE no X display\n");
    [] { GTEST_SKIP(); }();
    return false;
  }
  *dir = value;
  return true;
}

pid_t SpawnGameOnDisplay(const std::string& root, const std::string& dir, bool exitAtMenu) {
  std::filesystem::create_directories(dir + "/run");
  // Spawn removes variables given with nothing after '=', so the game runs with a window and,
  // unless exitAtMenu is set, without the exit-at-menu flag. The XDG folders put its settings and
  // saves under dir, where WriteTwoPlayerSave writes into dir/data.
  return Spawn({std::string(KEL_BINARY_DIR) + "/kelvanthrop"},
               {"KELVANTHROP_DATA_ROOT=" + root, "KELVANTHROP_HEADLESS=", "SDL_VIDEODRIVER=x11",
                "SDL_AUDIODRIVER=dummy",
                std::string("KELVANTHROP_EXIT_AT_MENU=") + (exitAtMenu ? "1" : ""),
                "XDG_RUNTIME_DIR=" + dir + "/run", "XDG_CONFIG_HOME=" + dir + "/config",
                "XDG_DATA_HOME=" + dir + "/data", "XDG_STATE_HOME=" + dir + "/state",
                "ASAN_OPTIONS=detect_leaks=0"},
               dir + "/game.log");
}

std::string MakeScreenshotRoot(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(KEL_BINARY_DIR) / "gamedata";
  const fs::path root = fs::path(dir) / "root";
  fs::create_directories(root);
  // program and video are linked whole, but data is rebuilt with real folders and one link per
  // file. Files the game writes there, sshotN.bmp among them, therefore land in the work folder,
  // not in the build's data.
  fs::create_directory_symlink(data / "program", root / "program");
  fs::create_directory_symlink(data / "video", root / "video");
  for (const auto& e : fs::recursive_directory_iterator(data / "data")) {
    fs::path rel = fs::relative(e.path(), data / "data");
    if (e.is_directory())
      fs::create_directories(root / "data" / rel);
    else
      fs::create_symlink(e.path(), root / "data" / rel);
  }
  return root.string();
}

bool ReadScreenshot(const std::string& path, int* width, int* height, int* colours, int firstRow) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  // Reads little-endian 32-bit fields: offset 10 holds the start of the pixel data, 18 the width
  // and 22 the height, while byte 28 holds the bits per pixel, which must be 8.
  auto u32 = [&](size_t o) { return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24; };
  uint32_t offset = u32(10);
  *width = static_cast<int>(u32(18));
  *height = std::abs(static_cast<int32_t>(u32(22)));
  if (d[28] != 8 || offset >= d.size()) return false;
  // Rows are stored bottom up (a positive height) or top down.
  const size_t pitch = (static_cast<size_t>(*width) + 3) & ~size_t(3);
  // The top firstRow rows are left out of the count. Bottom up, those rows are stored last, so the
  // range ends after rows rows; top down, it starts firstRow rows in. With height 480 and firstRow
  // 446, only the bottom 34 rows are counted.
  const size_t rows = static_cast<size_t>(std::max(0, *height - firstRow));
  size_t begin = offset, end = d.size();
  if (static_cast<int32_t>(u32(22)) > 0) {
    end = std::min(d.size(), offset + rows * pitch);
  } else {
    begin = std::min(d.size(), offset + static_cast<size_t>(firstRow) * pitch);
  }
  // colours becomes the number of distinct byte values in that range.
  std::set<uint8_t> seen(d.begin() + begin, d.begin() + end);
  *colours = static_cast<int>(seen.size());
  return true;
}

pid_t StartGameToMainMenu(const std::string& root, const std::string& dir, const std::string& log) {
  pid_t game = SpawnGameOnDisplay(root, dir, /*exitAtMenu=*/false);
  // On failure the game is killed and reaped, the log goes into the failure message, and -1 is
  // returned instead of a process id.
  auto fail = [&](const char* what) {
    ADD_FAILURE() << what << "\n" << ReadFile(log);
    ::kill(game, SIGKILL);
    int status = 0;
    WaitEnd(game, 5000, &status);
    return pid_t(-1);
  };
  // A sanitized build on a loaded machine takes its time to open the window.
  if (std::system("timeout 120 xdotool search --sync --onlyvisible --name '^Kelvanthrop$' >/dev/null") != 0)
    return fail("no window came");
  // The pointer off the window, so that it selects nothing in the menus.
  std::system("xdotool mousemove 1279 1023");
  XdoGame("key Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  XdoGame("key Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // The keys that follow are meant for the menu: a starved game may still
  // show an intro clip, which the Escapes of WaitForMainMenu pass over.
  if (WaitForMainMenu(root, 60) == 0) return fail("the main menu did not show");
  return game;
}

int XdoGame(const std::string& args) {
  // Each call finds the window named exactly Kelvanthrop, focuses it, waits for the focus and then
  // sends args. It returns system's status.
  const std::string cmd = "xdotool search --name '^Kelvanthrop$' windowfocus --sync %1 " + args;
  return std::system(cmd.c_str());
}

bool StartTrainingEvent(const std::string& root, int n, const std::string& name) {
  auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  XdoGame("key Down");
  sleep(300);
  XdoGame("key Return");
  // The picker opens after the chosen row's flash, which a starved game
  // draws slowly, and arrows pressed before it opened were the menu's: they
  // are pressed once the picker is seen, and again until it highlights
  // event n. Right steps to the next event (10 to 1), Down to the other row.
  int shown = WaitForPicker(root, 30);
  // Up to five corrections, each followed by a fresh look at the picker.
  for (int tries = 0; shown > 0 && shown != n && tries < 5 && !ChildOutOfTime(); ++tries) {
    // For example, shown 3 and n 9 give 6 steps, which become Down for five and one Right. Shown 8
    // and n 2 give 4 Rights, wrapping from 10 to 1.
    int steps = (n - shown + 10) % 10;
    std::string keys;
    if (steps >= 5) {
      keys += " Down";
      steps -= 5;
    }
    for (; steps > 0; --steps) keys += " Right";
    XdoGame("key --delay 200" + keys);
    sleep(300);
    shown = WaitForPicker(root, 10);
  }
  if (shown != n) {
    ADD_FAILURE() << "the training picker " << (shown > 0 ? "highlights event " + std::to_string(shown) : "never showed")
                  << ", not event " << n << " (the last screenshot: " << ScreenshotPath(root, LastScreenshot(root))
                  << ")";
    return false;
  }
  XdoGame("key Return");
  // Letters typed while the new-game screen is still being built are not
  // its own: they are typed once its picture is up.
  if (WaitForNewGameScreen(root, 30) == 0) ADD_FAILURE() << "the new-game screen did not show";
  // The name is typed even when the new-game screen was not seen; that failure has already been
  // recorded.
  XdoGame("type --delay 80 " + name);
  sleep(300);
  // Return takes the name, the fire key the athlete and the country.
  for (const char* key : {"Return", "ctrl", "ctrl"}) {
    XdoGame(std::string("key ") + key);
    sleep(1200);
  }
  sleep(1800);
  return true;
}

int PickerEventShown(const std::string& shot) {
  const std::vector<uint8_t> px = ScreenshotPixels(shot);
  const std::vector<uint8_t> colours = BmpColourTable(shot);
  // The colour table must hold all 256 entries of 4 bytes (blue, green, red and one unused byte)
  // for indices to be looked up.
  if (px.empty() || colours.size() != 1024) return 0;
  auto yellow = [&](uint8_t index) {
    const uint8_t* c = &colours[4 * size_t(index)];  // blue, green, red
    return c[2] > 200 && c[1] > 150 && c[0] < 100;
  };
  // The cells are 124 x 116 pixels from (5, 10), each picture 100 x 100
  // at 11 pixels from the cell's left: the highlight is drawn in the strips
  // of the cell beside its picture, which nothing else fills with yellow.
  int lit = 0, event = 0;
  for (int e = 1; e <= 10; ++e) {
    // Event 7 sits in the second row, second column, which gives x0 129 and y0 126.
    const int x0 = 5 + 124 * ((e - 1) % 5), y0 = 10 + 116 * ((e - 1) / 5);
    int yellowPixels = 0, pixels = 0;
    // Rows y0+21 to y0+100, in the columns outside x0+11..x0+110: 80 rows of 24 pixels, 1920 in
    // all, of which more than 640 must be yellow.
    for (int y = y0 + 21; y < y0 + 101; ++y)
      for (int x = x0; x < x0 + 124; ++x) {
        if (x >= x0 + 11 && x < x0 + 111) continue;  // the picture
        ++pixels;
        yellowPixels += yellow(px[size_t(y) * 640 + size_t(x)]) ? 1 : 0;
      }
    if (yellowPixels * 3 > pixels) {
      ++lit;
      event = e;
    }
  }
  // No lit cell, or more than one, gives 0, the same result as no picker at all.
  return lit == 1 ? event : 0;
}

int WaitForPicker(const std::string& root, int tries) {
  for (int t = 0; t < tries && !ChildOutOfTime(); ++t) {
    const int before = LastScreenshot(root);
    PressScreenshotKeys();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    const int taken = LastScreenshot(root);
    // Only a screenshot newer than before counts, so an old picture cannot answer.
    if (taken == before) continue;
    if (const int event = PickerEventShown(ScreenshotPath(root, taken))) return event;
  }
  return 0;
}

bool ChildOutOfTime() {
  // Read once. An unset variable gives 0, and the child then never runs out of time.
  static const int64_t until = [] {
    const char* v = std::getenv(kChildUntilVar);
    return v ? std::strtoll(v, nullptr, 10) : int64_t(0);
  }();
  return until > 0 && SteadyMs() > until;
}

bool StartTrainingRun(const char* childVar, int n, TrainingRun* run) {
  if (!XvfbChildReady(childVar, &run->dir)) return false;
  run->root = MakeScreenshotRoot(run->dir);
  run->log = run->dir + "/game.log";
  run->game = StartGameToMainMenu(run->root, run->dir, run->log);
  // StartGameToMainMenu has already recorded why it returned -1.
  if (run->game <= 0) return false;
  return StartTrainingEvent(run->root, n, "ANNA");
}

int EnterEventAfterCutScene(const std::string& root) {
  XdoGame("key Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  return WaitForEventScreen(root, 60);
}

int EnterEventUntilShown(const std::string& root, const std::function<bool(const std::string&)>& shown, int tries) {
  auto shot = [&root](int n) { return root + "/data/sshot" + std::to_string(n) + ".bmp"; };
  int taken = EnterEventAfterCutScene(root);
  // Each retry presses Return, then the fire key, then takes a screenshot, until the newest
  // screenshot passes shown or the tries run out.
  for (int t = 0; !(taken > 0 && shown(shot(taken))) && t < tries && !ChildOutOfTime(); ++t) {
    XdoGame("keydown Return sleep 0.3 keyup Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    XdoGame("keydown ctrl sleep 0.3 keyup ctrl");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PressScreenshotKeys();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    taken = LastScreenshot(root);
  }
  // Returns 0 when the last screenshot does not pass, even if an earlier one did.
  return taken > 0 && shown(shot(taken)) ? taken : 0;
}

void PressScreenshotKeys() {
  XdoGame("keydown F11 keydown F12");
  // Held past a starved frame: the game takes the picture when it sees both
  // keys down, and a tap of F12 shorter than a frame opens the chat line.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  XdoGame("keyup F12 keyup F11");
}

int LastScreenshot(const std::string& root) {
  // Counting stops at the first missing number, so the files must run on from sshot1.bmp without a
  // gap.
  int n = 0;
  while (std::filesystem::exists(root + "/data/sshot" + std::to_string(n + 1) + ".bmp")) ++n;
  return n;
}

void TakeScreenshots(const std::string& root, int before, int count, int intervalMs) {
  // At most four presses are made per screenshot wanted, allowing for presses that make no
  // picture.
  for (int tries = 0; LastScreenshot(root) < before + count && tries < 4 * count && !ChildOutOfTime(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    PressScreenshotKeys();
  }
}

std::vector<uint8_t> ScreenshotPixels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || d[28] != 8) return {};
  auto u32 = [&](size_t o) { return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24; };
  const uint32_t offset = u32(10);
  const int32_t height = static_cast<int32_t>(u32(22));
  // Only 640 x 480 pictures are read; their rows need no padding, so stored row r starts at offset
  // + 640 * r.
  if (u32(18) != 640 || (height != 480 && height != -480) || offset + 640u * 480u > d.size()) return {};
  std::vector<uint8_t> px(640 * 480);
  for (int y = 0; y < 480; ++y) {
    // Bottom-up data is flipped, so px always runs from the top row down.
    const int row = height > 0 ? 479 - y : y;
    std::copy_n(d.begin() + offset + size_t(row) * 640, 640, px.begin() + size_t(y) * 640);
  }
  return px;
}

std::vector<uint8_t> BmpColourTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 54 + 1024 || d[0] != 'B' || d[1] != 'M' || d[28] != 8) return {};
  // The colour table starts after the 14-byte file header and the info header, whose size is
  // stored at offset 14. A 40-byte info header puts the table at 54.
  const size_t table = 14 + size_t(d[14] | d[15] << 8);
  if (table + 1024 > d.size()) return {};
  return std::vector<uint8_t>(d.begin() + std::ptrdiff_t(table), d.begin() + std::ptrdiff_t(table + 1024));
}

namespace {
// Screenshots about a second apart (with Escape between them when asked)
// until one is drawn in the palette of the picture: its number, or 0.
int WaitForPalette(const std::string& root, const std::string& picture, int tries, bool escape) {
  // The picture's own palette, read from the data root, is the one the wanted screen is drawn in.
  const std::vector<uint8_t> want = BmpColourTable(root + picture);
  if (want.empty()) return 0;
  for (int t = 0; t < tries && !ChildOutOfTime(); ++t) {
    if (t > 0 && escape) {
      // Not there yet: Escape passes over a cut-scene and does nothing on
      // the main menu itself.
      XdoGame("keydown Escape sleep 0.15 keyup Escape");
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    const int before = LastScreenshot(root);
    PressScreenshotKeys();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    const int taken = LastScreenshot(root);
    if (taken == before) continue;
    // The system's first and last ten colours are the display's own.
    const std::vector<uint8_t> shot = BmpColourTable(root + "/data/sshot" + std::to_string(taken) + ".bmp");
    // Skipping 40 bytes at each end leaves entries 10 to 245 to compare.
    if (!shot.empty() && std::equal(want.begin() + 40, want.end() - 40, shot.begin() + 40)) return taken;
  }
  return 0;
}
}  // namespace

int WaitForMainMenu(const std::string& root, int tries) {
  return WaitForPalette(root, "/program/menu/logomain.bmp", tries, /*escape=*/true);
}

int WaitForNewGameScreen(const std::string& root, int tries) {
  // Escape would open its options overlay: none here.
  return WaitForPalette(root, "/program/menu/boxes8.bmp", tries, /*escape=*/false);
}

void HoldUpAndTakeScreenshots(const std::string& root, int taken, bool twoPlayers, int seconds, int count) {
  // Player two holds w beside player one's Up. The 950 ms gap leaves 550 ms of extra sleep after
  // the 400 ms the screenshot keys are held.
  HoldKeysAndTakeScreenshots(root, taken, twoPlayers ? "Up w" : "Up", seconds, count, 950);
}

void HoldKeysAndTakeScreenshots(const std::string& root, int taken, const std::string& keys, int seconds, int count,
                                int gapMs) {
  std::string down, up;
  std::istringstream words(keys);
  for (std::string k; words >> k;) {
    down += " keydown " + k;
    up += " keyup " + k;
  }
  char gap[32];
  // A gapMs below 400 adds no extra sleep, since the screenshot keys' 0.4 s already separate the
  // shots.
  std::snprintf(gap, sizeof gap, " sleep %.2f", std::max(gapMs - 400, 0) / 1000.0);
  std::string chain = down + " sleep " + std::to_string(seconds);
  // Taking a screenshot lets go of every key the game saw held: they are
  // pressed again after each one. The screenshot keys are held long enough
  // for a slow frame to see both (else F12 alone opens the chat line).
  for (int shot = 0; shot < count; ++shot)
    chain += " keydown F11 keydown F12 sleep 0.4 keyup F12 keyup F11" + up + down + gap;
  // substr(1) drops the leading blank of the first keydown, and the final keyups release the held
  // keys after the last shot.
  XdoGame(chain.substr(1) + up);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Screenshots the chain did not produce are taken afterwards with plain presses 700 ms apart.
  const int got = LastScreenshot(root) - taken;
  if (got < count) TakeScreenshots(root, taken + got, count - got, 700);
}

void ExpectScreenshots(const std::string& root, int first, int count,
                       const std::function<bool(const std::string&)>& inEvent) {
  for (int n = first; n < first + count; ++n) {
    const std::string shot = root + "/data/sshot" + std::to_string(n) + ".bmp";
    EXPECT_TRUE(inEvent(shot)) << shot;
  }
}

void WriteTwoPlayerSave(const std::string& dataHome, int eventIndex) {
  SaveGameRecord rec;
  rec.playMode = 1;
  rec.eventIndex = eventIndex;
  rec.trainingEvent = 0;
  rec.players[0] = FixturePlayer(1, true, "ANNA", 3);
  rec.players[1] = FixturePlayer(4, true, "BERT", 5);
  rec.players[2] = FixturePlayer(2, false, "CPU3", 1);
  rec.players[3] = FixturePlayer(5, false, "CPU4", 2);
  rec.localPlayers[0] = 0;
  rec.localPlayers[1] = 1;
  uint8_t bytes[kSaveGameSize];
  EncodeSaveGame(rec, bytes);
  // dataHome is meant to be the game's XDG_DATA_HOME, so the save lies at kelvanthrop/game0.dat
  // when the game starts.
  std::filesystem::create_directories(dataHome + "/kelvanthrop");
  std::ofstream(dataHome + "/kelvanthrop/game0.dat", std::ios::binary)
      .write(reinterpret_cast<char*>(bytes), sizeof bytes);
}

int EnterSavedChampionshipEvent(const std::string& root, const std::function<bool(const std::string&)>& inEvent,
                                const std::vector<std::string>& keys) {
  auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // Keys held past a frame, so that the screen sees them.
  auto press = [&sleep](const char* key) {
    XdoGame(std::string("keydown ") + key + " sleep 0.15 keyup " + key);
    sleep(250);
  };
  // CHAMPIONSHIP, SOLO GAME; on the new-game screen the saved game comes
  // back with its two players, and the shop opens.
  press("Return");
  sleep(1000);
  press("Return");
  // The new-game screen must be up before F12 opens its line (a loaded
  // machine is slow to get there, and a short press can fall between two
  // frames): else the words go into the athlete's name.
  if (WaitForNewGameScreen(root, 30) == 0) ADD_FAILURE() << "the new-game screen did not show";
  // F12 is held for 0.5 s, past a slow frame, to open the line that the load command is typed
  // into.
  XdoGame("keydown F12 sleep 0.5 keyup F12");
  sleep(500);
  XdoGame("type --delay 80 'load game 1'");
  press("Return");
  sleep(1500);
  press("ctrl");  // the fire key starts the loaded game
  sleep(4000);
  // Out of each player's shop (its exit is one row up from the first item)
  // and past the cut-scene and the intro.
  for (int tries = 0; tries < 60 && !ChildOutOfTime(); ++tries) {
    // The keys are pressed in order on each pass, and a screenshot follows each pass until one
    // passes inEvent.
    for (const std::string& key : keys) press(key.c_str());
    PressScreenshotKeys();
    sleep(900);
    const int taken = LastScreenshot(root);
    if (taken > 0 && inEvent(root + "/data/sshot" + std::to_string(taken) + ".bmp")) return taken;
  }
  return 0;
}

bool StartChampionshipRun(const char* childVar, int eventIndex, TrainingRun* run) {
  if (!XvfbChildReady(childVar, &run->dir)) return false;
  run->root = MakeScreenshotRoot(run->dir);
  run->log = run->dir + "/game.log";
  // The save is written before the game starts, so it already exists when the new-game screen
  // loads it.
  WriteTwoPlayerSave(run->dir + "/data", eventIndex);
  run->game = StartGameToMainMenu(run->root, run->dir, run->log);
  if (run->game <= 0) return false;
  // This waits for the main menu a second time, after StartGameToMainMenu's own wait.
  if (WaitForMainMenu(run->root) > 0) return true;
  ADD_FAILURE() << "the main menu did not show\n" << ReadFile(run->log);
  return false;
}

void RunEventModeUnderXvfb(const char* childVar, const char* modeVar, const std::string& dataFile,
                           const std::string& prefix, const std::string& filter, const std::string& mode) {
  RunEventUnderXvfb(childVar, dataFile, prefix + "-" + mode, filter, {std::string(modeVar) + "=" + mode});
}

bool TwoPlayerMode(const char* modeVar) {
  const char* mode = std::getenv(modeVar);
  return mode && std::string(mode) == "two-players";
}

int StartEventRun(const char* childVar, bool twoPlayers, int pickerN, int saveAfter,
                  const std::function<bool(const std::string&)>& shown, TrainingRun* run) {
  if (!XvfbChildReady(childVar, &run->dir)) return 0;
  run->root = MakeScreenshotRoot(run->dir);
  run->log = run->dir + "/game.log";
  // saveAfter becomes the save's eventIndex.
  if (twoPlayers) WriteTwoPlayerSave(run->dir + "/data", saveAfter);
  // StartGameToMainMenu reports its own failure.
  run->game = StartGameToMainMenu(run->root, run->dir, run->log);
  if (run->game <= 0) return 0;
  if (WaitForMainMenu(run->root) == 0) {
    ADD_FAILURE() << "the main menu did not show\n" << ReadFile(run->log);
    return 0;
  }
  int taken = 0;
  if (twoPlayers) {
    taken = EnterSavedChampionshipEvent(run->root, shown);
  } else if (StartTrainingEvent(run->root, pickerN, "ANNA")) {
    taken = EnterEventUntilShown(run->root, shown);
  } else {
    return 0;
  }
  if (taken > 0 && shown(ScreenshotPath(run->root, taken))) return taken;
  ADD_FAILURE() << "the event did not show\n" << ReadFile(run->log);
  return 0;
}

std::string FinishEventRun(const TrainingRun& run, int taken, int count,
                           const std::function<bool(const std::string&)>& shown, const std::string& copyPrefix) {
  ExpectScreenshots(run.root, taken + 1, count, shown);
  // The count screenshots after taken are checked against a floor of 40 colours and kept as
  // copyPrefix-1.bmp onwards.
  const int shots = EndGameAndCheckScreenshots(run.game, run.root, run.log, count, 40, copyPrefix, taken + 1);
  const std::string out = ReadFile(run.log);
  EXPECT_EQ(shots, count) << out;
  EXPECT_EQ(out.find("Cannot load"), std::string::npos) << out;
  return out;
}

std::string ScreenshotPath(const std::string& root, int n) {
  return root + "/data/sshot" + std::to_string(n) + ".bmp";
}

bool SharesColours(const std::string& shot, const std::string& picture, int first, int last) {
  const std::vector<uint8_t> want = BmpColourTable(picture);
  const std::vector<uint8_t> got = BmpColourTable(shot);
  // Compares entries first to last inclusive, 4 bytes each, so first 10 and last 245 compare bytes
  // 40 to 983.
  if (want.size() != 1024 || got.size() != 1024 || first < 0 || last > 255 || first > last) return false;
  return std::equal(want.begin() + 4 * first, want.begin() + 4 * (last + 1), got.begin() + 4 * first);
}

double ChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int x1, int rows) {
  // Bad sizes or ranges give 0, the same result as no change.
  if (a.size() != 640u * 480u || b.size() != a.size() || x0 < 0 || x1 > 640 || x0 >= x1 || rows <= 0 || rows > 480)
    return 0;
  int changed = 0;
  // Only the top rows rows are compared, and the share is taken over (x1 - x0) * rows pixels.
  for (int y = 0; y < rows; ++y)
    for (int x = x0; x < x1; ++x) changed += a[size_t(y) * 640 + x] != b[size_t(y) * 640 + x];
  return double(changed) / (double(x1 - x0) * rows);
}

int PixelsInRange(const std::vector<uint8_t>& px, int x0, int x1, int first, int last) {
  if (px.size() != 640u * 480u || x0 < 0 || x1 > 640) return 0;
  int n = 0;
  // Only the top 400 rows are scanned, and a pixel counts when its index lies in first..last
  // inclusive.
  for (int y = 0; y < 400; ++y)
    for (int x = x0; x < x1; ++x) n += px[size_t(y) * 640 + x] >= first && px[size_t(y) * 640 + x] <= last;
  return n;
}

bool TwoViewsShown(const std::vector<uint8_t>& px, int first, int last) {
  if (px.size() != 640u * 480u) return false;
  int dark = 0, lit = 0;
  // Samples every fifth of the top 400 rows, 80 rows in all. In every sampled row, columns
  // first..last must all be index 0, and of the 160 samples at x 160 and x 480, more than 80 must
  // be non-zero.
  for (int y = 0; y < 400; y += 5) {
    for (int x = first; x <= last; ++x) dark += px[size_t(y) * 640 + x] == 0;
    lit += (px[size_t(y) * 640 + 160] != 0) + (px[size_t(y) * 640 + 480] != 0);
  }
  return dark == (last - first + 1) * 80 && lit > 80;
}

int EndGameAndCheckScreenshots(pid_t game, const std::string& root, const std::string& log, int count,
                               int minColours, const std::string& copyPrefix, int first) {
  ::kill(game, SIGTERM);
  int status = 0;
  // SIGTERM was sent first; if the game has not ended after 30 s, WaitEnd kills it.
  const bool ended = WaitEnd(game, 30000, &status);
  EXPECT_TRUE(ended) << ReadFile(log);
  return CheckAndKeepScreenshots(root, count, minColours, copyPrefix, first);
}

int CheckAndKeepScreenshots(const std::string& root, int count, int minColours, const std::string& copyPrefix,
                            int first) {
  namespace fs = std::filesystem;
  int shots = 0;
  for (int n = first; n < first + count; ++n) {
    const std::string shot = root + "/data/sshot" + std::to_string(n) + ".bmp";
    int w = 0, h = 0, colours = 0;
    // A screenshot that is missing or not 8-bit is passed over and not counted, so the caller
    // compares the result with count.
    if (!ReadScreenshot(shot, &w, &h, &colours)) continue;
    ++shots;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_GT(colours, minColours) << shot;
    // Kept in the build tree as copyPrefix-1.bmp and on, numbered from first, overwriting copies
    // left by an earlier run.
    fs::copy_file(shot, fs::path(KEL_BINARY_DIR) / (copyPrefix + "-" + std::to_string(n - first + 1) + ".bmp"),
                  fs::copy_options::overwrite_existing);
  }
  return shots;
}

int WaitForScreenshot(const std::string& root, const std::function<bool(const std::string&)>& shown, int tries) {
  for (int t = 0; t < tries && !ChildOutOfTime(); ++t) {
    const int before = LastScreenshot(root);
    PressScreenshotKeys();
    std::this_thread::sleep_for(std::chrono::milliseconds(850));
    const int taken = LastScreenshot(root);
    if (taken > before && shown(ScreenshotPath(root, taken))) return taken;
    // When no new picture came, Return is pressed before the next try.
    if (taken == before) XdoGame("keydown Return sleep 0.2 keyup Return");
  }
  return 0;
}

int WaitForEventScreen(const std::string& root, int tries) {
  for (int t = 0; t < tries && !ChildOutOfTime(); ++t) {
    // Only a new picture counts: an older one (the main menu's) is no sign.
    const int before = LastScreenshot(root);
    PressScreenshotKeys();
    std::this_thread::sleep_for(std::chrono::milliseconds(850));
    const int taken = LastScreenshot(root);
    int w = 0, h = 0, colours = 0;
    // For a 480-row picture, only the bottom 34 rows, from row 446 down, are counted, and more
    // than 12 colours there passes.
    if (taken > before && ReadScreenshot(root + "/data/sshot" + std::to_string(taken) + ".bmp", &w, &h, &colours, 446) &&
        colours > 12)
      return taken;
  }
  return 0;
}

}  // namespace game_process
