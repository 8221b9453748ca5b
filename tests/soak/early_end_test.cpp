// Events that end early: whatever way an event ends (the typed end code,
// which makes the shell delete its screen at once; another machine's end;
// a machine that left), the places in the player records are its own,
// never those of the event before, which the shop would award again.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/player_records.h"
#include "base/registry.h"
#include "base/string.h"
#include "events/climbing/climbing_event.h"
#include "events/computer_throw/computer_throw_event.h"
#include "events/doggie_jump/doggie_jump_event.h"
#include "events/figure_skating/figure_skating_event.h"
#include "events/hippo_run/hippo_run_event.h"
#include "events/javelin_catch/javelin_event.h"
#include "events/kickboxing/kickboxing_event.h"
#include "events/maze3d/maze3d_event.h"
#include "events/roller_derby/derby_event.h"
#include "events/troubled_waters/swim_event.h"
#include "frontend/front_end.h"
#include "graphics/surface.h"
#include "net/net_session.h"
#include "platform/audio.h"
#include "platform/keyboard.h"
#include "screen/game_screen.h"
#include "shell/screen_factory.h"
#include "shell/shell.h"
#include "tests/support/event_harness.h"
#include "video/video_screen.h"

namespace fs = std::filesystem;

namespace {

const std::string kEarlyGameData = std::string(KEL_BINARY_DIR) + "/gamedata";

// Places and results that no event writes: what an event leaves of them
// after it is deleted shows.
constexpr int32_t kStalePlace = 7, kStaleResult = 12345;

// ---------------------------------------------------------------------------
// A championship taken up after FULL CONTACT FIGURE SKATING, through the
// real shell, shop and cut-scene, whose 3D MAZE is ended by the typed code
// in its intro.

// The skating event's places and results, as the saved game holds them.
constexpr int32_t kSkatingPlace[4] = {3, 2, 1, 0};
constexpr int32_t kSkatingResult[4] = {40, 70, 90, 140};
constexpr int32_t kAwardPoints[4] = {10, 6, 3, 1};  // by place
// What every athlete has in the maze before he scores.
constexpr int32_t kMazeStartPoints = 200;

int g_menusShown = 0;

// The main menu once starts the game, then quits.
class MenuThenQuit : public GameScreen {
 public:
  MenuThenQuit() : GameScreen(0) {
    if (g_netSession) g_netSession->Close();
  }
  int Run() override { return g_menusShown++ == 0 ? 1 : -1; }
};

// The new-game screen at once "loads" a game saved in the shop after event 6.
class LoadedAfterSkating : public GameScreen {
 public:
  LoadedAfterSkating() : GameScreen(0) {
    for (int i = 0; i < kMaxPlayers; ++i) {
      PlayerRecord& p = g_players[i];
      p = PlayerRecord{};
      InitPlayerRecord(&p, i);
      String name;
      name.LoadString(10120 + i);
      SetPlayerName(&p, name.c_str());
      p.country = i;
      p.human = 0;
      p.place = kSkatingPlace[i];
      p.result = kSkatingResult[i];
    }
    g_playMode = 0;
    g_eventIndex = 6;
    g_trainingEvent = 0;
    g_localPlayers[0] = 0;
    g_localPlayers[1] = 1;
    g_localPlayers[2] = 4242;
    if (g_netSession) {
      g_netSession->SelectProvider(0, 0);
      g_netSession->AddLocalPlayer(g_players[0].name, 0);
    }
  }
  int Run() override { return 2; }  // a loaded game goes to the shop
};

class EarlyEndShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kEarlyGameData + "/data/maze/final1.rce")) << "made by the gamedata target";
    dir_ = fs::path(KEL_BINARY_DIR) / "test-home" / "early-end";
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "data");
    setenv("KELVANTHROP_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("KELVANTHROP_DATA_ROOT", kEarlyGameData.c_str(), 1);
    RegSetStorePath((dir_ / "config" / "settings.ini").string());
    // The silent mixer follows the virtual clock (a sound card would play
    // every wait out in real time).
    AudioSetBackend(AudioBackend::kNull);
    oldClock_ = SetClock(&clock_);
  }
  void TearDown() override {
    ShellShutdown();
    ClearScreenRegistrations();
    SetClock(oldClock_);
    RegSetStorePath("");
    AudioSetBackend(AudioBackend::kAuto);
    unsetenv("KELVANTHROP_DATA_ROOT");
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // One frame of the program; a person skips the shop and the cut-scene
  // (Up selects the shop's exit, Return takes it).
  void Frame() {
    if (g_shellState == kShellShop || g_shellState == kShellCutScene) {
      const int f = frames_ % 12;
      if (f == 2) KeyboardKeyDown(kVkUp, false);
      if (f == 3) KeyboardKeyUp(kVkUp);
      if (f == 7) KeyboardKeyDown(kVkReturn, false);
      if (f == 8) KeyboardKeyUp(kVkReturn);
    }
    const uint32_t before = TimeGetTime();
    ShellRunFrame();
    if (TimeGetTime() == before) clock_.Advance(10);
    ++frames_;
  }

  fs::path dir_;
  VirtualClock clock_{1};
  Clock* oldClock_ = nullptr;
  int frames_ = 0;
};

