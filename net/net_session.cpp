#include "net/net_session.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/clock.h"
#include "base/debug.h"
#include "net/net_session_internal.h"

NetSession* g_netSession = nullptr;

using namespace netwire;
using namespace netsession;

int NetErrorTextId(int error) {
  switch (error) {
    case kNetErrCreatePlayer: return 10537;
    case kNetErrConnection: return 10538;
    case kNetErrLost: return 10539;
    case kNetErrVersion: return 10575;
    default: return 10540;
  }
}

NetSession::NetSession()
    : NetSession([](int index) -> std::unique_ptr<NetTransport> {
        return index == 0 ? MakeEnetTransport() : nullptr;
      },
                 {"UDP NETWORK"}) {
  // Packets over a real network take real time: joins, keep-alives and the
  // timeout of a silent peer follow the real clock even when the game runs
  // on a virtual one (headless), on which they would pass at once.
  static RealClock realClock;
  clock_ = &realClock;
}

NetSession::NetSession(TransportFactory factory, std::vector<std::string> providerNames)
    : factory_(std::move(factory)), providers_(std::move(providerNames)) {}

NetSession::~NetSession() { Close(); }

uint32_t NetSession::Now() const { return clock_ ? clock_->NowMs() : TimeGetTime(); }

void NetSession::Wait(uint32_t ms) {
  if (waitHook_) {
    waitHook_();
    return;
  }
  // Over the wire the wait sleeps on the transport until a packet comes or
  // the time is up; only a transport that cannot wait (the in-memory hub)
  // is looked at again in short steps.
  if (transport_ && transport_->WaitForTraffic(ms) >= 0) return;
  const uint32_t step = ms < 2 ? ms : 2;
  if (clock_) {
    clock_->SleepMs(step);
  } else {
    SleepMs(step);
  }
}

bool NetSession::WaitFor(const std::function<bool()>& done, uint32_t ms) {
  uint32_t start = Now();
  for (;;) {
    Pump();
    if (done()) return true;
    const uint32_t passed = Now() - start;
    if (passed >= ms) return false;
    Wait(ms - passed);
  }
}

const char* NetSession::GetProviderName(int i) const {
  if (i < 0 || i >= static_cast<int>(providers_.size())) return nullptr;
  return providers_[i].c_str();
}

int NetSession::SelectProvider(int network, int index) {
  Close();
  if (network == 0) {
    mode_ = Mode::kLoopback;
    role_ = Role::kHost;
    selfId_ = 0;
    hostId_ = 0;
    return kNetOk;
  }
  if (index < 0 || index >= static_cast<int>(providers_.size()) || !factory_)
    return kNetErrConnection;
  transport_ = factory_(index);
  if (!transport_) return kNetErrConnection;
  mode_ = Mode::kNetwork;
  return kNetOk;
}

int NetSession::CreateSession(const char* name) {
  if (mode_ != Mode::kNetwork || role_ != Role::kNone) return kNetErrUnknown;
  std::string cut = CutName(name && *name ? name : "KELVANTHROP");
  if (!transport_->Listen(cut)) return kNetErrConnection;
  sessionName_ = cut;
  role_ = Role::kHost;
  selfId_ = 0;
  hostId_ = 0;
  acceptNew_ = true;
  return kNetOk;
}

void NetSession::EnableNewPlayers(int enable) { acceptNew_ = enable != 0; }

void NetSession::Close() {
  if (transport_) {
    // A polite goodbye, so that the others need not wait for a timeout.
    for (auto& [id, link] : links_) transport_->Send(id, std::vector<uint8_t>{kBye}.data(), 1);
    transport_->Flush();
    transport_->Close();
  }
  transport_.reset();
  found_.clear();
  foundHeard_.clear();
  namedFirst_ = false;
  asked_ = false;
  ResetSession();
  mode_ = Mode::kNone;
}

void NetSession::ResetSession() {
  links_.clear();
  peers_.clear();
  departedGone_.clear();
  recv_.clear();
  chat_.clear();
  ForgetEndedEvent();
  for (auto& s : slots_) s = Slot();
  role_ = Role::kNone;
  sessionName_.clear();
  selfId_ = -1;
  hostId_ = -1;
  hostSlot_ = -1;
  heldHostSlot_ = -1;
  hostLink_ = -1;
  hostConnected_ = false;
  hostProve_.reset();
  welcomed_ = false;
  removed_ = false;
  hostLost_ = false;
  gameRunning_ = false;
  startAsked_ = false;
  lostSlots_ = 0;
  acceptNew_ = true;
  appSeq_ = 0;
  joinLater_ = false;
  laterHost_ = NetSessionInfo();
  linkWatch_ = LinkWatch();
}

int NetSession::SlotsOf(int machine) const {
  int n = 0;
  for (int s = 0; s < kNetPlayerSlots; ++s) n += slots_[s].state != kSlotFree && MachineOf(s) == machine;
  return n;
}

