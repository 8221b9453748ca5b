#include "tests/support/full_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kFolderVariable = "KEL_FULL_DISK";

// Runs argv, its output where ours goes; the exit status, or -1.
int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string FullDiskFolder() {
  const char* folder = std::getenv(kFolderVariable);
  return folder ? folder : "";
}

int RerunOnFullDisk(std::string* why) {
  std::string folder = (std::filesystem::temp_directory_path() / "kel_full_disk_XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    *why = "no folder for the tmpfs could be made";
    return -1;
  }
  const std::string mount = "mount -t tmpfs -o size=64k tmpfs \"$1\"";
  // First only the namespace and the mount: a machine that allows neither
  // is no failure of the test.
  if (Run({"unshare", "-rm", "sh", "-c", mount, "sh", folder}) != 0) {
    ::rmdir(folder.c_str());
    *why = "no user and mount namespace with a 64 KiB tmpfs can be made here (unshare -rm, then mount): "
           "the full disk is not tried";
    return -1;
  }
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    ::rmdir(folder.c_str());
    *why = "this test program cannot find itself to run again";
    return -1;
  }
  self[n] = '\0';
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const int status = Run({"unshare", "-rm", "sh", "-c",
                          mount + " && " + kFolderVariable + "=\"$1\" exec \"$2\" \"$3\"", "sh", folder, self,
                          filter});
  // The tmpfs went with its namespace: the folder is empty again.
  ::rmdir(folder.c_str());
  return status;
}

bool FillDisk(const std::string& folder) {
  const std::string path = folder + "/filler";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOSPC;
  static const char block[4096] = {};
  bool full = false;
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
