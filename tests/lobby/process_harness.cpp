// The harness of the lobby's process tests (process_harness.h): the machine
// (a copy of the game driven by a script that plays the person at it) and
// the parent's side, which starts machines and reads their reports.
#include "tests/lobby/process_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/player_records.h"
#include "base/registry.h"
#include "events/computer_throw/computer_throw_event.h"
#include "frontend/front_end.h"
#include "frontend/main_menu_screen.h"
#include "frontend/new_game_screen.h"
#include "frontend/shop_screen.h"
#include "graphics/display.h"
#include "net/net_session.h"
#include "platform/cursor_set.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/presenter.h"
#include "platform/window_events.h"
#include "screen/game_screen.h"
#include "screen/game_screen_services.h"
#include "screen/options_menu.h"
#include "shell/screen_factory.h"
#include "shell/shell.h"
#include "tests/lobby/host_only_transport.h"
#include "tests/lobby/link_ender_transport.h"

extern char** environ;

namespace lobby_process {

namespace fs = std::filesystem;

std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// ---------------------------------------------------------------------------
// The machine: this test program run again as one copy of the game.

std::string RecordsHex() {
  std::string out;
  char b[3];
  for (const PlayerRecord& p : g_players) {
    uint8_t raw[kPlayerRecordSize];
    EncodePlayerRecord(p, raw);
    for (uint8_t c : raw) {
      std::snprintf(b, sizeof b, "%02x", c);
      out += b;
    }
  }
  return out;
}

// The athlete's actions in the event: push (second action) for a while,
// then hold the first action to aim and let go to throw; over and over.
class ThrowScript : public ScriptedInput {
 public:
  bool ActionMap(int which, unsigned char actions[10]) override {
    std::memset(actions, 0, 10);
    if (which != 0) return true;
    int f = frame_++ % 90;
    if (f < 40) {
      if (f % 2 == 0) actions[5] = 0x81;
    } else if (f < 60) {
      actions[4] = static_cast<unsigned char>(0x80 | (f == 40 ? 1 : 0));
    }
    return true;
  }
  bool KeyPress(char) override { return false; }

 private:
  int frame_ = 0;
};

class Driver {
 public:
  Driver(bool host, int index, int players, const std::string& out)
      : host_(host), index_(index), players_(players), out_(out) {
    loadSlot_ = std::atoi(Env("KEL_LOBBY_LOAD", "0").c_str());
    events_ = std::max(1, std::atoi(Env("KEL_LOBBY_EVENTS", "1").c_str()));
    leaveByMenu_ = Env("KEL_LOBBY_LEAVE") == "menu";
    nameLate_ = Env("KEL_LOBBY_NAME_LATE") == "1";
    removeSilent_ = Env("KEL_LOBBY_REMOVE_SILENT") == "1";
    startAfterNotice_ = Env("KEL_LOBBY_START_AFTER_NOTICE") == "1";
    startOnWord_ = Env("KEL_LOBBY_START_ON_WORD") == "1";
    name_ = std::string("PLAYER") + static_cast<char>('A' + index);
    character_ = (index * 2 + 1) % 6;  // 1, 3, 5, 1 ... : the fourth is refused and moves on
  }

  void Report(const std::string& line) {
    std::ofstream f(out_, std::ios::app);
    f << line << " T " << std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start_).count() << "\n";
    f.flush();
    std::printf("[machine %d] %s\n", index_, line.c_str());
    std::fflush(stdout);
  }

  // Before each frame: the keys a person would press now.
  void Step() {
    for (int vk : toRelease_) KeyboardKeyUp(vk);
    toRelease_.clear();
    if (g_shellState != lastState_) {
      if (lastState_ == kShellEvent) ReportSyncs();
      if (lastState_ == kShellShop) shopReported_ = false;  // the next shop is reported again
      lastState_ = g_shellState;
      Report("STATE " + std::to_string(g_shellState) + " MODE " + std::to_string(g_playMode) + " SLOT " +
             std::to_string(g_localPlayers[0]));
      if (g_shellState == kShellEvent) {
        eventFrames_ = 0;
        syncs_.clear();
        ShellSetScriptedInput(&throwScript_);
      } else {
        ShellSetScriptedInput(nullptr);
      }
      if (left_ && g_shellState == kShellMainMenu) Report("LEFT");
    }
    if (left_) return;  // out of the game: this person does nothing more
    auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    if (g_shellState == kShellEvent && leaveByMenu_ && eventFrames_ >= 300 && g_currentScreen) {
      LeaveByMenu(g_currentScreen->GetOptionsMenu());
    } else if (g_shellState == kShellShop && shopReported_ && shops_ < events_ && g_currentScreen) {
      LeaveShop(static_cast<ShopScreen*>(g_currentScreen));
    } else if (g_shellState == kShellMainMenu && g_currentScreen) {
      MainMenu(static_cast<MainMenuScreen*>(g_currentScreen));
    } else if (g_shellState == kShellNewGame && g_currentScreen) {
      NewGame(static_cast<NewGameScreen*>(g_currentScreen));
    }
  }

