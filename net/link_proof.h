#pragma once
// Whether a link that another machine opened comes from the machine it
// says it comes from. Anybody on the network can open a link in another
// machine's name and finish the handshake without seeing a datagram of
// ours: the answer he never reads held nothing he cannot guess. So such a
// link counts only once its first message carries what only a reader of
// our answers knows: the nonce this machine sends on it first (kProve),
// echoed in a joiner's kJoin, or the word the host gave for the pair, in a
// member's kHello. Until then it is nobody's, holds no share of its address
// and is the first to give way; one that has not shown it within the join
// window is dropped.
#include <array>
#include <cstddef>
#include <cstdint>

class LinkProof {
 public:
  static constexpr size_t kNonceSize = 8;
  using Nonce = std::array<uint8_t, kNonceSize>;

  // A link opened at `now`; `vouched`: its request carried a member's mark
  // or the cookie of our answer (the transport's word), so that it is not
  // among the links that give way to a newcomer. Draws the nonce.
  LinkProof(uint32_t now, bool vouched);

  // What this machine sends on the link first.
  const Nonce& nonce() const { return nonce_; }
  // A joiner's echo of the nonce: true, and the link proven, when it is
  // the link's own.
  bool TakeEcho(const uint8_t* echo);
  // A member's link presented the word the host gave for the pair.
  void Prove() { proven_ = true; }
  bool proven() const { return proven_; }
  // Whether it may give way to a newcomer's link: it has shown nothing.
  bool MayGiveWay() const { return !proven_ && !vouched_; }
  uint32_t Age(uint32_t now) const { return now - opened_; }

 private:
  Nonce nonce_{};
  uint32_t opened_ = 0;
  bool vouched_ = false;
  bool proven_ = false;
};
