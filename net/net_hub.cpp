/*
 * Simulates a network in memory: each HubTransport is an endpoint at a fixed index in the hub's
 * endpoints_, and each computer is a list of dotted addresses. Connect pairs two link ends that
 * name each other's endpoint and link id. Send goes through Post, which may hold, drop, duplicate,
 * delay or reorder a packet using the seeded xorshift generator. Tick or FlushDelayed later hands
 * delayed packets to Deliver. Every outcome reaches its transport as an event in that endpoint's
 * inbox, read in order by Poll. Endpoints are never erased, only marked cut, so indices stored in
 * links and ports stay valid.
 */
#include "net/net_hub.h"

#include <algorithm>
#include <cstdlib>

class HubTransport : public NetTransport {
 public:
  // A computer of -1 puts the endpoint on the bare hub, where sessions are reached at the address
  // "hub" and the endpoint index serves as the port.
  HubTransport(NetHub* hub, int computer) : hub_(hub) { ep_ = hub_->AddEndpoint(this, computer); }
  ~HubTransport() override {
    // Close must run before RemoveEndpoint, because RemoveEndpoint clears the links without
    // telling peers; Close sends them kDisconnected.
    Close();
    hub_->RemoveEndpoint(ep_);
  }

  bool Listen(const std::string& sessionName) override {
    NetHub::Endpoint& e = hub_->endpoints_[ep_];
    if (e.cut) return false;
    e.listening = sessionName.empty() ? std::string("SESSION") : sessionName;
    return true;
  }

  // The search never waits, so the timeout is ignored.
  void Discover(std::vector<NetSessionInfo>* out, uint32_t) override { TakeAnswers(out); }

  // Every host on the hub answers at once, at every address it is reached by.
  void TakeAnswers(std::vector<NetSessionInfo>* out) override {
    const int mine = hub_->endpoints_[ep_].computer;
    for (size_t i = 0; i < hub_->endpoints_.size(); ++i) {
      const NetHub::Endpoint& e = hub_->endpoints_[i];
      if (static_cast<int>(i) == ep_ || e.cut || !e.owner || e.listening.empty()) continue;
      // Bare-hub endpoints and endpoints on computers never see each other's sessions.
      if ((mine < 0) != (e.computer < 0)) continue;
      NetSessionInfo s;
      s.name = e.listening;
      s.port = static_cast<uint16_t>(i);
      // The port is the host's endpoint index, and the token is that index plus one, so endpoint 0
      // answers with token 1.
      s.token = static_cast<uint32_t>(i) + 1;
      if (mine < 0) {
        s.address = "hub";
        out->push_back(s);
        continue;
      }
      std::vector<std::string> at;
      if (e.computer == mine) at.push_back("127.0.0.1");
      for (const std::string& a : hub_->computers_[e.computer])
        if (!hub_->SourceAddress(mine, e.computer, a).empty()) at.push_back(a);
      for (const std::string& a : at) {
        s.address = a;
        out->push_back(s);
      }
    }
  }

  int Connect(const NetSessionInfo& session) override { return ConnectSeenAs(session, nullptr, 0); }

