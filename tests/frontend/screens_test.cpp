// The front end's screens driven by key presses and the mouse, one screen
// at a time: menu moves, control keys, the training picker, the name entry
// and computer players of the new game, and the shop's turns, saves and
// messages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/player_records.h"
#include "base/registry.h"
#include "frontend/ending_screen.h"
#include "frontend/lobby.h"
#include "frontend/main_menu_screen.h"
#include "frontend/new_game_screen.h"
#include "frontend/save_game.h"
#include "frontend/shop_screen.h"
#include "input/input.h"
#include "net/net_hub.h"
#include "net/net_message.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/message_box.h"
#include "platform/window_events.h"
#include "screen/config.h"
#include "screen/game_screen.h"
#include "screen/game_screen_services.h"
#include "shell/screen_factory.h"
#include "shell/shell.h"
#include "test_env.h"
#include "tests/net/enet_test_util.h"
#include "tests/net/join_wire.h"
#include "tests/support/window_queue.h"

namespace {

class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() : dirs_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override {
    old_ = SetClock(&clock_);
    std::string data = std::string(KEL_BINARY_DIR) + "/gamedata";
    if (std::filesystem::exists(data)) ::setenv("KELVANTHROP_DATA_ROOT", data.c_str(), 1);
    RegWriteString(kRegConfig, "SAVEGAMEPATH", (dirs_.saves().string() + "/").c_str());
    // The shell's network session (the session list, hosting) on a port of
    // the test's own and on loopback: a game another copy hosts on this
    // machine or the network, on the default port, is none of the test's.
    const int port = FreePortPair();
    ASSERT_NE(port, 0);
    RegWriteInt(kRegConfig, "NETPORT", port);
    RegWriteString(kRegConfig, "NETBIND", "127.0.0.1");
    RegWriteString(kRegConfig, "NETBROADCAST", "127.255.255.255");
    ASSERT_TRUE(ShellCreateServices());
    ResetControlsToDefaults();
    BindDefaultActions();
    ResetKeyboardState();
    g_playMode = 0;
    g_trainingEvent = 0;
    g_eventIndex = 0;
  }
  void TearDown() override {
    screen_.reset();
    ShellDestroyServices();
    ClearScreenRegistrations();
    ::unsetenv("KELVANTHROP_DATA_ROOT");
    SetClock(old_);
  }
  int Step() {
    clock_.Advance(70);
    return screen_->Run();
  }
  // Runs frames until the screen returns or n frames passed.
  int Steps(int n) {
    for (int i = 0; i < n; ++i) {
      int r = Step();
      if (r != 0) return r;
    }
    return 0;
  }
  // Enter tapped through the shop's medals and standings to its items.
  void EnterToShopItems(ShopScreen* shop) {
    for (int i = 0; i < 100 && shop->State() != 7; ++i) {
      if (shop->State() == 1 || shop->State() == 4) Tap(kVkReturn);
      else Step();
    }
    ASSERT_EQ(shop->State(), 7);
  }
  int Tap(int vk) {
    KeyboardKeyDown(vk, false);
    int r = Step();
    KeyboardKeyUp(vk);
    return r != 0 ? r : Step();
  }
  // Both return the result of the frame that read the letters.
  int Type(const char* text) {
    for (const char* p = text; *p; ++p) KeyboardTypedChar(*p);
    return Step();
  }
  int Command(const char* text) {
    KeyboardKeyDown(kVkF12, false);
    Step();
    KeyboardKeyUp(kVkF12);
    return Type((std::string(text) + "\r").c_str());
  }
  template <typename T>
  T* Make() {
    T* s = new T();
    screen_.reset(s);
    return s;
  }

  ScopedFrontEndDirs dirs_;
  VirtualClock clock_{5000};
  Clock* old_ = nullptr;
  std::unique_ptr<GameScreen> screen_;
};

TEST_F(ScreensTest, MenuMovesAndResults) {
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  ASSERT_EQ(m->CurrentMenu(), kMenuMain);
  EXPECT_EQ(m->SelectedRow(), 1);
  Tap(kVkUp);
  EXPECT_EQ(m->SelectedRow(), 6) << "up from the first row wraps to QUIT";
  Tap(kVkDown);
  EXPECT_EQ(m->SelectedRow(), 1);
  // Escape in the main menu does nothing; in the player count it goes back.
  Tap(kVkEscape);
  EXPECT_EQ(m->CurrentMenu(), kMenuMain);
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuPlayerCount);
  Tap(kVkEscape);
  Step();
  EXPECT_EQ(m->CurrentMenu(), kMenuMain);
  // The mouse over the fourth row selects it; a click there is the hall of fame.
  MouseMoveTo(300, 244 + 4 * 28 + 10);
  Step();
  EXPECT_EQ(m->SelectedRow(), 4);
  MouseButtonDown(1);
  Step();
  MouseButtonUp(1);
  EXPECT_EQ(Steps(10), 3);
}

TEST_F(ScreensTest, TwoPlayersLocalFromTheConnectionList) {
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  Tap(kVkReturn);  // CHAMPIONSHIP
  Steps(9);
  Tap(kVkDown);    // MULTIPLAYER GAME
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuConnections);
  // The rows end with TWO PLAYERS LOCAL and PREVIOUS MENU.
  int local = -1;
  for (int i = 0; i < kMenuRows; ++i) {
    if (std::strcmp(m->Rows().items[i].label, "TWO PLAYERS LOCAL") == 0) local = i;
  }
  ASSERT_GE(local, 0);
  while (m->SelectedRow() != local) Tap(kVkDown);
  Tap(kVkReturn);
  EXPECT_EQ(Steps(10), 1);
  EXPECT_EQ(g_playMode, 1);
}

