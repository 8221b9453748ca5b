#pragma once
// A stretch of network between ENet links on 127.0.0.1 that reads what
// passes: a UDP relay in front of a host's game port that takes every
// datagram apart (tests/net/enet_wire.h), keeps what it saw, and lets a rule
// of the test's own lose it or hold it for a while. Machines are pointed at
// the relay's port instead of the host's; each gets a port of its own
// towards the host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/net/enet_wire.h"

class EnetRelay {
 public:
  enum Direction { kToHost, kFromHost };
  // What becomes of a datagram: passed on after delayMs, or lost.
  struct Verdict {
    bool pass = true;
    int delayMs = 0;
  };
  using Rule = std::function<Verdict(Direction, const EnetDatagramSeen&)>;
  struct Seen {
    Direction direction;
    bool passed;
    EnetDatagramSeen datagram;
  };

  // Relays to 127.0.0.1:hostPort; every datagram passes at once without a rule.
  explicit EnetRelay(int hostPort, Rule rule = nullptr) : hostPort_(hostPort), rule_(std::move(rule)) {}
  ~EnetRelay() { Stop(); }
  EnetRelay(const EnetRelay&) = delete;
  EnetRelay& operator=(const EnetRelay&) = delete;

  // Binds the relay's port (a free one); false when it cannot.
  bool Start() {
    front_ = BindLoopback(0);
    if (front_ < 0) return false;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(front_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    thread_.join();
    close(front_);
    for (auto& [key, c] : clients_) close(c.upstream);
    clients_.clear();
  }
  int port() const { return port_; }
  // Every datagram seen so far, in the order it came.
  std::vector<Seen> seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  struct Client {
    sockaddr_in address;
    int upstream;
  };
  struct Held {
    std::chrono::steady_clock::time_point due;
    int socket;
    sockaddr_in to;
    std::vector<uint8_t> data;
  };

  static int BindLoopback(int port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return -1;
    }
    return s;
  }

  void Take(Direction direction, int socket, const sockaddr_in& to, const uint8_t* data, size_t n) {
    Seen s{direction, true, {}};
    const bool decoded = DecodeEnetDatagram(data, n, &s.datagram);
    const Verdict v = rule_ && decoded ? rule_(direction, s.datagram) : Verdict{};
    s.passed = v.pass;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(std::move(s));
    }
    if (!v.pass) return;
    held_.push_back(Held{std::chrono::steady_clock::now() + std::chrono::milliseconds(v.delayMs), socket, to,
                         std::vector<uint8_t>(data, data + n)});
  }

  void Loop() {
    std::vector<uint8_t> buf(65536);
    while (running_) {
      std::vector<pollfd> fds{{front_, POLLIN, 0}};
      std::vector<uint64_t> keys{0};
      for (auto& [key, c] : clients_) {
        fds.push_back({c.upstream, POLLIN, 0});
        keys.push_back(key);
      }
      poll(fds.data(), fds.size(), 1);
      for (size_t f = 0; f < fds.size(); ++f) {
        if (!(fds[f].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            recvfrom(fds[f].fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) continue;
        if (f == 0) {
          const uint64_t key = (uint64_t{from.sin_addr.s_addr} << 16) | from.sin_port;
          auto it = clients_.find(key);
          if (it == clients_.end()) it = clients_.emplace(key, Client{from, BindLoopback(0)}).first;
          sockaddr_in host{};
          host.sin_family = AF_INET;
          host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          host.sin_port = htons(static_cast<uint16_t>(hostPort_));
          Take(kToHost, it->second.upstream, host, buf.data(), static_cast<size_t>(n));
        } else {
          Take(kFromHost, front_, clients_[keys[f]].address, buf.data(), static_cast<size_t>(n));
        }
      }
      // Due datagrams leave in the order they came.
      const auto now = std::chrono::steady_clock::now();
      for (size_t i = 0; i < held_.size();) {
        if (held_[i].due > now) {
          ++i;
          continue;
        }
        sendto(held_[i].socket, held_[i].data.data(), held_[i].data.size(), 0,
               reinterpret_cast<const sockaddr*>(&held_[i].to), sizeof held_[i].to);
        held_.erase(held_.begin() + static_cast<long>(i));
      }
    }
  }

  int hostPort_;
  Rule rule_;
  int front_ = -1;
  int port_ = 0;
  std::map<uint64_t, Client> clients_;
  std::vector<Held> held_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};
