/*
 * Gives each link a random nonce when it opens and marks the link proven once an echo matches that
 * nonce; nothing here ever clears the proof.
 */
#include "net/link_proof.h"

#include "net/net_session_internal.h"

LinkProof::LinkProof(uint32_t now, bool vouched) : opened_(now), vouched_(vouched) {
  netsession::DrawRandomBytes(nonce_.data(), nonce_.size());
}

static_assert(LinkProof::kNonceSize == netwire::kWordSize, "a nonce is compared as a member's word is");

bool LinkProof::TakeEcho(const uint8_t* echo) {
  if (netsession::SameWord(echo, nonce_.data())) proven_ = true;
  return proven_;
}