// Joining by address: the session list has a row where the player types a
// host's address (name or IP, optional port); Enter keeps a usable one in
// the settings and searches again, and the typed host's row stands first,
// selected, under the text he typed although nothing answers there; a
// malformed one is refused and the player types on, Escape leaves the
// stored one as it was.
TEST_F(ScreensTest, HostAddressTypedInTheSessionList) {
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  Tap(kVkReturn);  // CHAMPIONSHIP
  Steps(9);
  Tap(kVkDown);  // MULTIPLAYER GAME
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuConnections);
  ASSERT_EQ(m->Rows().items[0].index, 0) << "the first row is the network provider";
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuCreateConnect);
  Tap(kVkDown);  // CONNECT
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuSessions);
  // Nothing found on this machine: the address row is selected at once.
  const int row = m->SelectedRow();
  ASSERT_EQ(m->Rows().items[row].index, kAddressRowIndex);
  EXPECT_STREQ(m->Rows().items[row].label, "ADDRESS: NONE");
  Tap(kVkReturn);
  Steps(9);
  ASSERT_TRUE(m->IsEditingAddress());

  Type("127.0.0 .9\r");  // the space is not typed
  Steps(2);
  EXPECT_FALSE(m->IsEditingAddress());
  char stored[128] = {};
  ASSERT_TRUE(RegReadString(kRegConfig, "NETHOST", stored, sizeof stored));
  EXPECT_STREQ(stored, "127.0.0.9");
  ASSERT_EQ(m->CurrentMenu(), kMenuSessions);
  EXPECT_EQ(m->SelectedRow(), 1);
  EXPECT_EQ(m->Rows().items[1].index, 0) << "the typed host is the first session";
  EXPECT_STREQ(m->Rows().items[1].label, "127.0.0.9");
  EXPECT_EQ(m->Rows().items[2].index, kAddressRowIndex);
  EXPECT_STREQ(m->Rows().items[2].label, "ADDRESS: 127.0.0.9");
  Steps(80);  // longer than a silent host is kept: the typed one stays
  EXPECT_STREQ(m->Rows().items[1].label, "127.0.0.9");

  Tap(kVkDown);
  Tap(kVkReturn);
  Steps(9);
  ASSERT_TRUE(m->IsEditingAddress());
  for (int i = 0; i < 3; ++i) KeyboardTypedChar(8);  // rubbed out
  Step();
  Type("0.7:70000\r");  // no such port: refused, typing goes on
  EXPECT_TRUE(m->IsEditingAddress());
  for (int i = 0; i < 5; ++i) KeyboardTypedChar(8);
  Step();
  // A port nobody hosts on (a copy of the game bound to every address
  // would answer at 127.0.0.7 too).
  const std::string freePort = std::to_string(FreePortPair());
  const std::string typed = "127.0.0.7:" + freePort;
  Type((freePort + "\r").c_str());
  Steps(2);
  EXPECT_FALSE(m->IsEditingAddress());
  ASSERT_TRUE(RegReadString(kRegConfig, "NETHOST", stored, sizeof stored));
  EXPECT_EQ(stored, typed);
  EXPECT_EQ(m->CurrentMenu(), kMenuSessions) << "the Enter that ended the typing is no menu key";
  EXPECT_EQ(m->Rows().items[1].label, typed) << "the new host replaces the old";
  EXPECT_STREQ(m->Rows().items[3].label, "PREVIOUS MENU");

  Tap(kVkDown);
  Tap(kVkReturn);
  Steps(9);
  Type("x\x1b");  // Escape: the stored address stays
  Steps(2);
  EXPECT_FALSE(m->IsEditingAddress());
  ASSERT_TRUE(RegReadString(kRegConfig, "NETHOST", stored, sizeof stored));
  EXPECT_EQ(stored, typed);
  // Back from the list leads to the player count.
  Tap(kVkEscape);
  Steps(2);
  EXPECT_EQ(m->CurrentMenu(), kMenuPlayerCount);
}

// The session list follows the search while it is shown: a host that makes
// its session after the list was opened comes in (the selection stays where
// the player put it), and one that has gone leaves the list.
TEST_F(ScreensTest, TheSessionListFollowsTheSearch) {
  NetHub hub;
  auto onHub = [&hub](int) { return hub.MakeTransport(); };
  NetSession here(onHub, {"TEST NETWORK"});
  NetSession host(onHub, {"TEST NETWORK"});
  here.SetClock(&clock_);
  host.SetClock(&clock_);
  NetSession* shellSession = g_netSession;
  g_netSession = &here;
  struct Restore {
    NetSession* s;
    ~Restore() { g_netSession = s; }
  } restore{shellSession};
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  Tap(kVkReturn);  // CHAMPIONSHIP
  Steps(9);
  Tap(kVkDown);  // MULTIPLAYER GAME
  Tap(kVkReturn);
  Steps(9);
  Tap(kVkReturn);  // the network provider
  Steps(9);
  Tap(kVkDown);  // CONNECT
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuSessions);
  auto sessionRows = [&] {
    std::vector<std::string> names;
    for (const MenuItem& item : m->Rows().items)
      if (item.selectable && item.index >= 0) names.push_back(item.label);
    return names;
  };
  EXPECT_TRUE(sessionRows().empty());
  ASSERT_EQ(m->Rows().items[m->SelectedRow()].index, kAddressRowIndex);

  ASSERT_EQ(host.SelectProvider(1, 0), kNetOk);
  ASSERT_EQ(host.CreateSession("HOSTY"), kNetOk);
  ASSERT_EQ(host.AddLocalPlayer("HOSTY"), 0);
  Steps(20);
  EXPECT_EQ(sessionRows(), std::vector<std::string>{"HOSTY"});
  EXPECT_EQ(m->Rows().items[m->SelectedRow()].index, kAddressRowIndex) << "the selection stays";
  Tap(kVkUp);
  EXPECT_STREQ(m->Rows().items[m->SelectedRow()].label, "HOSTY");
  Steps(20);
  EXPECT_STREQ(m->Rows().items[m->SelectedRow()].label, "HOSTY") << "asked again: the same row";

  host.Close();
  Steps(80);
  EXPECT_TRUE(sessionRows().empty());
  EXPECT_TRUE(m->Rows().items[m->SelectedRow()].selectable);
}

