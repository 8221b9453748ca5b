/*
 * Makes and checks search-answer cookies as a keyed hash of the asker's IPv4 address and time
 * window. The constructor draws the key once, and Valid recomputes cookies through Make, so
 * nothing is stored per asker.
 */
#include "net/search_cookie.h"

#include <cstring>

#include "net/net_session_internal.h"

namespace {

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = Rotl(v1, 13);
  v1 ^= v0;
  v0 = Rotl(v0, 32);
  v2 += v3;
  v3 = Rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = Rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = Rotl(v1, 17);
  v1 ^= v2;
  v2 = Rotl(v2, 32);
}

}  // namespace

uint64_t SipHash24(uint64_t k0, uint64_t k1, uint64_t message) {
  uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  // One 8-byte block, then the final block that holds only the length.
  v3 ^= message;
  SipRound(v0, v1, v2, v3);
  SipRound(v0, v1, v2, v3);
  v0 ^= message;
  const uint64_t last = uint64_t{8} << 56;
  v3 ^= last;
  SipRound(v0, v1, v2, v3);
  SipRound(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) SipRound(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

SearchCookie::SearchCookie() {
  uint8_t key[16];
  netsession::DrawRandomBytes(key, sizeof key);
  std::memcpy(&k0_, key, 8);
  std::memcpy(&k1_, key + 8, 8);
}

uint32_t SearchCookie::Make(uint32_t address, uint32_t window) const {
  // The address goes in the high half and the window in the low, so each pair hashes as its own
  // message; only the low 32 bits of the hash are kept.
  const uint32_t h = static_cast<uint32_t>(SipHash24(k0_, k1_, (uint64_t{address} << 32) | window));
  // A hash of 0 becomes 1, because 0 means no cookie and Valid refuses it.
  return h != 0 ? h : 1;
}

uint32_t SearchCookie::For(uint32_t address, uint32_t nowMs) const { return Make(address, nowMs / kWindowMs); }

bool SearchCookie::Valid(uint32_t address, uint32_t cookie, uint32_t nowMs) const {
  if (cookie == 0) return false;
  const uint32_t window = nowMs / kWindowMs;
  // With kWindowMs 60000, a cookie made at 30000 ms (window 0) still passes at 90000 ms (window
  // 1), but not at 120000 ms (window 2).
  return cookie == Make(address, window) || cookie == Make(address, window - 1);
}
