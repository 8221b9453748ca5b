#include "platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "base/atomic_file.h"
#include "base/debug.h"
#include "base/paths.h"

namespace {
constexpr char kLeaving[] = "leaving";
constexpr char kLockName[] = "kelvanthrop.lock";
SingleInstanceLock* g_heldLock = nullptr;

struct LockPlace {
  std::string path;
  // The state folder is the game's own and is made when missing; the
  // runtime directory is the session's, made by the system or not at all
  // (a copy that made it would put the next copy in another place).
  bool makeFolder = false;
  // The temporary directory is the last resort, used only by a copy that can
  // hold the lock in none of the places before it.
  bool lastResort = false;
};

std::vector<LockPlace> Places() {
  std::vector<LockPlace> places;
  if (std::string runtime = XdgBaseFolder("XDG_RUNTIME_DIR", nullptr); !runtime.empty())
    places.push_back({JoinPath(runtime, kLockName), false, false});
  if (std::string state = GameStateFolder(); !state.empty())
    places.push_back({JoinPath(state, kLockName), true, false});
  // A relative TMPDIR is passed over like a relative XDG folder: nothing of
  // the game's goes into the folder it was started from.
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  places.push_back({JoinPath(dir, "kelvanthrop-" + std::to_string(::geteuid()) + ".lock"), false, true});
  return places;
}

// Opens the lock file at path when it is one the lock may use (the lock
// file is cut and written into, which must never reach another file). -1
// when it is not.
int OpenLockFile(const std::string& path) {
  const char* why = "";
  const int fd = OpenOwnFile(path, O_RDWR, &why);
  if (fd < 0) DebugPrintf("single-instance lock %s not used: %s\n", path.c_str(), why);
  return fd;
}

enum class Taken { kTaken, kHeld, kUnusable, kAlreadyHeld };

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Takes the lock at place; `held` are the files this copy has taken already
// (two places may be one file: a runtime directory that is the state
// folder, or a link to it).
Taken TakeLock(const LockPlace& place, const std::vector<int>& held, int* fdOut) {
  if (place.makeFolder) MakeFolderOf(place.path);
  const int fd = OpenLockFile(place.path);
  if (fd < 0) return Taken::kUnusable;
  for (const int h : held) {
    if (SameFile(fd, h)) {
      ::close(fd);
      return Taken::kAlreadyHeld;
    }
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Taken::kHeld;
    DebugPrintf("single-instance lock %s not taken: %s\n", place.path.c_str(), std::strerror(err));
    return Taken::kUnusable;
  }
  *fdOut = fd;
  return Taken::kTaken;
}
}  // namespace

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void MarkInstanceLeaving() {
  if (g_heldLock) g_heldLock->MarkLeaving();
}

std::vector<std::string> SingleInstanceLock::LockPlaces() {
  std::vector<std::string> paths;
  for (const LockPlace& place : Places()) paths.push_back(place.path);
  return paths;
}

bool SingleInstanceLock::HolderIsLeaving() const {
  if (path_.empty()) return false;
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  char buf[sizeof kLeaving] = {};
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do {
      n = ::read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof kLeaving - 1) && std::memcmp(buf, kLeaving, n) == 0;
}

void SingleInstanceLock::MarkLeaving() {
  // Every file this copy holds says so: a copy that meets this one at any of
  // them waits for it to go.
  for (const int fd : fds_) {
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, kLeaving, sizeof kLeaving - 1, 0) != static_cast<ssize_t>(sizeof kLeaving - 1))
      DebugPrintf("single-instance lock: cannot say so: %s\n", std::strerror(errno));
  }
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
  // The lock is taken at every place that can hold one: copies started with
  // different places (one without a runtime directory, or started before
  // that directory was made) still share a place where they meet, and a
  // lock held by another copy at any place means another copy runs. Every
  // copy takes the places in the same order, so of two copies starting at
  // once one gets them all.
  std::vector<int> taken;
  std::string first;
  for (const LockPlace& place : Places()) {
    if (place.lastResort && !taken.empty()) break;
    int fd = -1;
    switch (TakeLock(place, taken, &fd)) {
      case Taken::kUnusable:
      case Taken::kAlreadyHeld:
        continue;
      case Taken::kHeld:
        for (const int f : taken) ::close(f);  // closing drops the lock
        path_ = place.path;
        return Result::kAnotherRunning;
      case Taken::kTaken:
        break;
    }
    // A leaver's word from an earlier run is not this copy's.
    if (::ftruncate(fd, 0) != 0)
      DebugPrintf("single-instance lock %s not cleared: %s\n", place.path.c_str(), std::strerror(errno));
    if (taken.empty()) first = place.path;
    taken.push_back(fd);
  }
  if (taken.empty()) {
    DebugPrintf("single-instance lock: no place can hold it\n");
    return Result::kUnavailable;
  }
  fds_ = std::move(taken);
  path_ = first;
  g_heldLock = this;
  return Result::kAcquired;
}

void SingleInstanceLock::Release() {
  if (!IsHeld()) return;
  if (g_heldLock == this) g_heldLock = nullptr;
  for (const int fd : fds_) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
  fds_.clear();
}