// Escape backs out of every sub-menu that has a way back, one level at a
// time; the key screen keeps it (Escape may be the key being awaited) and
// leaves by its PREVIOUS MENU row.
TEST_F(ScreensTest, EscapeBacksOutOfTheSubMenus) {
  struct Case {
    std::vector<int> rows;  // the rows confirmed from the main menu on
    int menu;               // where they lead
    int afterEscape;
  } cases[] = {
      {{1}, kMenuPlayerCount, kMenuMain},
      {{1, 2}, kMenuConnections, kMenuPlayerCount},
      {{1, 2, 0}, kMenuCreateConnect, kMenuConnections},
      {{1, 2, 0, 2}, kMenuSessions, kMenuPlayerCount},
      {{2}, kMenuTraining, kMenuMain},
      {{3}, kMenuControls, kMenuMain},
      {{3, 3}, kMenuRedefine, kMenuControls},
      {{3, 3, 1}, kMenuKeys, kMenuKeys},
  };
  for (const Case& c : cases) {
    MainMenuScreen* m = Make<MainMenuScreen>();
    Step();
    for (int row : c.rows) {
      for (int n = 0; n < kMenuRows && m->SelectedRow() != row; ++n) Tap(kVkDown);
      ASSERT_EQ(m->SelectedRow(), row);
      Tap(kVkReturn);
      Steps(9);
    }
    ASSERT_EQ(m->CurrentMenu(), c.menu) << "menu " << c.menu;
    Tap(kVkEscape);
    Steps(2);
    EXPECT_EQ(m->CurrentMenu(), c.afterEscape) << "menu " << c.menu;
  }
}

TEST_F(ScreensTest, KeyScreenRefusesAndSwaps) {
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  Tap(kVkDown);
  Tap(kVkDown);  // OPTIONS
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuControls);
  // Without joysticks and with player 2 on the second key set, player 1's
  // mode has nowhere to go.
  Tap(kVkReturn);
  Steps(9);
  EXPECT_EQ(g_controlModes[0], kControlKeys1);
  EXPECT_STREQ(m->Rows().items[1].label, "PLAYER 1 - KEY1");
  Tap(kVkDown);
  Tap(kVkDown);  // CONFIGURE CONTROL
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuRedefine);
  Tap(kVkReturn);  // REDEFINE KEY1
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuKeys);
  ASSERT_EQ(m->SelectedRow(), 0);
  Tap(kVkReturn);  // UP
  Steps(9);
  ASSERT_TRUE(m->IsAwaitingKey());
  Tap(kVkF1);  // reserved
  EXPECT_TRUE(m->IsAwaitingKey());
  Tap('W');  // player 2's
  EXPECT_TRUE(m->IsAwaitingKey());
  EXPECT_EQ(g_keySets[0][kKeyUp], kDefaultKeySets[0][kKeyUp]);
  Tap(kVkDown);  // the set's own DOWN key: the two change places
  EXPECT_FALSE(m->IsAwaitingKey());
  EXPECT_EQ(g_keySets[0][kKeyUp], kVkDown);
  EXPECT_EQ(g_keySets[0][kKeyDown], kDefaultKeySets[0][kKeyUp]);
  EXPECT_EQ(m->SelectedRow(), 1) << "on to the next row";
  EXPECT_STREQ(m->Rows().items[0].value, "Down");
  ResetControlsToDefaults();
  BindDefaultActions();
}

// A key pressed and let go again before the next frame, its two events
// handed to the window procedure as the event loop would.
void TapBetweenFrames(SDL_Scancode sc) {
  SDL_Event e{};
  e.key.keysym.scancode = sc;
  e.type = SDL_KEYDOWN;
  HandleWindowEvent(e, WindowEventHandlers{});
  e.type = SDL_KEYUP;
  HandleWindowEvent(e, WindowEventHandlers{});
}

TEST_F(ScreensTest, TapsShorterThanAFrameAllCount) {
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  // Two taps of Down within one frame move two rows.
  TapBetweenFrames(SDL_SCANCODE_DOWN);
  TapBetweenFrames(SDL_SCANCODE_DOWN);
  Step();
  EXPECT_EQ(m->SelectedRow(), 3);
  TapBetweenFrames(SDL_SCANCODE_UP);
  TapBetweenFrames(SDL_SCANCODE_DOWN);
  TapBetweenFrames(SDL_SCANCODE_DOWN);
  Step();
  EXPECT_EQ(m->SelectedRow(), 4);
  TapBetweenFrames(SDL_SCANCODE_UP);
  Step();

  // On the key screen a tap already let go is the key taken.
  Tap(kVkReturn);  // OPTIONS
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuControls);
  TapBetweenFrames(SDL_SCANCODE_DOWN);
  TapBetweenFrames(SDL_SCANCODE_DOWN);
  Step();  // CONFIGURE CONTROL
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuRedefine);
  Tap(kVkReturn);  // REDEFINE KEY1
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuKeys);
  Tap(kVkReturn);  // UP
  Steps(9);
  ASSERT_TRUE(m->IsAwaitingKey());
  TapBetweenFrames(SDL_SCANCODE_K);
  Step();
  EXPECT_FALSE(m->IsAwaitingKey());
  EXPECT_EQ(g_keySets[0][kKeyUp], 'K');
  ResetControlsToDefaults();
  BindDefaultActions();

  // F12 tapped on the new-game screen opens the command line.
  NewGameScreen* n = Make<NewGameScreen>();
  Steps(25);  // past the opening
  ASSERT_FALSE(n->IsChatOpen());
  TapBetweenFrames(SDL_SCANCODE_F12);
  Step();
  EXPECT_TRUE(n->IsChatOpen());
}

TEST_F(ScreensTest, TrainingPickerTakesOnlyEventsThatExist) {
  RegisterEventScreen(1, [] { return static_cast<GameScreen*>(nullptr); });
  MainMenuScreen* m = Make<MainMenuScreen>();
  Step();
  Tap(kVkDown);  // SINGLE EVENT
  Tap(kVkReturn);
  Steps(9);
  ASSERT_EQ(m->CurrentMenu(), kMenuTraining);
  Tap(kVkLeft);  // 1 -> 10, which has no screen yet
  EXPECT_EQ(Tap(kVkReturn), 0);
  EXPECT_EQ(Steps(12), 0) << "refused";
  Tap(kVkRight);
  Tap(kVkDown);  // 1 -> 6
  Tap(kVkUp);    // 6 -> 1
  Tap(kVkReturn);
  EXPECT_EQ(Steps(10), 1);
  EXPECT_EQ(m->TrainingEvent(), 1);
  EXPECT_EQ(g_playMode, 0);
}

