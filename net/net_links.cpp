// Members that cannot link up with each other. A firewall between two
// members, or a network that keeps its machines apart, lets each of them
// reach the host and never the other: left alone, the game they start
// waits at its first event for a link that never comes. So every member
// tells the host whom it holds links to, the host knows since when each pair
// of members has gone without one, says so to the pair once it has been
// long enough for a link to have come, and at the start takes the later of
// each pair still without a link out of the lobby, telling it why.
//
// A link can also be lost later, in the middle of a game or between the
// start and its first event (a firewall rule, a router that forgets a
// mapping, a transport that timed the link out or dropped it at one end):
// the two machines then wait for each other's input for good, and the
// others for theirs. So the members tell the host whom they hear too, and
// from the host's start on, when two machines have not heard each other for
// a while as another still hears both, the host takes the later of the two
// out, as at the start: the others play on in step. A machine the host has
// lost itself counts until it has left, as the link between the two may be
// all that was lost; one that said goodbye, was dropped by the players'
// vote or taken out already does not.
#include <algorithm>
#include <utility>

#include "base/debug.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"

using namespace netwire;
using namespace netsession;

namespace {

// The host tells the pairs without a link at least this often, so that a
// word lost on the way (or a new host) is soon put right.
constexpr uint32_t kLinkReportMs = 1000;
// A member says whom it holds links to and whom it hears at least this
// often: from the host's start on, the host acts on it within seconds,
// before the players are asked what to do about whoever they wait for (five
// seconds).
constexpr uint32_t kReportMs = 500;
// A member's word on whom it hears counts this long: one that says nothing
// (loading, starved of processor time) is not taken to hear anybody.
constexpr uint32_t kFreshWordMs = 1000;
// Two machines that have not heard each other this long, while another
// machine heard both all along, have lost their link: not a machine that
// stopped (nobody hears that one) nor a moment's loss. A link that lost a
// few datagrams on a starved machine can stay quiet for seconds while the
// transport's resends back off, so the count leaves room for that and still
// ends a second before the players are asked about whoever they wait for.
constexpr uint32_t kApartMs = 3000;
// The host looks at the pairs this often: the line waits seconds anyway, and
// a lobby pumps its session every few milliseconds.
constexpr uint32_t kWatchEveryMs = 100;

// At most every pair of machine numbers.
constexpr size_t kMaxPairs = kMaxMachines * (kMaxMachines - 1) / 2;

// Whether the clock's `now` is at or past `t` (it wraps).
bool Reached(uint32_t now, uint32_t t) { return static_cast<int32_t>(now - t) >= 0; }

std::vector<uint8_t> UnlinkedPacket(const std::vector<NetSession::UnlinkedPair>& pairs) {
  std::vector<uint8_t> p = {kUnlinked, 0, static_cast<uint8_t>(pairs.size())};
  for (const NetSession::UnlinkedPair& q : pairs) {
    p.push_back(static_cast<uint8_t>(q.first));
    p.push_back(static_cast<uint8_t>(q.second));
  }
  return p;
}

}  // namespace

// This machine and every member the others know of that nobody let go (see
// Peer::letGo). One that this machine has lost counts until it has left:
// while another still hears it, the link between the two may be all that
// was lost, and the game would wait for it for good.
std::vector<int> NetSession::WatchedMembers() const {
  std::vector<int> out;
  if (selfId_ >= 0) out.push_back(selfId_);
  for (const auto& [id, peer] : peers_)
    if (peer.announced && !peer.letGo) out.push_back(id);
  return out;
}

// Whether `machine` holds a link to `other`: this machine's own, or as the
// member said.
bool NetSession::Holds(int machine, int other) const {
  if (machine == selfId_) {
    auto it = peers_.find(other);
    return it != peers_.end() && it->second.ready && !it->second.lost;
  }
  auto it = linkWatch_.said.find(machine);
  return it != linkWatch_.said.end() && ValidMachine(other) && (it->second.holds >> other & 1u);
}

// Whether `machine` hears `other`: this machine's own hearing, or a member's
// fresh word; a member that has said nothing of late (loading, starved of
// processor time) is taken to hear whom it holds a link to.
bool NetSession::HearsAsTold(int machine, int other, uint32_t now) const {
  if (machine == selfId_) return HearsMachine(other);
  auto it = linkWatch_.said.find(machine);
  if (it == linkWatch_.said.end() || now - it->second.at > kFreshWordMs) return true;
  return ValidMachine(other) && (it->second.hears >> other & 1u) != 0;
}