int NetSession::AddLocalPlayer(const char* name, int slot) {
  if (mode_ == Mode::kNone) return -1;
  if (slot >= kNetSlots) return -1;
  if (role_ == Role::kClient) {
    if (joinLater_) return JoinWithPlayer(name);
    if (!welcomed_) return -1;
    // Slots are the host's to give.
    const int host = hostId_;
    addRequest_ = static_cast<uint8_t>(addRequest_ + 1);
    addReply_ = -2;
    std::vector<uint8_t> p(2 + kNetNameSize, 0);
    p[0] = kAdd;
    p[1] = addRequest_;
    NetPutName(p.data() + 2, kNetNameSize, name);
    SendToPeer(host, p);
    bool ok = WaitFor([&] { return addReply_ != -2 || hostId_ != host || peers_.count(host) == 0; },
                      kAnswerWaitMs);
    if (!ok) return -1;
    return TakeGrantedSlot(name);
  }
  if (role_ != Role::kHost) return -1;  // network chosen but no session made or joined
  if (slot < 0) {
    for (int s = 0; s < kNetPlayerSlots; ++s)
      if (slots_[s].state == kSlotFree) {
        slot = s;
        break;
      }
  }
  if (!ValidSlot(slot) || slots_[slot].state != kSlotFree) return -1;
  slots_[slot].state = kSlotLocal;
  slots_[slot].name = CutName(name);
  slots_[slot].machine = selfId_;
  if (hostSlot_ < 0) hostSlot_ = slot;
  if (mode_ == Mode::kNetwork) SendToPeers(PlayerPacket(slot, false));
  return slot;
}

// The link to a machine this one cuts off goes once the last word on it has
// gone out; the machine is lost from here on.
void NetSession::CutAfterSending(Peer& peer) {
  if (peer.link < 0 || !transport_) return;
  transport_->DisconnectAfterSending(peer.link);
  links_.erase(peer.link);
  peer.link = -1;
  peer.ready = false;
}

void NetSession::SetGameRunning(bool running) {
  gameRunning_ = running;
  if (running) return;
  for (auto& [id, peer] : peers_) {
    peer.voted = false;
    peer.cutUs = false;
  }
}

void NetSession::RemoveLocalPlayer(int slot) {
  if (!ValidSlot(slot) || slots_[slot].state == kSlotFree) return;
  const bool wasHost = slot == hostSlot_;
  if (mode_ == Mode::kLoopback) {
    slots_[slot] = Slot();
    QueueSystem(kMsgPlayerLeft, slot, wasHost, "");
    if (wasHost) SetHostSlot();
    return;
  }
  if (mode_ != Mode::kNetwork) return;
  if (slots_[slot].state == kSlotLocal) {
    slots_[slot] = Slot();
    SendToPeers({kLeft, static_cast<uint8_t>(slot)});
    QueueSystem(kMsgPlayerLeft, slot, wasHost, "");
    if (wasHost) SetHostSlot();
    return;
  }
  // A remote player: the players here agreed to drop its machine. It is
  // told, and this machine stops listening to it.
  const int id = slots_[slot].machine;
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  it->second.letGo = true;
  if (it->second.ready) {
    SendPacket(it->second.link, {kCut});
    CutAfterSending(it->second);
    transport_->Flush();
  }
  LosePeer(id);
}

const char* NetSession::GetPlayerName(int slot) const {
  if (slot < 0 || slot >= kNetSlots || slots_[slot].state == kSlotFree) return "";
  return slots_[slot].name.c_str();
}

int NetSession::GetSlotState(int slot) const {
  if (slot < 0 || slot >= kNetSlots) return kSlotFree;
  return slots_[slot].state;
}

int NetSession::MachineOf(int slot) const {
  if (!ValidSlot(slot) || slots_[slot].state == kSlotFree) return -1;
  return slots_[slot].state == kSlotLocal ? selfId_ : slots_[slot].machine;
}

int NetSession::PlayerCount() const {
  int n = 0;
  for (const auto& s : slots_) n += s.state != kSlotFree;
  return n;
}

bool NetSession::IsHost() const {
  if (heldHostSlot_ >= 0) return ValidSlot(heldHostSlot_) && slots_[heldHostSlot_].state == kSlotLocal;
  return role_ == Role::kHost;
}

int NetSession::HostSlot() const { return heldHostSlot_ >= 0 ? heldHostSlot_ : hostSlot_; }

bool NetSession::HearsPlayer(int slot) const {
  if (!ValidSlot(slot)) return false;
  if (slots_[slot].state == kSlotLocal) return true;
  return slots_[slot].state == kSlotRemote && HearsMachine(slots_[slot].machine);
}

bool NetSession::HearsMachine(int machine) const {
  auto it = peers_.find(machine);
  if (it == peers_.end() || !it->second.ready || it->second.lost) return false;
  auto l = links_.find(it->second.link);
  return l != links_.end() && Now() - l->second.lastHeard <= kSilentMs;
}

int NetSession::LinkedMachines() const {
  int n = 0;
  for (const auto& [id, p] : peers_) n += p.ready;
  return n;
}

void NetSession::SetHostSlot() {
  hostSlot_ = -1;
  for (int s = 0; s < kNetPlayerSlots && hostSlot_ < 0; ++s)
    if (slots_[s].state != kSlotFree && slots_[s].machine == hostId_) hostSlot_ = s;
}

bool NetSession::AnyLocalOtherThan(int from) const {
  for (int s = 0; s < kNetSlots; ++s)
    if (s != from && slots_[s].state == kSlotLocal) return true;
  return false;
}

bool NetSession::Send(int from, int to, const void* data, size_t size) {
  if (mode_ == Mode::kNone || !data || size < 4 || size > kMaxMessage) return false;
  if (!ValidSlot(from) || slots_[from].state != kSlotLocal) return false;
  if (!ToAll(to)) {
    if (!ValidSlot(to) || slots_[to].state == kSlotFree) return false;
  }
  Route(from, to, static_cast<const uint8_t*>(data), size);
  // The lock-step waits on every message: out on the wire at once.
  if (transport_) transport_->Flush();
  return true;
}

int NetSession::WaitForTraffic(uint32_t ms) {
  if (mode_ != Mode::kNetwork || !transport_) return -1;
  return transport_->WaitForTraffic(ms);
}

