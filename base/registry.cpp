#include "base/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/debug.h"
#include "base/held_folders.h"
#include "base/paths.h"
#include "base/settings_text.h"

namespace {

using settings_text::Doc;
using settings_text::FindSection;
using settings_text::kMaxFileSize;
using settings_text::kMaxValueLength;
using settings_text::Lines;
using settings_text::Lower;
using settings_text::NameOfLine;
using settings_text::Parse;
using settings_text::SectionIndex;
using settings_text::Serialise;
using settings_text::Trim;
using settings_text::TrimView;
using settings_text::ValidName;
using settings_text::ValueLine;
using settings_text::ValueRef;

std::mutex g_mutex;
std::string g_overridePath;

// Where the store would be, as the player is shown it when there is no
// folder for it.
constexpr char kNoHomeStorePath[] = "~/.config/kelvanthrop/settings.ini";

// Empty when the settings have no folder: they are then neither read nor
// written (never kept in the working folder).
std::string DefaultPath() {
  const std::string dir = GameConfigFolder();
  return dir.empty() ? dir : JoinPath(dir, "settings.ini");
}

std::string PathLocked() { return g_overridePath.empty() ? DefaultPath() : g_overridePath; }

// What was read from which file: reads trust it while the file on disk is
// the same one (same inode, size and times), so a file changed by anyone
// else is read again and nothing is parsed twice otherwise.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
struct Cache {
  bool loaded = false;
  std::string path;
  FileStamp stamp;
  bool unreadable = false;  // a file is there but could not be read
  std::string why;          // ...and why
  int err = 0;              // ...and the system's reason
  Doc doc;
};
Cache g_cache;
std::set<std::string> g_reported;
RegWriteFailure g_lastFailure;
std::function<void(const std::string&)> g_noteSink;
// The values the game has asked for or written in this run, as
// "<section>\n<name>" in lower case: a store that must shrink keeps these.
std::set<std::string> g_used;

// Each problem with the store reaches the player once a run, with the path
// and the reason, however often the game reads or writes.
void Report(const std::string& text) {
  if (g_reported.insert(text).second) DebugPrintf("%s", text.c_str());
}

void Failed(const std::string& path, const std::string& reason) { g_lastFailure = RegWriteFailure{path, reason}; }

FileStamp StampOf(const std::string& path) {
  FileStamp f;
  struct stat st;
  if (!StatFile(path, &st)) return f;
  f.exists = true;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.size = st.st_size;
  f.mtime = st.st_mtim;
  f.ctime = st.st_ctim;
  return f;
}

// Brings the cache up to date with the file on disk (read again only when
// the file changed or the path did).
Cache& LoadedLocked() {
  const std::string path = PathLocked();
  const FileStamp stamp = StampOf(path);
  if (g_cache.loaded && g_cache.path == path && g_cache.stamp == stamp) return g_cache;
  g_cache = Cache{};
  g_cache.loaded = true;
  g_cache.path = path;
  g_cache.stamp = stamp;
  std::string text;
  std::string why;
  if (ReadWholeFile(path, &text, kMaxFileSize, &why)) {
    g_cache.doc = Parse(std::move(text));
  } else if (errno != ENOENT) {
    g_cache.unreadable = true;
    g_cache.why = why;
    g_cache.err = errno;
    Report("Settings file " + path + " cannot be read (" + why +
           "): the game runs on its defaults and saves no settings into it.");
  }
  return g_cache;
}

const std::string* FindValue(Doc& doc, const char* key, const char* name) {
  const SectionIndex* s = FindSection(doc, Lower(key));
  if (!s) return nullptr;
  auto v = s->values.find(Lower(name));
  return v == s->values.end() ? nullptr : &v->second.value;
}

std::string UsedName(std::string_view key, std::string_view name) { return Lower(key) + "\n" + Lower(name); }

// Sets the values in the store and saves it, in one atomic file write, only
// when one of them changed. Every other line of the file stays as it was.
// *note: a line for the player's record, told once the store is let go.
bool WriteLocked(const char* key, const std::vector<RegValue>& values, std::string* note) {
  bool valid = ValidName(key);
  for (const RegValue& v : values)
    valid = valid && ValidName(v.name.c_str()) && v.value.size() <= kMaxValueLength;
  if (!valid) {
    // Nothing is written; a caller that tells the failure tells this one.
    Failed(PathLocked(), "a name or value the file cannot hold");
    return false;
  }
  Cache& cache = LoadedLocked();
  if (cache.path.empty()) {
    // No folder for the store at all: the values hold for this run only. The
    // player is shown where the file would be, had he a home folder.
    Report("Settings not saved: no folder for them (HOME and XDG_CONFIG_HOME name none, and the user has no "
           "home folder).");
    Failed(kNoHomeStorePath, "there is no home folder");
    return false;
  }
  // Rewriting a store that is there but could not be read would replace
  // every setting in it with these values.
  if (cache.unreadable) {
    Report("Settings not saved: " + cache.path + " cannot be read (" + cache.why + ").");
    // What stands in the way is the reason (a folder at the file's place, a
    // file at its folder's); anything else there is a file the game cannot
    // read, and why, on a line of its own in the box (the system's words for
    // it may be long).
    const bool inTheWay = cache.err == EISDIR || cache.err == ENOTDIR;
    Failed(cache.path, inTheWay ? cache.why : "the file there cannot be read,\n" + cache.why);
    return false;
  }
  // The new file's lines: the old ones where they stand, the changed and
  // added ones kept in `made`.
  const Doc& doc = cache.doc;
  const SectionIndex* section = FindSection(cache.doc, Lower(key));
  std::vector<std::string_view> lines = Lines(doc);
  const size_t oldLines = lines.size();
  std::deque<std::string> made;
  bool finalNewline = doc.finalNewline;
  std::vector<std::string> added;
  bool changed = false;
  for (const RegValue& nv : values) {
    g_used.insert(UsedName(key, nv.name));
    const std::string lowerName = Lower(nv.name);
    const ValueRef* old = nullptr;
    if (section) {
      auto v = section->values.find(lowerName);
      if (v != section->values.end()) old = &v->second;
    }
    if (old) {
      if (old->value == nv.value) continue;
      std::string_view& line = lines[old->line];
      const bool cr = !line.empty() && line.back() == '\r';
      line = made.emplace_back(ValueLine(NameOfLine(line), nv.value) + (cr ? "\r" : ""));
    } else {
      bool again = false;  // the same name twice in one set: the last wins
      for (std::string& a : added) {
        if (Lower(NameOfLine(a)) == lowerName) {
          a = ValueLine(nv.name, nv.value);
          again = true;
        }
      }
      if (!again) added.push_back(ValueLine(nv.name, nv.value));
    }
    changed = true;
  }
  if (!changed) return true;
  if (!added.empty()) {
    if (section) {
      lines.insert(lines.begin() + static_cast<long>(section->lastLine) + 1, added.begin(), added.end());
    } else {
      if (lines.empty() && !doc.bom) lines.push_back("; Kelvanthrop settings, written by the game.");
      if (!lines.empty() && !TrimView(lines.back()).empty()) lines.push_back("");
      lines.push_back(made.emplace_back(std::string("[") + key + "]"));
      lines.insert(lines.end(), added.begin(), added.end());
    }
    if (!section || section->lastLine + 1 == oldLines) finalNewline = true;
  }
  std::string text = Serialise(doc.bom, lines, finalNewline);
  const std::string path = cache.path;
  // Never a file the reader would refuse at the next start.
  if (text.size() > kMaxFileSize) {
    std::string dropped;
    const std::string limit = std::to_string(kMaxFileSize) + " bytes";
    const auto used = [](const std::string& section, const std::string& name) {
      return g_used.count(section + "\n" + name) > 0;
    };
    if (!settings_text::FitForReader(key, used, &text, &dropped)) {
      Report("Settings not saved: " + path + " would grow past " + limit +
             ", even with only the values the game uses.");
      Failed(path, "the file would grow past " + limit);
      return false;
    }
    *note = "Settings file " + path + " would have grown past " + limit +
            ", which the game cannot read back: written with the game's own sections only, dropping " + dropped + ".";
  }
  // Only the store's own folder is made (never one the lock holds: that
  // folder is there, wherever it has been moved). A link is written
  // through when the folder it points into is there; a link into a missing
  // folder is the player's to mend, and the game makes nothing outside its
  // folders.
  if (const std::string target = LinkIntoMissingFolder(path); !target.empty()) {
    Report("Settings not saved: " + path + " is a link to " + target +
           ", whose folder does not exist (the game makes no folders outside its own).");
    Failed(path, "it is a link into a folder that does not exist");
    return false;
  }
  if ((!InHeldFolder(path) && !MakeFolderOf(ResolvePath(path))) ||
      !WriteFileAtomic(path, text.data(), text.size())) {
    const int err = errno;
    Report("Settings not saved: cannot write " + path + " (" + FileErrorText(err) + ").");
    Failed(path, FileErrorText(err));
    return false;
  }
  g_cache.doc = Parse(std::move(text));
  g_cache.stamp = StampOf(path);
  return true;
}

bool Write(const char* key, const std::vector<RegValue>& values) {
  std::string note;
  bool written;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    written = WriteLocked(key, values, &note);
  }
  if (!note.empty()) {
    DebugPrintf("%s\n", note.c_str());
    std::function<void(const std::string&)> sink;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      sink = g_noteSink;
    }
    if (sink) sink(note);
  }
  return written;
}

