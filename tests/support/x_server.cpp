#include "tests/support/x_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// What a process's wait status says, in words.
std::string Ending(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// A file without a name for the server's output: nothing is left behind,
// whichever way the test ends.
int AnonymousFile() {
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec || dir.empty()) dir = "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/kel-xserver-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::string VirtualXServer::Program() { return FindOnPath("Xvfb"); }

VirtualXServer::VirtualXServer(const std::string& screen, int timeoutMs) { Start(screen, timeoutMs); }

VirtualXServer::~VirtualXServer() {
  Stop();
  if (log_ >= 0) ::close(log_);
}

std::string VirtualXServer::Log() const {
  if (log_ < 0) return "";
  std::string text;
  char buf[4096];
  off_t at = 0;
  ssize_t n;
  while ((n = ::pread(log_, buf, sizeof buf, at)) > 0) {
    text.append(buf, size_t(n));
    at += n;
    // Its last words say why it stopped; a usage text before them may be long.
    if (text.size() > 8192) text.erase(0, text.size() - 4096);
  }
  if (text.size() > 4096) text.erase(0, text.size() - 4096);
  return text;
}

void VirtualXServer::Start(const std::string& screen, int timeoutMs) {
  const std::string program = Program();
  if (program.empty()) {
    error_ = "Xvfb is not installed (scripts/deps.sh installs it)";
    return;
  }
  log_ = AnonymousFile();
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int pipeFds[2];
  if (log_ < 0 || devNull < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = std::string("cannot prepare the virtual X server: ") + std::strerror(errno);
    if (devNull >= 0) ::close(devNull);
    return;
  }
  const int readEnd = pipeFds[0], writeEnd = pipeFds[1];
  // Everything the child needs is made before fork: between fork and exec a
  // threaded program may only make plain system calls.
  // -noreset: by default the server starts afresh whenever its last client
  // leaves, and a client that connects in that moment (a test's next window
  // right after the last one closed) is turned away.
  std::vector<std::string> args = {program, "-displayfd", std::to_string(writeEnd), "-screen", "0", screen,
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The server goes when the test program does, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(devNull, 0);
    ::dup2(log_, 1);
    ::dup2(log_, 2);
    ::fcntl(writeEnd, F_SETFD, 0);  // the one descriptor the server keeps
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const int forkErrno = errno;
  ::close(writeEnd);
  ::close(devNull);
  if (pid < 0) {
    ::close(readEnd);
    error_ = std::string("cannot start Xvfb: ") + std::strerror(forkErrno);
    return;
  }
  pid_ = pid;
  running_ = true;

  // The server writes its display number and a newline once it accepts
  // connections; the pipe ends without one when the server does.
  std::string got;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.find('\n') == std::string::npos && !ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p = {readEnd, POLLIN, 0};
    int r = ::poll(&p, 1, int(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[64];
    ssize_t n = ::read(readEnd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ended = true;
    else got.append(buf, size_t(n));
  }
  ::close(readEnd);

  const size_t newline = got.find('\n');
  const std::string number = newline == std::string::npos ? "" : got.substr(0, newline);
  const bool digits = !number.empty() && number.size() < 6 &&
                      number.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    display_ = ":" + number;
    return;
  }
  std::string why;
  if (!got.empty())
    why = "Xvfb reported \"" + got + "\" instead of a display number";
  else if (ended)
    why = "Xvfb ended before it reported a display";
  else
    why = "Xvfb reported no display within " + std::to_string(timeoutMs) + " ms";
  // A server that closed the pipe is ending: how it ended tells why.
  int status = 0;
  const auto reapBy = std::chrono::steady_clock::now() + std::chrono::seconds(ended ? 2 : 0);
  do {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      why += " (it " + Ending(status) + ")";
      running_ = false;
      break;
    }
    if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < reapBy);
  Stop();
  error_ = "the virtual X server did not start: " + why + "\n" + Log();
}

void VirtualXServer::Stop() {
  if (!running_) return;
  running_ = false;
  // SIGTERM lets the server take away its lock file and socket.
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}
