#pragma once
// One copy of the game per user: the first copy holds an exclusive lock for
// as long as it runs. The system drops the lock when the process ends in any
// way, so a crashed copy never blocks the next start.
//
// The lock is taken in every place that can hold one: the user's runtime
// directory, the game's state folder, and the folders of the files two
// copies would share, the settings' and the saves' (the game's data folder,
// and the folder the settings' SAVEGAMEPATH names). A lock held by another
// copy in any of them means another copy runs. So copies meet wherever they
// would share files: a copy started without a runtime directory, or before
// the directory was made, still meets the others at its state folder, its
// settings and its saves. Only a copy that can take the lock in none of
// them takes it in the temporary directory.
//
// Each folder is the one the game's files will really go to: its path is
// resolved as the game's file access resolves names, ignoring letter case,
// so settings that name a copy's "Saves" folder as "saves" meet that copy's
// lock. And the game's files are reached through the folders the lock holds
// (held_folders.h): a folder renamed or moved while the game runs keeps
// this copy's files, and a new folder another copy makes at the old path
// keeps that copy's.
//
// What is locked is the folder itself (flock on a descriptor of the folder,
// which needs neither a file in it nor the right to write it): nothing a
// player or a restored backup left in the folder (a read-only file, a folder,
// a FIFO or a link where an older version kept its lock file) can keep two
// copies from meeting there. Only in a folder that is not the user's own
// (the temporary directory, a runtime directory of /tmp, saves kept in a
// folder shared with other users), or one the copy cannot read, is the lock
// a file of this user's in it, kelvanthrop-<uid>.lock: another user's copy
// locking such a folder would refuse this user's.
//
// A copy on its way out (the player chose QUIT: the credits picture, the
// shutdown) still holds the lock for a few seconds. It says so by holding
// its locks shared instead of whole: a copy started meanwhile is still
// refused the lock, but can take it shared for a moment, which it cannot
// while a copy runs, and so waits for the leaving one to go instead of
// refusing to start.
#include <cstdint>
#include <string>
#include <vector>

class SingleInstanceLock {
 public:
  enum class Result {
    kAcquired,        // this is the only copy
    kAnotherRunning,  // another copy holds the lock
    kUnavailable,     // no place could hold the lock: the game runs unguarded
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

  // The place of the last Acquire (a folder, or the lock file in a folder
  // not the user's own): the first one this copy holds, or the one another
  // copy was found holding. Empty when no place could hold a lock.
  const std::string& Path() const { return path_; }
  // Whether the copy found holding the place at Path() said it is leaving.
  bool HolderIsLeaving() const;
  // The process of the copy found holding the place at Path(), from the
  // system's list of locks; 0 when it cannot be told.
  int HolderPid() const;

 private:
  std::vector<int> fds_;  // the places held, each locked
  std::string path_;
  bool pathIsFile_ = false;  // Path() is a lock file, not a folder
};

// MarkLeaving on the lock this process holds, if any (the shell's quit).
void MarkInstanceLeaving();
