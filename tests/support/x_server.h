#pragma once
// A virtual X server of a test's own, for as long as the object lives.
//
// The server picks a free display number itself and reports it once it
// accepts connections (Xvfb -displayfd): tests started at the same moment
// never share a display, and nobody waits on a guess or a sleep. Looking for
// a free number first and starting the server on it afterwards (xvfb-run -a)
// lets two tests take the same number, and one test's server then goes away
// with the other's.
//
//   VirtualXServer server;
//   if (!server.Ready()) GTEST_SKIP() << server.Error();
//   ... start clients with DISPLAY=server.Display() ...
//
// The destructor stops the server and waits for it. Should the test program
// die first, the server is told to stop too (it gets SIGTERM when the thread
// that started it ends), so create it on the thread that runs the test.
#include <sys/types.h>

#include <string>

// The full name of program `name` on the PATH, "" when there is none.
std::string FindOnPath(const char* name);

class VirtualXServer {
 public:
  // The Xvfb program, or "" when it is not installed.
  static std::string Program();

  // Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH), no TCP,
  // and waits at most `timeoutMs` for it to report its display.
  explicit VirtualXServer(const std::string& screen = "1280x1024x24", int timeoutMs = 30000);
  ~VirtualXServer();
  VirtualXServer(const VirtualXServer&) = delete;
  VirtualXServer& operator=(const VirtualXServer&) = delete;

  bool Ready() const { return !display_.empty(); }
  // ":<number>", for DISPLAY; "" when the server did not start.
  const std::string& Display() const { return display_; }
  // Why the server did not start, with what it printed.
  const std::string& Error() const { return error_; }
  // The server's process id (also once it has ended), or -1.
  pid_t Pid() const { return pid_; }

 private:
  void Start(const std::string& screen, int timeoutMs);
  void Stop();
  std::string Log() const;

  pid_t pid_ = -1;
  bool running_ = false;  // started and not yet waited for
  int log_ = -1;  // the server's output, a file without a name
  std::string display_;
  std::string error_;
};
