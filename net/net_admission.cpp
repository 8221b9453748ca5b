// The mesh's membership: how a machine joins (its side and the host's), who
// gets a machine number, how the host announces members to each other and
// how a member's link is taken (by the word the host gave for the pair), and
// the host's taking a machine out.
#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/debug.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"

using namespace netwire;
using namespace netsession;

// Links up to the host and joins, with this machine's player when `player`
// is given (its slot is then in addReply_).
int NetSession::Join(const NetSessionInfo& host, const char* player) {
  hostConnected_ = false;
  hostProve_.reset();
  welcomed_ = false;
  refusedUntilPlayer_ = false;
  refusedOtherVersion_ = false;
  refusedHostSlot_ = -1;
  hostLink_ = transport_->Connect(host);
  if (hostLink_ < 0) return kNetErrConnection;
  role_ = Role::kClient;
  sessionName_ = host.name;
  Link l;
  l.lastHeard = l.lastSent = Now();
  links_[hostLink_] = l;
  auto failed = [&] { return hostLink_ < 0 || links_.find(hostLink_) == links_.end(); };
  bool lost = false;
  // The host's first word on the link is the nonce that the join echoes.
  if (!WaitFor([&] { return (hostConnected_ && hostProve_) || failed(); }, kAnswerWaitMs) || !hostProve_) {
    lost = true;
  } else {
    // The port this machine takes the other members' links on: the host
    // tells them, and they tell later newcomers.
    std::vector<uint8_t> p(player ? kJoinWithPlayerSize : kJoinSize, 0);
    p[0] = kJoin;
    NetPutU16(p.data() + 1, kProtocolVersion);
    NetPutU16(p.data() + 3, transport_->LocalPort());
    std::copy(hostProve_->begin(), hostProve_->end(), p.begin() + 5);
    if (player) {
      addRequest_ = static_cast<uint8_t>(addRequest_ + 1);
      addReply_ = -2;
      p[kJoinSize] = addRequest_;
      NetPutName(p.data() + kJoinSize + 1, kNetNameSize, player);
    }
    SendPacket(hostLink_, p);
    // With a player, the host's answer to it comes right after the welcome.
    auto answered = [&] { return welcomed_ && (!player || addReply_ != -2 || peers_.count(hostId_) == 0); };
    if (!WaitFor([&] { return answered() || failed(); }, kAnswerWaitMs) || !welcomed_) lost = true;
  }
  if (lost) {
    if (hostLink_ >= 0) transport_->Disconnect(hostLink_);
    const bool otherVersion = refusedOtherVersion_;
    ResetSession();  // the refusal's reason and host slot stay for JoinSession
    return otherVersion ? kNetErrVersion : kNetErrLost;
  }
  auto it = peers_.find(hostId_);
  if (it != peers_.end()) it->second.address = host;
  return kNetOk;
}

// The join that JoinSession put off, now with the player.
int NetSession::JoinWithPlayer(const char* name) {
  const NetSessionInfo host = laterHost_;
  ResetSession();
  if (Join(host, name) != kNetOk) {
    ResetSession();
    return -1;
  }
  return TakeGrantedSlot(name);
}

// The host's answer to this machine's request for a player slot (addReply_).
int NetSession::TakeGrantedSlot(const char* name) {
  if (addReply_ < 0 || !ValidSlot(addReply_) || slots_[addReply_].state != kSlotFree) return -1;
  const int s = addReply_;
  slots_[s].state = kSlotLocal;
  slots_[s].name = CutName(name);
  slots_[s].machine = selfId_;
  // Everybody hears of it from this machine too, in order with what it
  // says next.
  SendToPeers(PlayerPacket(s, false));
  return s;
}

bool NetSession::RemoveMachine(int slot) {
  if (mode_ != Mode::kNetwork || role_ != Role::kHost || gameRunning_) return false;
  if (!ValidSlot(slot) || slots_[slot].state != kSlotRemote) return false;
  return TakeOut(slots_[slot].machine);
}

// The host takes a machine out of the lobby or the game (`unreachable`:
// the machine it could not reach, which it is told). Everybody hears it from
// the host before the host's word that it lost that machine; the machine
// itself hears why. One the host has lost already (while others may still
// hear it) is taken out by the others on the host's word all the same.
bool NetSession::TakeOut(int id, int unreachable) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return false;
  it->second.letGo = true;
  it->second.takenOut = true;
  const std::vector<uint8_t> word = {kRemoved, static_cast<uint8_t>(id),
                                     ValidMachine(unreachable) ? static_cast<uint8_t>(unreachable) : kNoMachine};
  for (auto& [other, peer] : peers_)
    if (!peer.lost && (peer.announced || other == id)) SendToPeer(other, word);
  if (it->second.ready) CutAfterSending(it->second);
  if (transport_) transport_->Flush();
  LosePeer(id);
  return true;
}