  // After each frame.
  void Frame() {
    ReportNoticeAndRemoval();
    // In the lobby: the port this machine takes links on (a test sends
    // forged requests there).
    if (!portReported_ && g_shellState == kShellNewGame && g_netSession && g_netSession->transport() &&
        g_netSession->transport()->LocalPort() != 0) {
      portReported_ = true;
      Report("LINKPORT " + std::to_string(g_netSession->transport()->LocalPort()));
    }
    if (g_shellState == kShellEvent) {
      ++eventFrames_;
      if (eventFrames_ == 300) Report("MIDEVENT");
      if (g_currentScreen && g_playMode == 2) syncs_[g_currentScreen->GetSyncPoint()] = g_currentScreen->GetSyncCheck();
    }
    auto now = std::chrono::steady_clock::now();
    if (now - lastTick_ > std::chrono::seconds(3)) {
      lastTick_ = now;
      Report("TICK state " + std::to_string(g_shellState) + " frames " + std::to_string(eventFrames_) +
             " sync " + std::to_string(g_currentScreen ? g_currentScreen->GetSyncPoint() : -1) +
             " players " + std::to_string(g_netSession ? g_netSession->PlayerCount() : -1) + " mode " +
             std::to_string(g_playMode) +
             (g_shellState == kShellNewGame && g_currentScreen
                  ? " screen " + std::to_string(static_cast<NewGameScreen*>(g_currentScreen)->State())
                  : std::string()));
    }
    // Only once Step has reported the shop's STATE line, so a test that
    // has seen SHOP can read the slot the machine entered the shop with.
    if (g_shellState == kShellShop && lastState_ == kShellShop && !shopReported_) {
      shopReported_ = true;
      ++shops_;
      Report((shops_ == 1 ? std::string("SHOP") : "SHOP" + std::to_string(shops_)) + " MODE " +
             std::to_string(g_playMode) + " " + RecordsHex());
    }
  }
  bool AtShop() const { return shopReported_; }

 private:
  // The lobby's line on machines that cannot reach each other, each time it
  // says something new; and the box of a machine taken out for it, after
  // which its person does nothing more.
  void ReportNoticeAndRemoval() {
    if (g_shellState == kShellNewGame && g_currentScreen) {
      const std::string notice = static_cast<NewGameScreen*>(g_currentScreen)->UnlinkedNotice();
      if (!notice.empty() && notice != notice_) Report("NOTICE " + notice);
      if (!notice.empty()) notice_ = notice;
    }
    std::string unreachable;
    if (!unlinkedReported_ && g_netSession && g_netSession->RemovedAsUnlinked(&unreachable)) {
      unlinkedReported_ = true;
      Report("UNLINKED " + unreachable);
    }
    const std::vector<RecordedMessageBox>& boxes = RecordedMessageBoxes();
    if (boxes.size() < boxesSeen_) boxesSeen_ = 0;  // the record was cleared
    for (; boxesSeen_ < boxes.size(); ++boxesSeen_) {
      // On one line of the report, as the record of messages tells it.
      std::string text = boxes[boxesSeen_].text;
      for (char& c : text)
        if (c == '\n') c = ' ';
      Report("BOX " + text);
      // A box while a join press is answered: the press did not join.
      if (joinPending_) {
        joinPending_ = false;
        Report("JOINFAILED " + std::to_string(joinPresses_) + " " + text);
      }
      if (!removedReported_ && text.find("could not reach") != std::string::npos) {
        removedReported_ = true;
        left_ = true;
        Report("REMOVED " + text);
      }
    }
    if (joinPending_ && g_shellState != kShellMainMenu) joinPending_ = false;  // joined
  }

  // The check values the event sent, every 20th sync point and the last:
  // "SYNCS<n> point:check ...", n counting the events played.
  void ReportSyncs() {
    ++eventsPlayed_;
    std::string line = "SYNCS" + std::to_string(eventsPlayed_);
    for (const auto& [point, check] : syncs_)
      if (point % 20 == 0 || point == syncs_.rbegin()->first)
        line += " " + std::to_string(point) + ":" + std::to_string(check);
    Report(line);
  }