// A link that one end has taken up and the other refused is no link: both
// have to say they hold it. Nor is one that carries nothing any more.
bool NetSession::PairLinked(int a, int b) const {
  const uint32_t now = Now();
  return Holds(a, b) && Holds(b, a) && HearsAsTold(a, b, now) && HearsAsTold(b, a, now);
}

std::string NetSession::MachineName(int machine) const {
  for (int s = 0; s < kNetPlayerSlots; ++s)
    if (slots_[s].state != kSlotFree && MachineOf(s) == machine) return slots_[s].name;
  return "";
}

// A member with a player tells the host whom it holds links to and whom it
// hears: in the lobby, in a game and between its events.
void NetSession::ReportLinks(uint32_t now) {
  LinkWatch& w = linkWatch_;
  if (role_ != Role::kClient || !welcomed_ || SlotsOf(selfId_) == 0) return;
  auto host = peers_.find(hostId_);
  if (host == peers_.end() || !host->second.ready || host->second.lost) return;
  uint16_t holds = 0, hears = 0;
  for (const auto& [id, peer] : peers_) {
    if (!peer.ready || peer.lost || !ValidMachine(id)) continue;
    holds = static_cast<uint16_t>(holds | 1u << id);
    if (HearsMachine(id)) hears = static_cast<uint16_t>(hears | 1u << id);
  }
  if (holds == w.reportedBits && hears == w.reportedHears && hostId_ == w.reportedTo &&
      now - w.reportedAt < kReportMs)
    return;
  std::vector<uint8_t> p(kLinksSize, 0);
  p[0] = kLinks;
  NetPutU16(p.data() + 1, holds);
  NetPutU16(p.data() + 3, hears);
  SendToPeer(hostId_, p);
  w.reportedBits = holds;
  w.reportedHears = hears;
  w.reportedTo = hostId_;
  w.reportedAt = now;
}

void NetSession::TakeLinksReport(int machine, const std::vector<uint8_t>& p) {
  if (role_ != Role::kHost || p.size() != static_cast<size_t>(kLinksSize)) return;
  auto it = peers_.find(machine);
  if (it == peers_.end() || !it->second.announced) return;
  linkWatch_.said[machine] = LinkWatch::MemberWord{NetGetU16(p.data() + 1), NetGetU16(p.data() + 3), Now()};
}

// The host, in the lobby: since when each pair of members has gone without
// a link, and the word to the pairs' machines once that is long enough.
void NetSession::WatchLinks(uint32_t now) {
  LinkWatch& w = linkWatch_;
  if (role_ != Role::kHost || gameRunning_ || !acceptNew_) return;
  // Who came when, at every look: two members that come within one look at
  // the pairs are still told apart.
  auto member = [&](int id) {
    auto it = peers_.find(id);
    return id == selfId_ || (it != peers_.end() && it->second.announced && !it->second.letGo);
  };
  // A machine number that comes free may be given to a newcomer: what was
  // known of the machine that held it goes with it.
  std::erase_if(w.order, [&](const auto& e) { return !member(e.first); });
  if (!w.order.count(selfId_)) w.order[selfId_] = w.nextOrder++;
  for (const auto& [id, peer] : peers_)
    if (member(id) && !w.order.count(id)) w.order[id] = w.nextOrder++;
  if (now - w.lastWatch < kWatchEveryMs) return;
  const std::vector<int> members = WatchedMembers();
  std::erase_if(w.said, [&](const auto& e) { return !member(e.first); });
  std::erase_if(w.sent, [&](const auto& e) { return !member(e.first); });
  std::erase_if(w.sentAt, [&](const auto& e) { return !member(e.first); });
  std::erase_if(w.linkedOnce, [&](const auto& e) { return !member(e.first) || !member(e.second); });
  for (size_t i = 0; i < members.size(); ++i)
    for (size_t j = i + 1; j < members.size(); ++j) {
      const int a = std::min(members[i], members[j]), b = std::max(members[i], members[j]);
      if (Holds(a, b) && Holds(b, a)) w.linkedOnce.insert({a, b});
    }
  std::map<std::pair<int, int>, uint32_t> since;
  for (const UnlinkedPair& q : PairsWithoutLink()) {
    const int a = q.first, b = q.second;
    auto it = w.unlinkedSince.find({a, b});
    const uint32_t from = it != w.unlinkedSince.end() ? it->second : now;
    since[{a, b}] = from;
    const uint32_t shownAt = from + kUnlinkedShownMs;
    if (Reached(now, shownAt) && !Reached(w.lastWatch, shownAt))
      log_.Printf(now, b, "network: machines %d and %d have not linked up\n", a, b);
  }
  w.unlinkedSince.swap(since);
  w.lastWatch = now;
  const std::vector<UnlinkedPair> shown = UnlinkedPairs();
  for (int id : members) {
    if (id == selfId_) continue;
    std::vector<UnlinkedPair> mine;
    for (const UnlinkedPair& q : shown)
      if (q.first == id || q.second == id) mine.push_back(q);
    auto s = w.sent.find(id);
    const bool changed = s == w.sent.end() ? !mine.empty() : s->second != mine;
    if (!changed && (mine.empty() || now - w.sentAt[id] < kLinkReportMs)) continue;
    SendToPeer(id, UnlinkedPacket(mine));
    w.sent[id] = mine;
    w.sentAt[id] = now;
  }
}