std::vector<int> NetSession::MachinesTakenOut() const {
  std::vector<int> out;
  for (const auto& [id, peer] : peers_)
    if (peer.takenOut && SlotsOf(id) > 0) out.push_back(id);
  return out;
}

// On the host, outside a game: a machine that holds no player slot has no
// business in the session once its time to bring one is up, or at once
// when no more players may join (the game has started).
void NetSession::TakeOutPlayerless(uint32_t now) {
  if (role_ != Role::kHost) return;
  std::vector<int> out;
  for (auto& [id, peer] : peers_) {
    if (peer.lost) continue;
    if (SlotsOf(id) > 0) {
      peer.playerless = false;
      peer.hadPlayer = true;
      continue;
    }
    if (!peer.playerless) {
      peer.playerless = true;
      peer.playerlessSince = now;
    }
    // A machine the others know may be one whose players left during a
    // game; its fate is the game's business until the game ends.
    if (gameRunning_ && peer.announced) continue;
    // One whose players left in the lobby is not a person typing his name,
    // and no machine keeps its number by bringing a player and letting him
    // go again.
    if (!acceptNew_ || peer.hadPlayer || now - peer.playerlessSince >= playerLimitMs_) out.push_back(id);
  }
  for (int id : out) {
    log_.Printf(now, id, "network: machine %d brought no player: taken out\n", id);
    TakeOut(id);
  }
}

// The first packets of a link whose machine is not known yet.
void NetSession::NewLinkPacket(int link, const std::vector<uint8_t>& p) {
  Link& l = links_[link];
  if (role_ == Role::kClient && !welcomed_ && link == hostLink_) {
    if (p[0] == kWelcome && p.size() == 4) {
      const int self = p[1], host = p[2], hs = static_cast<int8_t>(p[3]);
      if (!ValidMachine(self) || !ValidMachine(host) || self == host) return;
      selfId_ = self;
      hostId_ = host;
      hostSlot_ = ValidSlot(hs) ? hs : -1;
      departedGone_.erase(host);
      Peer& h = peers_[host];
      h.link = link;
      h.ready = true;
      h.since = Now();
      // Where this machine reaches the host: members on the host's machine
      // are reached there too (Member), already while the join goes on.
      h.address = transport_->RemoteAddress(link);
      l.machine = host;
      hostLink_ = -1;
      welcomed_ = true;
    } else if (p[0] == kProve && p.size() == static_cast<size_t>(kProveSize) && !hostProve_) {
      hostProve_.emplace();
      std::copy(p.begin() + 1, p.end(), hostProve_->begin());
    } else if (p[0] == kRefuse) {
      if (p.size() == 3 && p[1] == kRefuseUntilPlayer) {
        refusedUntilPlayer_ = true;
        refusedHostSlot_ = static_cast<int8_t>(p[2]);
      }
      refusedOtherVersion_ = p.size() == 2 && p[1] == kRefuseVersion;
      transport_->Disconnect(link);
      LinkLost(link);
    }
    return;
  }
  if (l.hello >= 0) {
    // A member's link waiting for the host's word on that member.
    if (l.held.size() < kMaxQueuedPackets) l.held.push_back(p);
    return;
  }
  if (p[0] == kJoin) {
    // Another version's join is refused for that before anything else is
    // read of it: its layout may be another.
    if (p.size() >= 3 && NetGetU16(p.data() + 1) != kProtocolVersion) {
      Refuse(link, kRefuseVersion);
      return;
    }
    // A join counts only from a link that shows it read our answer.
    if (p.size() < static_cast<size_t>(kJoinSize) || !l.proof || !l.proof->TakeEcho(p.data() + 5)) {
      log_.Printf(Now(), -1, "network: a join without the link's proof refused\n");
      transport_->Disconnect(link);
      links_.erase(link);
      return;
    }
    transport_->LinkProven(link);
    AdmitJoiner(link, p);
  } else if (p[0] == kHello && (p.size() == 2 || p.size() == static_cast<size_t>(kHelloSize)) &&
             ValidMachine(p[1])) {
    // One without a word is as good as one with a wrong word: refused.
    l.hello = p[1];
    l.worded = p.size() == static_cast<size_t>(kHelloSize);
    if (l.worded) std::memcpy(l.helloWord, p.data() + 2, kWordSize);
    ConfirmHello(link);
  }
}

