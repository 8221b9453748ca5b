/*
 * Gives a test a tiny tmpfs by rerunning it in a namespace of its own, and offers two ways to run
 * out of room: filling that tmpfs, or lowering the file size limit around a write. FullDiskFolder
 * reads the variable that tells the rerun where its tmpfs is mounted.
 */
#include "tests/support/full_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/own_namespace.h"

namespace {

constexpr const char* kFolderVariable = "KEL_FULL_DISK";

}  // namespace

std::string FullDiskFolder() {
  const char* folder = std::getenv(kFolderVariable);
  return folder ? folder : "";
}

int RerunOnFullDisk(std::string* why) {
  // mkdtemp replaces the XXXXXX in place, so after the call folder holds the new folder's name.
  std::string folder = (std::filesystem::temp_directory_path() / "kel_full_disk_XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    *why = "no folder for the tmpfs could be made";
    return -1;
  }
  const std::string mount = "mount -t tmpfs -o size=64k tmpfs " + ShellQuoted(folder);
  const int status = RerunInOwnNamespace(kFolderVariable, folder, mount, mount, why);
  if (status < 0 && why->rfind("no user", 0) == 0)
    *why = "no user and mount namespace with a 64 KiB tmpfs can be made here (unshare -rm, then mount): "
           "the full disk is not tried";
  // The tmpfs went with its namespace: the folder is empty again.
  ::rmdir(folder.c_str());
  return status;
}

bool FillDisk(const std::string& folder) {
  const std::string path = folder + "/filler";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // An open that fails for want of room already counts as a full disk.
  if (fd < 0) return errno == ENOSPC;
  static const char block[4096] = {};
  bool full = false;
  // Up to 65536 writes of 4 KiB each, 256 MiB in all, far more than the 64 KiB tmpfs can hold.
  for (int i = 0; i < 1 << 16; ++i) {
    if (::write(fd, block, sizeof block) < 0) {
      full = errno == ENOSPC;
      break;
    }
  }
  ::close(fd);
  return full;
}

bool UnderFileSizeLimit(size_t bytes, const std::function<void()>& write) {
  struct rlimit old;
  if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
  struct rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(bytes);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
    ::signal(SIGXFSZ, oldHandler);
    return false;
  }
  write();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  return true;
}
