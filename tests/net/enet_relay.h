#pragma once
// A stretch of network between ENet links on 127.0.0.1 that reads what
// passes: a UDP relay (tests/net/udp_relay.h) in front of a host's game port
// that takes every datagram apart (tests/net/enet_wire.h), keeps what it
// saw, and lets a rule of the test's own lose it or hold it for a while.
// Machines are pointed at the relay's port instead of the host's; each gets
// a port of its own towards the host.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "tests/net/enet_wire.h"
#include "tests/net/udp_relay.h"

class EnetRelay {
 public:
  using Direction = UdpRelay::Direction;
  static constexpr Direction kToHost = UdpRelay::kToHost;
  static constexpr Direction kFromHost = UdpRelay::kFromHost;
  using Verdict = UdpRelay::Verdict;
  using Rule = std::function<Verdict(Direction, const EnetDatagramSeen&)>;
  struct Seen {
    Direction direction;
    bool passed;
    EnetDatagramSeen datagram;
  };

  // Relays to 127.0.0.1:hostPort; every datagram passes at once without a rule.
  explicit EnetRelay(int hostPort, Rule rule = nullptr)
      : rule_(std::move(rule)),
        relay_({0}, {hostPort}, [this](Direction d, int, std::vector<uint8_t>& datagram) { return Take(d, datagram); }) {}

  // Binds the relay's port (a free one); false when it cannot.
  bool Start() { return relay_.Start(); }
  void Stop() { relay_.Stop(); }
  int port() const { return relay_.port(); }
  // Every datagram seen so far, in the order it came.
  std::vector<Seen> seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  Verdict Take(Direction direction, const std::vector<uint8_t>& data) {
    Seen s{direction, true, {}};
    const bool decoded = DecodeEnetDatagram(data.data(), data.size(), &s.datagram);
    const Verdict v = rule_ && decoded ? rule_(direction, s.datagram) : Verdict{};
    s.passed = v.pass;
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(std::move(s));
    return v;
  }

  Rule rule_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  UdpRelay relay_;  // last: its thread uses the above, and stops first
};
