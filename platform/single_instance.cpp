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
  // The game's own folders are made when missing; the runtime directory is
  // the session's, made by the system or not at all (a copy that made it
  // would put the next copy in another place).
  bool makeFolder = false;
  // The temporary directory is the last resort, used only by a copy that can
  // hold the lock in none of the places before it.
  bool lastResort = false;
};

std::vector<LockPlace> Places() {
  std::vector<LockPlace> places;
  if (std::string runtime = XdgBaseFolder("XDG_RUNTIME_DIR", nullptr); !runtime.empty())
    places.push_back({JoinPath(runtime, kLockName), false, false});
  // The state folder, then the folders of the files two copies would share:
  // the settings' and the saves'.
  for (const std::string& folder : {GameStateFolder(), GameConfigFolder(), GameDataFolder()})
    if (!folder.empty()) places.push_back({JoinPath(folder, kLockName), true, false});
  // A relative TMPDIR is passed over like a relative XDG folder: nothing of
  // the game's goes into the folder it was started from.
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  places.push_back({JoinPath(dir, "kelvanthrop-" + std::to_string(::geteuid()) + ".lock"), false, true});
  return places;
}

// Opens the lock file at path when it is one the lock may use (the lock
// file is cut and written into, which must never reach another file), for
// reading and writing, made when missing. Where that cannot be (a folder or
// a file this copy cannot write), an existing lock file is opened read-only:
// *writable is false then. -1 when neither can be.
int OpenLockFile(const std::string& path, bool* writable) {
  const char* why = "";
  int fd = OpenOwnFile(path, O_RDWR, &why);
  *writable = fd >= 0;
  if (fd < 0) {
    fd = OpenOwnFile(path, O_RDONLY);
    if (fd >= 0)
      DebugPrintf("single-instance lock %s read-only (%s): shared\n", path.c_str(), why);
    else
      DebugPrintf("single-instance lock %s not used: %s\n", path.c_str(), why);
  }
  return fd;
}

// kShared: a lock file this copy could only read, held by it with a shared
// lock.
enum class Taken { kTaken, kShared, kHeld, kUnusable, kAlreadyHeld };

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Takes the lock at place; `held` are the files this copy has taken already
// (two places may be one file: a runtime directory that is the state
// folder, or a link to it; a settings folder that is the saves folder).
//
// A place whose lock file this copy cannot write still tells whether
// another copy holds it: flock works on a descriptor opened read-only. Such
// a file is locked shared, which fails while another copy holds it whole
// (another copy runs), and while this copy has it, stops a copy that can
// write it from taking it whole. Where the lock file is not there and cannot
// be made (a read-only folder), no other copy holds a lock there either:
// every copy makes and refuses the same files, so the place is passed over.
// So is one with something else in the lock's way (a link, a FIFO, a folder,
// another user's file), which every copy refuses alike.
Taken TakeLock(const LockPlace& place, const std::vector<SingleInstanceLock::Held>& held, int* fdOut) {
  if (place.makeFolder) MakeFolderOf(place.path);
  bool writable = false;
  const int fd = OpenLockFile(place.path, &writable);
  if (fd < 0) return Taken::kUnusable;
  for (const SingleInstanceLock::Held& h : held) {
    if (SameFile(fd, h.fd)) {
      ::close(fd);
      return Taken::kAlreadyHeld;
    }
  }
  int rc;
  do {
    rc = ::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Taken::kHeld;
    DebugPrintf("single-instance lock %s not taken: %s\n", place.path.c_str(), std::strerror(err));
    return Taken::kUnusable;
  }
  *fdOut = fd;
  return writable ? Taken::kTaken : Taken::kShared;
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
  // Every file this copy holds and can write says so: a copy that meets this
  // one at any of them waits for it to go.
  for (const Held& h : fds_) {
    if (!h.exclusive) continue;
    if (::ftruncate(h.fd, 0) != 0 ||
        ::pwrite(h.fd, kLeaving, sizeof kLeaving - 1, 0) != static_cast<ssize_t>(sizeof kLeaving - 1))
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

namespace {
bool AnyExclusive(const std::vector<SingleInstanceLock::Held>& held) {
  for (const SingleInstanceLock::Held& h : held)
    if (h.exclusive) return true;
  return false;
}
}  // namespace

SingleInstanceLock::Result SingleInstanceLock::Acquire() {
  if (IsHeld()) return AnyExclusive(fds_) ? Result::kAcquired : Result::kUnavailable;
  path_.clear();
  // The lock is taken at every place that can hold one: copies started with
  // different places (one without a runtime directory, or started before
  // that directory was made, or with a state folder it cannot write) still
  // share a place where they meet, at the latest in the folders of the files
  // they would share, and a lock held by another copy at any place means
  // another copy runs. Every copy takes the places in the same order, so of
  // two copies starting at once one gets them all.
  std::vector<Held> taken;
  std::string first;
  for (const LockPlace& place : Places()) {
    if (place.lastResort && AnyExclusive(taken)) break;
    int fd = -1;
    const Taken how = TakeLock(place, taken, &fd);
    switch (how) {
      case Taken::kUnusable:
      case Taken::kAlreadyHeld:
        continue;
      case Taken::kHeld:
        for (const Held& h : taken) ::close(h.fd);  // closing drops the lock
        path_ = place.path;
        return Result::kAnotherRunning;
      case Taken::kTaken:
      case Taken::kShared:
        break;
    }
    // A leaver's word from an earlier run is not this copy's (a file it
    // can only read keeps what it says).
    if (how == Taken::kTaken && ::ftruncate(fd, 0) != 0)
      DebugPrintf("single-instance lock %s not cleared: %s\n", place.path.c_str(), std::strerror(errno));
    if (taken.empty()) first = place.path;
    taken.push_back({fd, how == Taken::kTaken});
  }
  if (taken.empty()) {
    DebugPrintf("single-instance lock: no place can hold it\n");
    return Result::kUnavailable;
  }
  fds_ = std::move(taken);
  path_ = first;
  g_heldLock = this;
  if (!AnyExclusive(fds_)) {
    // Only files this copy can read: it stops copies that could write them,
    // but not another one like itself.
    DebugPrintf("single-instance lock: no lock file could be written\n");
    return Result::kUnavailable;
  }
  return Result::kAcquired;
}

void SingleInstanceLock::Release() {
  if (!IsHeld()) return;
  if (g_heldLock == this) g_heldLock = nullptr;
  for (const Held& h : fds_) {
    ::flock(h.fd, LOCK_UN);
    ::close(h.fd);
  }
  fds_.clear();
}