  // Escape opens the options menu; up from its first item wraps to the
  // last, leaving the game; Enter, then yes (right) and Enter again.
  void LeaveByMenu(OptionsMenu* menu) {
    if (!menu) return;
    if (!menu->IsVisible()) {
      Tap(kVkEscape, 300);
    } else if (menu->GetPage() == OptionsMenu::kPageConfirmLeave) {
      if (!confirmed_) {
        confirmed_ = true;
        Tap(kVkRight, 300);
      } else {
        left_ = true;
        Report("LEAVING");
        Tap(kVkReturn, 300);
      }
    } else if (menu->GetPage() == OptionsMenu::kPageItems && menu->GetSelected() != OptionsMenu::kLeave) {
      Tap(kVkUp, 200);
    } else {
      confirmed_ = false;
      Tap(kVkReturn, 300);
    }
  }

  // Past the ceremony and the standings with Enter, then the shop's exit.
  void LeaveShop(ShopScreen* shop) {
    if (shop->State() == 7 && shop->Selected() != 6) {
      Tap(kVkUp, 200);
    } else {
      Tap(kVkReturn, 400);
    }
  }

  void Tap(int vk, int waitMs) {
    KeyboardKeyDown(vk, false);
    toRelease_.push_back(vk);
    next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  }
  void Wait(int ms) { next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

  void MainMenu(MainMenuScreen* menu) {
    if (menu->PendingState() != 0) return;
    const MenuRows& rows = menu->Rows();
    int target = -1;
    switch (menu->CurrentMenu()) {
      case kMenuMain: target = 1; break;
      case kMenuPlayerCount: target = 2; break;
      case kMenuConnections:
        for (int r = 0; r < kMenuRows; ++r)
          if (rows.items[r].selectable && rows.items[r].label[0] && rows.items[r].index == 0) target = r;
        break;
      case kMenuCreateConnect: target = host_ ? 1 : 2; break;
      case kMenuSessions: {
        // A person presses on the host's game once the list shows it by the
        // host's answer: the typed host's row stands there before any answer
        // (before the host has opened its session, too), and a join from it
        // carries no cookie of the host's. A host that never answers (its
        // search port out of reach) is joined all the same after a while.
        bool unanswered = false;
        for (int r = 0; r < kMenuRows && target < 0; ++r) {
          if (!rows.items[r].selectable || !rows.items[r].label[0] || rows.items[r].index < 0) continue;
          const NetSessionInfo* row = g_netSession ? g_netSession->FoundSession(rows.items[r].index) : nullptr;
          if (row && row->version == 0 && std::chrono::steady_clock::now() < answerAwaitedUntil_) {
            unanswered = true;
            continue;
          }
          target = r;
        }
        if (target < 0 && unanswered) {
          Wait(100);
          return;
        }
        if (target < 0) {
          // The host has not opened its session yet: back, and look again.
          Tap(kVkEscape, 300);
          return;
        }
        break;
      }
      default:
        Tap(kVkEscape, 300);
        return;
    }
    if (target < 0) return;
    if (menu->SelectedRow() != target) {
      Tap(kVkDown, 80);
    } else {
      if (menu->CurrentMenu() == kMenuSessions) {
        // The join itself runs in the frame that takes the key.
        joinPending_ = true;
        Report("JOINPRESS " + std::to_string(++joinPresses_));
      }
      Tap(kVkReturn, 700);
    }
  }

  void NewGame(NewGameScreen* screen) {
    switch (screen->State()) {
      case 0:
        Tap(kVkReturn, 100);
        break;
      case 1:
        if (loadSlot_ > 0 && !screen->Loaded()) {
          // "LOAD GAME n" typed on the command line (F12 opens it).
          if (!screen->IsChatOpen()) {
            Tap(kVkF12, 200);
          } else {
            for (char c : "LOAD GAME " + std::to_string(loadSlot_)) KeyboardTypedChar(c);
            KeyboardTypedChar(13);
            Wait(400);
          }
          break;
        }
        if (nameLate_ && !NameTimeCome()) {
          Wait(100);
          break;
        }
        if (screen->Entry() != name_) {
          if (!screen->Entry().empty()) {
            for (size_t i = 0; i < screen->Entry().size(); ++i) KeyboardTypedChar(8);
          }
          for (char c : name_) KeyboardTypedChar(c);
          Wait(150);
        } else {
          Tap(kVkReturn, 300);
        }
        break;
      case 2:
        for (int n = 0; n < 6 && Taken(character_); ++n) character_ = (character_ + 1) % 6;
        if (screen->Choice() != character_) {
          Tap(kVkRight, 150);
        } else {
          Tap(kVkControl, 400);
          // A refused claim is not answered: try the next athlete later.
          if (++claims_ % 4 == 0) character_ = (character_ + 1) % 6;
        }
        break;
      case 3:
        Tap(kVkControl, 300);
        break;
      case 4:
        if (host_) {
          int ready = 0;
          for (int s = 0; s < kMaxPlayers; ++s)
            if (g_netSession && g_netSession->GetSlotState(s) != kSlotFree && g_players[s].country >= 0) ++ready;
          if (removeSilent_ && RemoveSilentMachine()) break;
          // With KEL_LOBBY_START_AFTER_NOTICE the host's person starts only
          // once the lobby has named machines that cannot reach each other.
          // With KEL_LOBBY_START_ON_WORD only once the test says so (Game::Tell
          // "start"): it reports STARTABLE when everybody is ready.
          if (ready >= players_ && (!startAfterNotice_ || !notice_.empty()) && StartWordCame()) Tap(kVkControl, 1000);
          else Wait(100);
        }
        break;
      default:
        break;
    }
  }

  // A player who types his name a while after his machine joined (another
  // machine's player, started first, has joined meanwhile; this machine hears
  // of him, and of the host's saved game, only once its own player is in).
  bool NameTimeCome() {
    if (!g_netSession || g_netSession->PlayerCount() < 1) return false;
    auto now = std::chrono::steady_clock::now();
    if (hostSeen_ == std::chrono::steady_clock::time_point{}) hostSeen_ = now;
    if (now - hostSeen_ < std::chrono::seconds(3)) return false;
    if (!lateReported_) {
      lateReported_ = true;
      Report("NAME LATE " + std::to_string(g_netSession->PlayerCount()));
    }
    return true;
  }

  // The host's person takes out a machine whose players have been "joining"
  // for a few seconds: the number of the first such player's box.
  bool RemoveSilentMachine() {
    int joining = -1;
    for (int s = 0; s < kMaxPlayers && joining < 0; ++s)
      if (g_netSession && g_netSession->GetSlotState(s) == kSlotRemote && g_players[s].country < 0) joining = s;
    auto now = std::chrono::steady_clock::now();
    if (joining < 0) {
      joiningSince_ = {};
      return false;
    }
    if (joiningSince_ == std::chrono::steady_clock::time_point{}) joiningSince_ = now;
    if (now - joiningSince_ < std::chrono::seconds(3)) return false;
    joiningSince_ = {};
    Report("REMOVE " + std::to_string(joining));
    KeyboardTypedChar(static_cast<char>('1' + joining));
    Wait(500);
    return true;
  }

  bool StartWordCame() {
    if (!startOnWord_) return true;
    if (!startableReported_) {
      startableReported_ = true;
      Report("STARTABLE");
    }
    return fs::exists(out_ + ".start");
  }

  // Another record holds the athlete (the carousel turns past it).
  bool Taken(int character) const {
    for (int s = 0; s < kMaxPlayers; ++s)
      if (s != g_localPlayers[0] && g_players[s].character == character && g_players[s].country != -1 &&
          g_players[s].country != -3)
        return true;
    return false;
  }

  bool host_;
  int index_;
  int players_;
  std::string out_;
  std::string name_;
  int character_;
  int claims_ = 0;
  int loadSlot_ = 0;
  int32_t lastState_ = -999;
  int eventFrames_ = 0;
  bool shopReported_ = false;
  int shops_ = 0;
  int events_ = 1;
  int eventsPlayed_ = 0;
  bool leaveByMenu_ = false;
  bool confirmed_ = false;
  bool left_ = false;
  bool nameLate_ = false;
  bool lateReported_ = false;
  bool removeSilent_ = false;
  bool startAfterNotice_ = false;
  bool startOnWord_ = false;
  bool startableReported_ = false;
  bool removedReported_ = false;
  bool unlinkedReported_ = false;
  size_t boxesSeen_ = 0;
  int joinPresses_ = 0;
  bool joinPending_ = false;
  // Until when a row of the session list that no answer has named yet is
  // passed over (see MainMenu).
  std::chrono::steady_clock::time_point answerAwaitedUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  bool portReported_ = false;
  std::string notice_;
  std::chrono::steady_clock::time_point hostSeen_{};
  std::chrono::steady_clock::time_point joiningSince_{};
  std::map<int32_t, int32_t> syncs_;
  std::vector<int> toRelease_;
  std::chrono::steady_clock::time_point next_{};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastTick_ = start_;
  ThrowScript throwScript_;
};

// A machine that joins with two players and then only keeps its link alive:
// no lobby record for either, ever.
void RunSilentMachine(const std::string& out) {
  auto report = [&](const std::string& line) { std::ofstream(out, std::ios::app) << line << "\n"; };
  NetSession session;
  if (session.SelectProvider(1, 0) != kNetOk) return report("NO PROVIDER");
  const std::string quit = out + ".quit";
  bool joined = false;
  while (!joined && !fs::exists(quit)) {
    joined = session.EnumSessions() > 0 && session.JoinSession(0) == kNetOk;
  }
  if (!joined) return;
  const int a = session.AddLocalPlayer("MUTE");
  const int b = session.AddLocalPlayer("MUTE2");
  report("SILENT " + std::to_string(a) + " " + std::to_string(b));
  bool told = false;
  while (!fs::exists(quit)) {
    session.Pump();
    session.WaitForTraffic(20);
    if (session.WasRemoved() && !told) {
      told = true;
      report("REMOVED");
    }
  }
}

void RegisterGameScreens() {
  RegisterFrontEndScreens();
  RegisterComputerThrowEvent();
  // A championship of two events: COMPUTER THROW a second time after the
  // shop, so that the machines meet again in an event's wait.
  if (std::atoi(Env("KEL_LOBBY_EVENTS", "1").c_str()) >= 2)
    RegisterEventScreen(2, [] { return static_cast<GameScreen*>(new ComputerThrowEvent()); });
}


}  // namespace