void NetSession::DeliverLocal(int from, int to, const uint8_t* data, size_t size) {
  if (size >= 1 && data[0] == kMsgChat) {
    if (size != static_cast<size_t>(kMsgChatSize)) return;
    char text[kChatTextMax + 1];
    NetGetName(data + 12, kMsgChatSize - 12, text, sizeof text);
    chat_.emplace_back(from, text);
    return;
  }
  NetMessage m;
  m.from = from;
  m.to = to;
  m.data.assign(data, data + size);
  recv_.push_back(std::move(m));
}

// Hands a message to its addressees: this machine's players through the
// receive queue, the other machines straight over their links.
void NetSession::Route(int from, int to, const uint8_t* data, size_t size) {
  bool local = false;
  if (to == kNetToAll) {
    local = AnyLocalOtherThan(-1);
  } else if (to == kNetToAllButSelf) {
    local = AnyLocalOtherThan(from);
  } else {
    local = slots_[to].state == kSlotLocal;
  }
  if (local) DeliverLocal(from, to, data, size);
  if (mode_ != Mode::kNetwork) return;
  if (!ToAll(to) && slots_[to].state != kSlotRemote) return;
  std::vector<uint8_t> p(kAppHeader + size);
  p[0] = kApp;
  p[1] = static_cast<uint8_t>(from);
  p[2] = static_cast<uint8_t>(static_cast<int8_t>(to));
  PutU32(p.data() + 3, ++appSeq_);
  std::memcpy(p.data() + kAppHeader, data, size);
  if (ToAll(to)) {
    SendToPlayers(p);
  } else {
    SendToPeer(slots_[to].machine, p);
  }
}

// A message of another machine (or a copy of one, handed on by a third)
// reaches this machine's players. What it sent to everybody is kept for a
// while, for the others in case it is lost.
void NetSession::Deliver(int machine, int from, int to, uint32_t seq, const uint8_t* data, size_t size,
                         bool keep) {
  auto it = peers_.find(machine);
  if (it == peers_.end()) return;
  Peer& peer = it->second;
  if (size >= 1 && data[0] == kMsgDropVote && gameRunning_) peer.voted = true;
  if (keep) CheckRelayed(peer, seq, data, size);  // straight from the machine itself
  peer.delivered.push_back(seq);
  if (peer.delivered.size() > kDeliveredSeqs) peer.delivered.pop_front();
  if (keep && ToAll(to)) {
    peer.kept.push_back(Kept{from, to, seq, std::vector<uint8_t>(data, data + size)});
    if (peer.kept.size() > kKeptMessages) peer.kept.pop_front();
  }
  DeliverLocal(from, to, data, size);
}

bool NetSession::Receive(NetMessage* out) {
  // What is queued comes before anything still on the wire, so the wire is
  // read once the queue runs dry rather than once per message: a frame of
  // the lock-step drains several messages, and every look at the wire costs
  // system calls. A long queue still lets the pump run now and then.
  if (recv_.empty() || Now() - lastPump_ >= kPumpAtLeastMs) Pump();
  return TakeQueued(out);
}

bool NetSession::TakeQueued(NetMessage* out) {
  if (recv_.empty()) return false;
  *out = std::move(recv_.front());
  recv_.pop_front();
  return true;
}

void NetSession::QueueLocal(int from, int to, const void* data, size_t size, bool urgent) {
  if (!data || size == 0 || size > kMaxMessage) return;
  NetMessage m;
  m.from = from;
  m.to = to;
  m.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  if (urgent) {
    recv_.push_front(std::move(m));
  } else {
    recv_.push_back(std::move(m));
  }
}

bool NetSession::SendChat(int from, int to, const char* text) {
  uint8_t m[kMsgChatSize] = {};
  NetPutHeader(m, kMsgChat, kMsgChatSize);
  NetPutI32(m + 8, from);
  NetPutName(m + 12, kChatTextMax + 1, text);
  return Send(from, to, m, sizeof m);
}

bool NetSession::PopChat(int* from, std::string* text) {
  Pump();
  if (chat_.empty()) return false;
  if (from) *from = chat_.front().first;
  if (text) *text = chat_.front().second;
  chat_.pop_front();
  return true;
}

int NetSession::OnSystemMessage(const NetMessage& msg) {
  if (msg.data.size() == static_cast<size_t>(kMsgChatSize) && msg.data[0] == kMsgChat &&
      ValidSlot(msg.from))
    DeliverLocal(msg.from, msg.to, msg.data.data(), msg.data.size());
  DecodedNetMessage d;
  if (ended_.slot >= 0 && !msg.data.empty() && msg.data[0] == kMsgResendRequest &&
      DecodeNetMessage(msg.from, msg.data.data(), msg.data.size(), &d) && d.from != ended_.slot) {
    if (!ended_.input.empty() && d.syncPoint == ended_.lastPlayed) {
      Send(ended_.slot, d.from, ended_.input.data(), ended_.input.size());
    } else if (d.syncPoint > ended_.lastPlayed) {
      Send(ended_.slot, d.from, ended_.end.data(), ended_.end.size());
    }
  }
  return 0;
}

void NetSession::KeepEndedEvent(int slot, int32_t lastPlayed, const uint8_t* input, const uint8_t* end) {
  ForgetEndedEvent();
  if (!ValidSlot(slot) || !end) return;
  ended_.slot = slot;
  ended_.lastPlayed = lastPlayed;
  if (input) ended_.input.assign(input, input + kMsgInputSize);
  ended_.end.assign(end, end + kMsgShortSize);
}

