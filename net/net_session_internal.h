#pragma once
// What the session's source files share and nobody else needs: the limits of
// the mesh and the session list, and small helpers of the wire format.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/net_message.h"
#include "net/net_session.h"

namespace netsession {

// The version of what travels between copies of the game: a copy of
// another version is refused with a box that says so. Version 4 put
// checksums on every datagram of a link, which a copy of version 3 or
// earlier cannot read; those say no version in their answers to a search.
constexpr uint16_t kProtocolVersion = 4;
constexpr uint16_t kLastVersionUntold = 3;
constexpr size_t kMaxMessage = 4096;
constexpr uint32_t kAnswerWaitMs = 3000;
// Keep-alives go out every 250 ms: a machine not heard for a second is
// silent as far as the drop vote goes.
constexpr uint32_t kSilentMs = 1000;
// Messages of each machine kept for the others in case it is lost: more
// than one machine can be ahead of another in the lock-step (a frame or two)
// and than the lobby sends at a time.
constexpr size_t kKeptMessages = 8;
constexpr size_t kMaxRelayed = 32;
// Sequence numbers of a machine's messages remembered as delivered, so that
// copies handed on by others are delivered once.
constexpr size_t kDeliveredSeqs = 64;
// A copy of a message inside a kGone packet: from, to, sequence, size.
constexpr size_t kCopyHeader = 8;
// Packets held for a machine whose link is not up yet, or from a link not
// yet confirmed; past this the machine is treated as lost.
constexpr size_t kMaxQueuedPackets = 256;
// Machine numbers fit a 32-bit set; links beyond these are refused.
constexpr int kMaxMachines = 16;
constexpr size_t kMaxLinks = 32;
// Machines without a player yet that one address may hold: a few people
// behind one router typing their names at once; more come back with their
// players.
constexpr int kPlayerlessPerAddress = 3;
// The session list asks again every second; a host that has not answered
// for four (its answers are rationed, a datagram may be lost) has gone.
constexpr uint32_t kAskAgainMs = 1000;
constexpr uint32_t kForgetFoundMs = 4000;

// Fills `out` from the system's random source.
void DrawRandomBytes(uint8_t* out, size_t size);

// Whether two of the words that prove a member's link are alike, in a time
// that does not tell how much of a guess was right.
inline bool SameWord(const uint8_t* a, const uint8_t* b) {
  uint8_t differ = 0;
  for (int i = 0; i < netwire::kWordSize; ++i) differ = static_cast<uint8_t>(differ | (a[i] ^ b[i]));
  return differ == 0;
}

inline bool ValidSlot(int s) { return s >= 0 && s < kNetPlayerSlots; }

// One of several machines or links that must give way to a newcomer.
struct GiveWayCandidate {
  int id;
  std::string address;  // where it came from
  uint32_t age;         // how long it has been here, ms
};

// Who gives way: one of the address with the most candidates (a flood's
// before a single machine's), and of those the oldest (the first of equal
// age), or the youngest when `youngest` (the last of equal age). -1 when
// there is none.
inline int ChooseWhoGivesWay(const std::vector<GiveWayCandidate>& candidates, bool youngest) {
  std::map<std::string, int> perAddress;
  for (const GiveWayCandidate& c : candidates) ++perAddress[c.address];
  const GiveWayCandidate* victim = nullptr;
  for (const GiveWayCandidate& c : candidates) {
    if (victim) {
      const int mine = perAddress[c.address], theirs = perAddress[victim->address];
      if (mine < theirs) continue;
      if (mine == theirs && (youngest ? c.age > victim->age : c.age <= victim->age)) continue;
    }
    victim = &c;
  }
  return victim ? victim->id : -1;
}
inline bool ToAll(int to) { return to == kNetToAll || to == kNetToAllButSelf; }
inline bool ValidMachine(int id) { return id >= 0 && id < kMaxMachines; }

inline void PutU32(uint8_t* p, uint32_t v) { NetPutI32(p, static_cast<int32_t>(v)); }
inline uint32_t GetU32(const uint8_t* p) { return static_cast<uint32_t>(NetGetI32(p)); }

inline std::string CutName(const char* name) {
  char buf[kNetNameSize];
  NetPutName(reinterpret_cast<uint8_t*>(buf), sizeof buf, name);
  return std::string(buf);
}

}  // namespace netsession
