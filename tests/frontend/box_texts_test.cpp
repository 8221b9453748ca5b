// Every message box of the game fits a 640-pixel screen. A box breaks its
// text only at the text's own '\n' (the system's box on X11 draws a longer
// line whole, wider than the screen if need be), so every text that can
// reach a box is laid out here with the longest arguments it can realistically
// get (a name of ten wide letters, the settings file's path as a default
// setup has it, the longest reason the system gives for a failed read or
// write), and each of its lines measured in the fonts a box is drawn with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/player_records.h"
#include "base/registry.h"
#include "base/string_table.h"
#include "frontend/lobby.h"
#include "frontend/save_game.h"
#include "graphics/notice_picture.h"
#include "net/lockstep.h"
#include "net/net_session.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

// The system's box on X11 (SDL's own drawing) asks the X server for
// "-*-*-medium-r-normal--*-120-*-*-*-*-*-*": any family at 12 points, the
// first the server lists, which differs from machine to machine (on a
// desktop with the usual fonts it is misc-fixed, 7 pixels a character).
// So no font is known, and each character counts here as wide as it is in
// the widest of all the fonts that answer that request from the X font
// packages of a Debian desktop (xfonts-base, -75dpi, -100dpi, -scalable),
// at 100 dpi, the finest an X server gives them (a 12-point font is 17
// pixels high there): the widths below were measured with XTextWidth
// under Xvfb with those packages as its only fonts, the greatest of each
// character's over all 199 fonts the request lists (Courier gives 10 to
// every character, Helvetica 17 to '@', New Century Schoolbook 16 to 'M').
// The box is its widest line with a margin of the font's height and 2 on
// each side (measured on SDL's boxes: 60 characters of misc-fixed, 13
// pixels high, make a box 420 + 30 wide; of 100-dpi Courier, 15 high,
// 600 + 34): 62 pixels for the tallest of those fonts (ClearlyU, 29).
// Ordinary text comes to about 10.4 pixels a character by this measure,
// some 55 characters a line.
constexpr int kXBoxWidths[95] = {
    // ' ' to '/'
    10, 10, 10, 12, 10, 14, 13, 10, 10, 10, 10, 14, 10, 10, 10, 10,
    // '0' to '?'
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 14, 14, 14, 10,
    // '@' to 'O'
    17, 13, 12, 12, 13, 12, 11, 13, 14, 10, 10, 13, 11, 16, 13, 13,
    // 'P' to '_'
    11, 13, 12, 11, 11, 13, 12, 16, 12, 12, 11, 10, 10, 10, 17, 12,
    // '`' to 'o'
    10, 10, 10, 10, 11, 10, 10, 10, 11, 10, 10, 10, 10, 16, 11, 10,
    // 'p' to '~'
    11, 10, 10, 10, 10, 11, 10, 14, 10, 10, 10, 10, 10, 10, 17};
constexpr int kXBoxMargins = 2 * (29 + 2);
constexpr int kScreenWidth = 640;

// -1 for a character outside the table (the texts are plain ASCII).
int XBoxWidth(const std::string& line) {
  int w = kXBoxMargins;
  for (unsigned char c : line) {
    if (c < 32 || c > 126) return -1;
    w += kXBoxWidths[c - 32];
  }
  return w;
}

std::vector<std::string> BoxLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

std::string TableText(unsigned id) {
  const StringTable& table = ProgramStringTable();
  auto it = table.find(id);
  return it == table.end() ? "(no text " + std::to_string(id) + ")" : it->second;
}

std::string WithName(unsigned id, const char* name) {
  char text[512];
  std::snprintf(text, sizeof text, TableText(id).c_str(), name);
  return text;
}

// The longest names a player can give: ten of the widest letters of the
// names' alphabet (capitals, digits, '-', '_' and the blank).
constexpr int kNameLength = sizeof(PlayerRecord::name) - 1;
const std::vector<std::string> kLongestNames = {std::string(kNameLength, 'W'), std::string(kNameLength, 'M')};

