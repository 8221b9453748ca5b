#pragma once
// One copy of the game per user: the first copy holds an exclusive lock on a
// file for as long as it runs. The system drops the lock when the process
// ends in any way, so a crashed copy never blocks the next start.
//
// The lock is taken in every place that can hold one, of the user's runtime
// directory and the game's state folder (a place cannot hold it when it is
// not set, not there, not a directory we can write, or has something other
// than a lock file of ours in the way). A lock held by another copy in any
// of them means another copy runs: a copy started without a runtime
// directory, or before the directory was made, meets the others in the state
// folder. Only a copy that can use neither place takes its lock in the
// temporary directory.
//
// A copy on its way out (the player chose QUIT: the credits picture, the
// shutdown) still holds the lock for a few seconds. It writes "leaving" into
// the lock file, and a copy started meanwhile waits for it to go instead of
// refusing to start.
#include <cstdint>
#include <string>
#include <vector>

class SingleInstanceLock {
 public:
  enum class Result {
    kAcquired,        // this is the only copy
    kAnotherRunning,  // another copy holds the lock
    kUnavailable,     // no place could hold a lock; the game runs unguarded
  };

  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Result Acquire();
  // Acquire, and while another copy holds the lock, try again until it is
  // released: for up to graceMs, or up to leavingMs once the holder says
  // it is leaving. Waits in steps of a tenth of a second.
  Result AcquireWaiting(uint32_t graceMs, uint32_t leavingMs);
  // Tells copies started from now on that this one is leaving.
  void MarkLeaving();
  void Release();
  bool IsHeld() const { return !fds_.empty(); }

  // The lock file of the last Acquire: the first one this copy holds, or the
  // one another copy was found holding. Empty when no place could hold a
  // lock.
  const std::string& Path() const { return path_; }
  // Whether the copy found holding the lock file at Path() said it is
  // leaving.
  bool HolderIsLeaving() const;

  // The places of the lock file, in the order every copy takes them:
  // $XDG_RUNTIME_DIR/kelvanthrop.lock (when the variable names an absolute
  // path), the kelvanthrop.lock of the game's state folder, and the last
  // resort, a per-user file in the temporary directory ($TMPDIR when it is
  // an absolute path, else /tmp).
  static std::vector<std::string> LockPlaces();

 private:
  std::vector<int> fds_;  // the lock files held, each with its lock
  std::string path_;
};

// MarkLeaving on the lock this process holds, if any (the shell's quit).
void MarkInstanceLeaving();
