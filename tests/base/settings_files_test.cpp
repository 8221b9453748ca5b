// The settings store against the files players and their machines leave
// behind: marks, comments, links, files too large, full disks, FIFOs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/debug.h"
#include "base/mem_block.h"
#include "base/pkc.h"
#include "base/registry.h"
#include "tests/support/atomic_temp_files.h"
#include "tests/support/full_disk.h"
#include "tests/support/fifo_watch.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kel_settings_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "settings.ini";
    RegSetStorePath(path_.string());
    oldSink_ = SetDebugSink([this](const std::string& line) { reports_.push_back(line); });
  }
  void TearDown() override {
    SetDebugSink(oldSink_);
    RegSetStorePath("");
    fs::remove_all(dir_);
  }
  // The reports that name the store's path.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const std::string& r : reports_)
      if (r.find(path_.string()) != std::string::npos) out.push_back(r);
    return out;
  }
  fs::path dir_, path_;
  std::vector<std::string> reports_;
  DebugSink oldSink_;
};

// A rewrite changes the lines of the values it writes and nothing else.
TEST_F(SettingsFiles, RewriteKeepsWhatItDoesNotUnderstandInPlace) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string before;
    int volumeRead;  // VOLUME as read from `before` (-1: not there)
    std::string after;  // the file once VOLUME=3 is written
  } cases[] = {
      {"byte-order mark before the first section", bom + "[CONFIG]\nVOLUME=5\nDATAPATH=x/\n", 5,
       bom + "[CONFIG]\nVOLUME=3\nDATAPATH=x/\n"},
      {"comments, unknown lines and sections",
       "; my own notes\n[CONFIG]\n# keep me\nVOLUME = 5 \nwhat is this\n\n[MODS]\nSPEED=11\n", 5,
       "; my own notes\n[CONFIG]\n# keep me\nVOLUME=3\nwhat is this\n\n[MODS]\nSPEED=11\n"},
      {"a new value goes after its section's last value, not at the end",
       "[CONFIG]\nA=1\n; the records\n[HALLOFFAME]\nResult1=12", -1,
       "[CONFIG]\nA=1\nVOLUME=3\n; the records\n[HALLOFFAME]\nResult1=12"},
      {"the last line without a line break",
       "[HALLOFFAME]\nResult1=12\n[CONFIG]\nA=1", -1,
       "[HALLOFFAME]\nResult1=12\n[CONFIG]\nA=1\nVOLUME=3\n"},
      {"Windows line ends and the name's own spelling",
       "[Config]\r\nVolume=5\r\nB=2\r\n", 5, "[Config]\r\nVolume=3\r\nB=2\r\n"},
      {"a damaged header: its values are not ours, they stay",
       "[CONFIG\nVOLUME=9\n", -1, "[CONFIG\nVOLUME=9\n\n[CONFIG]\nVOLUME=3\n"},
      {"the same value twice: the later is read and rewritten",
       "[CONFIG]\nVOLUME=1\nVOLUME=5\n", 5, "[CONFIG]\nVOLUME=1\nVOLUME=3\n"},
      {"a section in parts: the later part's value is read and rewritten, other sections' are not",
       "[CONFIG]\nVOLUME=5\n[MODS]\nVOLUME=8\n[ Config ]\nVOLUME=6\nB=2\n[HALLOFFAME]\nVOLUME=7\n", 6,
       "[CONFIG]\nVOLUME=5\n[MODS]\nVOLUME=8\n[ Config ]\nVOLUME=3\nB=2\n[HALLOFFAME]\nVOLUME=7\n"},
      {"a section in parts: a new value goes after the last part's last value",
       "[CONFIG]\nA=1\n[MODS]\nX=1\n[config]\nB=2\n; end\n[HALLOFFAME]\n", -1,
       "[CONFIG]\nA=1\n[MODS]\nX=1\n[config]\nB=2\nVOLUME=3\n; end\n[HALLOFFAME]\n"},
      {"a damaged line that starts like a header does not end the section",
       std::string("[CONFIG]\n[MODS\0]\nVOLUME=5\n", 26), 5, std::string("[CONFIG]\n[MODS\0]\nVOLUME=3\n", 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(path_, c.before);
    RegSetStorePath(path_.string());  // the file was written in place: forget it
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), c.volumeRead);
    ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 3));
    EXPECT_EQ(FileText(path_), c.after);
    EXPECT_EQ(RegReadInt(kRegConfig, "volume", -1), 3);
    // Written again unchanged: the file is left alone.
    ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 3));
    EXPECT_EQ(FileText(path_), c.after);
  }
  EXPECT_TRUE(Reports().empty());
}

