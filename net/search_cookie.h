#pragma once
// The cookie a host's answer to a search carries, and that a newcomer's
// connection request carries back: a keyed hash of the asking address and
// the time, so that the host knows the request of a machine that read its
// answer among requests that anybody can send in that machine's name. The
// answer goes to the asking address alone, so only a machine there (or one
// that sees the traffic) learns it; the host keeps nothing per asker.
#include <cstdint>

class SearchCookie {
 public:
  // A cookie is good for the window it was made in and the next one: one
  // to two minutes, time enough for a person to read the list and press
  // Enter, while the list asks again every second.
  static constexpr uint32_t kWindowMs = 60000;

  // Draws the key from the system's random source.
  SearchCookie();
  // A key of the caller's (tests).
  SearchCookie(uint64_t k0, uint64_t k1) : k0_(k0), k1_(k1) {}

  // The cookie for an asker at `address` (an IPv4 address as the network
  // library keeps it) at `nowMs`. Never 0, which stands for none.
  uint32_t For(uint32_t address, uint32_t nowMs) const;
  // Whether `cookie` is one this host gave `address` lately.
  bool Valid(uint32_t address, uint32_t cookie, uint32_t nowMs) const;

 private:
  uint32_t Make(uint32_t address, uint32_t window) const;
  uint64_t k0_ = 0, k1_ = 0;
};

// SipHash-2-4 of a 64-bit message under a 128-bit key: short inputs, keyed,
// and no one who lacks the key can tell one output from the next.
uint64_t SipHash24(uint64_t k0, uint64_t k1, uint64_t message);