std::vector<NetSession::UnlinkedPair> NetSession::UnlinkedPairs() const {
  if (role_ != Role::kHost) return linkWatch_.toldBy == hostId_ ? linkWatch_.told : std::vector<UnlinkedPair>();
  return UnlinkedFor(kUnlinkedShownMs);
}

// On the host: the pairs without a link for `atLeastMs` or longer, the one
// that came first first in each, and the pairs in the order of their
// machines' coming.
std::vector<NetSession::UnlinkedPair> NetSession::UnlinkedFor(uint32_t atLeastMs) const {
  std::vector<UnlinkedPair> out;
  const uint32_t now = Now();
  for (const auto& [pair, since] : linkWatch_.unlinkedSince)
    if (now - since >= atLeastMs) out.push_back(Ordered(pair.first, pair.second));
  SortByComing(&out);
  return out;
}

// When a member came, as the host saw it: the host first of all, a machine
// not yet seen last, machines seen at once by their numbers.
std::pair<int, int> NetSession::CameAt(int id) const {
  auto it = linkWatch_.order.find(id);
  return {it != linkWatch_.order.end() ? it->second : linkWatch_.nextOrder, id};
}

NetSession::UnlinkedPair NetSession::Ordered(int a, int b) const {
  return CameAt(a) < CameAt(b) ? UnlinkedPair{a, b} : UnlinkedPair{b, a};
}

void NetSession::SortByComing(std::vector<UnlinkedPair>* pairs) const {
  std::sort(pairs->begin(), pairs->end(), [&](const UnlinkedPair& x, const UnlinkedPair& y) {
    return std::make_pair(CameAt(x.first), CameAt(x.second)) < std::make_pair(CameAt(y.first), CameAt(y.second));
  });
}

std::vector<NetSession::UnlinkedPair> NetSession::PairsWithoutLink() const {
  std::vector<UnlinkedPair> out;
  const std::vector<int> members = WatchedMembers();
  for (size_t i = 0; i < members.size(); ++i)
    for (size_t j = i + 1; j < members.size(); ++j) {
      const int a = std::min(members[i], members[j]), b = std::max(members[i], members[j]);
      if (!PairLinked(a, b)) out.push_back({a, b});
    }
  return out;
}

bool NetSession::AllMembersLinked() const { return PairsWithoutLink().empty(); }

std::vector<int> NetSession::TakeOutUnlinked() {
  std::vector<int> out;
  if (mode_ != Mode::kNetwork || role_ != Role::kHost || gameRunning_) return out;
  // Every pair without a link now, however short a while: the start has
  // waited for them.
  std::vector<UnlinkedPair> pairs;
  for (const UnlinkedPair& q : PairsWithoutLink()) pairs.push_back(Ordered(q.first, q.second));
  SortByComing(&pairs);
  for (const UnlinkedPair& q : pairs) {
    const auto gone = [&](int id) { return std::find(out.begin(), out.end(), id) != out.end(); };
    if (gone(q.first) || gone(q.second)) continue;
    // The host stays (one that took over came later than its pair).
    const int victim = q.second == selfId_ ? q.first : q.second;
    const int other = victim == q.first ? q.second : q.first;
    log_.Printf(Now(), victim, "network: machine %d cannot reach machine %d: taken out\n", victim, other);
    if (TakeOut(victim, other)) out.push_back(victim);
  }
  return out;
}

