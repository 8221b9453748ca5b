#pragma once
// Sessions over real UDP on this machine: free ports and a settings store
// that keeps the game port, the search and the broadcast on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/registry.h"
#include "net/net_session.h"
#include "net/net_transport.h"

// A free UDP port on 127.0.0.1 whose next port is free too (the search port).
inline int FreePortPair() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      close(s);
      continue;
    }
    int port = ntohs(a.sin_port);
    close(s);
    if (port >= 65535) continue;
    int s2 = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in b = a;
    b.sin_port = htons(static_cast<uint16_t>(port + 1));
    bool ok = bind(s2, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0;
    close(s2);
    if (ok) return port;
  }
  return 0;
}

inline std::string WriteLoopbackSettings(int port, bool withHostAddress) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kel_net_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "settings.ini").string();
  RegSetStorePath(path);
  RegWriteInt(kRegConfig, "NETPORT", port);
  RegWriteString(kRegConfig, "NETBIND", "127.0.0.1");
  RegWriteString(kRegConfig, "NETBROADCAST", "127.255.255.255");
  RegWriteString(kRegConfig, "NETHOST", withHostAddress ? "127.0.0.1" : "");
  return path;
}

// A test with a game port of its own on the loopback and a settings store
// that keeps the transports there; the ENet library up for the test's own
// hosts.
class LoopbackEnetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(enet_initialize(), 0);
    port_ = FreePortPair();
    ASSERT_NE(port_, 0);
    store_ = WriteLoopbackSettings(port_, false);
  }
  void TearDown() override {
    std::filesystem::remove_all(std::filesystem::path(store_).parent_path());
    RegSetStorePath("");
    enet_deinitialize();
  }

  int port_ = 0;
  std::string store_;
};

// A search waits for its answers, not for a number of searches: a busy
// machine's host (its polling thread, or an answering thread of the test)
// may answer late. Searches of waitMs each until one finds a session or
// `cap` has passed; what the last one found.
inline std::vector<NetSessionInfo> DiscoverUntilFound(NetTransport& seeker, uint32_t waitMs = 300,
                                                      std::chrono::seconds cap = std::chrono::seconds(30)) {
  std::vector<NetSessionInfo> found;
  const auto until = std::chrono::steady_clock::now() + cap;
  do {
    found.clear();
    seeker.Discover(&found, waitMs);
  } while (found.empty() && std::chrono::steady_clock::now() < until);
  return found;
}

// The same for a session's list: EnumSessions until it lists a session, for
// up to `cap`; how many it lists.
inline int EnumUntilFound(NetSession& session, std::chrono::seconds cap = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + cap;
  int found = 0;
  do {
    found = session.EnumSessions();
  } while (found == 0 && std::chrono::steady_clock::now() < until);
  return found;
}

// ip:port as a socket address (ip dotted, 127.0.0.x standing for another
// machine on the loopback).
inline sockaddr_in LoopbackAddress(const char* ip, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.sin_addr);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A UDP socket bound to ip:port (any port for 0) that never blocks; -1 when
// it cannot be made. `shared` lets it share the port with sockets of the
// game's own (to hear the search's broadcasts).
inline int NonBlockingUdp(const char* ip, int port = 0, bool shared = false) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return -1;
  const int on = 1;
  if (shared) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = LoopbackAddress(ip, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  fcntl(s, F_SETFL, O_NONBLOCK);
  return s;
}

// Runs `body` again and again on a thread of its own until Stop or the end
// of the scope, so that a failed assertion cannot leave the thread running.
class Background {
 public:
  template <typename Body>
  explicit Background(Body body)
      : thread_([this, body] {
          while (!stop_) body();
        }) {}
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A transport kept answering in the background (its events read and let
// go).
class PolledTransport {
 public:
  explicit PolledTransport(NetTransport* transport)
      : thread_([transport] {
          NetTransportEvent ev;
          while (transport->Poll(&ev)) {
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }) {}
  void Stop() { thread_.Stop(); }

 private:
  Background thread_;
};
