#pragma once
// A full disk for a test: a tmpfs of 64 KiB, mounted in a user and mount
// namespace of the test's own, so that nothing outside the test's process
// sees it and no disk of the machine fills up.
//
//   const std::string disk = FullDiskFolder();
//   if (disk.empty()) {  // the first run: the test runs again on the disk
//     std::string why;
//     const int status = RerunOnFullDisk(&why);
//     if (status < 0) GTEST_SKIP() << why;
//     EXPECT_EQ(status, 0);
//     return;
//   }
//   ... the test, its files under `disk`, FillDisk(disk) when they stand ...
#include <cstddef>
#include <functional>
#include <string>

// In the run on the full disk: the folder the tmpfs is mounted on; else "".
std::string FullDiskFolder();
// Runs the current test again, in a process of its own inside a new user
// and mount namespace with the tmpfs mounted at a fresh folder. Returns the
// rerun's exit status (0: it passed; its output goes where this test's
// does), or -1 with *why when no such namespace or tmpfs can be made here.
int RerunOnFullDisk(std::string* why);
// Fills what room is left on the disk of `folder` with one file; true when
// a write then failed for want of room.
bool FillDisk(const std::string& folder);
// Runs `write` with this process's file size limit at `bytes` (SIGXFSZ
// ignored, so a write past it fails with EFBIG), as a disk that fills part way
// through a write stops it; the limit and the signal's handling are put back
// after. False (and `write` not run) when the limit cannot be set.
bool UnderFileSizeLimit(size_t bytes, const std::function<void()>& write);
