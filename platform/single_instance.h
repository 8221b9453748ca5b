#pragma once
// One copy of the game per user: the first copy holds an exclusive lock on a
// file for as long as it runs. The system drops the lock when the process
// ends in any way, so a crashed copy never blocks the next start.
//
// The lock file lives in the user's runtime directory. Where that cannot
// hold it (not set, not there, not a directory we can write, or something
// other than a lock file of ours in the way), the next place is tried: the
// game's state folder, then the temporary directory. Every copy walks the
// same places in the same order, so two copies started with the same
// environment meet on the same file.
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
  bool IsHeld() const { return fd_ >= 0; }

  // The lock file of the last Acquire: the one this copy holds, or the one
  // another copy was found holding. Empty when no place could hold a lock.
  const std::string& Path() const { return path_; }
  // Whether the copy found holding the lock file at Path() said it is
  // leaving.
  bool HolderIsLeaving() const;

  // The places of the lock file, in the order every copy tries them:
  // $XDG_RUNTIME_DIR/kelvanthrop.lock (when the variable is set), the
  // kelvanthrop.lock of the game's state folder, and a per-user file in the
  // temporary directory ($TMPDIR, else /tmp).
  static std::vector<std::string> LockPlaces();

 private:
  int fd_ = -1;
  std::string path_;
};

// MarkLeaving on the lock this process holds, if any (the shell's quit).
void MarkInstanceLeaving();
