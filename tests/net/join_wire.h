#pragma once
// A join as a machine that speaks the session's wire by hand sends it: the
// host's first word on a link is a nonce (kProve), which the join echoes to
// show that it comes from the machine that reads the host's answers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/net_message.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"

// The nonce of a kProve packet, or empty when `p` is none.
inline std::vector<uint8_t> NonceOf(const std::vector<uint8_t>& p) {
  if (p.size() != static_cast<size_t>(netwire::kProveSize) || p[0] != netwire::kProve) return {};
  return std::vector<uint8_t>(p.begin() + 1, p.end());
}

// A kJoin echoing `nonce`, from a machine that takes links on `port`.
inline std::vector<uint8_t> JoinPacket(const std::vector<uint8_t>& nonce, uint16_t port = 0,
                                       uint16_t version = netsession::kProtocolVersion) {
  std::vector<uint8_t> j(netwire::kJoinSize, 0);
  j[0] = netwire::kJoin;
  NetPutU16(j.data() + 1, version);
  NetPutU16(j.data() + 3, port);
  std::copy_n(nonce.begin(), std::min<size_t>(nonce.size(), netwire::kNonceSize), j.begin() + 5);
  return j;
}

// The nonce the host sent on `link` of transport `t`, taken from its events
// (empty when it has not come); the other events are let go.
inline std::vector<uint8_t> TakeProve(NetTransport* t, int link) {
  std::vector<uint8_t> nonce;
  NetTransportEvent ev;
  while (t->Poll(&ev))
    if (ev.kind == NetTransportEvent::kReceived && ev.link == link && nonce.empty()) nonce = NonceOf(ev.data);
  return nonce;
}