// A file changed behind the game's back is read again; one left alone is not.
TEST_F(SettingsFiles, ReadsFollowTheFileOnDisk) {
  Spit(path_, "[CONFIG]\nVOLUME=5\n");
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
  Spit(path_, "[CONFIG]\nVOLUME=6\nNEW=1\n");
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 6);
  fs::remove(path_);
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), -1);
}

// The settings file may be a link into a dotfiles folder: the link stays and
// the file it names gets the new values.
TEST_F(SettingsFiles, SymbolicLinkKeepsPointingAtItsTarget) {
  fs::create_directory(dir_ / "dotfiles");
  Spit(dir_ / "dotfiles" / "kel.ini", "; shared\n[CONFIG]\nVOLUME=5\n");
  fs::create_symlink("dotfiles/kel.ini", path_);
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
  ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 2));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(FileText(dir_ / "dotfiles" / "kel.ini"), "; shared\n[CONFIG]\nVOLUME=2\n");
  EXPECT_TRUE(AtomicTempFilesOf((dir_ / "dotfiles" / "kel.ini").string()).empty());
  EXPECT_TRUE(AtomicTempFilesOf(path_.string()).empty());
  // A link to a file not made yet: the file is made where the link points.
  fs::remove(path_);
  fs::create_symlink("dotfiles/new.ini", path_);
  ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 4));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 4);
  EXPECT_NE(FileText(dir_ / "dotfiles" / "new.ini").find("VOLUME=4"), std::string::npos);
}

// A link into a folder that does not exist (a dotfiles folder not there on
// this machine, a link left from another one) is not a place the game may
// make folders: nothing is made on the way, the link stays as it was, the
// player is told once where and why, and the values the game holds stay.
TEST_F(SettingsFiles, LinkIntoAMissingFolderMakesNothing) {
  const fs::path outside = dir_ / "elsewhere";
  struct Case {
    const char* what;
    fs::path link;  // what settings.ini points at
    fs::path made;  // what must not appear
  } cases[] = {
      {"relative link", "missing/deeper/kel.ini", dir_ / "missing"},
      {"absolute link", outside / "a" / "b" / "kel.ini", outside},
      {"link to a link into a missing folder", "second.ini", dir_ / "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    fs::remove(path_);
    fs::remove(dir_ / "second.ini");
    RegSetStorePath(path_.string());
    fs::create_symlink(c.link, path_);
    if (c.link == "second.ini") fs::create_symlink("gone/kel.ini", dir_ / "second.ini");
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), -1);
    EXPECT_FALSE(RegWriteInt(kRegConfig, "VOLUME", 3));
    EXPECT_FALSE(RegWriteValues(kRegConfig, {RegIntValue("A", 1)}));
    EXPECT_FALSE(fs::exists(c.made)) << c.made;
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(fs::read_symlink(path_), c.link);
    EXPECT_TRUE(AtomicTempFilesOf(path_.string()).empty());
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), -1);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("not saved"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("folder does not exist"), std::string::npos) << reports[0];
  }
  // Mended by the player (the folder made): the same link is written through.
  fs::create_directories(dir_ / "gone");
  ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 3));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(FileText(dir_ / "gone" / "kel.ini"), "; Kelvanthrop settings, written by the game.\n\n[CONFIG]\nVOLUME=3\n");
  // The store's own folder, not made yet, is the game's to make.
  const fs::path own = dir_ / "config" / "kelvanthrop" / "settings.ini";
  RegSetStorePath(own.string());
  ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 2));
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 2);
  EXPECT_TRUE(fs::is_regular_file(own));
}