// The host, in a game (from its person's start on): two machines that have
// stopped hearing each other while a third still hears both, one of them
// perhaps lost here already. The later of the two is taken out, told whom
// it could not reach; the others give its athletes to the computer at one
// frame (the usual departure) and play on. Before the game runs only a pair
// that held a link counts: one that never did has the start's wait to link
// up.
void NetSession::WatchApart(uint32_t now) {
  LinkWatch& w = linkWatch_;
  if (role_ != Role::kHost || !(gameRunning_ || !acceptNew_ || startAsked_)) {
    w.apartSince.clear();
    return;
  }
  const bool lobby = !gameRunning_ && acceptNew_;
  if (now - w.lastApartWatch < kWatchEveryMs) return;
  w.lastApartWatch = now;
  // What this machine knows of whom `m` hears: its own hearing, a member's
  // fresh word.
  auto known = [&](int m) {
    if (m == selfId_) return true;
    auto it = w.said.find(m);
    return it != w.said.end() && now - it->second.at <= kFreshWordMs;
  };
  auto hears = [&](int m, int other) {
    if (m == selfId_) return HearsMachine(other);
    return ValidMachine(other) && (w.said.at(m).hears >> other & 1u) != 0;
  };
  const std::vector<int> members = WatchedMembers();
  std::map<std::pair<int, int>, uint32_t> since;
  std::vector<UnlinkedPair> apart;
  for (size_t i = 0; i < members.size(); ++i)
    for (size_t j = i + 1; j < members.size(); ++j) {
      const int a = std::min(members[i], members[j]), b = std::max(members[i], members[j]);
      if (lobby && !w.linkedOnce.count({a, b})) continue;
      if (!(known(a) && !hears(a, b)) && !(known(b) && !hears(b, a))) continue;
      bool heardByAnother = false;
      for (int r : members)
        heardByAnother |= r != a && r != b && known(r) && hears(r, a) && hears(r, b);
      if (!heardByAnother) continue;
      auto it = w.apartSince.find({a, b});
      const uint32_t from = it != w.apartSince.end() ? it->second : now;
      since[{a, b}] = from;
      if (now - from >= kApartMs) apart.push_back(Ordered(a, b));
    }
  w.apartSince.swap(since);
  SortByComing(&apart);
  std::vector<int> out;
  for (const UnlinkedPair& q : apart) {
    const auto gone = [&](int id) { return std::find(out.begin(), out.end(), id) != out.end(); };
    if (gone(q.first) || gone(q.second)) continue;
    // The host stays: a host that came later than its pair (it took over
    // from one that left) keeps the game and takes the other out.
    const int victim = q.second == selfId_ ? q.first : q.second;
    const int other = victim == q.first ? q.second : q.first;
    log_.Printf(now, victim, "network: machines %d and %d lost each other in the game: %d taken out\n", q.first,
                q.second, victim);
    if (TakeOut(victim, other)) out.push_back(victim);
  }
}

// The host's word on the pairs of this machine without a link.
void NetSession::TakeUnlinkedWord(int machine, const std::vector<uint8_t>& p) {
  LinkWatch& w = linkWatch_;
  if (machine != hostId_ || role_ == Role::kHost || p.size() < 3) return;
  const size_t count = p[2];
  if (count > kMaxPairs || p.size() != 3 + 2 * count) return;
  std::vector<UnlinkedPair> pairs;
  for (size_t k = 0; k < count; ++k) {
    UnlinkedPair q{p[3 + 2 * k], p[4 + 2 * k]};
    if (!ValidMachine(q.first) || !ValidMachine(q.second) || q.first == q.second) return;
    if (q.first == selfId_ || q.second == selfId_) pairs.push_back(q);
  }
  w.told = std::move(pairs);
  w.toldBy = machine;
}

bool NetSession::RemovedAsUnlinked(std::string* name) const {
  if (!removed_ || !linkWatch_.removedAsUnlinked) return false;
  if (name) *name = linkWatch_.unreachable;
  return true;
}