TEST_F(EarlyEndShell, AMazeEndedInItsIntroGivesItsOwnPlacesToTheShop) {
  ClearScreenRegistrations();
  RegisterVideoScreens();
  RegisterFrontEndScreens();
  RegisterMaze3DEvent();
  RegisterMainMenuScreen([] { return new MenuThenQuit(); });
  RegisterNewGameScreen([] { return new LoadedAfterSkating(); });
  RegisterTrainingChoice([] { return 0; });
  g_menusShown = 0;
  ASSERT_TRUE(ShellStartup());

  // The intro cut-scenes, the menu, the loaded game: the shop after skating.
  for (int i = 0; i < 20000 && g_shellState != kShellShop; ++i) {
    if (g_shellState == kShellIntro1 || g_shellState == kShellIntro2) {
      KeyboardKeyDown(kVkReturn, false);
      Frame();
      KeyboardKeyUp(kVkReturn);
    }
    Frame();
  }
  ASSERT_EQ(g_shellState, kShellShop);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_players[i].points, kAwardPoints[kSkatingPlace[i]]) << i;
  EXPECT_EQ(RegReadInt(kRegHallOfFame, "Rec6", -1), kSkatingResult[3]);

  // Through the shop and the cut-scene to the maze, a few frames into its intro.
  for (int i = 0; i < 20000 && !(g_shellState == kShellEvent && g_currentScreen); ++i) Frame();
  ASSERT_EQ(g_shellState, kShellEvent);
  ASSERT_EQ(g_eventIndex, 7);
  auto* maze = dynamic_cast<MazeEventScreen*>(g_currentScreen);
  ASSERT_NE(maze, nullptr);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(g_currentScreen, maze);
  ASSERT_FALSE(maze->playing()) << "still in the intro";

  // "JUMP AHEAD" on the command line: the shell deletes the maze at once.
  TypeCommand(*g_currentScreen, "jump ahead");
  ASSERT_STREQ(g_currentScreen->GetCommandText(), "JUMP AHEAD");
  Frame();
  ASSERT_EQ(g_shellState, kShellShop);

  // Nobody scored in the maze: everybody has the points he starts with, so
  // its places are the slots' order and its result those points. The
  // skating event's awards came once, the maze's once, and the maze's
  // record is the maze's winner's.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_players[i].place, i);
    EXPECT_EQ(g_players[i].result, kMazeStartPoints);
    EXPECT_EQ(g_players[i].points, kAwardPoints[kSkatingPlace[i]] + kAwardPoints[i]);
  }
  EXPECT_EQ(RegReadInt(kRegHallOfFame, "Rec7", -1), kMazeStartPoints) << "skating points taken for maze points";
  char holder[32] = {};
  ASSERT_TRUE(RegReadString(kRegHallOfFame, "Rec7Name", holder, sizeof holder));
  EXPECT_STREQ(holder, g_players[0].name);
}

// ---------------------------------------------------------------------------
// Every event, ended in its title in each way that applies.

struct EarlyEndEvent {
  const char* name;
  int number;
  std::function<GameScreen*()> make;
  std::vector<std::pair<void*, size_t>> (*globals)();
  bool split = false;  // two people on one machine: never over the network
};

// The rows' names, for the tests' names and messages.
void PrintTo(const EarlyEndEvent& e, std::ostream* os) { *os << e.name; }