bool Read(const char* key, const char* name, std::string* out) {
  if (!key || !name) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_used.insert(UsedName(key, name));
  const std::string* v = FindValue(LoadedLocked().doc, key, name);
  if (!v) return false;
  *out = *v;
  return true;
}

}  // namespace

bool RegReadString(const char* key, const char* name, char* buf, size_t bufSize) {
  if (buf && bufSize > 0) buf[0] = '\0';
  std::string value;
  if (!Read(key, name, &value)) return false;
  if (!buf || bufSize == 0) return true;
  size_t n = value.size() < bufSize - 1 ? value.size() : bufSize - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return true;
}

int RegReadInt(const char* key, const char* name, int defaultValue) {
  std::string value;
  if (!Read(key, name, &value)) return defaultValue;
  value = Trim(value);
  if (value.empty()) return defaultValue;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(value.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return defaultValue;
  return static_cast<int>(v);
}

bool RegWriteString(const char* key, const char* name, const char* value) {
  if (!name) return false;
  return Write(key, {RegValue{name, value ? value : ""}});
}

bool RegWriteInt(const char* key, const char* name, int value) {
  if (!name) return false;
  return Write(key, {RegValue{name, std::to_string(value)}});
}

bool RegWriteValues(const char* key, const std::vector<RegValue>& values) {
  return Write(key, values);
}

RegValue RegIntValue(const char* name, int value) { return RegValue{name, std::to_string(value)}; }

bool RegHasValue(const char* key, const char* name) {
  std::string value;
  return Read(key, name, &value);
}

std::string RegWriteFailure::Tell(const std::string& text) const {
  std::string shown = path;
  const char* home = std::getenv("HOME");
  const size_t homeLength = home ? std::strlen(home) : 0;
  if (homeLength > 1 && shown.compare(0, homeLength, home) == 0 && shown.size() > homeLength &&
      shown[homeLength] == '/')
    shown = "~" + shown.substr(homeLength);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 6, "{FILE}") == 0) {
      out += shown;
      i += 6;
    } else if (text.compare(i, 8, "{REASON}") == 0) {
      out += reason;
      i += 8;
    } else {
      out += text[i++];
    }
  }
  return out;
}

void RegSetNoteSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_noteSink = std::move(sink);
}

RegWriteFailure RegLastWriteFailure() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lastFailure;
}

std::string RegStorePath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return PathLocked();
}

void RegSetStorePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_overridePath = path;
  g_cache = Cache{};
  g_lastFailure = RegWriteFailure{};
}
