/*
 * Turns the game's path spellings into paths on disk and finds the folders the game keeps its
 * files in. ResolvePathAt changes back-slashes to slashes and, when the path does not exist as
 * written, walks it one component at a time, replacing each missing component with a directory
 * entry that matches it ignoring ASCII case; ResolvePath and FileExists go through it. The folder
 * functions build on XdgBaseFolder and HomeFolder: an absolute environment value wins, else a
 * folder below the home folder, else an empty string, and the game's folders add "kelvanthrop" to
 * that. GameSaveFolder takes SAVEGAMEPATH from the settings store, and PassedOverFolderValues
 * lists the relative values that these functions skip.
 */
#include "base/paths.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/registry.h"

namespace {
bool Exists(int dirfd, const std::string& p) {
  struct stat st;
  return ::fstatat(dirfd, p.c_str(), &st, 0) == 0;
}

// Finds an entry of dir (below dirfd) whose name equals name ignoring ASCII
// case.
bool FindCaseInsensitive(int dirfd, const std::string& dir, const std::string& name, std::string* found) {
  // An empty dir means the folder dirfd itself. After a successful fdopendir the stream owns fd
  // and closedir closes it, so only a failed fdopendir needs its own close.
  const int fd = ::openat(dirfd, dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    // The first match in readdir order wins: if both "Menu" and "menu" exist, which one is taken
    // depends on the directory's order.
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}
}  // namespace

std::string ResolvePath(const std::string& path) { return ResolvePathAt(AT_FDCWD, path); }

std::string ResolvePathAt(int dirfd, const std::string& path) {
  std::string norm = path;
  for (char& c : norm)
    if (c == '\\') c = '/';
  // A path that exists as written comes back unchanged at the cost of one stat, and an empty path
  // comes back empty.
  if (norm.empty() || Exists(dirfd, norm)) return norm;

  // Walk the components, fixing the case of each one that does not exist as written.
  std::string out;
  size_t pos = 0;
  // For an absolute path, out starts as "/", so the first candidate is "/comp" and is looked up
  // from the root.
  if (norm[0] == '/') {
    out = "/";
    pos = 1;
  }
  // The <= lets the last component, the one after the final slash, be handled. For "a/b": comp "a"
  // with pos 2, then next is npos and becomes 3, comp "b", pos 4, and the loop ends.
  while (pos <= norm.size()) {
    size_t next = norm.find('/', pos);
    if (next == std::string::npos) next = norm.size();
    std::string comp = norm.substr(pos, next - pos);
    pos = next + 1;
    // Doubled slashes and a slash at the end give empty components, which are skipped, so the
    // result has single slashes.
    if (comp.empty()) continue;
    std::string candidate = out.empty() ? comp : (out.back() == '/' ? out + comp : out + "/" + comp);
    // "." and ".." are kept as written and are never matched against directory entries.
    if (!Exists(dirfd, candidate) && comp != "." && comp != "..") {
      std::string found;
      std::string dir = out.empty() ? "." : out;
      if (FindCaseInsensitive(dirfd, dir, comp, &found)) {
        candidate = out.empty() ? found : (out.back() == '/' ? out + found : out + "/" + found);
      } else {
        // Nothing matches: keep the rest as written.
        std::string rest = next < norm.size() ? norm.substr(next) : std::string();
        // The rest keeps its leading slash. For "menu/x.txt" with no entry matching "menu", the
        // result is "menu" + "/x.txt".
        return candidate + rest;
      }
    }
    out = candidate;
  }
  return out;
}

std::string ShownPath(const std::string& path) {
  std::string shown = path;
  for (char& c : shown)
    if (c == '\\') c = '/';
  return shown;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  if (last == '/' || last == '\\') return dir + name;
  return dir + "/" + name;
}

bool MakeDirectories(const std::string& dir) {
  // Starting at 1 skips a leading "/" on its own. Each prefix that ends before a slash is made in
  // turn: "a/b" makes "a", then "a/b", and EEXIST counts as success.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool MakeFolderOf(const std::string& filePath) {
  const size_t slash = filePath.rfind('/');
  // "name" and "/name" name no folder to make.
  if (slash == std::string::npos || slash == 0) return true;
  return MakeDirectories(filePath.substr(0, slash));
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  // A buffer of its own: getpwuid's static record would be another
  // thread's to overwrite.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  // The buffer doubles on each ERANGE and stops growing at 1 MiB.
  while (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
  return "";
}

std::string XdgBaseFolder(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  if (!underHome) return "";
  const std::string home = HomeFolder();
  return home.empty() ? home : JoinPath(home, underHome);
}

namespace {
std::string GameFolderUnder(const char* variable, const char* underHome) {
  const std::string dir = XdgBaseFolder(variable, underHome);
  return dir.empty() ? dir : JoinPath(dir, "kelvanthrop");
}
}  // namespace

std::string GameStateFolder() { return GameFolderUnder("XDG_STATE_HOME", ".local/state"); }

namespace {
bool Absolute(const char* value) { return value && value[0] == '/'; }
bool RelativeValue(const char* value) { return value && value[0] != '\0' && value[0] != '/'; }

// The settings' SAVEGAMEPATH as written ("" when it is not there).
std::string SettingsSaveGamePath() {
  char buf[4096];
  if (!RegReadString(kRegConfig, "SAVEGAMEPATH", buf, sizeof buf)) return "";
  std::string path = buf;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
}  // namespace

std::string GameConfigFolder() {
  if (const char* own = std::getenv("KELVANTHROP_CONFIG_DIR"); Absolute(own)) return own;
  return GameFolderUnder("XDG_CONFIG_HOME", ".config");
}

std::string GameDataFolder() { return GameFolderUnder("XDG_DATA_HOME", ".local/share"); }

std::string GameSaveFolder() {
  std::string path = SettingsSaveGamePath();
  if (!Absolute(path.c_str())) return GameDataFolder();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> PassedOverFolderValues() {
  std::vector<std::string> lines;
  auto note = [&lines](const std::string& what, const std::string& value, const std::string& instead) {
    lines.push_back(what + " \"" + value + "\" is not an absolute path: passed over" +
                    (instead.empty() ? std::string(".") : " for " + instead + "."));
  };
  static constexpr struct {
    const char* variable;
    const char* underHome;
  } kBases[] = {{"XDG_CONFIG_HOME", ".config"},
                {"XDG_DATA_HOME", ".local/share"},
                {"XDG_STATE_HOME", ".local/state"},
                {"XDG_RUNTIME_DIR", nullptr}};
  for (const auto& base : kBases)
    if (const char* value = std::getenv(base.variable); RelativeValue(value))
      note(base.variable, value, XdgBaseFolder(base.variable, base.underHome));
  if (const char* own = std::getenv("KELVANTHROP_CONFIG_DIR"); RelativeValue(own))
    note("KELVANTHROP_CONFIG_DIR", own, GameConfigFolder());
  // RelativeValue is false for an empty SAVEGAMEPATH, so a missing or empty setting gets no line.
  if (const std::string saves = SettingsSaveGamePath(); RelativeValue(saves.c_str()))
    note("SAVEGAMEPATH of " + RegStorePath(), saves, GameDataFolder());
  return lines;
}