TEST(NewGameRules, NamesCountriesAndComputerPlayers) {
  struct {
    char in, out;
  } chars[] = {{'a', 'A'}, {'Z', 'Z'}, {'7', '7'}, {'-', '-'}, {'_', '_'}, {' ', ' '},
               {'!', 0},   {'\r', 0},  {'\x7f', 0}, {'.', 0}};
  for (auto c : chars) EXPECT_EQ(NameCharacter(c.in), c.out) << int(c.in);

  PlayerRecord p[4] = {};
  for (auto& r : p) r.country = kLobbyEmpty;
  p[1].country = 1;
  p[2].country = 13;
  // A move past either end lands on the other end (not a step of 5 round),
  // then passes over held countries in the move's direction.
  struct {
    int from, delta, to;
  } moves[] = {{0, 1, 2}, {2, -1, 0}, {0, -1, 12}, {12, 1, 0}, {10, 5, 0}, {0, -5, 12}, {3, 0, 3}};
  for (auto m : moves) EXPECT_EQ(NextFreeCountry(m.from, m.delta, p, 0), m.to) << m.from << " " << m.delta;

  // Two people; the computers take the first free athletes and countries.
  PlayerRecord q[4] = {};
  for (auto& r : q) r.country = kLobbyEmpty;
  q[0].human = 1;
  q[0].character = 0;
  q[0].country = 0;
  SetPlayerName(&q[0], "ONE");
  q[1].human = 1;
  q[1].character = 2;
  q[1].country = 5;
  FillComputerPlayers(q);
  EXPECT_EQ(q[2].character, 1);
  EXPECT_EQ(q[3].character, 3);
  EXPECT_EQ(q[2].country, 1);
  EXPECT_EQ(q[3].country, 2);
  EXPECT_STREQ(q[2].name, "RAREZ VUDA");
  EXPECT_STREQ(q[0].name, "ONE");
  EXPECT_EQ(q[0].energy, 60) << "start values set for everyone";
  EXPECT_EQ(q[3].place, -1);
}

TEST_F(ScreensTest, NameEntryAndTwoPlayersAtOneMachine) {
  g_playMode = 1;
  NewGameScreen* ng = Make<NewGameScreen>();
  Steps(25);
  ASSERT_EQ(ng->State(), 1);
  Tap(kVkReturn);
  EXPECT_EQ(ng->State(), 1) << "an empty name is refused";
  Type("ab!cdefghijkl");
  EXPECT_EQ(ng->Entry(), "ABCDEFGHIJ") << "ten characters, upper case, others left out";
  KeyboardTypedChar(8);
  Step();
  EXPECT_EQ(ng->Entry(), "ABCDEFGHI");
  Tap(kVkReturn);
  ASSERT_EQ(ng->State(), 2);
  Tap(kVkControl);  // RIZAZ
  ASSERT_TRUE([&] {
    for (int i = 0; i < 200 && ng->State() != 3; ++i) Step();
    return ng->State() == 3;
  }());
  EXPECT_EQ(ng->CountryChoice(), StartCountryOf(0));
  Tap(kVkControl);
  // The second player: RIZAZ is taken, so the carousel turns past him.
  Steps(2);
  ASSERT_EQ(ng->CurrentSlot(), 1);
  ASSERT_EQ(ng->State(), 1);
  Type("two");
  Tap(kVkReturn);
  Steps(2);
  EXPECT_NE(ng->Choice(), 0);
  Tap(kVkLeft);  // back towards RIZAZ: passed over again
  Steps(2);
  EXPECT_NE(ng->Choice(), 0);
  Tap(kVkSpace);  // the second player's own fire key
  for (int i = 0; i < 200 && ng->State() != 3; ++i) Step();
  ASSERT_EQ(ng->State(), 3);
  EXPECT_NE(ng->CountryChoice(), g_players[0].country) << "the first player's country is passed over";
  Tap(kVkControl);
  ASSERT_EQ(ng->State(), 4);
  EXPECT_EQ(g_players[0].human, 1);
  EXPECT_EQ(g_players[1].human, 1);
  EXPECT_EQ(g_players[2].human, 0);
  EXPECT_EQ(g_players[3].human, 0);
  EXPECT_EQ(Tap(kVkControl), 1);
  EXPECT_EQ(g_localPlayers[0], 0);
  EXPECT_EQ(g_localPlayers[1], 1);
}

// The carousel never rests on an athlete another player holds: also one
// taken by another machine's player while it stands there turns on.
TEST_F(ScreensTest, CarouselTurnsPastAnAthleteTakenWhileItRests) {
  NewGameScreen* ng = Make<NewGameScreen>();
  Steps(25);
  Type("one");
  Tap(kVkReturn);
  ASSERT_EQ(ng->State(), 2);
  Steps(3);
  const int resting = ng->Choice();
  // Another player's record takes it, as a lobby message would set it.
  g_players[2].character = resting;
  g_players[2].country = kLobbyChoosingCountry;
  g_players[2].human = 1;
  Steps(2);
  EXPECT_EQ(ng->State(), 2);
  EXPECT_NE(ng->Choice(), resting);
}

