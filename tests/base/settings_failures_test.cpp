// Why a write of the settings store failed, in the words the player reads:
// what stands in the way, not the system's name for it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/debug.h"
#include "base/registry.h"

namespace fs = std::filesystem;

namespace {

class SettingsFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kel_failures_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    oldSink_ = SetDebugSink([](const std::string&) {});
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
  }
  void TearDown() override {
    ::setenv("HOME", oldHome_.c_str(), 1);
    SetDebugSink(oldSink_);
    RegSetStorePath("");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  DebugSink oldSink_;
  std::string oldHome_;
};

TEST_F(SettingsFailures, EachFailureSaysWhatStandsInTheWay) {
  struct Case {
    const char* what;
    fs::path store;
    void (*make)(const fs::path& store);
    const char* reason;
  } cases[] = {
      {"a folder where the file goes", dir_ / "a" / "settings.ini",
       [](const fs::path& s) { fs::create_directories(s / "inside"); }, "a folder stands where the file goes"},
      {"a file where its folder goes", dir_ / "b" / "settings.ini",
       [](const fs::path& s) {
         fs::create_directories(s.parent_path().parent_path());
         std::ofstream(s.parent_path()) << "x";
       },
       "a file stands where a folder goes"},
      {"a FIFO where the file goes", dir_ / "c" / "settings.ini",
       [](const fs::path& s) {
         fs::create_directories(s.parent_path());
         ASSERT_EQ(::mkfifo(s.c_str(), 0600), 0);
       },
       "the file there cannot be read,\nnot a regular file"},
      {"a link into a folder that is not there", dir_ / "d" / "settings.ini",
       [](const fs::path& s) {
         fs::create_directories(s.parent_path());
         fs::create_symlink("gone/kel.ini", s);
       },
       "it is a link into a folder that does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(c.store);
    RegSetStorePath(c.store.string());
    EXPECT_TRUE(RegLastWriteFailure().path.empty()) << "a new store starts with no failure";
    EXPECT_FALSE(RegWriteInt(kRegConfig, "VOLUME", 3));
    const RegWriteFailure failure = RegLastWriteFailure();
    EXPECT_EQ(failure.path, c.store.string());
    EXPECT_EQ(failure.reason, c.reason);
  }
  // A later write that succeeds does not take back what the player must be
  // told of the one that failed.
  RegSetStorePath((dir_ / "a" / "settings.ini").string());
  EXPECT_FALSE(RegWriteInt(kRegConfig, "VOLUME", 3));
  EXPECT_FALSE(RegWriteInt(kRegConfig, "VOLUME", 3)) << "the same failure again";
  EXPECT_EQ(RegLastWriteFailure().reason, "a folder stands where the file goes");
}

// The message names the reason and the file, the player's home as "~".
TEST_F(SettingsFailures, TheMessageNamesReasonAndFile) {
  ::setenv("HOME", dir_.c_str(), 1);
  const RegWriteFailure inHome{(dir_ / ".config" / "kelvanthrop" / "settings.ini").string(), "the disk is full"};
  EXPECT_EQ(inHome.Tell("Not saved ({REASON}): {FILE}"), "Not saved (the disk is full): ~/.config/kelvanthrop/settings.ini");
  // A folder beside the home whose name begins the same is not in it.
  const RegWriteFailure beside{dir_.string() + "-other/settings.ini", "no permission"};
  EXPECT_EQ(beside.Tell("{FILE}: {REASON}."), dir_.string() + "-other/settings.ini: no permission.");
}

}  // namespace
