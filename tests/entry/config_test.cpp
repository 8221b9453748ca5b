// Configuration and controls on the settings store: defaults on an empty
// store, round trips, and unusable stored values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/paths.h"
#include "base/registry.h"
#include "graphics/sprite.h"
#include "input/input.h"
#include "platform/mixer.h"
#include "screen/config.h"

namespace {

// Each test gets its own directory under the build tree, named by process id, with an empty
// settings file and both data roots pointed inside it, so every default path can be predicted:
// dir_/root/... for the program, data and video, dir_/xdg/kelvanthrop/ for saves.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string(KEL_BINARY_DIR) + "/test-home/entry-config-" + std::to_string(::getpid());
    ::mkdir(dir_.c_str(), 0755);
    store_ = dir_ + "/settings.ini";
    // Removing any leftover file before pointing the store at it makes each test start from an
    // empty store; mkdir failing on an existing directory is ignored.
    std::remove(store_.c_str());
    RegSetStorePath(store_);
    ::setenv("KELVANTHROP_DATA_ROOT", (dir_ + "/root").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
    // Pinning low memory off keeps results independent of the machine; TearDown's -1 hands the
    // choice back to the physical size and environment, as the last test shows.
    OverrideLowMemory(0);
    ResetControlsToDefaults();
  }
  void TearDown() override {
    RegSetStorePath("");
    ::unsetenv("KELVANTHROP_DATA_ROOT");
    OverrideLowMemory(-1);
    // Resetting the globals keeps a later test in this process from inheriting values loaded here.
    ResetConfigurationDefaults();
    ResetControlsToDefaults();
    // On failure the directory and its settings file are kept for inspection.
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::string store_;
};

TEST_F(ConfigTest, EmptyStoreGivesAPlayableFreshInstall) {
  LoadConfiguration();
  LoadControls();
  EXPECT_EQ(std::string(g_exePath.c_str()), dir_ + "/root/program/");
  EXPECT_EQ(std::string(g_dataPath.c_str()), dir_ + "/root/data/");
  EXPECT_EQ(std::string(g_videoPath.c_str()), dir_ + "/root/video/");
  EXPECT_EQ(std::string(g_saveGamePath.c_str()), dir_ + "/xdg/kelvanthrop/");
  struct stat st;
  // LoadConfiguration itself creates the save-game directory when it falls back to the default.
  EXPECT_EQ(::stat(g_saveGamePath.c_str(), &st), 0) << "save-game directory made";
  EXPECT_GT(g_volume, 0) << "a fresh install must be audible";
  EXPECT_LE(g_volume, kVolumeSteps);
  EXPECT_EQ(g_mazeFloor, 0);
  EXPECT_EQ(g_mazeFloorPending, 0);
  EXPECT_EQ(g_ddEmulation, 0);
  // With DDEMULATION stored as 1 the stored-values test expects 0x20 instead, so this flag word
  // changes with emulation.
  EXPECT_EQ(g_spriteLoadFlags, 0x28u);
  EXPECT_EQ(g_controlModes[0], kControlKeys1);
  EXPECT_EQ(g_controlModes[1], kControlKeys2);
  for (int k = 0; k < kKeySetSize; ++k) EXPECT_EQ(g_keySets[1][k], kDefaultKeySets[1][k]);

  // The mixer takes its gains from the configured volume, so both channels must be above zero
  // after a default load.
  ApplyConfiguredMixerVolumes();
  EXPECT_GT(MixerGetMasterGain(0), 0.0f);
  EXPECT_GT(MixerGetMasterGain(1), 0.0f);
}

TEST_F(ConfigTest, OptionsAndControlsRoundTripThroughTheStore) {
  LoadConfiguration();
  g_highColorVideo = 0;
  g_fullScreenVideo = 0;
  g_interlacedVideo = 1;
  g_highDetail = 0;
  g_bigViewport = 0;
  g_mazeFloor = 1;
  SetVolumeOption(3);
  g_controlModes[0] = kControlJoy2;
  g_controlModes[1] = kControlKeys1;
  int32_t keys[kKeySetSize] = {'I', 'K', 'J', 'L', 'U', 'O'};
  for (int k = 0; k < kKeySetSize; ++k) g_keySets[1][k] = keys[k];
  int32_t joy[kJoyConfigSize] = {35, 34, 33, 32, 31, 30, 4};
  for (int i = 0; i < kJoyConfigSize; ++i) g_joystickConfig2[i] = joy[i];
  ASSERT_TRUE(SaveConfiguration());
  ASSERT_TRUE(SaveControls());

  // Resetting between save and load means every expectation below can pass only if the value came
  // back from the file.
  ResetConfigurationDefaults();
  ResetControlsToDefaults();
  LoadConfiguration();
  LoadControls();
  EXPECT_EQ(g_highColorVideo, 0);
  EXPECT_EQ(g_fullScreenVideo, 0);
  EXPECT_EQ(g_interlacedVideo, 1);
  EXPECT_EQ(g_highDetail, 0);
  EXPECT_EQ(g_bigViewport, 0);
  EXPECT_EQ(g_mazeFloor, 1);
  EXPECT_EQ(g_volume, 3);
  EXPECT_EQ(g_controlModes[0], kControlJoy2);
  EXPECT_EQ(g_controlModes[1], kControlKeys1);
  for (int k = 0; k < kKeySetSize; ++k) EXPECT_EQ(g_keySets[1][k], keys[k]);
  for (int i = 0; i < kJoyConfigSize; ++i) EXPECT_EQ(g_joystickConfig2[i], joy[i]);
  // Reading raw keys pins the store layout: joy[6] = 4 lands under JOY2START, and keys[5] = 'O'
  // under KEY2A2.
  EXPECT_EQ(RegReadInt(kRegConfig, "JOY2START", -1), 4);
  EXPECT_EQ(RegReadInt(kRegConfig, "KEY2A2", -1), 'O');
}

TEST_F(ConfigTest, PendingMazeFloorIsNeverStored) {
  LoadConfiguration();
  g_mazeFloor = 1;
  g_mazeFloorPending = 1;  // a maze has not applied the change yet
  ASSERT_TRUE(SaveConfiguration());
  // The -5 default tells a missing key apart; the saved value is the floor itself, 1, whatever is
  // pending.
  EXPECT_EQ(RegReadInt(kRegConfig, "MAZEFLOOR", -5), 1);
  // A store written by the old habit of parking -1 there reads as the default.
  RegWriteInt(kRegConfig, "MAZEFLOOR", -1);
  LoadConfiguration();
  // A stored -1 loads as floor 0 and leaves nothing pending.
  EXPECT_EQ(g_mazeFloor, 0);
  EXPECT_EQ(g_mazeFloorPending, 0);
}

TEST_F(ConfigTest, StoredDirectoriesAndFlagsAreTakenAndCheckedOnLoad) {
  RegWriteString(kRegConfig, "EXEPATH", "/opt/kel/program");  // no slash at the end
  RegWriteString(kRegConfig, "DATAPATH", "");                  // empty: default
  RegWriteString(kRegConfig, "SAVEGAMEPATH", (dir_ + "/mysaves/").c_str());
  RegWriteInt(kRegConfig, "DDEMULATION", 1);
  RegWriteInt(kRegConfig, "HIGHDETAIL", 7);        // not an on/off value
  RegWriteString(kRegConfig, "BIGVIEWPORT", "yes");  // not a number
  RegWriteInt(kRegConfig, "VOLUME", 4000);         // beyond the scale
  // Expected results: the missing trailing slash is added, the empty DATAPATH falls back to the
  // root's data/, the 7 and the non-number both load as 1, DDEMULATION 1 also changes the sprite
  // flags, and 4000 becomes kDefaultVolume.
  LoadConfiguration();
  EXPECT_STREQ(g_exePath.c_str(), "/opt/kel/program/");
  EXPECT_EQ(std::string(g_dataPath.c_str()), dir_ + "/root/data/");
  EXPECT_EQ(std::string(g_saveGamePath.c_str()), dir_ + "/mysaves/");
  EXPECT_EQ(g_ddEmulation, 1);
  EXPECT_EQ(g_spriteLoadFlags, 0x20u);
  EXPECT_EQ(g_highDetail, 1);
  EXPECT_EQ(g_bigViewport, 1);
  EXPECT_EQ(g_volume, kDefaultVolume);

  // SetVolumeOption clamps to 0..kVolumeSteps, applies the gain at once (0 gives a gain of 0.0)
  // and writes the clamped value to the store, so 12 is stored as kVolumeSteps.
  SetVolumeOption(-3);
  EXPECT_EQ(g_volume, 0);
  EXPECT_EQ(MixerGetMasterGain(1), 0.0f);
  SetVolumeOption(12);
  EXPECT_EQ(g_volume, kVolumeSteps);
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), kVolumeSteps);
  ApplyConfiguredMixerVolumes();
  EXPECT_EQ(MixerGetMasterGain(1), 1.0f);
}