// Which keys confirm in which state, walked from the opening to the start:
// Enter takes the opening and the name, a fire key (not Enter) the athlete,
// the country and the start.
TEST_F(ScreensTest, NewGameConfirmKeysByState) {
  struct Row {
    int state;
    int key;
    bool confirms;
  };
  // Enter (or the keypad's, the same key to the game) takes every step, as
  // the screen's texts say ("PRESS ENTER TO START THE GAME"); the fire keys
  // every step after the name, whose letters they may be.
  const std::vector<Row> byEnter = {
      {0, kVkControl, false}, {0, kVkReturn, true},                        // the opening
      {1, kVkControl, false}, {1, kVkShift, false}, {1, kVkReturn, true},  // the name
      {2, kVkReturn, true},                                                // the athlete
      {3, kVkReturn, true},                                                // the country
      {4, kVkReturn, true},                                                // the start
  };
  const std::vector<Row> byFire = {
      {0, kVkReturn, true},  {1, kVkReturn, true},  // the opening and the name
      {2, kVkControl, true},                        // the athlete
      {3, kVkShift, true},                          // the country
      {4, kVkControl, true},                        // the start
  };
  for (const std::vector<Row>* road : {&byEnter, &byFire}) {
    NewGameScreen* ng = Make<NewGameScreen>();
    Step();
    for (const Row& row : *road) {
      ASSERT_EQ(ng->State(), row.state) << "key " << row.key;
      if (row.state == 1 && ng->Entry().empty()) Type("ab");
      const int r = Tap(row.key);
      if (!row.confirms) {
        EXPECT_EQ(ng->State(), row.state) << "key " << row.key << " confirmed state " << row.state;
        continue;
      }
      if (row.state == 4) {
        EXPECT_EQ(r, 1) << "the start by key " << row.key;
        continue;
      }
      EXPECT_NE(ng->State(), row.state) << "key " << row.key << " did not confirm state " << row.state;
      // The athlete's cry plays out before the country is chosen.
      for (int i = 0; i < 200 && (ng->State() == 6 || ng->State() == 7); ++i) Step();
    }
  }
}

// Four records as an event leaves them.
void SetUpChampionship(int playMode, int eventIndex, int training) {
  g_playMode = playMode;
  g_eventIndex = eventIndex;
  g_trainingEvent = training;
  for (int i = 0; i < 4; ++i) {
    PlayerRecord& p = g_players[i];
    std::memset(&p, 0, sizeof p);
    InitPlayerRecord(&p, i);
    p.country = i;
    p.human = i < (playMode == 1 ? 2 : 1);
    SetPlayerName(&p, i == 0 ? "FIRST" : (i == 1 ? "SECOND" : "CPU"));
    p.place = i;
    p.result = 100 - i;
  }
  g_localPlayers[0] = 0;
  g_localPlayers[1] = 1;
}

TEST_F(ScreensTest, ShopTurnsOfTwoPlayersAndComputerShopping) {
  SetUpChampionship(1, 3, 0);
  ShopScreen* shop = Make<ShopScreen>();
  EXPECT_TRUE(shop->AutoSaved());
  EXPECT_EQ(shop->Snapshot().players[0].points, 0) << "the save is from before the awards";
  EXPECT_EQ(g_players[0].points, 10);
  EXPECT_EQ(g_players[1].money, 3500);
  ASSERT_NO_FATAL_FAILURE(EnterToShopItems(shop));
  EXPECT_EQ(shop->Buyer(), 0);
  Tap(kVkReturn);  // strength
  Steps(8);
  EXPECT_EQ(g_players[0].money, 3000);
  Tap(kVkUp);  // EXIT
  Tap(kVkReturn);
  Steps(9);
  EXPECT_EQ(shop->Buyer(), 1) << "the second player at this machine shops next";
  EXPECT_EQ(shop->State(), 7);
  Tap(kVkDown);
  Tap(kVkRight);
  Tap(kVkRight);  // energy juice
  EXPECT_EQ(shop->Selected(), kItemJuice);
  Tap(kVkReturn);
  Steps(8);
  EXPECT_EQ(g_players[1].money, 3000);
  Tap(kVkDown);  // EXIT
  Tap(kVkReturn);
  EXPECT_EQ(Steps(10), 1);
  int cpuMoney = g_players[2].money;
  EXPECT_EQ(cpuMoney, 2500);
  screen_.reset();  // the computers shop as the shop closes
  EXPECT_LT(g_players[2].money, 2000);
  EXPECT_EQ(g_players[0].money, 3000) << "people's money is theirs";
}

// Two machines on one in-memory network, each keeping the other going while
// it waits: `here` is this machine's session, the shell's while this lives.
struct TwoMachines {
  explicit TwoMachines(VirtualClock& clock) {
    for (NetSession* s : {&here, &other}) s->SetClock(&clock);
    here.SetWaitHook([this, &clock] { clock.Advance(1); other.Pump(); });
    other.SetWaitHook([this, &clock] { clock.Advance(1); here.Pump(); });
    g_netSession = &here;
  }
  ~TwoMachines() { g_netSession = shells; }
  TwoMachines(const TwoMachines&) = delete;
  TwoMachines& operator=(const TwoMachines&) = delete;

  NetHub hub;
  NetSession here{[this](int) { return hub.MakeTransport(); }, {"TEST NETWORK"}};
  NetSession other{[this](int) { return hub.MakeTransport(); }, {"TEST NETWORK"}};
  NetSession* shells = g_netSession;
};

// The session makes a game named HOST, with its player HOST in slot 0.
void HostsAGame(NetSession& s) {
  ASSERT_EQ(s.SelectProvider(1, 0), kNetOk);
  ASSERT_EQ(s.CreateSession("HOST"), kNetOk);
  ASSERT_EQ(s.AddLocalPlayer("HOST", 0), 0);
}

// The session finds the other machine's game and joins it, its player not
// yet there.
void FindsAndJoins(NetSession& s) {
  ASSERT_EQ(s.SelectProvider(1, 0), kNetOk);
  ASSERT_GE(s.EnumSessions(), 1);
  ASSERT_EQ(s.JoinSession(0), kNetOk);
}

