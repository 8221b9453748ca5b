#include "tests/support/own_namespace.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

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

int Shell(const std::string& command) { return Run({"sh", "-c", command}); }

// An empty tmpfs over `target`, but for the folder right under it that holds
// `keep` (when `keep` lies under `target`): that one is bound back from the
// folder the tmpfs hides, reached through a descriptor opened before. A test
// whose build tree lies in /tmp keeps its programs and files that way.
bool MountTmpfsKeeping(const std::string& target, const std::string& keep) {
  const int old = ::open(target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (old < 0) return false;
  bool ok = ::mount("tmpfs", target.c_str(), "tmpfs", 0, nullptr) == 0;
  const std::string prefix = target + "/";
  if (ok && keep.compare(0, prefix.size(), prefix) == 0) {
    const std::string name = keep.substr(prefix.size(), keep.find('/', prefix.size()) - prefix.size());
    const std::string from = "/proc/self/fd/" + std::to_string(old) + "/" + name;
    const std::string to = prefix + name;
    ok = !name.empty() && ::mkdir(to.c_str(), 0700) == 0 &&
         ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    if (!ok) ::umount2(target.c_str(), MNT_DETACH);
  }
  ::close(old);
  return ok;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

bool InOwnNamespace(const char* variable) { return std::getenv(variable) != nullptr; }

int RerunInOwnNamespace(const char* variable, const std::string& value, const std::string& setUp,
                        const std::string& probe, std::string* why) {
  // First only the namespace and what the test needs of it: a machine that
  // allows neither is no failure of the test.
  if (Run({"unshare", "-rm", "sh", "-c", probe.empty() ? ":" : probe}) != 0) {
    *why = "no user and mount namespace " + std::string(probe.empty() ? "" : "that allows `" + probe + "` ") +
           "can be made here (unshare -rm): the cases that need one are not tried";
    return -1;
  }
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    *why = "this test program cannot find itself to run again";
    return -1;
  }
  self[n] = '\0';
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string run = "exec env \"$1=$2\" \"$3\" \"$4\"";
  return Run({"unshare", "-rm", "sh", "-c", setUp.empty() ? run : setUp + " && " + run, "sh", variable, value, self,
              filter});
}

ScopedMount::ScopedMount(const std::string& target, Kind kind, const std::string& source) : target_(target) {
  const std::string t = ShellQuoted(target);
  std::string command;
  switch (kind) {
    case Kind::kReadOnly:
      command = "mount --bind " + t + " " + t + " && mount -o remount,bind,ro " + t;
      break;
    case Kind::kBind:
      command = "mount --bind " + ShellQuoted(source) + " " + t;
      break;
    case Kind::kTmpfs:
      mounted_ = MountTmpfsKeeping(target, source);
      return;
  }
  mounted_ = Shell(command) == 0;
}

ScopedMount::~ScopedMount() {
  // Lazily: a file still open through the mount (a lock a copy holds)
  // keeps it busy, and stays usable as the folder comes back.
  if (mounted_) Shell("umount -l " + ShellQuoted(target_));
}
