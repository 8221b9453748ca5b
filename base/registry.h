#pragma once
// The settings store that stands in for the system registry: one
// human-readable INI-style file with a section per key ("CONFIG",
// "HALLOFFAME"). Value names compare case-insensitively; numbers are stored
// as decimal text; a write that changes the store replaces the file
// atomically (temporary file, flush, rename) so a crash never leaves a broken
// file, and a write that changes nothing leaves the file alone.
//
// The file is read once (again only when it changes on disk) and a section's
// values are indexed the first time the section is looked up, so reads cost
// one lookup and reading a file costs time in proportion to its size. A
// rewrite changes only the lines of the values written (but for one that
// would make the file larger than the reader takes: RegSetNoteSink):
// comments, unknown sections and lines it does not understand stay where
// they were, a UTF-8 byte-order mark stays, and a symbolic link keeps
// pointing at the file it names, which is the one replaced (a link into a
// folder that does not exist is not written through: the game makes only
// its own folder). A file in a folder the one-copy lock holds is read and
// written through that folder (held_folders.h). A file that
// cannot be read (too large, not a regular file, no permission) is never
// replaced; that and every failed write are reported once a run on the debug
// output, with the path and the reason.
//
// The file lives in $KELVANTHROP_CONFIG_DIR, else $XDG_CONFIG_HOME/kelvanthrop,
// else ~/.config/kelvanthrop, as "settings.ini" (GameConfigFolder). Where
// none of them gives a folder, the store has no file: reads find nothing,
// and every write fails with "there is no home folder".
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kRegConfig = "CONFIG";
inline constexpr const char* kRegHallOfFame = "HALLOFFAME";

// Reads a string into buf (bufSize bytes including the zero; the value is cut
// to fit). Returns false, leaving buf empty, when the value does not exist.
bool RegReadString(const char* key, const char* name, char* buf, size_t bufSize);
// Reads a number; returns defaultValue when the value is missing or not a number.
int RegReadInt(const char* key, const char* name, int defaultValue);
// Writes a value and saves the store. Returns false when the file could not be written.
bool RegWriteString(const char* key, const char* name, const char* value);
bool RegWriteInt(const char* key, const char* name, int value);
// Writes several values of one key with a single save of the store (none
// when every value is already stored). False when a name or value is not
// valid (nothing is written then) or the file could not be written.
struct RegValue {
  std::string name;
  std::string value;
};
bool RegWriteValues(const char* key, const std::vector<RegValue>& values);
RegValue RegIntValue(const char* name, int value);
// Why the latest write that failed did (a write that succeeds does not clear
// it): the store's path and the reason in a few words for the player ("the
// disk is full", "a folder stands where the file goes"; a reason of two
// parts, "the file there cannot be read,\nnot a regular file", breaks its
// line between them for a message box). Both empty when no write has failed
// since the store's path was set.
struct RegWriteFailure {
  std::string path;
  std::string reason;
  // `text` (a message of the string table) with "{REASON}" in it made the
  // reason and "{FILE}" the path, the home folder in it shown as "~".
  std::string Tell(const std::string& text) const;
};
RegWriteFailure RegLastWriteFailure();
// Where the store tells the player's record of messages what a write had to
// leave out: a store that would grow past what the reader takes (1 MiB) is
// written with the game's own sections only ([CONFIG], [HALLOFFAME] and
// the section written), dropping the rest, and says so here (and on the
// debug output). Null: the debug output only.
void RegSetNoteSink(std::function<void(const std::string&)> sink);
// True when the value exists.
bool RegHasValue(const char* key, const char* name);

// The store's file path, and a way for tests to point it elsewhere ("" = default).
std::string RegStorePath();
void RegSetStorePath(const std::string& path);