// The errors the system gives a file's open, fstat, read, write, fsync,
// rename and mkdir (their manual pages), each in the words a player reads.
std::vector<std::string> FileErrorTexts() {
  const int errors[] = {EACCES, EAGAIN, EBADF, EBUSY, EDESTADDRREQ, EDQUOT, EEXIST, EFAULT, EFBIG,
                        EINTR, EINVAL, EIO, EISDIR, ELOOP, EMFILE, EMLINK, ENAMETOOLONG, ENFILE,
                        ENODEV, ENOENT, ENOMEM, ENOSPC, ENOTDIR, ENOTEMPTY, ENXIO, EOPNOTSUPP,
                        EOVERFLOW, EPERM, EPIPE, EROFS, ETXTBSY, EXDEV};
  std::vector<std::string> texts;
  for (int e : errors) texts.push_back(FileErrorText(e));
  return texts;
}

// Every text in which `part` stands, with each of `instead` in its place.
std::vector<std::string> Substituted(const std::vector<std::string>& texts, const std::string& part,
                                     const std::vector<std::string>& instead) {
  std::vector<std::string> out;
  for (const std::string& t : texts) {
    const size_t at = t.find(part);
    if (at == std::string::npos) continue;
    for (const std::string& other : instead) out.push_back(t.substr(0, at) + other + t.substr(at + part.size()));
  }
  return out;
}

