#include "platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "base/atomic_file.h"
#include "base/debug.h"
#include "base/held_folders.h"
#include "base/paths.h"

namespace {
SingleInstanceLock* g_heldLock = nullptr;

struct LockPlace {
  // The folder as the game's files will reach it (its path resolved as the
  // game's file access resolves names, ignoring letter case), and as the
  // game's folder functions spell it (how its files' paths begin).
  std::string folder;
  std::string spelt;
  // The game's own folders are made when missing; the runtime directory is
  // the session's, made by the system or not at all (a copy that made it
  // would put the next copy in another place).
  bool makeFolder = false;
  // The temporary directory is the last resort, used only by a copy that can
  // hold the lock in none of the places before it.
  bool lastResort = false;
};

// The places of the lock, in the order every copy takes them:
// $XDG_RUNTIME_DIR (when the variable names an absolute path), the game's
// state folder, its settings' folder, its data folder and the folder of its
// saves (those that can be found), and the last resort, the temporary
// directory ($TMPDIR when it is an absolute path, else /tmp).
std::vector<LockPlace> Places() {
  std::vector<LockPlace> places;
  if (std::string runtime = XdgBaseFolder("XDG_RUNTIME_DIR", nullptr); !runtime.empty())
    places.push_back({ResolvePath(runtime), runtime, false, false});
  // The state folder, then the folders of the files two copies would share:
  // the settings' and the saves' (the data folder, and the one the settings
  // name, when they name one). Each is the folder its files really go to:
  // the game finds "saves" where "Saves" stands, and so must the lock, or a
  // copy whose settings spell the other's folder so would write into it.
  for (const std::string& folder : {GameStateFolder(), GameConfigFolder(), GameDataFolder(), GameSaveFolder()})
    if (!folder.empty()) places.push_back({ResolvePath(folder), folder, true, false});
  // A relative TMPDIR is passed over like a relative XDG folder: nothing of
  // the game's goes into the folder it was started from.
  const char* tmp = std::getenv("TMPDIR");
  const std::string tmpFolder = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  places.push_back({tmpFolder, tmpFolder, false, true});
  return places;
}

// The lock file of this user's in a folder the lock cannot take itself.
std::string UserLockFile(const std::string& folder) {
  return JoinPath(folder, "kelvanthrop-" + std::to_string(::geteuid()) + ".lock");
}

int FlockNoWait(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

enum class Taken { kTaken, kHeld, kUnusable, kAlreadyHeld };

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Opens what the lock takes at place: the folder itself when it is this
// user's own and can be read (whatever lies in it), else this user's lock
// file in it (*isFile set). -1 when neither can be.
int OpenPlace(const LockPlace& place, std::string* path, bool* isFile) {
  *path = place.folder;
  *isFile = false;
  const int dir = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  const int openErr = errno;
  struct stat st {};
  if (dir >= 0 && !place.lastResort && ::fstat(dir, &st) == 0 && st.st_uid == ::geteuid()) return dir;
  if (dir >= 0) {
    ::close(dir);
  } else if (openErr != EACCES) {
    // Not there (and not made), or not a folder: nothing of the game's is
    // kept in it either.
    DebugPrintf("single-instance lock: %s not used: %s\n", place.folder.c_str(), std::strerror(openErr));
    return -1;
  }
  // A folder others use as well (the temporary directory): a lock on the
  // folder would meet their copies. The lock file is this user's alone,
  // opened only when it is a regular file of his with no other name; one he
  // cannot write is locked all the same (flock needs no write access).
  *path = UserLockFile(place.folder);
  *isFile = true;
  const char* why = "";
  int fd = OpenOwnFile(*path, O_RDWR, &why);
  if (fd < 0) fd = OpenOwnFile(*path, O_RDONLY);
  if (fd < 0) DebugPrintf("single-instance lock %s not used: %s\n", path->c_str(), why);
  return fd;
}

// A descriptor of the folder at place, through which the game reaches its
// files there: the folder the lock holds opened again (an open file of its
// own, which never keeps the lock), else the folder the lock file lies in
// (read, or else only searched). -1 when it cannot be opened.
int FolderOfPlace(const LockPlace& place, int lock, bool isFile) {
  if (!isFile) return ::openat(lock, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  return fd >= 0 ? fd : ::open(place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Takes the lock at place; `held` are the places this copy has taken already
// (two places may be one folder: a runtime directory that is the state
// folder, or a link to it; a settings folder that is the saves folder).
// *folderFd is a descriptor of the folder, for the game's files there, when
// the place was taken or was held already (never of the last resort, where
// nothing of the game's is kept).
Taken TakeLock(const LockPlace& place, const std::vector<int>& held, int* fdOut, int* folderFd, std::string* path,
               bool* isFile) {
  *folderFd = -1;
  if (place.makeFolder) MakeDirectories(place.folder);
  const int fd = OpenPlace(place, path, isFile);
  if (fd < 0) return Taken::kUnusable;
  for (const int h : held) {
    if (SameFile(fd, h)) {
      if (!place.lastResort) *folderFd = FolderOfPlace(place, fd, *isFile);
      ::close(fd);
      return Taken::kAlreadyHeld;
    }
  }
  if (FlockNoWait(fd, LOCK_EX) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Taken::kHeld;
    DebugPrintf("single-instance lock %s not taken: %s\n", path->c_str(), std::strerror(err));
    return Taken::kUnusable;
  }
  *fdOut = fd;
  if (!place.lastResort) *folderFd = FolderOfPlace(place, fd, *isFile);
  return Taken::kTaken;
}
}  // namespace

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void MarkInstanceLeaving() {
  if (g_heldLock) g_heldLock->MarkLeaving();
}

bool SingleInstanceLock::HolderIsLeaving() const {
  if (path_.empty()) return false;
  // A leaving copy holds its locks shared: a shared lock of our own can be
  // had beside them for a moment, never beside a running copy's whole one.
  const int fd = pathIsFile_ ? OpenOwnFile(path_, O_RDONLY)
                             : ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool leaving = FlockNoWait(fd, LOCK_SH) == 0;
  ::close(fd);  // and with it the moment's lock
  return leaving;
}

int SingleInstanceLock::HolderPid() const {
  struct stat st {};
  if (path_.empty() || ::stat(path_.c_str(), &st) != 0) return 0;
  // Lines such as "3: FLOCK  ADVISORY  WRITE 4711 fe:00:1234567 0 EOF"; a
  // copy waiting for the lock has a line with "->". The device is the file
  // system's own, which stat() gives otherwise on some file systems (an
  // overlay): an inode alone is taken when no line has both.
  std::ifstream locks("/proc/locks");
  std::string line;
  int byInode = 0;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos || line.find(" FLOCK ") == std::string::npos) continue;
    char kind[16] = "", mode[16] = "", access[16] = "";
    int pid = 0;
    unsigned devMajor = 0, devMinor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %d %x:%x:%llu", kind, mode, access, &pid, &devMajor,
                    &devMinor, &inode) != 7 ||
        inode != static_cast<unsigned long long>(st.st_ino) || pid <= 0)
      continue;
    if (devMajor == major(st.st_dev) && devMinor == minor(st.st_dev)) return pid;
    if (!byInode) byInode = pid;
  }
  return byInode;
}

