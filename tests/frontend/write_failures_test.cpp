// The settings file (which also holds the hall of fame) that cannot be
// written: a folder where it goes, a file where its folder goes, a full
// disk. The player is told in the game, with the file and the reason; the
// old file stays as it was; a record that could not be kept is announced as
// this game's, never as kept.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/player_records.h"
#include "base/registry.h"
#include "frontend/ending_screen.h"
#include "frontend/hall_of_fame.h"
#include "frontend/shop_screen.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "screen/config.h"
#include "screen/event_records.h"
#include "screen/game_screen.h"
#include "shell/screen_factory.h"
#include "shell/shell.h"
#include "test_env.h"
#include "tests/support/full_disk.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Without the blanks: a message wrapped over several lines (a long path may
// be cut anywhere) compares whole.
std::string Solid(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// What the screen's message lines say, in order.
std::string Said(const GameScreen& screen) {
  std::string all;
  for (int i = 0; i < kMessageLines; ++i) all += screen.GetMessageLine(i).text;
  return all;
}

std::string BoxesSaid() {
  std::string all;
  for (const RecordedMessageBox& b : RecordedMessageBoxes()) all += b.text + "\n";
  return all;
}

// The first event just played: the first player, a person, won it with 100
// (1.00 m); nobody else placed.
void WonTheFirstEvent() {
  g_playMode = 0;
  g_eventIndex = 1;
  g_trainingEvent = 0;
  for (int i = 0; i < 4; ++i) {
    PlayerRecord& p = g_players[i];
    std::memset(&p, 0, sizeof p);
    InitPlayerRecord(&p, i);
    p.human = i == 0;
    SetPlayerName(&p, i == 0 ? "FIRST" : "CPU");
    p.place = i;
    p.result = i == 0 ? 100 : 0;
    p.points = 40 - i;
  }
  g_localPlayers[0] = 0;
  g_localPlayers[1] = -1;
}

class WriteFailures : public ::testing::Test {
 protected:
  WriteFailures() : dirs_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  void SetUp() override {
    old_ = SetClock(&clock_);
    const std::string data = std::string(KEL_BINARY_DIR) + "/gamedata";
    if (fs::exists(data)) ::setenv("KELVANTHROP_DATA_ROOT", data.c_str(), 1);
    RegWriteString(kRegConfig, "SAVEGAMEPATH", (dirs_.saves().string() + "/").c_str());
    ASSERT_TRUE(ShellCreateServices());
    servicesUp_ = true;
    ResetKeyboardState();
    ClearRecordedMessageBoxes();
    g_hallOfFame = new HallOfFameTopFive();
  }
  void TearDown() override {
    screen_.reset();
    delete g_hallOfFame;
    g_hallOfFame = nullptr;
    if (servicesUp_) ShellDestroyServices();
    ClearScreenRegistrations();
    ClearRecordedMessageBoxes();
    ::unsetenv("KELVANTHROP_DATA_ROOT");
    SetClock(old_);
  }
  // The settings written back as the game ends, told as they would be.
  void ShutDown() {
    screen_.reset();
    ShellDestroyServices();
    servicesUp_ = false;
  }
  template <typename T, typename... A>
  T* Make(A... a) {
    T* s = new T(a...);
    screen_.reset(s);
    return s;
  }

  ScopedFrontEndDirs dirs_;
  VirtualClock clock_{5000};
  Clock* old_ = nullptr;
  std::unique_ptr<GameScreen> screen_;
  bool servicesUp_ = false;
};

// Something in the way of the settings file: the shop still announces the
// winner's record (it is this game's), says it was not saved, where and
// why, and reports it as not kept; the settings written as the game ends
// say so too, in a box; nothing in the way is changed.
TEST_F(WriteFailures, ARecordThatCannotBeWrittenIsToldAndNotKept) {
  const fs::path blocker = dirs_.dir() / "blocker";
  struct Case {
    const char* what;
    fs::path store;
    const char* reason;
  } cases[] = {
      {"a folder where the settings file goes", dirs_.dir() / "in-the-way" / "settings.ini",
       "a folder stands where the file goes"},
      {"a file where the settings folder goes", blocker / "settings.ini", "a file stands where a folder goes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dirs_.dir() / "in-the-way");
    fs::remove_all(blocker);
    if (c.store.parent_path() == blocker) {
      std::ofstream(blocker) << "the player's own file";
    } else {
      fs::create_directories(c.store);
      std::ofstream(c.store / "inside") << "the player's own file";
    }
    RegSetStorePath(c.store.string());
    WonTheFirstEvent();
    ShopScreen* shop = Make<ShopScreen>();
    EXPECT_EQ(shop->RecordHolder(), 1) << "the record of this game is announced all the same";
    EXPECT_FALSE(shop->RecordKept());
    // The reason comes first: a long path may be cut at the screen's edge.
    const std::string told = Solid(Said(*shop));
    const std::string opening = Solid(std::string("This game's record was not saved (") + c.reason + "): ");
    EXPECT_EQ(told.substr(0, opening.size()), opening) << told;
    EXPECT_EQ(Solid(c.store.string()).rfind(told.substr(opening.size()), 0), 0u) << told << "\nnames no file";
    EXPECT_GE(told.size(), opening.size() + 40) << "the file is named no further than " << told;
    EXPECT_FALSE(RegHasValue(kRegHallOfFame, "Rec1"));
    // Shown for this run, with the note beside it on the board.
    EXPECT_STREQ(GetEventRecordText(1), "1.00 m");
    EXPECT_STREQ(GetEventRecordHolder(1), "FIRST");
    EXPECT_TRUE(EventRecordNotSaved(1));
    if (c.store.parent_path() == blocker) {
      EXPECT_EQ(FileText(blocker), "the player's own file");
    } else {
      EXPECT_TRUE(fs::is_directory(c.store));
      EXPECT_EQ(FileText(c.store / "inside"), "the player's own file");
    }
  }
  // The options changed in the game cannot be kept either: told as the game
  // ends, once, in a box.
  ShutDown();
  EXPECT_EQ(BoxesSaid(), "The settings were not saved\n(a file stands where a folder goes):\n" +
                             (blocker / "settings.ini").string() + "\n");
  EXPECT_EQ(FileText(blocker), "the player's own file");
}

// A setting changed in play (the volume, from the options overlay) that
// cannot be written is told at once, in a box, and only once a run however
// often it changes; at the end the same failure is not told again.
TEST_F(WriteFailures, ASettingChangedInPlayIsToldOnce) {
  const fs::path store = dirs_.dir() / "in-the-way" / "settings.ini";
  fs::create_directories(store);
  RegSetStorePath(store.string());
  for (int volume : {3, 4, 5}) SetVolumeOption(volume);
  const std::string told =
      "The settings were not saved\n(a folder stands where the file goes):\n" + store.string() + "\n";
  EXPECT_EQ(BoxesSaid(), told);
  EXPECT_EQ(g_volume, 5) << "the game goes on with the player's choice";
  ShutDown();
  EXPECT_EQ(BoxesSaid(), told);
  EXPECT_TRUE(fs::is_directory(store));
}

// A record this run could not write is the one the next games of the run
// must beat; once one is written, the store's is shown again.
TEST_F(WriteFailures, ThisRunsRecordIsTheOneToBeatUntilOneIsWritten) {
  const fs::path store = dirs_.dir() / "in-the-way" / "settings.ini";
  fs::create_directories(store);
  RegSetStorePath(store.string());
  struct Game {
    int result;
    bool mended;  // the folder taken away before the game
    int holder;
    bool kept;
    const char* shown;
    bool notSaved;
  } games[] = {
      {100, false, 1, false, "1.00 m", true},
      {90, false, 0, false, "1.00 m", true},   // beats nothing this run has seen
      {120, false, 1, false, "1.20 m", true},
      {110, true, 0, false, "1.20 m", true},   // the store could take it, but it is no record
      {130, true, 1, true, "1.30 m", false},
  };
  for (const Game& g : games) {
    SCOPED_TRACE(g.result);
    if (g.mended) fs::remove_all(store);
    WonTheFirstEvent();
    g_players[0].result = g.result;
    ShopScreen* shop = Make<ShopScreen>();
    EXPECT_EQ(shop->RecordHolder(), g.holder);
    EXPECT_EQ(shop->RecordKept(), g.kept);
    EXPECT_STREQ(GetEventRecordText(1), g.shown);
    EXPECT_EQ(EventRecordNotSaved(1), g.notSaved);
    screen_.reset();
  }
  EXPECT_EQ(RegReadInt(kRegHallOfFame, "Rec1", -1), 130);
}

// The same shop with a settings file it can write: the record is kept and
// nothing is told.
TEST_F(WriteFailures, AKeptRecordIsToldNothing) {
  WonTheFirstEvent();
  ShopScreen* shop = Make<ShopScreen>();
  EXPECT_EQ(shop->RecordHolder(), 1);
  EXPECT_TRUE(shop->RecordKept());
  EXPECT_EQ(Said(*shop), "");
  EXPECT_STREQ(GetEventRecordText(1), "1.00 m");
  EXPECT_FALSE(EventRecordNotSaved(1));
  ShutDown();
  EXPECT_EQ(BoxesSaid(), "");
}

// The closing ceremony enters the people's points into the top five: when
// they cannot be written the board still shows them for this run, and the
// player is told they were not saved, where and why.
TEST_F(WriteFailures, TopFiveThatCannotBeWrittenIsTold) {
  const fs::path store = dirs_.dir() / "in-the-way" / "settings.ini";
  fs::create_directories(store);
  RegSetStorePath(store.string());
  WonTheFirstEvent();
  Make<EndingScreen>(1);
  EXPECT_STREQ(g_hallOfFameTopFive[0].name, "FIRST");
  EXPECT_EQ(g_hallOfFameTopFive[0].points, 40);
  EXPECT_TRUE(g_hallOfFameTopFive[0].notSaved) << "the board has no note for it";
  EXPECT_EQ(BoxesSaid(),
            "The hall of fame was not saved\n(a folder stands where the file goes):\n" + store.string() + "\n");
  EXPECT_TRUE(fs::is_directory(store));
  // Mended, a better result later in the run moves the unsaved place down
  // and writes it there: then it is saved, and its note goes.
  fs::remove_all(store);
  bool saved = false;
  EXPECT_EQ(g_hallOfFame->Insert("LATER", 60, &saved), 1);
  EXPECT_TRUE(saved);
  EXPECT_FALSE(g_hallOfFameTopFive[0].notSaved);
  EXPECT_FALSE(g_hallOfFameTopFive[1].notSaved);
  char name[16];
  ASSERT_TRUE(RegReadString(kRegHallOfFame, "PlayerName2", name, sizeof name));
  EXPECT_STREQ(name, "FIRST");
}

// A full disk (a small tmpfs of the test's own): the record is told as not
// saved because the disk is full, the old file keeps every byte and its old
// record, and the settings at the end are told the same way.
TEST_F(WriteFailures, OnAFullDiskTheOldFileStays) {
  const std::string disk = FullDiskFolder();
  if (disk.empty()) {
    std::string why;
    const int status = RerunOnFullDisk(&why);
    if (status < 0) GTEST_SKIP() << why;
    EXPECT_EQ(status, 0) << "the run on the full disk failed (its output is above)";
    return;
  }
  const fs::path store = fs::path(disk) / "settings.ini";
  const std::string before = "; the player's notes\n[HALLOFFAME]\nRec1=50\nRec1Name=OLDTIMER\n";
  std::ofstream(store, std::ios::binary) << before;
  RegSetStorePath(store.string());
  ASSERT_STREQ(GetEventRecordText(1), "0.50 m");
  ASSERT_TRUE(FillDisk(disk));
  WonTheFirstEvent();
  ShopScreen* shop = Make<ShopScreen>();
  EXPECT_EQ(shop->RecordHolder(), 1);
  EXPECT_FALSE(shop->RecordKept());
  EXPECT_EQ(Solid(Said(*shop)), Solid("This game's record was not saved (the disk is full): " + store.string()));
  EXPECT_EQ(FileText(store), before);
  EXPECT_EQ(RegReadInt(kRegHallOfFame, "Rec1", -1), 50);
  EXPECT_STREQ(GetEventRecordText(1), "1.00 m") << "this run shows its own record";
  EXPECT_TRUE(EventRecordNotSaved(1));
  ShutDown();
  EXPECT_EQ(BoxesSaid(), "The settings were not saved\n(the disk is full):\n" + store.string() + "\n");
  EXPECT_EQ(FileText(store), before);
  for (const fs::directory_entry& e : fs::directory_iterator(disk))
    EXPECT_TRUE(e.path() == store || e.path().filename() == "filler") << "left behind: " << e.path();
}

}  // namespace