// Every link is taken and another machine opens one: of the links opened
// here that have shown nothing yet (neither the proof of their first
// message nor a request vouched for), the oldest of the address with the
// most gives way, so that links opened only to be held (finished blind, in
// anybody's name) cannot keep out a machine that joins.
void NetSession::MakeRoomForLink() {
  const uint32_t now = Now();
  std::vector<GiveWayCandidate> silent;
  for (const auto& [id, link] : links_)
    if (link.proof && link.proof->MayGiveWay() && link.machine < 0)
      silent.push_back({id, transport_->RemoteAddress(id).address, link.proof->Age(now)});
  const int victim = ChooseWhoGivesWay(silent, false);
  if (victim < 0) return;
  transport_->Disconnect(victim);
  links_.erase(victim);
}

// Who gets a machine number. A machine that joins without a player is one
// whose person types his name on the new-game screen now (or one that never
// brings a player: nobody can tell them apart), and holds its number for
// the time a person takes to type his name. It never pushes another out, so
// a stream of such machines cannot take a typing person's place; one address
// holds only a few of them, and when no number is free it is told to come
// back with its player. A machine that brings its player with it is let in
// whenever a player's slot is free: when no number is, a machine without a
// player makes room for it.
void NetSession::AdmitJoiner(int link, const std::vector<uint8_t>& p) {
  const bool withPlayer = p.size() == static_cast<size_t>(kJoinWithPlayerSize);
  if (p.size() != static_cast<size_t>(kJoinSize) && !withPlayer) return;
  if (role_ != Role::kHost || !acceptNew_ || (withPlayer && !PlayerSlotFree())) {
    Refuse(link, kRefuseNo);
    return;
  }
  // Where the others reach it: the address it came from, the port it says
  // it takes links on (it may have come through a relay).
  NetSessionInfo where = transport_->RemoteAddress(link);
  where.port = NetGetU16(p.data() + 3);
  int id = FreeMachineNumber();
  if (withPlayer) {
    if (id < 0) id = MakeRoomForPlayer();
    if (id < 0) {
      Refuse(link, kRefuseNo);
      return;
    }
  } else if (id < 0 || PlayerlessAt(where.address) >= kPlayerlessPerAddress) {
    Refuse(link, kRefuseUntilPlayer);
    return;
  }
  const uint32_t now = Now();
  departedGone_.erase(id);
  Peer& n = peers_[id];
  n.link = link;
  n.ready = true;
  n.address = where;
  n.since = now;
  n.announced = false;  // until it brings a player (Announce)
  n.playerless = true;
  n.playerlessSince = now;
  links_[link].machine = id;
  SendPacket(link, {kWelcome, static_cast<uint8_t>(id), static_cast<uint8_t>(selfId_),
                    static_cast<uint8_t>(static_cast<int8_t>(hostSlot_))});
  // Who hosts, by name, while its person types his own.
  for (int s = 0; s < kNetPlayerSlots; ++s)
    if (slots_[s].state == kSlotLocal) SendPacket(link, PlayerPacket(s, true));
  if (withPlayer) {
    // Its request for the player, as a machine that joined asks later.
    std::vector<uint8_t> add(2 + kNetNameSize, 0);
    add[0] = kAdd;
    std::copy(p.begin() + kJoinSize, p.end(), add.begin() + 1);
    PeerPacket(id, add);
  }
}

// A refused joiner is told why, and its link goes once that is out.
void NetSession::Refuse(int link, RefuseReason why) {
  if (why == kRefuseUntilPlayer) {
    SendPacket(link, {kRefuse, why, static_cast<uint8_t>(static_cast<int8_t>(hostSlot_))});
  } else {
    SendPacket(link, {kRefuse, why});
  }
  if (!transport_) return;
  transport_->DisconnectAfterSending(link);
  links_.erase(link);
}

int NetSession::FreeMachineNumber() const {
  for (int m = 0; m < kMaxMachines; ++m)
    if (m != selfId_ && peers_.find(m) == peers_.end()) return m;
  return -1;
}

// Whether a machine that joins now would get a player's slot.
bool NetSession::PlayerSlotFree() const {
  if (!acceptNew_) return false;
  for (int s = 0; s < kNetPlayerSlots; ++s)
    if (slots_[s].state == kSlotFree) return true;
  return false;
}

// Machines without a player that joined from `address`.
int NetSession::PlayerlessAt(const std::string& address) const {
  int n = 0;
  for (const auto& [id, peer] : peers_)
    n += !peer.lost && peer.address.address == address && SlotsOf(id) == 0;
  return n;
}

// Every machine number is taken and a machine that brings a player wants
// one: a machine without a player that the others do not know (its number
// is free at once) gives way, from the address that holds the most of them,
// the one let in last. Those that came before the lobby filled are the
// likeliest to be people typing their names; those let in since, into a
// number that came free while the lobby was full, the likeliest to be a
// flood's. Returns the number, -1 when none gave way.
int NetSession::MakeRoomForPlayer() {
  const uint32_t now = Now();
  std::vector<GiveWayCandidate> playerless;
  for (const auto& [id, peer] : peers_)
    if (!peer.lost && !peer.announced && SlotsOf(id) == 0)
      playerless.push_back({id, peer.address.address, now - peer.since});
  const int victim = ChooseWhoGivesWay(playerless, true);
  if (victim < 0) return -1;
  log_.Printf(now, victim, "network: machine %d, without a player, gave way to one that brings a player\n", victim);
  TakeOut(victim);
  return FreeMachineNumber();
}