void NetSession::QueueSystem(uint8_t type, int slot, uint8_t flag, const std::string& name) {
  NetMessage m;
  m.from = kNetSystemSender;
  m.to = kNetToAll;
  int size = type == kMsgPlayerLeft ? kMsgPlayerLeftSize : kMsgPlayerJoinedSize;
  m.data.assign(size, 0);
  NetPutHeader(m.data.data(), type, static_cast<uint16_t>(size));
  NetPutI32(m.data.data() + 8, slot);
  m.data[12] = flag;
  if (type != kMsgPlayerLeft) NetPutName(m.data.data() + 16, kNetNameSize, name.c_str());
  recv_.push_back(std::move(m));
}

void NetSession::SendPacket(int link, const std::vector<uint8_t>& p) {
  if (!transport_ || link < 0) return;
  auto it = links_.find(link);
  if (it != links_.end()) it->second.lastSent = Now();
  transport_->Send(link, p.data(), p.size());
}

// To one machine: over its link, or kept until the link is up.
void NetSession::SendToPeer(int id, const std::vector<uint8_t>& p) {
  auto it = peers_.find(id);
  if (it == peers_.end() || it->second.lost) return;
  Peer& peer = it->second;
  if (peer.ready) {
    SendPacket(peer.link, p);
  } else if (peer.outbox.size() < kMaxQueuedPackets) {
    peer.outbox.push_back(p);
  }
}

// To every machine the others know of: one that joined and has brought no
// player yet hears nothing of the session's members.
void NetSession::SendToPeers(const std::vector<uint8_t>& p, int except) {
  for (auto& [id, peer] : peers_)
    if (id != except && peer.announced) SendToPeer(id, p);
}

// The players' messages go to the machines that hold players.
void NetSession::SendToPlayers(const std::vector<uint8_t>& p) {
  for (auto& [id, peer] : peers_)
    if (peer.announced && SlotsOf(id) > 0) SendToPeer(id, p);
}

std::vector<uint8_t> NetSession::PlayerPacket(int slot, bool entry) const {
  std::vector<uint8_t> p(4 + kNetNameSize, 0);
  p[0] = kPlayer;
  p[1] = static_cast<uint8_t>(slot);
  p[2] = static_cast<uint8_t>((slot == hostSlot_ ? 1 : 0) | (entry ? 2 : 0));
  p[3] = static_cast<uint8_t>(slots_[slot].state == kSlotLocal ? selfId_ : slots_[slot].machine);
  NetPutName(p.data() + 4, kNetNameSize, slots_[slot].name.c_str());
  return p;
}

// Where a machine takes links; with `dial` the receiver links up to it (it
// is new there) presenting `word`, else it waits for the machine's own link,
// which presents `word`. One this machine sees at one of its own addresses
// is said to be so: the receiver knows best where it reaches this machine.
std::vector<uint8_t> NetSession::MemberPacket(int id, bool dial, const uint8_t* word) const {
  std::vector<uint8_t> p(kMemberSize, 0);
  p[0] = kMember;
  p[1] = static_cast<uint8_t>(id);
  p[2] = dial ? 1 : 0;
  std::memcpy(p.data() + 5, word, kWordSize);
  auto it = peers_.find(id);
  if (it != peers_.end()) {
    const NetSessionInfo& at = it->second.address;
    if (transport_ && transport_->IsOwnAddress(at.address)) p[2] |= 2;
    NetPutU16(p.data() + 3, at.port);
    NetPutName(p.data() + 5 + kWordSize, kAddressField, at.address.c_str());
  }
  return p;
}

void NetSession::Pump() {
  if (pumping_ || mode_ != Mode::kNetwork || !transport_) return;
  pumping_ = true;
  lastPump_ = Now();
  NetTransportEvent ev;
  while (transport_ && transport_->Poll(&ev)) HandleEvent(ev);
  if (transport_) {
    uint32_t now = Now();
    std::vector<int> dead;
    const uint8_t ping = kPing;
    for (auto& [id, link] : links_) {
      // Pings keep a link alive, not a place in the session: a link that
      // never showed whose it is (never joined, or a member's that never
      // presented the pair's word) is dropped all the same.
      if ((link.proof && link.machine < 0 && link.proof->Age(now) > joinWindowMs_) ||
          now - link.lastHeard > timeoutMs_) {
        dead.push_back(id);
        continue;
      }
      if (now - link.lastSent >= keepAliveMs_) {
        link.lastSent = now;
        transport_->Send(id, &ping, 1);
      }
      // Whom a machine hears decides who is taken out (in a game, and from
      // the host's start on), and a packet lost on the way holds up
      // everything ordered after it until it is sent again, seconds later
      // on a busy machine or network: a ping that nothing holds up says
      // that the link still carries datagrams all the same.
      if (link.machine >= 0 && now - link.lastBeacon >= keepAliveMs_) {
        link.lastBeacon = now;
        transport_->SendUnordered(id, &ping, 1);
      }
    }
    for (int id : dead) {
      log_.Printf(now, links_.count(id) ? links_[id].machine : -1, "network: link %d timed out\n", id);
      transport_->Disconnect(id);
      LinkLost(id);
    }
    // A member that never links up is as good as gone.
    std::vector<int> unreached;
    for (auto& [id, peer] : peers_)
      if (!peer.ready && !peer.lost && now - peer.since > timeoutMs_) unreached.push_back(id);
    for (int id : unreached) {
      log_.Printf(now, id, "network: machine %d never linked up\n", id);
      LosePeer(id);
    }
    // Machines lost here that have not left yet: the others hear it again.
    for (auto& [id, peer] : peers_) {
      if (!peer.lost || now - peer.goneSent < keepAliveMs_) continue;
      peer.goneSent = now;
      const std::vector<uint8_t> gone = GonePacket(id);
      for (auto& [other, o] : peers_)
        if (other != id && o.ready && o.announced) SendToPeer(other, gone);
    }
    TakeOutPlayerless(now);
    ReportLinks(now);
    WatchLinks(now);
    WatchApart(now);
    log_.Flush(now);
    if (transport_) transport_->Flush();
  }
  pumping_ = false;
}