// A championship saved on one machine and taken up by the host of a network
// lobby is played at that machine alone, as it was saved: the machine that
// had joined is not started into a game the host does not play.
TEST_F(ScreensTest, OneMachineGameLoadedInTheLobbyIsPlayedHereAlone) {
  SetUpChampionship(0, 6, 0);
  g_players[0].money = 4321;
  g_players[0].points = 27;
  ASSERT_TRUE(WriteSaveGame(1, SnapshotGame()));
  for (PlayerRecord& p : g_players) p = PlayerRecord{};

  TwoMachines net(clock_);
  NetSession& here = net.here;
  NetSession& guest = net.other;
  ASSERT_EQ(here.SelectProvider(1, 0), kNetOk);
  g_playMode = 2;
  NewGameScreen* ng = Make<NewGameScreen>();
  Steps(25);
  Type("host");
  Tap(kVkReturn);  // the session is made under the host's name
  ASSERT_EQ(ng->State(), 2);
  ASSERT_NO_FATAL_FAILURE(FindsAndJoins(guest));
  const int guestSlot = guest.AddLocalPlayer("GUEST");
  ASSERT_GE(guestSlot, 0);
  LobbyPlayerMessage ready;
  std::strcpy(ready.name, "GUEST");
  ready.character = 4;
  ready.country = 3;
  uint8_t wire[kLobbyPlayerSize];
  EncodeLobbyPlayer(ready, wire);
  ASSERT_TRUE(guest.Send(guestSlot, kNetToAllButSelf, wire, sizeof wire));
  Steps(5);
  ASSERT_EQ(g_players[guestSlot].country, 3) << "the guest has chosen";

  Command("LOAD GAME 2");
  Step();
  ASSERT_EQ(ng->State(), 4);
  EXPECT_EQ(Tap(kVkReturn), 2) << "on to the shop";
  EXPECT_EQ(g_playMode, 0);
  EXPECT_EQ(g_eventIndex, 6);
  EXPECT_EQ(g_players[0].money, 4321);
  EXPECT_EQ(g_players[0].points, 27);
  EXPECT_STREQ(g_players[0].name, "FIRST");
  bool started = false;
  NetMessage msg;
  for (int i = 0; i < 20; ++i) {
    clock_.Advance(10);
    while (guest.Receive(&msg)) started = started || (!msg.data.empty() && msg.data[0] == kMsgLobbyStart);
  }
  EXPECT_FALSE(started) << "the guest was started into the host's game of one machine";
}

// A person picks a session whose lobby is full of machines that joined and
// brought no player (every machine number taken, or as here all from one
// address): the lobby opens for him all the same, and once his name is in,
// his machine joins with its player and he goes on to choose his athlete.
TEST_F(ScreensTest, APersonJoinsALobbyFullOfMachinesWithoutPlayers) {
  TwoMachines net(clock_);
  NetSession& here = net.here;
  NetSession& host = net.other;
  ASSERT_NO_FATAL_FAILURE(HostsAGame(host));
  std::vector<std::unique_ptr<NetTransport>> idle;
  for (int i = 0; i < 15; ++i) {
    idle.push_back(net.hub.MakeTransport());
    std::vector<NetSessionInfo> found;
    idle.back()->Discover(&found, 0);
    ASSERT_FALSE(found.empty());
    const int link = idle.back()->Connect(found[0]);
    host.Pump();
    const std::vector<uint8_t> join = JoinPacket(TakeProve(idle.back().get(), link));
    idle.back()->Send(link, join.data(), join.size());
    host.Pump();
  }
  ASSERT_NO_FATAL_FAILURE(FindsAndJoins(here));
  g_playMode = 2;
  NewGameScreen* ng = Make<NewGameScreen>();
  Steps(25);
  ASSERT_EQ(ng->State(), 1);
  Type("guest");
  Tap(kVkReturn);
  EXPECT_EQ(ng->State(), 2) << "on to the athletes";
  EXPECT_EQ(here.GetSlotState(1), kSlotLocal);
  EXPECT_FALSE(here.IsHost());
  host.Pump();
  EXPECT_EQ(host.GetSlotState(1), kSlotRemote);
  EXPECT_STREQ(host.GetPlayerName(1), "GUEST");
}

// The new-game screen waits on its players, and in the network lobby on the
// other machines: it sleeps to the end of its period between two frames at
// every game speed, the unpaced one (the speed code 5, and the lobby's
// process tests) too, where a wait that returned at once made the host
// waiting in its lobby spin. Frames asked for back to back (the main loop's
// way) each come a whole period after the last, on the clock the screen
// sleeps on.
TEST_F(ScreensTest, TheNewGameScreenAndTheLobbySleepBetweenFramesAtEverySpeed) {
  const int32_t savedSpeed = g_gameSpeed;
  for (const bool lobby : {false, true}) {
    TwoMachines net(clock_);
    if (lobby) {
      ASSERT_EQ(net.here.SelectProvider(1, 0), kNetOk);
      g_playMode = 2;
    } else {
      g_playMode = 0;
    }
    NewGameScreen* ng = Make<NewGameScreen>();
    Steps(25);
    Type("host");
    Tap(kVkReturn);
    // The athlete and the country taken: the host waits for the others.
    ASSERT_EQ(ng->State(), 2);
    Tap(kVkControl);
    for (int i = 0; i < 200 && ng->State() != 3; ++i) Step();
    ASSERT_EQ(ng->State(), 3);
    Tap(kVkControl);
    ASSERT_EQ(ng->State(), 4) << (lobby ? "in the lobby" : "alone");
    if (lobby) { ASSERT_TRUE(net.here.IsHost()); }
    for (const int speed : {4, 5, 6, 7}) {
      SCOPED_TRACE(std::string(lobby ? "the lobby" : "alone") + ", speed " + std::to_string(speed));
      g_gameSpeed = speed;
      const uint32_t period = static_cast<uint32_t>(GameSpeedPeriod(speed, 65) > 0 ? GameSpeedPeriod(speed, 65) : 65);
      ng->Run();  // the first frame at this speed
      const uint32_t before = clock_.NowMs();
      for (int frame = 0; frame < 20; ++frame) EXPECT_EQ(ng->Run(), 0);
      EXPECT_EQ(clock_.NowMs() - before, 20 * period) << "each frame a period after the last";
      EXPECT_EQ(ng->State(), 4);
    }
    g_gameSpeed = savedSpeed;
    screen_.reset();
  }
  g_playMode = 0;
}

