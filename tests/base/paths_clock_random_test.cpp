#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/clock.h"
#include "base/paths.h"
#include "base/random.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

TEST(Paths, ResolvesMixedCaseAndBackslashes) {
  const fs::path root = OwnTempFolder("kel_paths_test");
  ASSERT_FALSE(root.empty());
  fs::create_directories(root / "menu" / "txt");
  std::ofstream(root / "menu" / "txt" / "genhelp.txt") << "x";

  std::string dir = root.string() + "/";
  std::string want = (root / "menu" / "txt" / "genhelp.txt").string();
  EXPECT_EQ(ResolvePath(dir + "Menu\\TXT\\genHelp.txt"), want);
  EXPECT_TRUE(FileExists(dir + "MENU\\txt\\GENHELP.TXT"));
  EXPECT_FALSE(FileExists(dir + "menu\\txt\\missing.txt"));
  EXPECT_FALSE(FileExists(dir + "menu\\txt"));  // a directory is not a file
  EXPECT_EQ(ResolvePath(dir + "nope\\a.txt"), dir + "nope/a.txt");
  fs::remove_all(root);
}

// Only an absolute path is a base folder; anything else (relative, empty,
// unset) gives the default under the home folder. HOME is the home folder
// only when it is an absolute path; else the password database's home is,
// and without either there is no folder at all, never the working folder.
TEST(Paths, XdgBaseFoldersAreAbsoluteOrTheDefault) {
  const char* oldVar = std::getenv("KEL_TEST_XDG");
  const char* oldHome = std::getenv("HOME");
  const std::string savedVar = oldVar ? oldVar : "", savedHome = oldHome ? oldHome : "";
  const passwd* pw = ::getpwuid(::geteuid());
  // The home this user's entry gives, where it is an absolute path.
  const std::string pwHome = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
  auto underPwHome = [&pwHome](const char* under) { return pwHome.empty() ? "" : JoinPath(pwHome, under); };
  struct Case {
    const char* value;  // nullptr: unset
    const char* home;   // nullptr: unset
    const char* underHome;
    std::string want;
  } cases[] = {
      {"/abs/cfg", "/h", ".config", "/abs/cfg"},
      {"/abs/cfg", nullptr, nullptr, "/abs/cfg"},
      {"relcfg", "/h", ".config", "/h/.config"},
      {"./cfg", "/h", ".config", "/h/.config"},
      {"~/cfg", "/h", ".config", "/h/.config"},
      {"", "/h", ".local/state", "/h/.local/state"},
      {nullptr, "/h/", ".local/share", "/h/.local/share"},
      {"relrun", "/h", nullptr, ""},
      {"", "/h", nullptr, ""},
      {"relrun", nullptr, nullptr, ""},
      {nullptr, nullptr, ".config", underPwHome(".config")},
      {"rel", "", ".config", underPwHome(".config")},
      {"rel", "relhome", ".local/share", underPwHome(".local/share")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)"));
    if (c.value) ::setenv("KEL_TEST_XDG", c.value, 1); else ::unsetenv("KEL_TEST_XDG");
    if (c.home) ::setenv("HOME", c.home, 1); else ::unsetenv("HOME");
    EXPECT_EQ(XdgBaseFolder("KEL_TEST_XDG", c.underHome), c.want);
    EXPECT_EQ(HomeFolder(), c.home && c.home[0] == '/' ? c.home : pwHome);
  }
  if (oldVar) ::setenv("KEL_TEST_XDG", savedVar.c_str(), 1); else ::unsetenv("KEL_TEST_XDG");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST(Clock, VirtualClockSleepAdvancesAtOnce) {
  VirtualClock vc(0xFFFFFFF0u);
  Clock* old = SetClock(&vc);
  uint32_t t0 = TimeGetTime();
  SleepMs(0x20);
  EXPECT_EQ(TimeGetTime() - t0, 0x20u);
  EXPECT_EQ(TimeGetTime(), 0x10u);  // wrapped
  SetClock(old);
}

TEST(Random, FifteenBitsDeterministicAndBounded) {
  SeedRandom(42);
  int a[5];
  for (int& v : a) v = Rand15();
  SeedRandom(42);
  for (int v : a) EXPECT_EQ(Rand15(), v);
  for (int i = 0; i < 10000; ++i) {
    int v = Rand15();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    int r = RandomInt(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    double u = RandomUnit();
    EXPECT_EQ(u, LastRandomValue() / 32767.0);
  }
}