// A store that cannot be read is never replaced, and the player is told once
// (not at every read or write) where it is and why.
TEST_F(SettingsFiles, RefusalsAreReportedOnceWithPathAndReason) {
  struct Case {
    const char* what;
    const char* reason;
  } cases[] = {{"larger than the 1 MiB a settings file may have", "larger than 1048576 bytes"},
               {"a directory", "a folder stands where the file goes"},
               {"a FIFO", "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    fs::remove_all(path_);
    std::unique_ptr<FifoWatch> fifo;
    std::string before;
    if (std::string(c.what) == "a FIFO") {
      fifo = std::make_unique<FifoWatch>(path_.string());
      ASSERT_TRUE(fifo->made());
    } else if (std::string(c.what) == "a directory") {
      fs::create_directory(path_);
    } else {
      before = "[CONFIG]\nVOLUME=5\n" + std::string(2 << 20, ';');
      Spit(path_, before);
    }
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), -1);
    EXPECT_FALSE(RegWriteInt(kRegConfig, "VOLUME", 3));
    EXPECT_FALSE(RegWriteValues(kRegConfig, {RegIntValue("A", 1)}));
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), -1);
    if (!before.empty()) {
      EXPECT_EQ(FileText(path_), before);
    }
    if (fifo) {
      EXPECT_FALSE(fifo->unblocked()) << "the settings store waited on the FIFO";
    }
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 2u);  // the read, then the refused writes
    for (const std::string& r : reports) EXPECT_NE(r.find(c.reason), std::string::npos) << r;
    EXPECT_NE(reports[1].find("not saved"), std::string::npos) << reports[1];
  }
}

// A write that fails on the way (here the file size limit stands in for a
// full disk) keeps the old file whole and says so, once.
TEST_F(SettingsFiles, FailedWriteIsReportedAndKeepsTheOldFile) {
  const std::string before = "[CONFIG]\nVOLUME=5\n";
  Spit(path_, before);
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
  bool first = true;
  bool second = true;
  ASSERT_TRUE(UnderFileSizeLimit(8, [&] {
    first = RegWriteString(kRegConfig, "DATAPATH", "a path longer than eight bytes/");
    second = RegWriteInt(kRegConfig, "VOLUME", 1);
  }));
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(FileText(path_), before);
  EXPECT_TRUE(AtomicTempFilesOf(path_.string()).empty());
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("not saved"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("too large"), std::string::npos) << reports[0];
  // With room again, the next write goes through.
  EXPECT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 1));
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 1);
}

// Whatever stands under the name a write tries first for its temporary file
// (a FIFO, a second name of another file, a link, a directory) never makes
// the write wait, is never written through, and stays as it was: the write
// takes another name of its own and goes through.
TEST_F(SettingsFiles, AWriteNeverWaitsOnNorWritesThroughItsTemporaryFile) {
  const std::string taken = AtomicTempPath(path_.string(), "taken0");
  const fs::path other = dir_ / "other.txt";
  const std::string otherText = "somebody else's words\n";
  for (const char* what : {"a FIFO", "a hard link to another file", "a link to another file", "a directory"}) {
    SCOPED_TRACE(what);
    const std::string w = what;
    Spit(path_, "[CONFIG]\nVOLUME=5\n");
    Spit(other, otherText);
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
    reports_.clear();
    std::unique_ptr<FifoWatch> fifo;
    if (w == "a FIFO") {
      fifo = std::make_unique<FifoWatch>(taken);
      ASSERT_TRUE(fifo->made());
    } else if (w == "a hard link to another file") {
      fs::create_hard_link(other, taken);
    } else if (w == "a link to another file") {
      fs::create_symlink(other, taken);
    } else {
      fs::create_directory(taken);
    }
    const auto kind = fs::symlink_status(taken).type();
    QueueAtomicTempParts({"taken0", "second"});
    EXPECT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 1));
    if (fifo) {
      EXPECT_FALSE(fifo->unblocked()) << "the write waited on the FIFO";
    }
    EXPECT_EQ(FileText(other), otherText) << "the write went into another file";
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 1);
    EXPECT_NE(FileText(path_).find("VOLUME=1"), std::string::npos);
    // What stood there stays; the write's own file became the settings.
    EXPECT_EQ(fs::symlink_status(taken).type(), kind);
    EXPECT_EQ(AtomicTempFilesOf(path_.string()), std::vector<std::string>{taken});
    EXPECT_TRUE(Reports().empty());
    fifo.reset();
    fs::remove(taken);
  }
}

