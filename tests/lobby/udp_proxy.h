#pragma once
// A lossy, slow stretch of network between real processes on 127.0.0.1: a
// UDP relay in front of a host's game port and search port that loses and
// delays (and so reorders) datagrams in both directions, reproducibly from
// a seed. Clients are pointed at the relay's port instead of the host's;
// the relay answers session searches with its own port, so that the game
// traffic that follows goes through it too.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/net/udp_relay.h"

class UdpFaultProxy {
 public:
  struct Faults {
    int lossPercent = 0;
    int maxDelayMs = 0;  // each datagram is held 0..maxDelayMs
  };

  // Relays 127.0.0.1:listenPort(+1) to 127.0.0.1:hostPort(+1).
  UdpFaultProxy(int listenPort, int hostPort, Faults faults, uint32_t seed)
      : faults_(faults),
        rng_(seed ? seed : 1),
        relay_({listenPort, listenPort + 1}, {hostPort, hostPort + 1},
               [this, listenPort](UdpRelay::Direction d, int which, std::vector<uint8_t>& datagram) {
                 return Pass(d, which, listenPort, datagram);
               }) {}

  bool Start() { return relay_.Start(); }
  void Stop() { relay_.Stop(); }
  int relayed() const { return relayed_; }
  int lost() const { return lost_; }

 private:
  uint32_t Next() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
  }

  // A datagram on its way: lost, or held for a while. A search answer from
  // the host names the relay's game port instead of the host's.
  UdpRelay::Verdict Pass(UdpRelay::Direction d, int which, int listenPort, std::vector<uint8_t>& datagram) {
    ++relayed_;
    if (d == UdpRelay::kFromHost && which == 1 && datagram.size() >= 6 &&
        std::memcmp(datagram.data(), "KLR1", 4) == 0) {
      datagram[4] = static_cast<uint8_t>(listenPort);
      datagram[5] = static_cast<uint8_t>(listenPort >> 8);
    }
    if (faults_.lossPercent > 0 && static_cast<int>(Next() % 100) < faults_.lossPercent) {
      ++lost_;
      return {false, 0};
    }
    return {true, faults_.maxDelayMs > 0 ? static_cast<int>(Next() % (faults_.maxDelayMs + 1)) : 0};
  }

  Faults faults_;
  uint32_t rng_;
  std::atomic<int> relayed_{0}, lost_{0};
  UdpRelay relay_;  // last: its thread uses the above, and stops first
};