const EarlyEndEvent kEarlyEndEvents[] = {
    {"ComputerThrow", 1, [] { return static_cast<GameScreen*>(new ComputerThrowEvent()); },
     ComputerThrowInstanceGlobals},
    {"Climbing", 2, [] { return static_cast<GameScreen*>(new ClimbingEvent()); }, ClimbingInstanceGlobals},
    {"HippoRun", 3, [] { return static_cast<GameScreen*>(new HippoRunEvent()); }, HippoRunInstanceGlobals},
    {"DoggieJump", 4, [] { return static_cast<GameScreen*>(new DoggieJumpEvent()); }, DoggieJumpInstanceGlobals},
    {"TroubledWaters", 5, [] { return static_cast<GameScreen*>(new swim::SwimEvent()); }, swim::SwimInstanceGlobals},
    {"FigureSkating", 6, [] { return static_cast<GameScreen*>(new FigureSkatingEvent()); },
     FigureSkatingInstanceGlobals},
    {"Maze", 7, [] { return static_cast<GameScreen*>(new Maze3DEvent()); }, Maze3DInstanceGlobals},
    {"MazeSplit", 7, [] { return static_cast<GameScreen*>(new Maze3DSplitEvent()); }, Maze3DInstanceGlobals, true},
    {"Kickboxing", 8, [] { return static_cast<GameScreen*>(new kick::KickboxingEvent()); },
     kick::KickboxingInstanceGlobals},
    {"JavelinCatch", 9, [] { return static_cast<GameScreen*>(new jc::JavelinEvent()); }, jc::JavelinInstanceGlobals},
    {"RollerDerby", 10, [] { return static_cast<GameScreen*>(new derby::RollerDerbyEvent()); },
     derby::DerbyInstanceGlobals},
};

class EarlyEnd : public ::testing::TestWithParam<EarlyEndEvent> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kEarlyGameData + "/data/maze/final1.rce")) << "made by the gamedata target";
    setenv("KELVANTHROP_DATA_ROOT", kEarlyGameData.c_str(), 1);
  }
  void TearDown() override { unsetenv("KELVANTHROP_DATA_ROOT"); }

  HarnessOptions Options() const {
    const EarlyEndEvent& e = GetParam();
    HarnessOptions o;
    o.make = e.make;
    o.eventIndex = e.number;
    o.playMode = e.split ? 1 : 0;
    o.instanceGlobals = e.globals();
    o.players = ComputerFixtures();
    o.players[0] = FixturePlayer(4, true, "ANNA");
    o.players[1] = FixturePlayer(5, true, "BORIS");
    for (PlayerRecord& p : o.players) {
      p.place = kStalePlace;
      p.result = kStaleResult;
    }
    return o;
  }

  // Every record holds a place of this event, and its winner (whose result
  // the records of the hall of fame compare) a result of this event.
  static void ExpectOwnPlaces(const std::array<PlayerRecord, 4>& records) {
    int winner = -1;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(records[i].place, 0);
      EXPECT_LE(records[i].place, 3);
      if (records[i].place == 0 && winner < 0) winner = i;
    }
    ASSERT_GE(winner, 0) << "nobody first";
    EXPECT_NE(records[winner].result, kStaleResult) << "the winner's result is the event before's";
  }
};

TEST_P(EarlyEnd, ItsPlacesStandWhateverWayItEndsInItsTitle) {
  {
    SCOPED_TRACE("the end code on one machine in the first frame");
    HarnessOptions o = Options();
    o.maxFrames = 1;  // then the screen is deleted, as the shell does
    HarnessRun run = RunEventHarness(o);
    ASSERT_TRUE(run.machines[0].built);
    ExpectOwnPlaces(run.machines[0].players);
  }
  if (GetParam().split) return;
  {
    SCOPED_TRACE("another machine's end in the first frame");
    HarnessOptions o = Options();
    o.machines = 2;
    o.maxFrames = 200;
    o.onFrame = [](int machine, int frame, GameScreen* screen) {
      if (machine == 1 && frame == 0) { EXPECT_TRUE(screen->RequestEventEnd()); }
    };
    HarnessRun run = RunEventHarness(o);
    for (int m = 0; m < 2; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(run.machines[m].result, 1);
      ExpectOwnPlaces(run.machines[m].players);
    }
    ExpectSameRecords(run);
  }
  {
    SCOPED_TRACE("a machine left in the first frames, the other ended by the code");
    HarnessOptions o = Options();
    o.machines = 2;
    o.maxFrames = 30;
    o.leaveAfterFrames = {0, 2};
    HarnessRun run = RunEventHarness(o);
    EXPECT_TRUE(run.machines[1].left);
    ExpectOwnPlaces(run.machines[0].players);
  }
}

INSTANTIATE_TEST_SUITE_P(Events, EarlyEnd, ::testing::ValuesIn(kEarlyEndEvents),
                         [](const ::testing::TestParamInfo<EarlyEndEvent>& info) { return info.param.name; });

}  // namespace