  // A link the other end sees as from `as`:`asPort` (when given).
  int ConnectSeenAs(const NetSessionInfo& session, const std::string* as, uint16_t asPort) {
    NetHub::Endpoint& me = hub_->endpoints_[ep_];
    int target = session.address == "hub" ? session.port : -1;
    std::string seenAs = "hub";
    if (me.computer >= 0 && session.address != "hub") {
      // Nobody answers where the address leads nowhere or to another
      // computer than the port's machine: the attempt fails.
      const int to = hub_->ComputerAt(me.computer, session.address);
      // seenAs is the caller's own address on the target's network, which the host will record as
      // the link's remote address.
      seenAs = to < 0 ? "" : hub_->SourceAddress(me.computer, to, session.address);
      target = session.port;
      const bool there = target < static_cast<int>(hub_->endpoints_.size()) &&
                         hub_->endpoints_[target].computer == to;
      if (seenAs.empty() || !there) {
        // An unreachable address still returns a fresh link id rather than -1, but with no link
        // entry; its only trace is a kDisconnected event, much as a refused attempt would look.
        const int mine = me.nextLink++;
        me.inbox.push_back({NetTransportEvent::kDisconnected, mine, {}});
        return mine;
      }
    }
    // -1 is returned only for a cut caller, an out-of-range target or a connection to itself.
    if (me.cut || target < 0 || target >= static_cast<int>(hub_->endpoints_.size()) ||
        target == ep_)
      return -1;
    // Any machine on the hub takes links, as a session's members do; only
    // a host is found by a search.
    NetHub::Endpoint& host = hub_->endpoints_[target];
    int mine = me.nextLink++;
    if (host.cut || !host.owner) {
      me.inbox.push_back({NetTransportEvent::kDisconnected, mine, {}});
      return mine;
    }
    int theirs = host.nextLink++;
    me.links[mine] = {target, theirs, true, session.address, session.port};
    // The host sees the caller at seenAs, or at the override from ConnectAs, with the caller's
    // endpoint index as the port unless asPort is given.
    host.links[theirs] = {ep_, mine, true, as ? *as : seenAs, as ? asPort : static_cast<uint16_t>(ep_)};
    me.inbox.push_back({NetTransportEvent::kConnected, mine, {}});
    host.inbox.push_back({NetTransportEvent::kConnected, theirs, {}});
    return mine;
  }

  bool Send(int link, const uint8_t* data, size_t size) override { return PostOn(link, data, size, true); }
  bool SendUnordered(int link, const uint8_t* data, size_t size) override {
    return PostOn(link, data, size, false);
  }

  bool Poll(NetTransportEvent* event) override {
    NetHub::Endpoint& me = hub_->endpoints_[ep_];
    if (me.inbox.empty()) return false;
    *event = std::move(me.inbox.front());
    me.inbox.pop_front();
    return true;
  }

  // Only the peer gets an event. Its entry stays but is marked dead, so its sends fail while
  // RemoteAddress still answers.
  void Disconnect(int link) override {
    NetHub::Endpoint& me = hub_->endpoints_[ep_];
    auto it = me.links.find(link);
    if (it == me.links.end()) return;
    NetHub::LinkEnd end = it->second;
    me.links.erase(it);
    if (!end.alive) return;
    NetHub::Endpoint& peer = hub_->endpoints_[end.peerEndpoint];
    auto pit = peer.links.find(end.peerLink);
    if (pit != peer.links.end() && pit->second.alive) {
      pit->second.alive = false;
      peer.inbox.push_back({NetTransportEvent::kDisconnected, end.peerLink, {}});
    }
  }

  void Close() override {
    NetHub::Endpoint& me = hub_->endpoints_[ep_];
    std::vector<int> ids;
    // The ids are copied first because Disconnect erases from links while this loop would be
    // walking it.
    for (auto& [id, end] : me.links) ids.push_back(id);
    for (int id : ids) Disconnect(id);
    me.listening.clear();
    // Clearing the inbox also discards any events still waiting to be polled.
    me.inbox.clear();
  }

  uint16_t LocalPort() const override { return static_cast<uint16_t>(ep_); }

  NetSessionInfo RemoteAddress(int link) const override {
    NetSessionInfo info;
    const NetHub::Endpoint& me = hub_->endpoints_[ep_];
    auto it = me.links.find(link);
    if (it == me.links.end()) return info;
    info.address = it->second.remoteAddress;
    info.port = it->second.remotePort;
    return info;
  }

  bool IsOwnAddress(const std::string& address) const override {
    if (IsLoopbackAddress(address)) return true;
    const int mine = hub_->endpoints_[ep_].computer;
    if (mine < 0) return false;
    const auto& own = hub_->computers_[mine];
    return std::find(own.begin(), own.end(), address) != own.end();
  }

  int endpoint() const { return ep_; }

 private:
  bool PostOn(int link, const uint8_t* data, size_t size, bool ordered) {
    NetHub::Endpoint& me = hub_->endpoints_[ep_];
    auto it = me.links.find(link);
    if (me.cut || it == me.links.end() || !it->second.alive) return false;
    // Returning true means only that the link was usable; Post may still drop the packet.
    hub_->Post(ep_, link, data, size, ordered);
    return true;
  }

  NetHub* hub_;
  int ep_;
};