TEST(LobbyProcessChild, Machine) {
  if (Env("KEL_LOBBY_ROLE").empty()) GTEST_SKIP() << "runs only as a machine of the LobbyProcess tests";
  alarm(static_cast<unsigned>(std::atoi(Env("KEL_LOBBY_LIMIT_S", "420").c_str())));
  const bool host = Env("KEL_LOBBY_ROLE") == "host";
  const int index = std::atoi(Env("KEL_LOBBY_INDEX", "0").c_str());
  const int players = std::atoi(Env("KEL_LOBBY_PLAYERS", "2").c_str());
  const std::string out = Env("KEL_LOBBY_OUT");
  // The network settings of this machine, in its own settings store.
  RegWriteInt(kRegConfig, "NETPORT", std::atoi(Env("KEL_LOBBY_PORT").c_str()));
  // 127.0.0.1 unless KEL_LOBBY_BIND says otherwise (empty: every address,
  // as a copy in a window binds).
  const char* bind = std::getenv("KEL_LOBBY_BIND");
  RegWriteString(kRegConfig, "NETBIND", bind ? bind : "127.0.0.1");
  // Sessions are found at the configured host address (KEL_LOBBY_HOST_AT,
  // 127.0.0.1 by default), or (KEL_LOBBY_FIND "broadcast") by a search on
  // the loopback network.
  const bool broadcast = Env("KEL_LOBBY_FIND") == "broadcast";
  RegWriteString(kRegConfig, "NETBROADCAST", broadcast ? "127.255.255.255" : "");
  RegWriteString(kRegConfig, "NETHOST", broadcast ? "" : Env("KEL_LOBBY_HOST_AT", "127.0.0.1").c_str());

  if (Env("KEL_LOBBY_ROLE") == "silent") {
    RunSilentMachine(out);
    std::fflush(stdout);
    std::_Exit(0);
  }
  ClearScreenRegistrations();
  RegisterGameScreens();
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  std::unique_ptr<Presenter> presenter = CreatePresenter();
  ASSERT_TRUE(presenter);
  SetDisplayPresenter(presenter.get());
  ResetKeyboardState();
  g_cursorSet = new CursorSet;
  g_appActive = 1;
  Driver driver(host, index, players, out);
  ASSERT_TRUE(ShellStartup());
  if (Env("KEL_LOBBY_ONLY_HOST") == "1") {
    // This machine reaches the host and no other member.
    static RealClock realClock;
    const uint16_t hostPort = static_cast<uint16_t>(std::atoi(Env("KEL_LOBBY_PORT").c_str()));
    delete g_netSession;
    g_netSession = new NetSession(
        [hostPort](int index) -> std::unique_ptr<NetTransport> {
          if (index != 0) return nullptr;
          return std::make_unique<HostOnlyTransport>(MakeEnetTransport(), hostPort);
        },
        {"UDP NETWORK"});
    g_netSession->SetClock(&realClock);
  }
  if (Env("KEL_LOBBY_END_HOST_LINK") == "1") {
    // This machine's link to the host ends once the test says so (Game::Tell
    // "endlink"), on both ends.
    static RealClock realClock;
    const uint16_t hostPort = static_cast<uint16_t>(std::atoi(Env("KEL_LOBBY_PORT").c_str()));
    delete g_netSession;
    g_netSession = new NetSession(
        [hostPort, out](int index) -> std::unique_ptr<NetTransport> {
          if (index != 0) return nullptr;
          return std::make_unique<LinkEnderTransport>(MakeEnetTransport(), hostPort, out + ".endlink");
        },
        {"UDP NETWORK"});
    g_netSession->SetClock(&realClock);
  }
  g_gameSpeed = 5;  // unpaced: the network sets the pace
  driver.Report("UP");
  // Run until the parent says the test is over (or the alarm ends it).
  const std::string quit = out + ".quit";
  while (!fs::exists(quit)) {
    driver.Step();
    auto before = std::chrono::steady_clock::now();
    int32_t stateBefore = g_shellState;
    if (ShellRunFrame()) break;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    if (ms > 400) driver.Report("LONGFRAME " + std::to_string(ms) + " in state " + std::to_string(stateBefore));
    driver.Frame();
    // Menus and the shop only watch the clock between their frames: let the
    // other machines have the processor meanwhile.
    if (g_shellState != kShellEvent) std::this_thread::sleep_for(std::chrono::milliseconds(driver.AtShop() ? 5 : 1));
  }
  driver.Report("BYE");
  // Straight out: the parent has what it needs, and the others may still be
  // talking to this machine.
  std::fflush(stdout);
  std::_Exit(0);
}