// The settings may be a link into another folder, where the player keeps
// files of his own beside the one the link names. A write makes its
// temporary file beside that one, under a name of the game's own, and
// leaves every file of the player's there byte for byte, however its name
// looks. What a write cut short by a crash left (and only that) goes with
// the next write.
TEST_F(SettingsFiles, WritesThroughALinkLeaveThePlayersFilesBesideItsTarget) {
  const fs::path folder = dir_ / "other";
  fs::create_directory(folder);
  const fs::path real = folder / "real.ini";
  Spit(real, "[CONFIG]\nVOLUME=5\n");
  fs::create_symlink("other/real.ini", path_);
  const std::string mine = "the player's own \x01\xff bytes\n";
  const std::string prefix = AtomicTempPath(real.string(), "");
  // Files of the player's (or not a crash's leftover of the game's): none of
  // them is removed, followed or written.
  const std::vector<std::string> players = {
      (folder / "real.ini.tmp").string(),
      (folder / "real.ini~").string(),
      prefix + "abc",            // too short to be one of the game's
      prefix + "abcdefg",        // too long
      prefix + "abc-de",         // not letters and digits only
      (folder / "real.ini.kel-abcdef").string(),   // no leading dot
      AtomicTempPath((folder / "else.ini").string(), "abcdef"),  // another file's
  };
  for (const std::string& p : players) Spit(p, mine);
  const std::string link = AtomicTempPath(real.string(), "link00");
  fs::create_symlink(folder / "real.ini.tmp", link);
  const std::string secondName = AtomicTempPath(real.string(), "hard00");
  fs::create_hard_link(folder / "real.ini~", secondName);
  const std::string busy = AtomicTempPath(real.string(), "busy00");  // a write still at work
  Spit(busy, "half");
  const int busyFd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busyFd, 0);
  ASSERT_EQ(::flock(busyFd, LOCK_EX), 0);
  const std::string leftover = AtomicTempPath(real.string(), "Crash1");
  Spit(leftover, "[CONFIG]\nVOLUME=half");
  const std::string othersLeftover = AtomicTempPath(real.string(), "Other1");  // another user's
  Spit(othersLeftover, "theirs");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(othersLeftover.c_str(), 54321, 54321), 0);
  }
  auto listing = [&folder] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> expected = listing();
  expected.erase(std::find(expected.begin(), expected.end(), leftover));
  if (!root) expected.erase(std::find(expected.begin(), expected.end(), othersLeftover));

  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
  ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 2));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(FileText(real), "[CONFIG]\nVOLUME=2\n");
  for (const std::string& p : players) EXPECT_EQ(FileText(p), mine) << p;
  EXPECT_EQ(fs::read_symlink(link), folder / "real.ini.tmp");
  EXPECT_EQ(fs::hard_link_count(secondName), 2u);
  EXPECT_EQ(FileText(busy), "half");
  EXPECT_FALSE(fs::exists(leftover)) << "the crash's leftover stayed";
  EXPECT_EQ(listing(), expected) << "only the game's own leftover goes, and nothing is added";
  // Nothing of the game's is left beside the link either.
  EXPECT_TRUE(AtomicTempFilesOf(path_.string()).empty());
  ::close(busyFd);
  EXPECT_TRUE(Reports().empty());
}