void NetSession::HandleEvent(NetTransportEvent& ev) {
  switch (ev.kind) {
    case NetTransportEvent::kConnected: {
      const uint32_t now = Now();
      if (role_ == Role::kClient && !welcomed_ && ev.link == hostLink_) {
        hostConnected_ = true;
        links_[ev.link].lastHeard = now;
        return;
      }
      // A link this machine started to a member: say who we are, then what
      // waited for it.
      for (auto& [id, peer] : peers_) {
        if (peer.link != ev.link || peer.ready || peer.lost) continue;
        peer.ready = true;
        Link& l = links_[ev.link];
        l.machine = id;
        l.lastHeard = now;
        std::vector<uint8_t> hello(kHelloSize, 0);
        hello[0] = kHello;
        hello[1] = static_cast<uint8_t>(selfId_);
        std::memcpy(hello.data() + 2, peer.word, kWordSize);
        SendPacket(ev.link, hello);
        std::deque<std::vector<uint8_t>> out;
        out.swap(peer.outbox);
        for (const auto& p : out) SendPacket(ev.link, p);
        return;
      }
      if (links_.count(ev.link)) return;
      // Someone else's link: a joiner (at the host) or a newcomer member.
      if (links_.size() >= kMaxLinks && role_ != Role::kNone) MakeRoomForLink();
      if (links_.size() >= kMaxLinks || role_ == Role::kNone) {
        transport_->Disconnect(ev.link);
        return;
      }
      Link l;
      l.proof.emplace(now, ev.vouched);
      l.lastHeard = l.lastSent = now;
      // Our answer, which only the machine at the link's other end reads:
      // its first message shows that it did.
      std::vector<uint8_t> prove(kProveSize);
      prove[0] = kProve;
      std::copy(l.proof->nonce().begin(), l.proof->nonce().end(), prove.begin() + 1);
      links_[ev.link] = std::move(l);
      SendPacket(ev.link, prove);
      return;
    }
    case NetTransportEvent::kDisconnected:
      LinkLost(ev.link);
      return;
    case NetTransportEvent::kReceived: {
      auto it = links_.find(ev.link);
      if (it == links_.end()) return;
      it->second.lastHeard = Now();
      HandlePacket(ev.link, ev.data);
      return;
    }
  }
}

void NetSession::HandlePacket(int link, const std::vector<uint8_t>& p) {
  if (p.empty()) return;
  if (p[0] == kPing) return;
  if (p[0] == kBye) {
    // Its goodbye: it left, its link was not lost.
    auto peer = peers_.find(links_[link].machine);
    if (peer != peers_.end() && peer->second.link == link) peer->second.letGo = true;
    transport_->Disconnect(link);
    LinkLost(link);
    return;
  }
  const int machine = links_[link].machine;
  if (machine < 0) {
    NewLinkPacket(link, p);
  } else {
    PeerPacket(machine, p);
  }
}

bool NetSession::AppAcceptable(int machine, int from, int to, const uint8_t* msg, size_t size) const {
  if (size < 4 || size > kMaxMessage) return false;
  // A machine speaks only for its own players, and never as the session.
  if (!ValidSlot(from) || slots_[from].state != kSlotRemote || slots_[from].machine != machine) return false;
  if (msg[0] < kMsgChat) return false;
  return ToAll(to) || (ValidSlot(to) && slots_[to].state == kSlotLocal);
}