// The saves' folder the settings name counts only as an absolute path:
// a relative one (or one of another system, "C:\\...") is passed over for
// the default, and said so; back-slashes in an absolute one read as slashes.
TEST_F(ConfigTest, OnlyAnAbsoluteSaveGamePathIsTaken) {
  // Each case writes SAVEGAMEPATH, loads, and checks both the folder used and whether a
  // passed-over notice naming this store and key was given.
  const std::string fallback = dir_ + "/xdg/kelvanthrop/";
  struct Case {
    std::string value;
    std::string saves;
    bool told;
  } cases[] = {
      {"relsaves/", fallback, true},
      {"./saves", fallback, true},
      {"C:\\Games\\saves\\", fallback, true},
      {"", fallback, false},
      {dir_ + "/own\\saves\\", dir_ + "/own/saves/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    RegWriteString(kRegConfig, "SAVEGAMEPATH", c.value.c_str());
    LoadConfiguration();
    EXPECT_EQ(std::string(g_saveGamePath.c_str()), c.saves);
    bool told = false;
    for (const std::string& line : PassedOverFolderValues())
      told = told || line.find("SAVEGAMEPATH of " + store_ + " \"") == 0;
    EXPECT_EQ(told, c.told);
  }
}

// Every case writes a few values into a fresh store and loads the controls; the expectations say
// which mode each player ends up with and whether each key set was thrown back to its defaults.
TEST_F(ConfigTest, UnusableControlsFallBackToTheDefaultsOfTheirSet) {
  struct Case {
    const char* what;
    void (*write)();
    int32_t mode1, mode2;
    bool set1Default, set2Default;
  } cases[] = {
      {"unknown modes", [] { RegWriteInt(kRegConfig, "PLAYER1CONTROL", 5);
                             RegWriteInt(kRegConfig, "PLAYER2CONTROL", -2); },
       kControlKeys1, kControlKeys2, true, true},
      {"both players on one mode", [] { RegWriteInt(kRegConfig, "PLAYER1CONTROL", 11);
                                        // Player 1 keeps the stored 11 as kControlJoy2; player 2,
                                        // clashing with it, falls back to key set 2.
                                        RegWriteInt(kRegConfig, "PLAYER2CONTROL", 11); },
       kControlJoy2, kControlKeys2, true, true},
      {"key set 2 on player 1", [] { RegWriteInt(kRegConfig, "PLAYER1CONTROL", 1);
                                     // Both asking for key set 2 ends with player 1 on it and
                                     // player 2 moved to key set 1.
                                     RegWriteInt(kRegConfig, "PLAYER2CONTROL", 1); },
       kControlKeys2, kControlKeys1, true, true},
      {"a key out of range", [] { RegWriteInt(kRegConfig, "KEY1U", 0x1FF); },
       kControlKeys1, kControlKeys2, true, true},
      {"a mouse button as key", [] { RegWriteInt(kRegConfig, "KEY2A1", 1); },
       kControlKeys1, kControlKeys2, true, true},
      {"a key twice in a set", [] { RegWriteInt(kRegConfig, "KEY2U", 'A'); },
       kControlKeys1, kControlKeys2, true, true},
      {"a key in both sets", [] { RegWriteInt(kRegConfig, "KEY1U", 'K');
                                  // A key found in both sets costs only set 2 its bindings; set 1
                                  // keeps 'K'.
                                  RegWriteInt(kRegConfig, "KEY2U", 'K'); },
       kControlKeys1, kControlKeys2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(store_.c_str());
    // Removing the file and pointing the store at it again clears the previous case's writes.
    RegSetStorePath(store_);
    c.write();
    LoadControls();
    EXPECT_EQ(g_controlModes[0], c.mode1);
    EXPECT_EQ(g_controlModes[1], c.mode2);
    // Whatever was stored, the two players never end up sharing a mode.
    EXPECT_NE(g_controlModes[0], g_controlModes[1]);
    bool set1Default = true, set2Default = true;
    for (int k = 0; k < kKeySetSize; ++k) {
      set1Default &= g_keySets[0][k] == kDefaultKeySets[0][k];
      set2Default &= g_keySets[1][k] == kDefaultKeySets[1][k];
    }
    EXPECT_EQ(set1Default, c.set1Default);
    EXPECT_EQ(set2Default, c.set2Default);
  }
  // A joystick set-up with a button out of range or twice: defaults.
  for (int bad : {3, 36, 5}) {
    std::remove(store_.c_str());
    RegSetStorePath(store_);
    RegWriteInt(kRegConfig, "JOY1B1", 5);
    RegWriteInt(kRegConfig, "JOY1B2", bad);
    LoadControls();
    for (int i = 0; i < kJoyConfigSize; ++i)
      EXPECT_EQ(g_joystickConfig1[i], kDefaultJoystickConfig[i]) << bad;
  }
}

TEST_F(ConfigTest, LowMemoryFollowsThePhysicalSizeUnlessOverridden) {
  // The boundary is 15728640 bytes: one byte less counts as low memory, exactly that much does
  // not.
  EXPECT_TRUE(IsLowMemory(15728640 - 1));
  EXPECT_FALSE(IsLowMemory(15728640));
  OverrideLowMemory(1);
  LoadConfiguration();
  EXPECT_EQ(g_lowMemory, 1);
  OverrideLowMemory(-1);
  ::setenv("KELVANTHROP_LOW_MEMORY", "1", 1);
  LoadConfiguration();
  EXPECT_EQ(g_lowMemory, 1);
  ::unsetenv("KELVANTHROP_LOW_MEMORY");
  LoadConfiguration();
  EXPECT_EQ(g_lowMemory, 0) << "any machine running these tests has more than 15 MB";
}

}  // namespace
