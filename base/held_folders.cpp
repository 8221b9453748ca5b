#include "base/held_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {
std::mutex g_mutex;
std::map<std::string, int> g_held;  // by the folder's spelling (Normal), a descriptor of the table's own

// One spelling of a path: slashes for back-slashes, no doubled slashes and
// none at the end (but for the root itself).
std::string Normal(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The held folder that path lies in, spelt longest; end() when none.
std::map<std::string, int>::const_iterator FolderOf(const std::string& normal, std::string* rest) {
  auto best = g_held.end();
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    const std::string& folder = it->first;
    const size_t n = folder == "/" ? 0 : folder.size();
    if (normal.size() > n + 1 && normal.compare(0, n, folder, 0, n) == 0 && normal[n] == '/' &&
        (best == g_held.end() || folder.size() > best->first.size())) {
      best = it;
      if (rest) *rest = normal.substr(n + 1);
    }
  }
  return best;
}
}  // namespace

void HoldFolder(const std::string& folder, int fd) {
  if (folder.empty() || fd < 0) return;
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  std::lock_guard<std::mutex> hold(g_mutex);
  auto [it, added] = g_held.emplace(Normal(folder), own);
  if (!added) {
    ::close(it->second);
    it->second = own;
  }
}

void ReleaseHeldFolders() {
  std::lock_guard<std::mutex> hold(g_mutex);
  for (const auto& [folder, fd] : g_held) ::close(fd);
  g_held.clear();
}

bool OpenHeldFolderOf(const std::string& path, int* fd, std::string* rest) {
  std::lock_guard<std::mutex> hold(g_mutex);
  const auto it = FolderOf(Normal(path), rest);
  if (it == g_held.end()) return false;
  // A description of its own, so that a listing of the folder reads from
  // its own place in it; a folder this user may search but not read is
  // reached through a copy of the table's descriptor.
  *fd = ::openat(it->second, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*fd < 0) *fd = ::fcntl(it->second, F_DUPFD_CLOEXEC, 0);
  return true;
}

bool InHeldFolder(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_mutex);
  return FolderOf(Normal(path), nullptr) != g_held.end();
}

bool IsHeldFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(g_mutex);
  return !folder.empty() && g_held.count(Normal(folder)) > 0;
}