std::unique_ptr<NetTransport> NetHub::MakeTransport() {
  return std::make_unique<HubTransport>(this, -1);
}

std::unique_ptr<NetTransport> NetHub::MakeTransport(int computer) {
  // An index not returned by AddComputer yields no transport.
  if (computer < 0 || computer >= static_cast<int>(computers_.size())) return nullptr;
  return std::make_unique<HubTransport>(this, computer);
}

int NetHub::ConnectAs(NetTransport* from, const NetSessionInfo& to, const std::string& as, uint16_t asPort) {
  // Checks that from owns an endpoint on this hub before the downcast.
  if (EndpointOf(from) < 0) return -1;
  return static_cast<HubTransport*>(from)->ConnectSeenAs(to, &as, asPort);
}

int NetHub::AddComputer(std::vector<std::string> addresses) {
  computers_.push_back(std::move(addresses));
  return static_cast<int>(computers_.size()) - 1;
}

namespace {
// The network of a dotted address: all but its last number.
std::string NetworkOf(const std::string& address) { return address.substr(0, address.rfind('.')); }
}  // namespace

int NetHub::ComputerAt(int from, const std::string& address) const {
  // A loopback address resolves to the caller's own computer. Otherwise the first computer that
  // lists the address wins.
  if (IsLoopbackAddress(address)) return from;
  for (size_t c = 0; c < computers_.size(); ++c)
    for (const std::string& a : computers_[c])
      if (a == address) return static_cast<int>(c);
  return -1;
}

std::string NetHub::SourceAddress(int from, int to, const std::string& at) const {
  // Between different computers, the source is the first of from's addresses on the same network
  // as at; an empty result means there is no route.
  if (from == to) return at;
  for (const std::string& a : computers_[from])
    if (NetworkOf(a) == NetworkOf(at)) return a;
  return "";
}

int NetHub::AddEndpoint(HubTransport* t, int computer) {
  Endpoint e;
  e.owner = t;
  e.computer = computer;
  endpoints_.push_back(std::move(e));
  return static_cast<int>(endpoints_.size()) - 1;
}

// The owner is dropped and the links are cleared with no events to peers, so a peer's dead link is
// found only when its Deliver or Send fails.
void NetHub::RemoveEndpoint(int ep) {
  endpoints_[ep].owner = nullptr;
  endpoints_[ep].cut = true;
  endpoints_[ep].links.clear();
  endpoints_[ep].inbox.clear();
}

uint32_t NetHub::Next() {
  // xorshift32: reproducible faults from the hub's seed.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_;
}

void NetHub::Post(int fromEndpoint, int link, const uint8_t* data, size_t size, bool ordered) {
  // sent_ counts every post, even those later held or dropped.
  ++sent_;
  const LinkEnd& end = endpoints_[fromEndpoint].links[link];
  Packet p{end.peerEndpoint, end.peerLink, std::vector<uint8_t>(data, data + size), 0};
  // While a hold is set, packets in either direction between the pair skip all faults and wait in
  // held_. With holdOrderedOnly_, unordered sends pass through as normal.
  if (holdA_ >= 0 && (ordered || !holdOrderedOnly_) &&
      ((fromEndpoint == holdA_ && p.toEndpoint == holdB_) || (fromEndpoint == holdB_ && p.toEndpoint == holdA_))) {
    held_.push_back(std::move(p));
    return;
  }
  // With no applies predicate set, every packet is subject to faults.
  bool faulty = !faults_.applies || faults_.applies(fromEndpoint, p.toEndpoint, p.data);
  if (faulty && Roll(faults_.dropPercent)) {
    ++dropped_;
    return;
  }
  int copies = 1;
  // A duplicate is two copies, each rolled for delay separately, so one copy may arrive now and
  // the other later.
  if (faulty && Roll(faults_.dupPercent)) {
    ++duplicated_;
    copies = 2;
  }
  for (int c = 0; c < copies; ++c) {
    Packet q = p;
    if (faulty && faults_.maxDelay > 0 && Roll(faults_.delayPercent))
      q.delay = 1 + static_cast<int>(Next() % static_cast<uint32_t>(faults_.maxDelay));
    if (q.delay > 0) {
      inFlight_.push_back(std::move(q));
    } else {
      bool reorder = faulty && Roll(faults_.reorderPercent);
      // The reference is taken before the packet is moved into Deliver.
      Endpoint& to = endpoints_[q.toEndpoint];
      Deliver(std::move(q));
      // Overtake: the newest packet moves ahead of the one queued before it.
      if (reorder && to.inbox.size() >= 2) std::swap(to.inbox[to.inbox.size() - 1], to.inbox[to.inbox.size() - 2]);
    }
  }
}