// A variable of the environment set (or, with null, unset) for a while.
class ScopedBoxEnv {
 public:
  ScopedBoxEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ScopedBoxEnv(ScopedBoxEnv&& o) noexcept : name_(o.name_), old_(o.old_), had_(o.had_) { o.name_.clear(); }
  ScopedBoxEnv(const ScopedBoxEnv&) = delete;
  ~ScopedBoxEnv() {
    if (name_.empty()) return;
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

std::string SlurpBoxSource(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BoxTexts : public ::testing::Test {
 protected:
  BoxTexts() : dirs_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // Why the settings store could not be written, each made to happen: what
  // stands in the way, a file that cannot be read (with each reason the
  // system may give for that), a link into a folder that is not there, a
  // value the file cannot hold; and each error of a write itself.
  std::vector<std::string> SettingsFailureReasons() {
    std::vector<std::string> reasons = FileErrorTexts();
    std::vector<std::string> unreadable;
    auto failure = [&](const char* what, const fs::path& store, bool badValue = false) {
      RegSetStorePath(store.string());
      const bool written = badValue ? RegWriteValues(kRegConfig, {RegValue{"A=B", "1"}})
                                    : RegWriteInt(kRegConfig, "VOLUME", 3);
      EXPECT_FALSE(written) << what;
      const std::string reason = RegLastWriteFailure().reason;
      EXPECT_FALSE(reason.empty()) << what;
      reasons.push_back(reason);
      return reason;
    };
    const fs::path d = dirs_.dir();
    fs::create_directories(d / "a" / "settings.ini" / "inside");
    failure("a folder where the file goes", d / "a" / "settings.ini");
    fs::create_directories(d / "b");
    std::ofstream(d / "b" / "c") << "x";
    failure("a file where its folder goes", d / "b" / "c" / "settings.ini");
    fs::create_directories(d / "f");
    EXPECT_EQ(::mkfifo((d / "f" / "settings.ini").c_str(), 0600), 0);
    unreadable.push_back(failure("a FIFO where the file goes", d / "f" / "settings.ini"));
    fs::create_directories(d / "l");
    std::ofstream(d / "l" / "settings.ini", std::ios::binary) << std::string((1 << 20) + 1, ';');
    unreadable.push_back(failure("a file too large", d / "l" / "settings.ini"));
    fs::create_directories(d / "k");
    fs::create_symlink("gone/kel.ini", d / "k" / "settings.ini");
    failure("a link into a folder that is not there", d / "k" / "settings.ini");
    fs::create_directories(d / "v");
    failure("a name the file cannot hold", d / "v" / "settings.ini", true);
    // Values the game uses that would make the file larger than it reads.
    fs::create_directories(d / "g");
    std::string used = "[CONFIG]\n";
    int names = 0;
    for (; used.size() + 8200 < (1u << 20); ++names)
      used += "USED" + std::to_string(names) + "=" + std::string(4000, 'u') + "\n";
    std::ofstream(d / "g" / "settings.ini", std::ios::binary) << used;
    RegSetStorePath((d / "g" / "settings.ini").string());
    char value[4];
    for (int i = 0; i < names; ++i)
      RegReadString(kRegConfig, ("USED" + std::to_string(i)).c_str(), value, sizeof value);
    RegWriteValues(kRegConfig, {RegValue{"FILLER", std::string(4096, 'f')}, RegValue{"MORE", std::string(4096, 'm')}});
    reasons.push_back(RegLastWriteFailure().reason);
    EXPECT_EQ(reasons.back(), "the file would grow past 1048576 bytes");
    // A file there that cannot be read, for each reason the system may give.
    const std::vector<std::string> eachReason = Substituted(unreadable, FileErrorText(EINVAL), FileErrorTexts());
    EXPECT_FALSE(eachReason.empty()) << "the FIFO's reason names no error of the system";
    reasons.insert(reasons.end(), eachReason.begin(), eachReason.end());
    RegSetStorePath("");
    return reasons;
  }

  // Where the settings file is in a default setup: under the home's
  // .config, shown from the home ("~").
  std::string DefaultSettingsPath() {
    RegSetStorePath("");
    return RegStorePath();
  }

  // Why a saved game could not be loaded: each refusal of a file's contents
  // (every field of a sound file spoilt in turn), no file in the slot, and
  // a file that cannot be read for each reason the system may give.
  std::vector<std::string> LoadFailureReasons() {
    std::set<std::string> reasons;
    SaveGameRecord rec;
    rec.playMode = 0;
    rec.eventIndex = 1;
    for (int i = 0; i < kMaxPlayers; ++i) {
      InitPlayerRecord(&rec.players[i], i);
      SetPlayerName(&rec.players[i], kLongestNames[0].c_str());  // its zero the last byte it may be
      rec.players[i].human = i == 0;
    }
    uint8_t sound[kSaveGameSize];
    EncodeSaveGame(rec, sound);
    std::string why;
    EXPECT_EQ(DecodeSaveGame(sound, sizeof sound, nullptr, &why), kSaveOk) << why;
    for (size_t at = 0; at < sizeof sound; ++at)
      for (uint8_t value : {0x00, 0x02, 0x41, 0x7F, 0xFF}) {
        uint8_t spoilt[kSaveGameSize];
        std::memcpy(spoilt, sound, sizeof spoilt);
        spoilt[at] = value;
        if (DecodeSaveGame(spoilt, sizeof spoilt, nullptr, &why) != kSaveOk) reasons.insert(why);
      }
    for (size_t size : {0, kSaveGameSize - 1, kSaveGameSize + 1, 4096}) {
      std::vector<uint8_t> bytes(size, 0);
      if (DecodeSaveGame(bytes.data(), bytes.size(), nullptr, &why) != kSaveOk) reasons.insert(why);
    }
    EXPECT_GT(reasons.size(), 40u) << "the spoilt files found few of the refusals";
    const int last = kSaveGameSlots - 1;  // the slot with the longest number
    EXPECT_NE(ReadSaveGame(last, nullptr, &why), kSaveOk);
    reasons.insert(why);
    std::vector<std::string> unreadable;
    fs::create_directories(SaveGamePath(last));  // a folder where the file goes
    EXPECT_EQ(ReadSaveGame(last, nullptr, &why), kSaveUnreadable);
    unreadable.push_back(why);
    fs::remove_all(SaveGamePath(last));
    std::ofstream(SaveGamePath(last), std::ios::binary) << std::string(5000, 'x');
    EXPECT_EQ(ReadSaveGame(last, nullptr, &why), kSaveUnreadable);
    unreadable.push_back(why);
    reasons.insert(unreadable.begin(), unreadable.end());
    const std::vector<std::string> eachReason =
        Substituted(unreadable, FileErrorText(EISDIR), FileErrorTexts());
    EXPECT_FALSE(eachReason.empty()) << "the folder's reason names no error of the system";
    reasons.insert(eachReason.begin(), eachReason.end());
    return {reasons.begin(), reasons.end()};
  }

  ScopedFrontEndDirs dirs_;
};

// Every box of the game: the files that show one, with how many calls of
// ShowMessageBox and ShowSystemMessageBox each makes. EveryLineFitsTheScreen
// holds every text those boxes can show.
const std::map<std::string, int> kBoxesByFile = {
    {"app/main.cpp", 3},
    {"frontend/ending_screen.cpp", 1},
    {"frontend/lobby_screen.cpp", 5},
    {"frontend/main_menu_screen.cpp", 4},
    {"frontend/new_game_screen.cpp", 2},
    {"platform/main_loop.cpp", 1},
    {"platform/window_events.cpp", 1},
    {"screen/config.cpp", 1},
    {"screen/game_screen_lockstep.cpp", 1},
};

// The texts the boxes of a file can show, laid out with their longest
// arguments: from the string table and the code that fills them in.
struct BoxSite {
  const char* file;
  std::vector<std::string> texts;
};

// A box added anywhere in the game is a box this table must hold: the
// calls in the game's sources are counted against it.
TEST_F(BoxTexts, EveryBoxOfTheGameIsInTheTable) {
  std::map<std::string, int> calls;
  const fs::path root = KEL_SOURCE_DIR;
  for (const char* folder : {"app", "base", "platform", "graphics", "scene3d", "net", "sound", "input", "screen",
                             "shell", "video", "frontend", "events", "tools"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (rel == "platform/message_box.cpp" || rel == "platform/message_box.h") continue;
      const std::string source = SlurpBoxSource(e.path());
      int n = 0;
      for (const char* call : {"ShowMessageBox(", "ShowSystemMessageBox("})
        for (size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) ++n;
      if (n > 0) calls[rel] = n;
    }
  }
  EXPECT_EQ(calls, kBoxesByFile) << "a box was added or taken away: its texts belong in the table of "
                                    "EveryLineFitsTheScreen, with the longest arguments they can get";
}

TEST_F(BoxTexts, EveryLineFitsTheScreen) {
  // A default setup: the settings under the home's .config.
  std::vector<ScopedBoxEnv> env;
  env.emplace_back("HOME", "/home/wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
  env.emplace_back("XDG_CONFIG_HOME", nullptr);
  env.emplace_back("KELVANTHROP_CONFIG_DIR", nullptr);
  const std::string settingsPath = DefaultSettingsPath();
  EXPECT_EQ((RegWriteFailure{settingsPath, ""}.Tell("{FILE}")), "~/.config/kelvanthrop/settings.ini");

  std::vector<std::string> named1042, named10569;
  for (const std::string& name : kLongestNames) {
    named1042.push_back(WithName(1042, name.c_str()));
    named10569.push_back(WithName(10569, name.c_str()));
  }
  std::vector<std::string> networkErrors;
  for (int e = kNetOk - 1; e <= kNetErrVersion + 1; ++e)
    if (e != kNetOk) networkErrors.push_back(TableText(static_cast<unsigned>(NetErrorTextId(e))));
  std::vector<std::string> hallOfFame, settings;
  for (const std::string& reason : SettingsFailureReasons()) {
    hallOfFame.push_back(RegWriteFailure{settingsPath, reason}.Tell(TableText(10572)));
    settings.push_back(RegWriteFailure{settingsPath, reason}.Tell(TableText(10573)));
  }
  std::vector<std::string> cannotLoad;
  // As the new-game screen tells it: the game's words, then why.
  for (const std::string& why : LoadFailureReasons()) cannotLoad.push_back(TableText(10533) + "\n" + why);

  env.clear();

  std::vector<std::string> lobby = {TableText(10503), TableText(10539), TableText(10570)};
  lobby.insert(lobby.end(), networkErrors.begin(), networkErrors.end());
  lobby.insert(lobby.end(), named1042.begin(), named1042.end());
  lobby.insert(lobby.end(), named10569.begin(), named10569.end());
  // Taken out in the middle of an event, as in the lobby; or left alone,
  // the links to the three others lost.
  std::vector<std::string> takenOut = named10569;
  takenOut.push_back(TableText(10570));
  for (const std::string& name : kLongestNames) {
    takenOut.push_back(LinksLostText({name}));
    takenOut.push_back(LinksLostText({name, name, name}));
  }
  std::vector<std::string> newGame = {TableText(1044)};
  newGame.insert(newGame.end(), cannotLoad.begin(), cannotLoad.end());
  const BoxSite sites[] = {
      {"app/main.cpp", {TableText(1012), TableText(1045)}},
      {"frontend/ending_screen.cpp", hallOfFame},
      {"frontend/lobby_screen.cpp", lobby},
      {"frontend/main_menu_screen.cpp",
       {TableText(10538), TableText(static_cast<unsigned>(NetErrorTextId(kNetErrLost))),
        TableText(static_cast<unsigned>(NetErrorTextId(kNetErrVersion))), TableText(1016),
        TableText(1017), TableText(1018), TableText(1019)}},
      {"frontend/new_game_screen.cpp", newGame},
      {"platform/main_loop.cpp", {TableText(1043)}},
      {"platform/window_events.cpp", {TableText(1008)}},
      {"screen/config.cpp", settings},
      {"screen/game_screen_lockstep.cpp", takenOut},
  };

  std::set<std::string> showing, listed;
  for (const auto& [file, boxes] : kBoxesByFile) showing.insert(file);
  for (const BoxSite& site : sites) listed.insert(site.file);
  EXPECT_EQ(listed, showing) << "every file that shows a box has the texts of its boxes here";

  int measured = 0;
  int widestX = 0;
  int widestNotice = 0;
  std::string widestXLine;
  std::set<std::string> seen;
  for (const BoxSite& site : sites) {
    for (const std::string& text : site.texts) {
      if (!seen.insert(text).second) continue;
      SCOPED_TRACE(std::string(site.file) + ": \"" + text + "\"");
      ++measured;
      for (const std::string& line : BoxLines(text)) {
        const int w = XBoxWidth(line);
        EXPECT_GE(w, 0) << "a character the table has no width for: " << line;
        EXPECT_LE(w, kScreenWidth) << "the system's box is " << w << " pixels wide for \"" << line << "\"";
        if (w > widestX) {
          widestX = w;
          widestXLine = line;
        }
        // A break stands where a blank stood: the record of messages, which
        // turns it back into a blank, reads the text as it was.
        if (!line.empty()) {
          EXPECT_NE(line.front(), ' ') << "a line begins with a blank: \"" << line << "\"";
          EXPECT_NE(line.back(), ' ') << "a line ends with a blank: \"" << line << "\"";
        }
      }
      // The game's own notice window, when the desktop has no box: the
      // system's sans-serif font, known here, and the text's breaks alone
      // lay it out.
      const NoticePicture notice = DrawNoticePicture(text.c_str());
      ASSERT_FALSE(notice.pixels.empty()) << "no sans-serif font to draw the notice with";
      EXPECT_LE(notice.width, kScreenWidth);
      std::vector<std::string> lines = BoxLines(text);
      while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
      EXPECT_EQ(notice.rows, lines) << "the notice window had to wrap a line of the text";
      widestNotice = std::max(widestNotice, notice.width);
    }
  }
  EXPECT_GT(measured, 100);
  std::printf("%d box texts; the widest line in the system's box: %d pixels (\"%s\"); "
              "the widest notice window: %d pixels\n",
              measured, widestX, widestXLine.c_str(), widestNotice);
}

// The lobby's own copies of the texts, shown should the table lack them,
// are the table's texts with the same breaks.
TEST_F(BoxTexts, TheLobbysCopiesAreTheTablesTexts) {
  EXPECT_EQ(lobby_text::kTakenOutUnreachable, TableText(10569));
  EXPECT_EQ(lobby_text::kTakenOutUnreachableNew, TableText(10570));
  EXPECT_EQ(lobby_text::kPlayerJoining, TableText(1042));
  EXPECT_EQ(lobby_text::kHostLeft, TableText(10503));
  EXPECT_EQ(lockstep_text::kLinksLost, TableText(10576));
}

// A line too wide for the screen (a path in a home folder of a long name)
// is wrapped in the notice window, which stays within the screen.
TEST_F(BoxTexts, TheNoticeWindowWrapsALineTooWideForTheScreen) {
  const std::string path = "/home/" + std::string(60, 'w') + "/.config/kelvanthrop/settings.ini";
  const std::string text = "The settings were not saved\n(the disk is full):\n" + path;
  const NoticePicture notice = DrawNoticePicture(text.c_str());
  ASSERT_FALSE(notice.pixels.empty()) << "no sans-serif font to draw the notice with";
  EXPECT_LE(notice.width, kScreenWidth);
  ASSERT_GT(notice.rows.size(), 3u);
  EXPECT_EQ(notice.rows[0], "The settings were not saved");
  EXPECT_EQ(notice.rows[1], "(the disk is full):");
  std::string joined;
  for (size_t i = 2; i < notice.rows.size(); ++i) joined += notice.rows[i];
  EXPECT_EQ(joined, path) << "the path is cut into rows, nothing of it lost";
  // A short text keeps the window's least width, its lines centred.
  const NoticePicture small = DrawNoticePicture("Joystick 1 is not connected.");
  EXPECT_EQ(small.rows, std::vector<std::string>{"Joystick 1 is not connected."});
  EXPECT_GE(small.width, 240);
  EXPECT_EQ(static_cast<size_t>(small.width) * small.height, small.pixels.size());
}

}  // namespace
