// The game's files in a folder the one-copy lock holds are reached through
// the folder's descriptor: a folder renamed under the game keeps its files,
// links in it and all, and a new folder at the old path is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/held_folders.h"
#include "tests/support/atomic_temp_files.h"
#include "tests/support/temp_folder.h"

namespace held_folders_test {

namespace fs = std::filesystem;

std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A folder held as the lock holds one: by a descriptor, under its spelling.
class HeldFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = OwnTempFolder("kel_held");
    ASSERT_FALSE(root_.empty());
    folder_ = root_ / "kelvanthrop";
    fs::create_directory(folder_);
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    HoldFolder(folder_.string(), fd_);
  }
  void TearDown() override {
    ReleaseHeldFolders();
    if (fd_ >= 0) ::close(fd_);
    fs::remove_all(root_);
  }
  // The held folder renamed, and a new one of the player's (or another
  // copy's) made at its old path with a file in it.
  fs::path MoveAway() {
    const fs::path moved = root_ / "kelvanthrop-moved";
    fs::rename(folder_, moved);
    fs::create_directory(folder_);
    Put(folder_ / "settings.ini", "another copy's\n");
    return moved;
  }
  fs::path root_, folder_;
  int fd_ = -1;
};

// Which paths lie in a held folder, and what of them lies below it: the
// folder spelt longest, whole names only, back-slashes as slashes.
TEST_F(HeldFolder, PathsOfTheFolderAndOnlyThoseAreHeld) {
  const std::string f = folder_.string();
  const fs::path inner = folder_ / "saves";
  fs::create_directory(inner);
  const int innerFd = ::open(inner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(innerFd, 0);
  HoldFolder(inner.string() + "/", innerFd);
  ::close(innerFd);  // the table keeps a descriptor of its own
  struct Case {
    std::string path;
    bool held;
    std::string rest;
  } const cases[] = {
      {f + "/settings.ini", true, "settings.ini"},
      {f + "//settings.ini", true, "settings.ini"},
      {f + "\\game0.dat", true, "game0.dat"},
      {f + "/saves/game0.dat", true, "game0.dat"},  // the inner folder's
      {f + "/sub/x.ini", true, "sub/x.ini"},
      {f, false, ""},
      {f + "/", false, ""},
      {f + "-moved/settings.ini", false, ""},
      {root_.string() + "/kelvantho/settings.ini", false, ""},
      {"settings.ini", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int fd = -1;
    std::string rest;
    EXPECT_EQ(OpenHeldFolderOf(c.path, &fd, &rest), c.held);
    EXPECT_EQ(InHeldFolder(c.path), c.held);
    if (!c.held) continue;
    ASSERT_GE(fd, 0);
    EXPECT_EQ(rest, c.rest);
    ::close(fd);
  }
  EXPECT_TRUE(IsHeldFolder(f + "/"));
  EXPECT_TRUE(IsHeldFolder(inner.string()));
  EXPECT_FALSE(IsHeldFolder(root_.string()));
  ReleaseHeldFolders();
  EXPECT_FALSE(InHeldFolder(f + "/settings.ini"));
}

// Moved under the game, the folder keeps taking the game's files: writes
// (their temporary files and renames), reads, appends and looks at a file,
// its name matched ignoring case as the game's file access does. The new
// folder at the old path keeps what is in it, and gets nothing.
TEST_F(HeldFolder, AMovedFolderKeepsTakingTheGamesFiles) {
  Put(folder_ / "settings.ini", "[CONFIG]\nVOLUME=5\n");
  Put(folder_ / "messages.log", "a line\n");
  const fs::path moved = MoveAway();
  const std::string settings = (folder_ / "settings.ini").string();

  std::string text, why;
  ASSERT_TRUE(ReadWholeFile(settings, &text, 4096, &why)) << why;
  EXPECT_EQ(text, "[CONFIG]\nVOLUME=5\n");
  const std::string next = "[CONFIG]\nVOLUME=3\n";
  ASSERT_TRUE(WriteFileAtomic(settings, next.data(), next.size()));
  EXPECT_EQ(Text(moved / "settings.ini"), next);
  ASSERT_TRUE(WriteFileAtomic((folder_ / "GAME0.DAT").string(), "save", 4));
  EXPECT_EQ(Text(moved / "GAME0.DAT"), "save");
  ASSERT_TRUE(WriteFileAtomic((folder_ / "game0.dat").string(), "again", 5)) << "matched ignoring case";
  EXPECT_EQ(Text(moved / "GAME0.DAT"), "again");
  EXPECT_FALSE(fs::exists(moved / "game0.dat"));
  struct stat st {};
  ASSERT_TRUE(StatFile((folder_ / "Settings.ini").string(), &st));
  EXPECT_EQ(st.st_size, static_cast<off_t>(next.size()));
  const int log = OpenOwnFile((folder_ / "messages.log").string(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  ASSERT_TRUE(WriteAll(log, "another line\n", 13));
  ::close(log);
  EXPECT_EQ(Text(moved / "messages.log"), "a line\nanother line\n");

  EXPECT_EQ(Text(folder_ / "settings.ini"), "another copy's\n");
  std::vector<fs::path> atOldPath;
  for (const auto& e : fs::directory_iterator(folder_)) atOldPath.push_back(e.path());
  EXPECT_EQ(atOldPath, std::vector<fs::path>{folder_ / "settings.ini"});
  EXPECT_TRUE(AtomicTempFilesOf((moved / "settings.ini").string()).empty());
}

// A link in the moved folder is still a link after a write, and the file it
// names is the one replaced: a relative link is taken from the folder the
// link is in (the moved one), an absolute link leads where it says. What a
// write cut short left beside the link's end goes with the next write there.
TEST_F(HeldFolder, LinksInAMovedFolderStayLinks) {
  fs::create_directory(folder_ / "real");
  Put(folder_ / "real" / "kel.ini", "[CONFIG]\nVOLUME=5\n");
  fs::create_symlink("real/kel.ini", folder_ / "settings.ini");
  const fs::path elsewhere = root_ / "elsewhere.ini";
  Put(elsewhere, "old\n");
  fs::create_symlink(elsewhere, folder_ / "game0.dat");
  const fs::path moved = MoveAway();
  fs::create_directory(folder_ / "real");
  Put(folder_ / "real" / "kel.ini", "another copy's\n");
  const std::string leftover = AtomicTempPath((moved / "real" / "kel.ini").string(), "Crash1");
  Put(leftover, "[CONFIG]\nVOL");

  const std::string next = "[CONFIG]\nVOLUME=2\n";
  ASSERT_TRUE(WriteFileAtomic((folder_ / "settings.ini").string(), next.data(), next.size()));
  EXPECT_TRUE(fs::is_symlink(moved / "settings.ini"));
  EXPECT_EQ(fs::read_symlink(moved / "settings.ini"), "real/kel.ini");
  EXPECT_EQ(Text(moved / "real" / "kel.ini"), next);
  EXPECT_FALSE(fs::exists(leftover)) << "the cut-short write's leftover stayed";
  EXPECT_TRUE(AtomicTempFilesOf((moved / "real" / "kel.ini").string()).empty());
  EXPECT_EQ(Text(folder_ / "real" / "kel.ini"), "another copy's\n");
  EXPECT_EQ(LinkIntoMissingFolder((folder_ / "settings.ini").string()), "");

  ASSERT_TRUE(WriteFileAtomic((folder_ / "game0.dat").string(), "new\n", 4));
  EXPECT_TRUE(fs::is_symlink(moved / "game0.dat"));
  EXPECT_EQ(Text(elsewhere), "new\n");

  // A link of the moved folder into a folder that is not there (in the
  // moved folder; there is one at the old path): said so, nothing written.
  fs::create_symlink("gone/kel.ini", moved / "controls.ini");
  fs::create_directory(folder_ / "gone");
  EXPECT_EQ(LinkIntoMissingFolder((folder_ / "controls.ini").string()),
            (folder_ / "gone" / "kel.ini").string());
  EXPECT_FALSE(WriteFileAtomic((folder_ / "controls.ini").string(), "x", 1));
  EXPECT_TRUE(fs::is_empty(folder_ / "gone"));
}

// A held folder removed under the game (its last file gone with it): a
// write fails as into any folder that is not there, and nothing is made at
// its path.
TEST_F(HeldFolder, AWriteIntoARemovedFolderFails) {
  fs::remove_all(folder_);
  EXPECT_FALSE(WriteFileAtomic((folder_ / "game0.dat").string(), "save", 4));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(FileErrorText(errno), "no such file");
  std::string text, why;
  EXPECT_FALSE(ReadWholeFile((folder_ / "game0.dat").string(), &text, 4096, &why));
  EXPECT_FALSE(fs::exists(folder_));
}

}  // namespace held_folders_test