void NetHub::Deliver(Packet&& p) {
  Endpoint& to = endpoints_[p.toEndpoint];
  // Packets for cut endpoints or for missing or dead links vanish without an event.
  if (to.cut || !to.owner) return;
  auto it = to.links.find(p.link);
  if (it == to.links.end() || !it->second.alive) return;
  to.inbox.push_back({NetTransportEvent::kReceived, p.link, std::move(p.data)});
}

void NetHub::Tick() {
  std::vector<Packet> due;
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    // A delay of 1 arrives on the next Tick. Due packets keep their queue order.
    if (--it->delay <= 0) {
      due.push_back(std::move(*it));
      it = inFlight_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) Deliver(std::move(p));
}

int NetHub::EndpointOf(const NetTransport* machine) const {
  for (size_t i = 0; i < endpoints_.size(); ++i)
    if (endpoints_[i].owner == machine && machine) return static_cast<int>(i);
  return -1;
}

void NetHub::FlushDelayed() {
  std::vector<Packet> due;
  // Swapping empties inFlight_ first, so every delayed packet is delivered now regardless of the
  // ticks left.
  due.swap(inFlight_);
  for (auto& p : due) Deliver(std::move(p));
}

// Every endpoint owned by the machine is cut. Its peers are told, its own side gets no events and
// its pending inbox is discarded.
void NetHub::CutOff(NetTransport* machine) {
  for (size_t i = 0; i < endpoints_.size(); ++i) {
    Endpoint& e = endpoints_[i];
    if (e.owner != machine) continue;
    e.cut = true;
    e.listening.clear();
    for (auto& [id, end] : e.links) {
      if (!end.alive) continue;
      end.alive = false;
      Endpoint& peer = endpoints_[end.peerEndpoint];
      auto pit = peer.links.find(end.peerLink);
      if (pit != peer.links.end() && pit->second.alive) {
        pit->second.alive = false;
        peer.inbox.push_back({NetTransportEvent::kDisconnected, end.peerLink, {}});
      }
    }
    e.inbox.clear();
  }
}

void NetHub::EndLinks(int a, int b, bool bothEnds) {
  if (a < 0 || b < 0 || a >= static_cast<int>(endpoints_.size()) || b >= static_cast<int>(endpoints_.size())) return;
  Endpoint& e = endpoints_[a];
  for (auto& [id, end] : e.links) {
    if (!end.alive || end.peerEndpoint != b) continue;
    end.alive = false;
    e.inbox.push_back({NetTransportEvent::kDisconnected, id, {}});
    // Without bothEnds, b's end stays alive and b can keep sending, but Deliver drops those
    // packets at a's dead link.
    if (!bothEnds) continue;
    Endpoint& peer = endpoints_[b];
    auto pit = peer.links.find(end.peerLink);
    if (pit != peer.links.end() && pit->second.alive) {
      pit->second.alive = false;
      peer.inbox.push_back({NetTransportEvent::kDisconnected, end.peerLink, {}});
    }
  }
}

void NetHub::HoldBetween(int a, int b) {
  // Only one pair is held at a time. A new pair replaces the old one, while packets already in
  // held_ wait for Release.
  holdA_ = a;
  holdB_ = b;
  holdOrderedOnly_ = false;
}

void NetHub::HoldOrderedBetween(int a, int b) {
  HoldBetween(a, b);
  // This is set after HoldBetween, which resets it to false.
  holdOrderedOnly_ = true;
}

void NetHub::Release() {
  // The hold is lifted first. Held packets then go out in the order they were sent, still subject
  // to Deliver's link checks.
  holdA_ = holdB_ = -1;
  std::vector<Packet> due;
  due.swap(held_);
  for (auto& p : due) Deliver(std::move(p));
}