// A write cut short for real: the process dies in the middle of it (the
// file size limit's signal). It leaves the old file whole and, beside it,
// only a file of the game's own pattern, which the next write removes.
TEST_F(SettingsFiles, WhatACrashedWriteLeavesGoesWithTheNextWrite) {
  const std::string before = "[CONFIG]\nVOLUME=5\n";
  Spit(path_, before);
  auto names = [this] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> namesBefore = names();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit small = {64, 64};
    ::signal(SIGXFSZ, SIG_DFL);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string text = "[CONFIG]\nDATAPATH=" + std::string(4096, 'x') + "\n";
    WriteFileAtomic(path_.string(), text.data(), text.size());
    ::_exit(0);  // not reached: the write is the end of this process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(FileText(path_), before);
  const std::vector<std::string> left = AtomicTempFilesOf(path_.string());
  ASSERT_EQ(left.size(), 1u) << "the crash left no temporary file, or more than one";
  std::vector<std::string> expected = namesBefore;
  expected.push_back(left[0]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected) << "the crash left something other than its temporary file";

  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 5);
  ASSERT_TRUE(RegWriteInt(kRegConfig, "VOLUME", 3));
  EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), 3);
  EXPECT_EQ(names(), namesBefore);
}

// A store just under what the reader takes (1 MiB) that a write would make
// larger: never written so (the next start would refuse it and lose every
// setting and record). The game's own sections keep their values, what else
// fills the file goes, and the record of messages says so; a write that
// still fits, to the last byte, keeps everything. Where the game's own
// sections are what fills it, the values the game has not used in this run
// go, the longest first.
TEST_F(SettingsFiles, AStoreNearTheReadLimitNeverGrowsPastIt) {
  constexpr size_t kLimit = 1 << 20;
  const std::string own = "[CONFIG]\nNETPORT=27999\nVOLUME=5\n\n[HALLOFFAME]\nRec1=250\nRec1Name=ANNA\n";
  // `own` and then `filler` to `size` bytes in all (filler lines of 64).
  auto fill = [&own](size_t size, const std::string& head, const std::string& line) {
    std::string text = own + head;
    while (text.size() + line.size() <= size) text += line;
    return text + std::string(size - text.size() - 1, ';') + "\n";
  };
  // [CONFIG] filled with values of 4000 bytes the game never asks for
  // (JUNK0...), `size` bytes in all; the last of them is the one to go
  // first.
  std::string lastJunk;
  auto junk = [&own, &lastJunk](size_t size) {
    std::string text = "[CONFIG]\n";
    const std::string tail = own.substr(9);
    for (int i = 0; text.size() + 4020 + tail.size() < size - 100; ++i) {
      lastJunk = "JUNK" + std::to_string(i);
      text += lastJunk + "=" + std::string(4000, 'j') + "\n";
    }
    const std::string pad = "PAD=";
    return text + pad + std::string(size - text.size() - pad.size() - 1 - tail.size(), 'p') + "\n" + tail;
  };
  const std::string comment = "; " + std::string(61, 'c') + "\n";
  const std::string foreign = "K" + std::string(40, 'k') + "=" + std::string(21, 'v') + "\n";
  std::vector<std::string> notes;
  RegSetNoteSink([&notes](const std::string& line) { notes.push_back(line); });
  struct Case {
    const char* what;
    std::string before;
    std::string write;       // VOLUME's new value
    bool whole;              // the file rewritten whole (the one line changed)
    std::string droppedToo;  // a value of [CONFIG] dropped as unused ("": none)
  } const cases[] = {
      {"another section fills it", fill(kLimit - 3, "\n[NOTES]\n", foreign), "1234567", false, ""},
      {"comments fill it", fill(kLimit - 3, "", comment), "1234567", false, ""},
      {"it grows to the limit itself", fill(kLimit - 6, "\n[NOTES]\n", foreign), "1234567", true, ""},
      {"unused values of the game's own section fill it", junk(kLimit - 3), "1234567", false, lastJunk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notes.clear();
    Spit(path_, c.before);
    RegSetStorePath(path_.string());
    ASSERT_EQ(RegReadInt(kRegConfig, "NETPORT", -1), 27999);
    ASSERT_TRUE(RegWriteValues(kRegConfig, {RegValue{"VOLUME", c.write}}));
    const std::string after = FileText(path_);
    EXPECT_LE(after.size(), kLimit);
    std::string reread, why;
    EXPECT_TRUE(ReadWholeFile(path_.string(), &reread, kLimit, &why)) << why;
    RegSetStorePath(path_.string());  // as the next start reads it
    EXPECT_EQ(RegReadInt(kRegConfig, "NETPORT", -1), 27999);
    EXPECT_EQ(RegReadInt(kRegConfig, "VOLUME", -1), std::stoi(c.write));
    EXPECT_EQ(RegReadInt(kRegHallOfFame, "Rec1", -1), 250);
    char name[16] = "";
    EXPECT_TRUE(RegReadString(kRegHallOfFame, "Rec1Name", name, sizeof name));
    EXPECT_STREQ(name, "ANNA");
    if (c.whole) {
      EXPECT_EQ(after.size(), kLimit);
      EXPECT_TRUE(notes.empty()) << notes.front();
      continue;
    }
    EXPECT_EQ(after.find(foreign), std::string::npos);
    EXPECT_EQ(after.find(comment), std::string::npos);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(path_.string() + " would have grown past 1048576 bytes"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("dropping"), std::string::npos) << notes[0];
    if (!c.droppedToo.empty()) {
      EXPECT_FALSE(RegHasValue(kRegConfig, c.droppedToo.c_str()));
      EXPECT_TRUE(RegHasValue(kRegConfig, "JUNK0")) << "more was dropped than it took to fit";
      EXPECT_TRUE(RegHasValue(kRegConfig, "PAD"));
      EXPECT_NE(notes[0].find("1 value of its own sections that it did not use (" + c.droppedToo + ")"),
                std::string::npos)
          << notes[0];
    }
  }
  // Values the game has used that are larger together than the reader
  // takes: nothing is written, and the reason says why.
  std::string big = "[CONFIG]\n";
  int used = 0;
  for (; big.size() + 4100 < kLimit - 10; ++used)
    big += "USED" + std::to_string(used) + "=" + std::string(4000, 'u') + "\n";
  big += "LAST=" + std::string(kLimit - 10 - big.size() - 6, 'u') + "\n";
  ASSERT_EQ(big.size(), kLimit - 10);
  Spit(path_, big);
  RegSetStorePath(path_.string());
  char value[8];
  for (int i = 0; i < used; ++i) RegReadString(kRegConfig, ("USED" + std::to_string(i)).c_str(), value, sizeof value);
  ASSERT_TRUE(RegReadString(kRegConfig, "LAST", value, sizeof value));
  EXPECT_FALSE(RegWriteInt(kRegConfig, "VOLUME", 1234567890));
  EXPECT_EQ(RegLastWriteFailure().reason, "the file would grow past 1048576 bytes");
  EXPECT_EQ(FileText(path_), big);
  RegSetNoteSink(nullptr);
}

// Data files and the file reader underneath the settings store: a FIFO or a
// device where a file should be is refused at once.
TEST(FileReads, NonRegularFilesNeverBlock) {
  std::string tmpl = (fs::temp_directory_path() / "kel_fifo_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string fifoPath = (dir / "data.pkc").string();
  {
    FifoWatch fifo(fifoPath);
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(PkcOpen(fifoPath.c_str()), nullptr);
    EXPECT_EQ(PkcGetLastError(), kPkcErrOpen);
    MappedFileMemBlock mapped(fifoPath);
    EXPECT_FALSE(mapped.IsValid());
    std::string text, why;
    EXPECT_FALSE(ReadWholeFile(fifoPath, &text, 100, &why));
    EXPECT_EQ(why, "not a regular file");
    EXPECT_FALSE(fifo.unblocked()) << "a reader waited on the FIFO";
  }
  std::string text, why;
  EXPECT_FALSE(ReadWholeFile("/dev/zero", &text, 100, &why));
  EXPECT_EQ(why, "not a regular file");
  EXPECT_FALSE(ReadWholeFile((dir / "missing").string(), &text, 100, &why));
  EXPECT_EQ(why, "no such file");
  fs::remove_all(dir);
}

}  // namespace
