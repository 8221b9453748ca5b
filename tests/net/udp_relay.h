#pragma once
// A stretch of network between real sockets on 127.0.0.1: a UDP relay in
// front of one or more of a host's ports. Each client gets a socket of its
// own towards the host, so the host sees one sender a client, and a rule of
// the test's own decides of every datagram, either way, whether it passes
// and how long it is held (a rule may also rewrite it). Due datagrams leave
// in the order they came. The rule runs on the relay's thread.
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
#include <thread>
#include <vector>

class UdpRelay {
 public:
  enum Direction { kToHost, kFromHost };
  // What becomes of a datagram: passed on after delayMs, or lost.
  struct Verdict {
    bool pass = true;
    int delayMs = 0;
  };
  // Of a datagram between a client and the host's port number `which` (its
  // place in hostPorts).
  using Rule = std::function<Verdict(Direction, int which, std::vector<uint8_t>& datagram)>;

  // Relays 127.0.0.1:listenPorts[i] to 127.0.0.1:hostPorts[i]; a listen port
  // of 0 takes a free one (port(i) tells which).
  UdpRelay(std::vector<int> listenPorts, std::vector<int> hostPorts, Rule rule)
      : listenPorts_(std::move(listenPorts)), hostPorts_(std::move(hostPorts)), rule_(std::move(rule)) {}
  ~UdpRelay() { Stop(); }
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  // Binds the relay's ports; false when one cannot be bound.
  bool Start() {
    for (size_t i = 0; i < listenPorts_.size() && i < hostPorts_.size(); ++i) {
      const int s = BindLoopback(listenPorts_[i]);
      if (s < 0) return false;
      front_.push_back(s);
      sockaddr_in a{};
      socklen_t len = sizeof a;
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
      listenPorts_[i] = ntohs(a.sin_port);
    }
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
  }
  void Stop() {
    if (running_.exchange(false)) thread_.join();
    for (int s : front_) close(s);
    front_.clear();
    for (auto& [key, c] : clients_) close(c.upstream);
    clients_.clear();
  }
  int port(size_t which = 0) const { return listenPorts_[which]; }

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

  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }
  static int BindLoopback(int port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    const sockaddr_in a = Loopback(port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return -1;
    }
    return s;
  }

  void Take(Direction direction, int which, int socket, const sockaddr_in& to, std::vector<uint8_t> data) {
    const Verdict v = rule_ ? rule_(direction, which, data) : Verdict{};
    if (!v.pass) return;
    held_.push_back(Held{std::chrono::steady_clock::now() + std::chrono::milliseconds(v.delayMs), socket, to,
                         std::move(data)});
  }

  void Loop() {
    std::vector<uint8_t> buf(65536);
    while (running_) {
      // The fronts first, then each client's upstream socket.
      std::vector<pollfd> fds;
      std::vector<uint64_t> keys;
      for (int s : front_) {
        fds.push_back({s, POLLIN, 0});
        keys.push_back(0);
      }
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
        std::vector<uint8_t> data(buf.data(), buf.data() + n);
        if (f < front_.size()) {
          // From a client: on through its own upstream socket.
          const int which = static_cast<int>(f);
          const uint64_t key =
              (uint64_t(which) << 48) | (uint64_t{from.sin_addr.s_addr} << 16) | from.sin_port;
          auto it = clients_.find(key);
          if (it == clients_.end()) it = clients_.emplace(key, Client{from, BindLoopback(0)}).first;
          Take(kToHost, which, it->second.upstream, Loopback(hostPorts_[which]), std::move(data));
        } else {
          // From the host: back to the client through the front it came to.
          const int which = static_cast<int>(keys[f] >> 48);
          Take(kFromHost, which, front_[which], clients_[keys[f]].address, std::move(data));
        }
      }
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

  std::vector<int> listenPorts_, hostPorts_;
  Rule rule_;
  std::vector<int> front_;
  std::map<uint64_t, Client> clients_;
  std::vector<Held> held_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};