void SingleInstanceLock::MarkLeaving() {
  // Every place this copy holds says so: a copy that meets this one at any
  // of them waits for it to go. The lock goes from whole to shared in one
  // step (no other copy can hold any lock on the place meanwhile), so the
  // place is never free while this copy shuts down.
  for (const int fd : fds_)
    if (FlockNoWait(fd, LOCK_SH) != 0)
      DebugPrintf("single-instance lock: cannot say so: %s\n", std::strerror(errno));
}

SingleInstanceLock::Result SingleInstanceLock::AcquireWaiting(uint32_t graceMs, uint32_t leavingMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (;;) {
    Result r = Acquire();
    if (r != Result::kAnotherRunning) return r;
    // The holder may start leaving while this copy waits.
    const uint32_t limit = HolderIsLeaving() ? leavingMs : graceMs;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (waited >= static_cast<long long>(limit)) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

SingleInstanceLock::Result SingleInstanceLock::Acquire() {
  if (IsHeld()) return Result::kAcquired;
  path_.clear();
  pathIsFile_ = false;
  // The lock is taken at every place that can hold one: copies started with
  // different places (one without a runtime directory, or started before
  // that directory was made) still share a place where they meet, at the
  // latest in the folders of the files they would share, and a lock held by
  // another copy at any place means another copy runs. Every copy takes the
  // places in the same order, so of two copies starting at once one gets
  // them all.
  std::vector<int> taken;
  // The game's folders this copy holds, by their spelling: their files are
  // reached through these from now on (held_folders.h).
  std::vector<std::pair<std::string, int>> folders;
  auto closeFolders = [&folders] {
    for (const auto& folder : folders) ::close(folder.second);
  };
  std::string first;
  bool firstIsFile = false;
  for (const LockPlace& place : Places()) {
    if (place.lastResort && !taken.empty()) break;
    int fd = -1, folderFd = -1;
    std::string path;
    bool isFile = false;
    const Taken how = TakeLock(place, taken, &fd, &folderFd, &path, &isFile);
    if (folderFd >= 0) folders.emplace_back(place.spelt, folderFd);
    switch (how) {
      case Taken::kUnusable:
      case Taken::kAlreadyHeld:
        continue;
      case Taken::kHeld:
        for (const int h : taken) ::close(h);  // closing drops the lock
        closeFolders();
        path_ = path;
        pathIsFile_ = isFile;
        return Result::kAnotherRunning;
      case Taken::kTaken:
        break;
    }
    if (taken.empty()) {
      first = path;
      firstIsFile = isFile;
    }
    taken.push_back(fd);
  }
  if (taken.empty()) {
    closeFolders();
    DebugPrintf("single-instance lock: no place can hold it\n");
    return Result::kUnavailable;
  }
  fds_ = std::move(taken);
  path_ = first;
  pathIsFile_ = firstIsFile;
  g_heldLock = this;
  for (const auto& [spelt, fd] : folders) HoldFolder(spelt, fd);
  closeFolders();
  return Result::kAcquired;
}

void SingleInstanceLock::Release() {
  if (!IsHeld()) return;
  if (g_heldLock == this) {
    g_heldLock = nullptr;
    ReleaseHeldFolders();
  }
  for (const int fd : fds_) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
  fds_.clear();
}