// A saved network game is taken up only by the host of a network game: a
// machine that joined another's session is refused with the message and
// leaves, and its records stay as the lobby has them.
TEST_F(ScreensTest, ASavedNetworkGameIsNotLoadedByAMachineThatJoined) {
  SetUpChampionship(2, 4, 0);
  g_players[0].money = 4321;
  ASSERT_TRUE(WriteSaveGame(1, SnapshotGame()));
  for (PlayerRecord& p : g_players) p = PlayerRecord{};

  TwoMachines net(clock_);
  NetSession& here = net.here;
  NetSession& host = net.other;
  ASSERT_NO_FATAL_FAILURE(HostsAGame(host));
  ASSERT_NO_FATAL_FAILURE(FindsAndJoins(here));
  ASSERT_FALSE(here.IsHost());
  g_playMode = 2;
  NewGameScreen* ng = Make<NewGameScreen>();
  ASSERT_EQ(Steps(25), 0);
  ClearRecordedMessageBoxes();
  EXPECT_EQ(Command("LOAD GAME 2"), -1) << "back to the menu";
  ASSERT_FALSE(RecordedMessageBoxes().empty());
  EXPECT_EQ(RecordedMessageBoxes().back().text, "Please create a multiplayer game\nbefore loading a network game.");
  EXPECT_FALSE(ng->Loaded());
  EXPECT_NE(g_players[0].money, 4321) << "the saved records were taken";
}

// A press decides the turn: the pointer moving on during the busy frames
// after a click neither ends the turn nor keeps it from ending.
TEST_F(ScreensTest, ShopTurnIsDecidedByWhatWasClicked) {
  SetUpChampionship(0, 3, 0);
  ShopScreen* shop = Make<ShopScreen>();
  ASSERT_NO_FATAL_FAILURE(EnterToShopItems(shop));
  MouseMoveTo(100, 100);
  Step();
  ASSERT_EQ(shop->Selected(), kItemStrength);
  MouseButtonDown(1);
  Step();
  MouseButtonUp(1);
  MouseMoveTo(590, 450);  // on towards EXIT while the purchase is busy
  EXPECT_EQ(Steps(10), 0);
  EXPECT_EQ(shop->State(), 7) << "a purchase is no EXIT";
  EXPECT_EQ(g_players[0].money, 3000);
  ASSERT_EQ(shop->Selected(), kItemExit);
  MouseButtonDown(1);
  Step();
  MouseButtonUp(1);
  MouseMoveTo(100, 100);  // off EXIT at once
  EXPECT_EQ(Steps(10), 1) << "EXIT pressed ends the turn";
  EXPECT_EQ(g_players[0].money, 3000);
}