void NetSession::PeerPacket(int machine, const std::vector<uint8_t>& p) {
  auto pit = peers_.find(machine);
  if (pit == peers_.end() || pit->second.lost) return;
  switch (p[0]) {
    case kAdd: {
      if (p.size() != 2 + static_cast<size_t>(kNetNameSize) || role_ != Role::kHost) return;
      int slot = -1;
      // No more players than people at one machine's keyboard.
      if (acceptNew_ && SlotsOf(machine) < kNetPlayersPerMachine) {
        for (int s = 0; s < kNetPlayerSlots && slot < 0; ++s)
          if (slots_[s].state == kSlotFree) slot = s;
      }
      if (slot >= 0) Announce(machine);
      SendToPeer(machine, {kAdded, p[1], static_cast<uint8_t>(static_cast<int8_t>(slot))});
      if (slot < 0) return;
      char name[kNetNameSize];
      NetGetName(p.data() + 2, kNetNameSize, name, sizeof name);
      slots_[slot].state = kSlotRemote;
      slots_[slot].name = name;
      slots_[slot].machine = machine;
      peers_[machine].hadPlayer = true;
      SendToPeers(PlayerPacket(slot, false), machine);
      QueueSystem(kMsgPlayerJoined, slot, 0, name);
      return;
    }
    case kAdded: {
      if (p.size() != 3 || machine != hostId_ || p[1] != addRequest_) return;
      int slot = static_cast<int8_t>(p[2]);
      addReply_ = ValidSlot(slot) && slots_[slot].state == kSlotFree ? slot : -1;
      return;
    }
    case kPlayer: {
      if (p.size() != 4 + static_cast<size_t>(kNetNameSize)) return;
      const int slot = static_cast<int8_t>(p[1]);
      const int owner = p[3];
      // The host tells of anybody's players, a machine of its own.
      if (!ValidSlot(slot) || slots_[slot].state == kSlotLocal) return;
      if (owner != machine && machine != hostId_) return;
      auto oit = peers_.find(owner);
      if (oit == peers_.end() || oit->second.lost) return;
      if (slots_[slot].state == kSlotRemote && slots_[slot].machine != owner && machine != hostId_) return;
      // A machine tells of the slot the host gave it (in order with what its
      // player says next, which may come before the host's word); a free
      // slot it takes that way counts against its share all the same, and
      // at the host only while players may join.
      if (slots_[slot].state == kSlotFree && machine != hostId_ &&
          (SlotsOf(owner) >= kNetPlayersPerMachine || (role_ == Role::kHost && !acceptNew_)))
        return;
      char name[kNetNameSize];
      NetGetName(p.data() + 4, kNetNameSize, name, sizeof name);
      const bool was = slots_[slot].state == kSlotRemote;
      slots_[slot].state = kSlotRemote;
      slots_[slot].name = name;
      slots_[slot].machine = owner;
      oit->second.hadPlayer = true;
      if ((p[2] & 1) && owner == hostId_) hostSlot_ = slot;
      if (!was) QueueSystem((p[2] & 2) ? kMsgPlayerEntry : kMsgPlayerJoined, slot, p[2] & 1, name);
      return;
    }
    case kLeft: {
      if (p.size() != 2) return;
      const int slot = static_cast<int8_t>(p[1]);
      if (!ValidSlot(slot) || slots_[slot].state != kSlotRemote || slots_[slot].machine != machine) return;
      const bool wasHost = slot == hostSlot_;
      slots_[slot] = Slot();
      lostSlots_ = static_cast<uint8_t>(lostSlots_ & ~(1u << slot));
      QueueSystem(kMsgPlayerLeft, slot, wasHost, "");
      if (wasHost) SetHostSlot();
      return;
    }
    case kMember: {
      if (p.size() != static_cast<size_t>(kMemberSize) || machine != hostId_) return;
      char address[kAddressField];
      NetGetName(p.data() + 5 + kWordSize, kAddressField, address, sizeof address);
      NetSessionInfo where;
      where.address = address;
      where.port = NetGetU16(p.data() + 3);
      Member(p[1], p[2] & 1, p[2] & 2, p.data() + 5, where);
      return;
    }
    case kApp: {
      if (p.size() < static_cast<size_t>(kAppHeader)) return;
      const int from = static_cast<int8_t>(p[1]);
      const int to = static_cast<int8_t>(p[2]);
      const uint8_t* msg = p.data() + kAppHeader;
      const size_t size = p.size() - kAppHeader;
      if (!AppAcceptable(machine, from, to, msg, size)) return;
      Deliver(machine, from, to, GetU32(p.data() + 3), msg, size, true);
      return;
    }
    case kRelay: {
      if (p.size() < static_cast<size_t>(kRelayHeader)) return;
      const int origin = p[1];
      const int from = static_cast<int8_t>(p[2]);
      const int to = static_cast<int8_t>(p[3]);
      const uint32_t seq = GetU32(p.data() + 4);
      const uint8_t* msg = p.data() + kRelayHeader;
      const size_t size = p.size() - kRelayHeader;
      // A copy is handed on only by a machine that lost the original's
      // sender, and it says so first.
      if (origin == machine || !ValidMachine(origin)) return;
      auto oit = peers_.find(origin);
      if (oit == peers_.end() || !(oit->second.goneFrom & (1u << machine))) return;
      TakeCopy(machine, origin, from, to, seq, msg, size);
      return;
    }
    case kGone: {
      if (p.size() < 2) return;
      const int id = p[1];
      auto git = peers_.find(id);
      if (id == machine) return;
      if (git == peers_.end()) {
        // Gone from here already, on the word of every machine but one
        // whose own word was lost on the way: it asks again, and gets what
        // this machine told when it lost that machine, copies and all.
        auto d = departedGone_.find(id);
        if (d != departedGone_.end()) SendToPeer(machine, d->second);
        return;
      }
      // The copies come in the same packet as the word that the sender lost
      // the machine: whoever counts the one has the others.
      for (size_t at = 2; at < p.size();) {
        if (p.size() - at < kCopyHeader) return;
        const size_t size = NetGetU16(p.data() + at + 6);
        if (p.size() - at - kCopyHeader < size) return;
        TakeCopy(machine, id, static_cast<int8_t>(p[at]), static_cast<int8_t>(p[at + 1]),
                 GetU32(p.data() + at + 2), p.data() + at + kCopyHeader, size);
        at += kCopyHeader + size;
      }
      git = peers_.find(id);
      if (git == peers_.end()) return;
      git->second.goneFrom |= 1u << machine;
      // One this machine never reached is as lost here as for the host,
      // which announced it. Another machine's word alone does not shut it
      // out (it may simply not have linked up here yet): the host's word or
      // the time limit on linking up does.
      if (!git->second.ready && !git->second.lost && machine == hostId_) {
        LosePeer(id);
      } else {
        CheckDepartures();
      }
      return;
    }
    case kCut:
      // A drop needs the vote: only a machine whose player voted for one
      // during this game can have cut this machine off (one without
      // players, or that never voted, or a vote in the lobby, would
      // otherwise make this machine think itself dropped once it leaves).
      if (pit->second.voted && gameRunning_) pit->second.cutUs = true;
      return;
    case kLinks:
      TakeLinksReport(machine, p);
      return;
    case kUnlinked:
      TakeUnlinkedWord(machine, p);
      return;
    case kRemoved: {
      // The host's word. The machine taken out may no longer hear the host
      // (it is taken out for that): the others pass the word on.
      if (p.size() != static_cast<size_t>(kRemovedSize)) return;
      const int id = p[1], unreachable = p[2];
      const bool fromHost = machine == hostId_;
      if (id == selfId_) {
        if (!fromHost && HearsMachine(hostId_)) return;
        removed_ = true;
        if (ValidMachine(unreachable) && unreachable != selfId_) {
          linkWatch_.removedAsUnlinked = true;
          linkWatch_.unreachable = MachineName(unreachable);
        }
        std::vector<int> all;
        for (const auto& [other, peer] : peers_) all.push_back(other);
        for (int other : all) {
          auto o = peers_.find(other);
          if (o != peers_.end() && o->second.link >= 0 && transport_) {
            transport_->Disconnect(o->second.link);
            links_.erase(o->second.link);
          }
          Depart(other, true);
        }
        for (int s = 0; s < kNetPlayerSlots; ++s)
          if (slots_[s].state == kSlotLocal) QueueSystem(kMsgPlayerLeft, s, s == hostSlot_, "");
        return;
      }
      if (!fromHost || id == machine) return;
      auto out = peers_.find(id);
      if (out == peers_.end()) return;
      out->second.letGo = true;
      if (out->second.ready && !out->second.lost) {
        SendPacket(out->second.link, p);
        CutAfterSending(out->second);
        transport_->Flush();
      }
      LosePeer(id);
      return;
    }
    default:
      return;
  }
}

