#pragma once
// One copy of the game per user: the first copy holds an exclusive lock on a
// file for as long as it runs. The system drops the lock when the process
// ends in any way, so a crashed copy never blocks the next start.
//
// The lock is taken in every place that can hold one: the user's runtime
// directory, the game's state folder, and the folders of the files two
// copies would share, the settings' and the saves'. A lock held by another
// copy in any of them means another copy runs. So copies meet wherever they
// would share files: a copy started without a runtime directory, or before
// the directory was made, or with a state folder it cannot write, still
// meets the others at its settings and its saves. Only a copy that can take
// the lock in none of them takes it in the temporary directory.
//
// A place cannot hold the lock when it is not set, not there, not a folder
// the copy can write, or has something other than a lock file of ours in the
// way. Where the copy cannot write the lock file but it is there (a
// read-only folder), the copy still tells whether another copy holds it, and
// holds it shared so that a copy that can write it is refused. Where no lock
// file is there and none can be made, no other copy holds one there either.
//
// A copy on its way out (the player chose QUIT: the credits picture, the
// shutdown) still holds the lock for a few seconds. It writes "leaving" into
// the lock files, and a copy started meanwhile waits for it to go instead of
// refusing to start.
#include <cstdint>
#include <string>
#include <vector>

class SingleInstanceLock {
 public:
  enum class Result {
    kAcquired,        // this is the only copy
    kAnotherRunning,  // another copy holds the lock
    kUnavailable,     // no place could hold a lock of this copy's alone (at
                      // most it holds read-only ones, shared): the game runs
                      // unguarded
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
  // path), the kelvanthrop.lock of the game's state folder, of its settings'
  // folder and of its saves' folder (those that can be found), and the last
  // resort, a per-user file in the temporary directory ($TMPDIR when it is
  // an absolute path, else /tmp).
  static std::vector<std::string> LockPlaces();

  // A lock file held: whole (opened to be written), or shared (a file this
  // copy can only read).
  struct Held {
    int fd = -1;
    bool exclusive = false;
  };

 private:
  std::vector<Held> fds_;  // the lock files held, each with its lock
  std::string path_;
};

// MarkLeaving on the lock this process holds, if any (the shell's quit).
void MarkInstanceLeaving();