// A press that comes as a screen hands over to the next picture or state
// was meant for what the player saw before: the next one starts with no
// press. A press made while the shop is being set up (the standings fading
// out, the items fading in) buys nothing, whether the standings ended on
// their own time or by an Enter just before it; the Enter or Escape that
// closes the options overlay is the overlay's, so the shop under it neither
// skips its medals nor buys with it; and on the closing ceremony an Enter on
// the standings, with another press coming while the podium fades in,
// leaves the podium up. Each case then checks that a press made afterwards
// does count, where there is one to make.
TEST_F(ScreensTest, APressAtAHandOverIsNotTakenByWhatComesNext) {
  WindowQueue queue;
  ShopScreen* shop = nullptr;
  EndingScreen* ending = nullptr;
  int money = 0;
  auto shopAtItems = [&] {
    SetUpChampionship(0, 2, 0);
    shop = Make<ShopScreen>();
    ASSERT_NO_FATAL_FAILURE(EnterToShopItems(shop));
    money = g_players[0].money;
  };
  // The shop at its standings, Enter tapped through the medals.
  auto shopAtStandings = [&] {
    SetUpChampionship(0, 2, 0);
    shop = Make<ShopScreen>();
    for (int i = 0; i < 100 && shop->State() == 1; ++i) Tap(kVkReturn);
    ASSERT_EQ(shop->State(), 4);
    money = g_players[0].money;
    ASSERT_GE(money, 2000);
  };
  auto shopOpensOnStrength = [&] {
    ASSERT_EQ(shop->State(), 7);
    ASSERT_EQ(shop->Selected(), kItemStrength);
  };
  auto nothingBought = [&] { EXPECT_EQ(g_players[0].money, money) << "TRAINING (STRENGTH) bought unasked"; };
  auto aPressInTheShopBuys = [&] {
    Tap(kVkReturn);
    Steps(8);
    EXPECT_EQ(g_players[0].money, money - 2000) << "a press in the shop buys";
  };

  struct Case {
    const char* name;
    std::function<void()> press;    // brings the screen to the hand-over and presses as it comes
    int steps;                      // frames run after the window queue's presses are handed out
    std::function<void()> nothing;  // nothing came of the press
    std::function<void()> later;    // a press made afterwards counts (if there is one to make)
  };
  const Case cases[] = {
      {"the shop opens as the standings' time runs out",
       [&] {
         ASSERT_NO_FATAL_FAILURE(shopAtStandings());
         for (int i = 0; i < 1000 && shop->State() == 4; ++i) Step();
         ASSERT_EQ(shop->State(), 5);
         queue.TapDuringFrame(SDL_SCANCODE_RETURN);
         Step();
         shopOpensOnStrength();
       },
       10, nothingBought, aPressInTheShopBuys},
      {"Enter ends the standings and the shop opens",
       [&] {
         ASSERT_NO_FATAL_FAILURE(shopAtStandings());
         KeyboardKeyDown(kVkReturn, false);
         queue.TapDuringFrame(SDL_SCANCODE_RETURN);
         Step();
         KeyboardKeyUp(kVkReturn);
         shopOpensOnStrength();
       },
       10, nothingBought, aPressInTheShopBuys},
      {"Escape closes the overlay over the shop's medals",
       [&] {
         SetUpChampionship(0, 2, 0);
         shop = Make<ShopScreen>();
         Step();
         Tap(kVkEscape);
         ASSERT_TRUE(shop->IsMenuOpen());
         Tap(kVkEscape);
         ASSERT_FALSE(shop->IsMenuOpen());
       },
       0, [&] { EXPECT_EQ(shop->State(), 1) << "the medals were skipped"; }, nullptr},
      {"Enter (CONTINUE) closes the overlay over the shop's items",
       [&] {
         ASSERT_NO_FATAL_FAILURE(shopAtItems());
         Tap(kVkEscape);
         ASSERT_TRUE(shop->IsMenuOpen());
         Tap(kVkReturn);  // CONTINUE
         ASSERT_FALSE(shop->IsMenuOpen());
       },
       10, [&] { EXPECT_EQ(g_players[0].money, money) << "the overlay's Enter bought"; }, nullptr},
      {"Enter ends the ceremony's standings and the podium fades in",
       [&] {
         SetUpChampionship(0, 10, 0);
         ending = new EndingScreen(1);
         screen_.reset(ending);
         Step();
         ASSERT_EQ(ending->StageNow(), EndingScreen::kStandings);
         KeyboardKeyDown(kVkReturn, false);
         queue.TapDuringFrame(SDL_SCANCODE_RETURN);
         Step();
         KeyboardKeyUp(kVkReturn);
         ASSERT_EQ(ending->StageNow(), EndingScreen::kPodium);
       },
       3,
       [&] {
         EXPECT_EQ(ending->StageNow(), EndingScreen::kPodium) << "the press made during the fades skipped the podium";
       },
       [&] {
         Tap(kVkReturn);
         EXPECT_EQ(ending->StageNow(), EndingScreen::kBoard) << "a press on the podium";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(c.press());
    queue.HandOut();
    Steps(c.steps);
    c.nothing();
    if (c.later) c.later();
  }
}

// A click is taken in the frame it comes: one on no row of the menu
// chooses nothing when the pointer moves onto a row afterwards, and one on
// no item of the shop buys nothing.
TEST_F(ScreensTest, ClickOnNothingChoosesNothingLater) {
  MainMenuScreen* menu = nullptr;
  ShopScreen* shop = nullptr;
  int money = 0;
  struct Case {
    const char* name;
    std::function<void()> open;      // the screen, ready for a click
    int offX, offY;                  // the click: on nothing
    int ontoX, ontoY;                // where the pointer goes next: onto a choice
    int steps;                       // frames run there
    std::function<void(int)> check;  // given what those frames returned
  };
  const Case cases[] = {
      {"the main menu, a click on the logo, then onto SINGLE EVENT",
       [&] {
         menu = Make<MainMenuScreen>();
         Step();
       },
       20, 20, 320, 244 + 28 * 2 + 14, 12,
       [&](int result) {
         EXPECT_EQ(result, 0);
         EXPECT_EQ(menu->SelectedRow(), 2);
         EXPECT_EQ(menu->CurrentMenu(), kMenuMain) << "the click on the logo chose the row";
       }},
      {"the shop, a click on the panel under the items, then onto TRAINING (STRENGTH)",
       [&] {
         SetUpChampionship(0, 2, 0);
         shop = Make<ShopScreen>();
         ASSERT_NO_FATAL_FAILURE(EnterToShopItems(shop));
         money = g_players[0].money;
       },
       300, 420, 100, 100, 10,
       [&](int) {
         EXPECT_EQ(shop->Selected(), kItemStrength);
         EXPECT_EQ(g_players[0].money, money) << "the click under the items bought";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(c.open());
    MouseMoveTo(c.offX, c.offY);
    Step();
    MouseButtonDown(kVkLButton);
    MouseButtonUp(kVkLButton);
    Step();
    MouseMoveTo(c.ontoX, c.ontoY);
    c.check(Steps(c.steps));
  }
}

TEST_F(ScreensTest, ShopSavesAndTellsTheTruth) {
  SetUpChampionship(0, 2, 0);
  ShopScreen* shop = Make<ShopScreen>();
  Command("SAVE GAME 5");
  EXPECT_EQ(shop->GetMessageLine(0).text, "GAME SAVED!");
  SaveGameRecord rec;
  std::string why;
  ASSERT_EQ(ReadSaveGame(4, &rec, &why), kSaveOk) << why;
  EXPECT_EQ(rec.eventIndex, 2);
  Command("LOAD GAME 1");
  EXPECT_EQ(shop->GetMessageLine(1).text, "You cannot load game here!");
  // A save that cannot be written says so.
  std::filesystem::remove_all(dirs_.saves());
  std::ofstream(dirs_.saves()) << "a file where the directory was";
  Command("SAVE GAME 1");
  EXPECT_EQ(shop->GetMessageLine(2).text, "Cannot save this game.");
  screen_.reset();
  // And the automatic save on arrival as well.
  shop = Make<ShopScreen>();
  EXPECT_FALSE(shop->AutoSaved());
  EXPECT_EQ(shop->GetMessageLine(0).text, "Cannot save this game.");
  std::filesystem::remove(dirs_.saves());
}

TEST_F(ScreensTest, TrainingShopEndsAfterTheStandings) {
  SetUpChampionship(0, 5, 5);
  ShopScreen* shop = Make<ShopScreen>();
  int r = 0;
  for (int i = 0; i < 200 && r == 0; ++i) {
    if (shop->State() == 1 || shop->State() == 4) r = Tap(kVkReturn);
    else r = Step();
    ASSERT_NE(shop->State(), 7) << "no shopping after a training event";
  }
  EXPECT_EQ(r, 1);
}

TEST_F(ScreensTest, CeremonyRunsOnByItself) {
  // Nobody presses anything: medals, standings with the announcements and
  // the record's call, then the shop opens; no sound that fails to play
  // holds it up.
  SetUpChampionship(0, 4, 0);
  g_players[3].place = -1;  // one without a place: no medal for him
  ShopScreen* shop = Make<ShopScreen>();
  EXPECT_EQ(shop->RecordHolder(), 1) << "the first result of an event is its record";
  int frames = 0;
  while (shop->State() != 7 && frames < 1000) {
    ASSERT_EQ(Step(), 0);
    ++frames;
  }
  EXPECT_EQ(shop->State(), 7);
  EXPECT_GE(frames * 70, 7500 + 15000) << "the medals wait 7.5 s, the standings with a record 15 s";
}

TEST_F(ScreensTest, PodiumShowsBothOfTiedFirstPlaces) {
  SetUpChampionship(0, 1, 0);
  g_players[0].place = 0;
  g_players[1].place = 0;
  g_players[2].place = 2;
  g_players[3].place = 3;
  ShopScreen* shop = Make<ShopScreen>();
  EXPECT_EQ(shop->Podium()[0], 0);
  EXPECT_EQ(shop->Podium()[1], 1);
  EXPECT_EQ(shop->Podium()[2], 2);
  EXPECT_EQ(g_players[1].points, 10);
}

}  // namespace