// Whether `sender` can have had messages of `origin` to hand on: both are
// members, the sender is linked here, and the origin has not told that it
// never reached the sender (or lost it).
bool NetSession::CouldHaveHeard(int sender, int origin) const {
  if (sender == origin || origin == selfId_) return false;
  auto s = peers_.find(sender);
  auto o = peers_.find(origin);
  if (s == peers_.end() || o == peers_.end() || !s->second.ready) return false;
  return !(s->second.goneFrom & (1u << origin));
}

// A message came straight from its machine: a kept copy of the same number
// is either this message or one that machine never sent (a forgery, which
// its sender's other copies are not trusted after).
void NetSession::CheckRelayed(Peer& peer, uint32_t seq, const uint8_t* data, size_t size) {
  auto& r = peer.relayed;
  std::vector<int> liars;
  for (const Kept& k : r)
    if (k.seq == seq && (k.data.size() != size || std::memcmp(k.data.data(), data, size) != 0)) {
      log_.Printf(Now(), k.sender, "network: machine %d handed on a message %u that its origin never sent\n",
                  k.sender, seq);
      liars.push_back(k.sender);
    }
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const Kept& k) {
                           return k.seq == seq ||
                                  std::find(liars.begin(), liars.end(), k.sender) != liars.end();
                         }),
          r.end());
}

// A copy of a message of machine `origin` that machine `sender` handed on.
// Only what the origin itself sent to everybody, from a machine that can
// have heard it.
void NetSession::TakeCopy(int sender, int origin, int from, int to, uint32_t seq, const uint8_t* msg,
                          size_t size) {
  if (origin == selfId_ || !ToAll(to)) return;
  auto oit = peers_.find(origin);
  if (oit == peers_.end() || !AppAcceptable(origin, from, to, msg, size)) return;
  if (!CouldHaveHeard(sender, origin)) {
    log_.Printf(Now(), sender, "network: copy of machine %d's message from machine %d refused\n", origin, sender);
    return;
  }
  Peer& o = oit->second;
  if (o.lost) {
    if (std::find(o.delivered.begin(), o.delivered.end(), seq) == o.delivered.end())
      Deliver(origin, from, to, seq, msg, size, false);
    return;
  }
  // Still heard here: kept, in case this machine loses it too.
  for (const Kept& k : o.relayed)
    if (k.seq == seq) return;
  if (o.relayed.size() >= kMaxRelayed) o.relayed.erase(o.relayed.begin());
  o.relayed.push_back(Kept{from, to, seq, std::vector<uint8_t>(msg, msg + size), sender});
}

// The word that this machine lost `id`, with the copies of id's last
// messages it had.
std::vector<uint8_t> NetSession::GonePacket(int id) const {
  std::vector<uint8_t> p = {kGone, static_cast<uint8_t>(id)};
  auto it = peers_.find(id);
  if (it == peers_.end()) return p;
  for (const Kept& k : it->second.kept) {
    const size_t at = p.size();
    p.resize(at + kCopyHeader + k.data.size());
    p[at] = static_cast<uint8_t>(k.from);
    p[at + 1] = static_cast<uint8_t>(static_cast<int8_t>(k.to));
    PutU32(p.data() + at + 2, k.seq);
    NetPutU16(p.data() + at + 6, static_cast<uint16_t>(k.data.size()));
    std::memcpy(p.data() + at + kCopyHeader, k.data.data(), k.data.size());
  }
  return p;
}

void NetSession::LinkLost(int link) {
  auto it = links_.find(link);
  if (it == links_.end()) return;
  const int machine = it->second.machine;
  links_.erase(it);
  if (link == hostLink_) {
    hostLink_ = -1;  // a join that failed
    return;
  }
  auto pit = peers_.find(machine);
  if (machine < 0 || pit == peers_.end() || pit->second.link != link) return;
  pit->second.link = -1;
  pit->second.ready = false;
  LosePeer(machine);
}