// ---------------------------------------------------------------------------
// The parent: starts the machines and reads what they report.

Game::Game(const std::string& name) {
  dir = std::string(KEL_BINARY_DIR) + "/test-home/lobby-" + name + "-" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
}

Game::~Game() {
  for (auto& m : machines) Kill(m);
  if (!::testing::Test::HasFailure() && std::getenv("KEL_LOBBY_KEEP") == nullptr) fs::remove_all(dir);
}

void Game::Spawn(bool host, int index, int players, int port, int loadSlot) {
  Machine m;
  m.dir = dir + "/m" + std::to_string(index);
  for (const char* sub : {"/config", "/data", "/run"}) fs::create_directories(m.dir + sub);
  m.out = m.dir + "/report.txt";
  m.log = m.dir + "/log.txt";
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env["KELVANTHROP_CONFIG_DIR"] = m.dir + "/config";
  env["XDG_CONFIG_HOME"] = m.dir + "/config";
  env["XDG_DATA_HOME"] = m.dir + "/data";
  env["XDG_RUNTIME_DIR"] = m.dir + "/run";
  env["KELVANTHROP_HEADLESS"] = "1";
  env["SDL_VIDEODRIVER"] = "dummy";
  env["SDL_AUDIODRIVER"] = "dummy";
  env["KELVANTHROP_DATA_ROOT"] = std::string(KEL_BINARY_DIR) + "/gamedata";
  env["ASAN_OPTIONS"] = "detect_leaks=0";
  env["KEL_LOBBY_ROLE"] = host ? "host" : "client";
  env["KEL_LOBBY_INDEX"] = std::to_string(index);
  env["KEL_LOBBY_PLAYERS"] = std::to_string(players);
  env["KEL_LOBBY_PORT"] = std::to_string(port);
  env["KEL_LOBBY_OUT"] = m.out;
  if (loadSlot > 0) env["KEL_LOBBY_LOAD"] = std::to_string(loadSlot);
  if (broadcast) env["KEL_LOBBY_FIND"] = "broadcast";
  for (const std::string& kv : extraEnv) {
    size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  std::vector<std::string> strings;
  for (auto& [k, v] : env) strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=LobbyProcessChild.Machine";
  std::vector<char*> argv = {self.data(), filter.data(), nullptr};
  m.pid = fork();
  if (m.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    int fd = open(m.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  machines.push_back(m);
}

void Game::Kill(Machine& m) {
  if (m.ended || m.pid <= 0) return;
  kill(m.pid, SIGKILL);
  waitpid(m.pid, &m.status, 0);
  m.ended = true;
}

bool Game::Reap(Machine& m) {
  if (!m.ended && m.pid > 0 && waitpid(m.pid, &m.status, WNOHANG) == m.pid) m.ended = true;
  return m.ended;
}

int Game::SlotOf(const Machine& m) {
  std::string line = Line(m, "STATE 2 ");
  size_t at = line.find(" SLOT ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

std::string Game::Line(const Machine& m, const std::string& head) {
  std::istringstream in(ReadFile(m.out));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(head, 0) == 0) return line;
  return "";
}

std::string Game::Lines(const Machine& m, const std::string& head) {
  std::istringstream in(ReadFile(m.out));
  std::string line, all;
  while (std::getline(in, line))
    if (line.rfind(head, 0) == 0) all += line + "\n";
  return all;
}

int Game::NumberAfter(const Machine& m, const std::string& head) {
  const std::string line = Line(m, head);
  if (line.size() <= head.size()) return -1;
  return std::atoi(line.c_str() + head.size());
}

bool Game::WaitFor(const std::vector<int>& which, const std::string& head, int seconds, const std::string& unless) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (!unless.empty())
      for (const Machine& m : machines)
        if (!Line(m, unless).empty()) return false;
    bool all = true;
    for (int i : which) {
      if (Line(machines[i], head).empty()) {
        all = false;
        if (Reap(machines[i])) return false;
      }
    }
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Game::Tell(int i, const std::string& word) { std::ofstream(machines[i].out + "." + word) << "\n"; }

void Game::Quit() {
  for (auto& m : machines) std::ofstream(m.out + ".quit") << "\n";
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (auto& m : machines) {
    while (!Reap(m) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Kill(m);
  }
}

std::string Game::Logs() const {
  std::string all;
  for (size_t i = 0; i < machines.size(); ++i) {
    std::string log = ReadFile(machines[i].log);
    if (log.size() > 6000) log = "..." + log.substr(log.size() - 6000);
    all += "---- machine " + std::to_string(i) + " report:\n" + ReadFile(machines[i].out) + "---- log:\n" + log +
           "\n";
  }
  return all;
}

ProcessTestLock::ProcessTestLock() {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(360);
  for (;;) {
    for (int slot = 0; slot < 2; ++slot) {
      std::string path = (fs::temp_directory_path() / ("kelvanthrop-lobby-processes-" + std::to_string(getuid()) +
                                                       "-" + std::to_string(slot) + ".lock"))
                             .string();
      int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return;
      }
      if (fd >= 0) close(fd);
    }
    if (std::chrono::steady_clock::now() >= end) return;  // run anyway
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

ProcessTestLock::~ProcessTestLock() {
  if (fd_ >= 0) close(fd_);
}

std::vector<int> Range(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

std::vector<PlayerRecord> RecordsOf(const std::string& shopLine) {
  std::vector<PlayerRecord> out;
  std::istringstream words(shopLine);
  std::string shop, mode, number, hex;
  words >> shop >> mode >> number >> hex;
  if (hex.size() != 4 * kPlayerRecordSize * 2) return out;
  for (int p = 0; p < 4; ++p) {
    uint8_t raw[kPlayerRecordSize];
    for (int i = 0; i < kPlayerRecordSize; ++i)
      raw[i] = static_cast<uint8_t>(std::stoi(hex.substr((p * kPlayerRecordSize + i) * 2, 2), nullptr, 16));
    PlayerRecord r;
    DecodePlayerRecord(raw, &r);
    out.push_back(r);
  }
  return out;
}

std::vector<PlayerRecord> SameRecordsAt(Game& game, const std::vector<int>& which, const std::string& head) {
  std::vector<PlayerRecord> first;
  for (int i : which) {
    std::string line = Game::Line(game.machines[i], head + " ");
    std::vector<PlayerRecord> r = RecordsOf(line);
    EXPECT_EQ(r.size(), 4u) << "machine " << i << ": " << line << "\n" << game.Logs();
    if (r.size() != 4) return {};
    if (first.empty()) {
      first = r;
    } else {
      EXPECT_EQ(0, std::memcmp(first.data(), r.data(), 4 * sizeof(PlayerRecord)))
          << head << ": machine " << i << " holds other records\n"
          << game.Logs();
    }
  }
  return first;
}

std::vector<PlayerRecord> NetworkShopRecords(Game& game, int players) {
  std::vector<int> all;
  for (int i = 0; i < players; ++i) {
    all.push_back(i);
    const std::string line = Game::Line(game.machines[i], "SHOP");
    EXPECT_NE(line.find("MODE 2"), std::string::npos) << "machine " << i << ": " << line;
  }
  // A machine that left the game holds other records too: every machine's
  // report and log are shown there.
  return SameRecordsAt(game, all, "SHOP");
}

std::map<int32_t, int32_t> SyncsOf(const std::string& line) {
  std::map<int32_t, int32_t> out;
  std::istringstream words(line);
  std::string w;
  words >> w;
  while (words >> w) {
    size_t colon = w.find(':');
    if (colon == std::string::npos) break;  // the report's time stamp
    out[std::atoi(w.c_str())] = std::atoi(w.c_str() + colon + 1);
  }
  return out;
}

void ExpectSameSyncs(Game& game, const std::vector<int>& which, const std::string& head, size_t atLeast) {
  std::map<int32_t, int32_t> first = SyncsOf(Game::Line(game.machines[which[0]], head));
  EXPECT_GE(first.size(), atLeast) << head;
  for (size_t k = 1; k < which.size(); ++k) {
    std::map<int32_t, int32_t> other = SyncsOf(Game::Line(game.machines[which[k]], head));
    size_t shared = 0;
    for (const auto& [point, check] : first) {
      auto it = other.find(point);
      if (it == other.end()) continue;
      ++shared;
      EXPECT_EQ(it->second, check) << head << ": machine " << which[k] << " at sync point " << point;
    }
    EXPECT_GE(shared, atLeast) << head << ": machine " << which[k];
  }
}

std::string PlayerOf(int index) { return std::string("PLAYER") + static_cast<char>('A' + index); }

void ExpectToldItCouldNotReach(Game& game, int out, int unreachable) {
  EXPECT_NE(Game::Line(game.machines[out], "REMOVED")
                .find("could not reach " + PlayerOf(unreachable) + "'s machine, so the host took it out of the game"),
            std::string::npos)
      << "machine " << out << ": " << Game::Line(game.machines[out], "REMOVED");
}


void ExpectPlayedOnTogether(Game& game, const std::vector<int>& which, const std::vector<int>& gone) {
  const std::vector<PlayerRecord> records = SameRecordsAt(game, which, "SHOP");
  ASSERT_EQ(records.size(), 4u);
  for (int i : which) {
    EXPECT_NE(Game::Line(game.machines[i], "SHOP").find("MODE 2"), std::string::npos) << "machine " << i;
    const int slot = Game::SlotOf(game.machines[i]);
    ASSERT_TRUE(slot >= 0 && slot < 4) << "machine " << i;
    EXPECT_EQ(records[slot].human, 1) << "machine " << i << "'s athlete";
    EXPECT_EQ(Game::Line(game.machines[i], "REMOVED"), "") << "machine " << i;
  }
  for (int i : gone) {
    const int slot = Game::SlotOf(game.machines[i]);
    if (slot >= 0) {
      EXPECT_EQ(records[slot].human, 0) << "the computer plays machine " << i << "'s athlete";
    }
  }
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(records[s].place >= 0 && records[s].place <= 3) << "slot " << s;
  ExpectSameSyncs(game, which, "SYNCS1", 10);
}


double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string MoreDrops(const AddressPairs& pairs) {
  std::string cmd;
  for (const auto& [x, y] : pairs)
    for (const auto& [from, to] : {std::pair{x, y}, std::pair{y, x}})
      cmd += std::string(cmd.empty() ? "" : " && ") + "tc filter add dev lo parent 1: protocol ip prio 1 u32 " +
             "match ip src " + from + "/32 match ip dst " + to + "/32 flowid 1:2";
  return cmd;
}


std::string DropBetween(const AddressPairs& pairs) {
  return "tc qdisc add dev lo root handle 1: htb && "
         "tc class add dev lo parent 1: classid 1:2 htb rate 8bit && "
         "tc qdisc add dev lo parent 1:2 handle 2: pfifo limit 0 && " +
         MoreDrops(pairs);
}


bool InTestNetworkNamespace() { return !Env("KEL_LOBBY_IN_NETNS").empty(); }

void RunAgainInANetworkNamespace(const std::string& why, const std::string& probe) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = std::string(info->test_suite_name()) + "." + info->name();
  const std::string setUp = "ip link set lo up && ip addr add 127.0.0.2/32 dev lo";
  if (std::system(("unshare -rn sh -c '" + setUp + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no network namespace with a second loopback address here (unshare -rn and ip are needed): "
                 << why;
  const std::string probed = "unshare -rn sh -c '" + setUp + " && " + probe + "' >/dev/null 2>&1";
  if (!probe.empty() && std::system(probed.c_str()) != 0)
    GTEST_SKIP() << "a network namespace here has not what the test needs (" << probe << "): " << why;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string log = std::string(KEL_BINARY_DIR) + "/test-home/lobby-addresses-" + info->name() + ".log";
  const std::string cmd = "KEL_LOBBY_IN_NETNS=1 unshare -rn sh -c '" + setUp + " && exec " + self +
                          " --gtest_filter=" + test + "' > " + log + " 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string inside = ReadFile(log);
  EXPECT_EQ(status, 0) << inside;
  if (status != 0) return;
  std::printf("%s", inside.c_str());
  // Skipped inside (what it needs is not there after all): skipped here.
  if (inside.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "skipped inside its network namespace";
}

}  // namespace lobby_process