// A machine that joined brings its first player: now it learns where the
// other members take links and who plays, and they learn of it. All of this
// goes out before the answer to its request, so it knows the members by
// the time its player is made. Each pair gets a word of its own, which only
// the two of them learn: no member can claim to be another.
void NetSession::Announce(int id) {
  auto it = peers_.find(id);
  if (it == peers_.end() || it->second.announced) return;
  for (auto& [other, peer] : peers_) {
    if (other == id || peer.lost || !peer.announced) continue;
    uint8_t word[kWordSize];
    DrawRandomBytes(word, sizeof word);
    SendToPeer(id, MemberPacket(other, true, word));
    SendToPeer(other, MemberPacket(id, false, word));
  }
  for (int s = 0; s < kNetPlayerSlots; ++s)
    if (slots_[s].state != kSlotFree) SendToPeer(id, PlayerPacket(s, true));
  peers_[id].announced = true;
}

// A member's link said whose it is: taken when the host said that member
// links up here and the link presents the word the host gave for the two of
// us, wherever it comes from (a machine has several addresses, and which
// one a link leaves by is the system's choice).
void NetSession::ConfirmHello(int link) {
  auto lit = links_.find(link);
  if (lit == links_.end()) return;
  const int id = lit->second.hello;
  auto it = peers_.find(id);
  if (it == peers_.end()) return;  // the host's word on it is still on its way
  Peer& peer = it->second;
  const bool proven = lit->second.worded && SameWord(lit->second.helloWord, peer.word);
  if (peer.ready || peer.lost || !peer.awaitsHello || !proven) {
    log_.Printf(Now(), id, "network: link %d refused as machine %d\n", link, id);
    transport_->Disconnect(link);
    links_.erase(lit);
    return;
  }
  peer.link = link;
  peer.ready = true;
  lit->second.machine = id;
  lit->second.hello = -1;
  if (lit->second.proof) lit->second.proof->Prove();
  transport_->LinkProven(link);
  std::deque<std::vector<uint8_t>> held;
  held.swap(lit->second.held);
  std::deque<std::vector<uint8_t>> out;
  out.swap(peer.outbox);
  for (const auto& p : out) SendPacket(link, p);
  for (const auto& p : held) {
    auto again = peers_.find(id);
    if (again == peers_.end() || !again->second.ready) break;
    PeerPacket(id, p);
  }
}

// The host's word on a member: a newcomer links up to it, presenting the
// word; the others wait for its link, which has to present the word. One
// the host sees at one of the host's own addresses is on the host's machine:
// reached where this machine reaches the host, unless this machine is there
// too (then its address as the host sees it serves, loopback included).
void NetSession::Member(int id, bool dial, bool atHost, const uint8_t* word, NetSessionInfo address) {
  if (!ValidMachine(id) || id == selfId_) return;
  auto host = peers_.find(hostId_);
  if (atHost && transport_ && host != peers_.end() && !host->second.address.address.empty() &&
      !transport_->IsOwnAddress(host->second.address.address))
    address.address = host->second.address.address;
  auto it = peers_.find(id);
  if (it != peers_.end()) {
    // A word on one not linked yet replaces the one before; one that is
    // linked keeps its link, address and word.
    if (!it->second.ready && !it->second.lost) {
      it->second.address = address;
      std::memcpy(it->second.word, word, kWordSize);
      if (it->second.awaitsHello && transport_) transport_->ExpectMember(GetU32(word));
    }
  } else {
    departedGone_.erase(id);
    Peer& peer = peers_[id];
    peer.address = address;
    peer.since = Now();
    std::memcpy(peer.word, word, kWordSize);
    peer.awaitsHello = !dial;
    // The link's request carries the first bytes of the word, so that the
    // member it goes to knows it among forged requests in this machine's
    // name: the word proves the link only in its hello, once it is open.
    if (!dial && transport_) transport_->ExpectMember(GetU32(word));
    if (dial && transport_) {
      peer.link = transport_->ConnectMember(address, GetU32(word));
      if (peer.link >= 0) {
        Link l;
        l.lastHeard = l.lastSent = Now();
        links_[peer.link] = l;
      }
    }
  }
  std::vector<int> waiting;
  for (auto& [link, l] : links_)
    if (l.machine < 0 && l.hello == id) waiting.push_back(link);
  for (int link : waiting) ConfirmHello(link);
}