// This machine no longer hears another: it hands the others what it had
// of that machine's messages (they may lack the last ones), tells them, and
// the machine leaves once all of them have lost it as well.
void NetSession::LosePeer(int id) {
  auto it = peers_.find(id);
  if (it == peers_.end() || it->second.lost) return;
  Peer& peer = it->second;
  if (peer.link >= 0) {
    if (transport_) transport_->Disconnect(peer.link);
    links_.erase(peer.link);
    peer.link = -1;
  }
  log_.Printf(Now(), id, "network: machine %d lost\n", id);
  peer.ready = false;
  peer.lost = true;
  peer.since = Now();
  peer.outbox.clear();
  // Copies the others handed on while it was still heard here.
  std::vector<Kept> relayed;
  relayed.swap(peer.relayed);
  std::sort(relayed.begin(), relayed.end(), [](const Kept& a, const Kept& b) { return a.seq < b.seq; });
  for (const Kept& k : relayed) {
    // The origin may have told since that it never reached the sender.
    auto s = peers_.find(k.sender);
    if (s != peers_.end() && (s->second.goneFrom & (1u << id))) continue;
    Peer& again = peers_[id];
    if (std::find(again.delivered.begin(), again.delivered.end(), k.seq) == again.delivered.end())
      Deliver(id, k.from, k.to, k.seq, k.data.data(), k.data.size(), false);
  }
  // Said again from Pump until the machine has left: a packet of it lost on
  // the way must not leave another machine waiting for this one's word.
  peers_[id].goneSent = Now();
  // One that was never announced is known here alone: nobody else has to
  // agree that it is gone.
  if (peers_[id].announced) {
    const std::vector<uint8_t> gone = GonePacket(id);
    for (auto& [other, o] : peers_)
      if (other != id && !o.lost && o.announced) SendToPeer(other, gone);
  }
  CheckDepartures();
}

// Lost machines leave once every machine this one still hears has lost them
// too. A machine left with nobody, whom the others told they agreed to drop
// it, hears its own players named instead: it was dropped.
void NetSession::CheckDepartures() {
  for (;;) {
    bool anyHeard = false;
    int cutters = 0;
    for (const auto& [id, peer] : peers_) {
      anyHeard |= !peer.lost;
      cutters += peer.cutUs;
    }
    // The host of the session is dropped by the others' agreement, never by
    // one machine that cut it off: that one has left, as far as it knows.
    if (!anyHeard && cutters > 0 && (role_ != Role::kHost || cutters >= 2)) {
      std::vector<int> all;
      for (const auto& [id, peer] : peers_) all.push_back(id);
      for (int id : all) Depart(id, true);
      for (int s = 0; s < kNetPlayerSlots; ++s)
        if (slots_[s].state == kSlotLocal) QueueSystem(kMsgPlayerLeft, s, s == hostSlot_, "");
      return;
    }
    int leaving = -1;
    for (const auto& [id, peer] : peers_) {
      if (!peer.lost) continue;
      bool agreed = true;
      for (const auto& [other, o] : peers_)
        if (peer.announced && other != id && o.ready && o.announced && !(peer.goneFrom & (1u << other)))
          agreed = false;
      if (agreed) {
        leaving = id;
        break;
      }
    }
    if (leaving < 0) return;
    Depart(leaving, false);
  }
}

void NetSession::Depart(int id, bool quiet) {
  const bool wasHostMachine = id == hostId_;
  auto leaving = peers_.find(id);
  if (leaving != peers_.end() && leaving->second.lost && leaving->second.announced) departedGone_[id] = GonePacket(id);
  // A machine lost here that nobody let go: the link to it was lost.
  const bool linkLost = leaving != peers_.end() && leaving->second.lost && !leaving->second.letGo;
  for (int s = 0; s < kNetPlayerSlots; ++s) {
    if (slots_[s].state != kSlotRemote || slots_[s].machine != id) continue;
    const bool wasHost = wasHostMachine && s == hostSlot_;
    slots_[s] = Slot();
    lostSlots_ = static_cast<uint8_t>(linkLost ? lostSlots_ | 1u << s : lostSlots_ & ~(1u << s));
    if (!quiet) QueueSystem(kMsgPlayerLeft, s, wasHost, "");
  }
  peers_.erase(id);
  for (auto& [other, peer] : peers_) peer.goneFrom &= ~(1u << id);
  if (!wasHostMachine) return;
  // A machine that joined and has no player yet knows the host alone: with
  // the host gone it is in no session any more.
  if (role_ == Role::kClient && peers_.empty() && SlotsOf(selfId_) == 0) {
    hostLost_ = true;
    return;
  }
  ChooseHost();
}

// The host's duties go to the machine with the lowest player slot still in
// the session (this one included), or with no players at all to the lowest
// machine number: every machine knows both, so no vote is needed.
void NetSession::ChooseHost() {
  if (removed_) return;  // out of the session: nobody's host
  int best = -1;
  for (int s = 0; s < kNetPlayerSlots && best < 0; ++s)
    if (slots_[s].state != kSlotFree) best = slots_[s].state == kSlotLocal ? selfId_ : slots_[s].machine;
  if (best < 0) {
    best = selfId_;
    for (const auto& [id, peer] : peers_) best = std::min(best, id);
  }
  hostId_ = best;
  SetHostSlot();
  const bool wasHost = role_ == Role::kHost;
  role_ = best == selfId_ ? Role::kHost : Role::kClient;
  log_.Printf(Now(), best, "network: machine %d hosts the session now\n", best);
  if (role_ == Role::kHost && !wasHost && transport_ && !transport_->Listen(sessionName_))
    DebugPrintf("network: the new host cannot answer searches\n");
}

bool ParseHostAddress(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  if (name.empty() || name.size() >= static_cast<size_t>(netwire::kAddressField)) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  }
  uint32_t p = 0;
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      p = p * 10 + static_cast<uint32_t>(c - '0');
    }
    if (p < 1 || p > 65534) return false;
  }
  if (host) *host = name;
  if (port) *port = static_cast<uint16_t>(p);
  return true;
}
