// The network provider over UDP: ENet carries the session's packets reliably
// and in order on channel 0 (unordered ones, unsequenced, on channel 1); a
// small datagram exchange next to it finds sessions, by broadcast on the
// local network and by asking the host address named in the settings.
//
// Settings (CONFIG): NETPORT the game port (default 27815; the search uses
// the next port), NETBIND the address to listen on (default every
// interface), NETHOST a host to ask directly ("name" or "name:port", the
// port being the host's game port; read again at every search, so an
// address the player typed counts at once), NETBROADCAST the broadcast
// address of the search (default 255.255.255.255, empty for none). With
// KELVANTHROP_HEADLESS set the defaults stay on loopback (127.0.0.1 and
// 127.255.255.255).
//
// A search asks the broadcast address, this machine (another copy of the
// game here may host) and the typed host; with the default broadcast also
// every network interface's own broadcast address, so that a host on any
// local network is found, also where no default route leads.
//
// A session in the list is the address that answered and its game port:
// only answers from that address name it. Each answer also carries the
// session's token, a random number its host draws, so that another copy of
// the game on this machine, which answers by loopback and by the network
// address, is one session; anybody can copy a token, so it joins only
// answers from this machine's own addresses. One address takes a few rows
// of the list at most.
//
// The question to the typed host carries a random word of its own (the
// others carry none), which the host echoes in its answer. That question
// goes to the typed address alone, so a neighbour who forges answers, also
// from the host's own address, does not know the word: only the typed
// host's own answer names its row in the session list.
//
// Every datagram of a link carries ENet's checksum, which mixes in the
// link's connection ID: a number drawn from the system's random source by
// the machine that opened the link, which nobody who does not see the
// link's traffic knows. A datagram forged in the name of one end (a
// disconnect, a reset, a command of any kind) is dropped before ENet acts
// on it. The answer to a search carries a cookie for the asker's address
// (net/search_cookie.h), which the newcomer's connection request carries
// back.
//
// Anyone on the network can send datagrams to both ports, so neither may be
// held by someone who does not finish what he starts: a handshake left
// unfinished is dropped after a few seconds, no one address holds more than
// a few handshakes or peer slots, a request from an address at its share
// has that address's oldest handshake give way once it has had its round
// trip (a member's request, known by its mark, at once), when every slot is
// taken the oldest handshake of the address with the most under way gives
// way to a new one, and a search is answered only when the question is at
// least as long as the answer, at a bounded rate shared among the asking
// addresses, those that ask no more often than a searcher first.
#include <enet/enet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/clock.h"
#include "base/debug.h"
#include "base/registry.h"
#include "net/search_cookie.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"

namespace {

constexpr int kDefaultPort = 27815;
constexpr char kQuery[4] = {'K', 'L', 'Q', '1'};
constexpr char kReply[4] = {'K', 'L', 'R', '1'};
// The longest answer: tag, port, name with its zero, the session's token,
// the question's word echoed, the cookie for the asker and the version of
// the game's wire. A search question is the tag, its word (zero for none)
// and padding to this size, and a shorter one is not answered, so that a
// forged sender address never gets more bytes than were sent in its name.
// A question too short for the rest (an older copy's) is answered with what
// fits in its length.
constexpr size_t kTokenSize = 4;
constexpr size_t kEchoSize = 4;
constexpr size_t kCookieSize = 4;
constexpr size_t kVersionSize = 2;
constexpr size_t kAnswerMax = 6 + kNetNameSize + kTokenSize + kEchoSize + kCookieSize + kVersionSize;
constexpr size_t kQuerySize = kAnswerMax;
constexpr size_t kQueryWordAt = 4;

using netsession::GetU32;
using netsession::PutU32;

std::mutex g_enetMutex;
int g_enetUsers = 0;

bool EnetUp() {
  std::lock_guard<std::mutex> lock(g_enetMutex);
  if (g_enetUsers == 0 && enet_initialize() != 0) return false;
  ++g_enetUsers;
  return true;
}

void EnetDown() {
  std::lock_guard<std::mutex> lock(g_enetMutex);
  if (--g_enetUsers == 0) enet_deinitialize();
}

std::string ConfigString(const char* name, const char* fallback) {
  char buf[128];
  if (RegReadString(kRegConfig, name, buf, sizeof buf)) return buf;
  return fallback;
}

bool Resolve(const std::string& host, uint16_t port, ENetAddress* out) {
  out->port = port;
  if (host.empty()) {
    out->host = ENET_HOST_ANY;
    return true;
  }
  return enet_address_set_host(out, host.c_str()) == 0;
}

// The session's packets are a few kilobytes at most: ENet's own limits
// (32 MiB a packet and as much waiting) would let any machine on the network
// make this one hold that much memory per peer before the session drops it.
constexpr size_t kMaxPacketBytes = 16 * 1024;
constexpr size_t kMaxWaitingBytes = 256 * 1024;

// Peer slots: a link to every other machine of a session (16 at most) and
// room besides for handshakes under way: enough that requests from a few
// dozen addresses, each with its share under way, leave slots free. One
// address (one machine, or one that forges datagrams from many of its ports)
// holds a few of them only: a few handshakes, and a few links that count.
// A link counts once it is known to come from the machine at its address:
// one this machine opened, one whose request was vouched for (below), or
// one the session found proven by its first message (LinkProven). A link
// finished blind (the forger acknowledges our unseen answer by guessing
// what it held) counts for nothing until then, and the session drops it
// when it never proves itself: links in a machine's name cannot fill that
// machine's share and keep its own link out.
constexpr size_t kEnetPeers = 256;
constexpr size_t kPeersPerAddress = 8;
constexpr int kHandshakesPerAddress = 4;

// Who gives way within an address's share of handshakes. Anyone can send
// requests in another machine's name (its address, a new port each time) and
// never finish them: were the share first come, first kept, 4 every quarter
// second would keep that machine's own request out for good, and the machine
// out of the game. A machine finishes its handshake one round trip after
// its request came and a forger never does, but until then the two look
// alike, and the share also bounds the answers one address draws (every
// request taken is answered, and a forged address is somebody else's).
// - A request may be vouched for by its connect data: a member's mark (the
//   first bytes of the word the host gave for the pair, which the host also
//   told the member the link goes to), or the cookie of this host's answer
//   to the newcomer's search (net/search_cookie.h). Only the pair and the
//   host know a mark, only the asker a cookie: 32 bits that nobody who sees
//   none of the traffic can guess. A vouched request takes the place of its
//   address's oldest handshake that is not vouched for, however young, and
//   no request that is not vouched for ever takes its place: at any period
//   and rate of forged requests, the member's or newcomer's request is
//   taken the first time it comes (ENet sends it again until answered) and
//   kept until it finishes.
// - Any other request (a newcomer that typed the host's address and had no
//   answer) takes the place of its address's oldest handshake that is not
//   vouched for only once that one has had kGiveWayAfterMs to finish, more
//   than a round trip on a local network and over most of the internet, so
//   that a handshake that may still be a machine's is never pushed out by
//   the requests that follow it within its round trip.
constexpr uint32_t kGiveWayAfterMs = 100;
// Marks of members that are to link up here: the latest few, a stale one
// being harmless (nobody else knows it).
constexpr size_t kExpectedMarks = 32;

bool HalfOpen(const ENetPeer& p) {
  return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

// The connection ID and the mark (ENet's connect data) of a datagram that
// opens a handshake (a connect command first), or false for anything else.
bool ConnectRequestOf(const ENetHost* host, uint16_t headerFlags, enet_uint32* connectId, enet_uint32* mark) {
  if (headerFlags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  size_t at = (headerFlags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                  : offsetof(ENetProtocolHeader, sentTime);
  if (host->checksum) at += sizeof(enet_uint32);
  if (host->receivedDataLength < at + sizeof(ENetProtocolConnect)) return false;
  const uint8_t* command = host->receivedData + at;
  if ((command[0] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;
  std::memcpy(connectId, command + offsetof(ENetProtocolConnect, connectID), sizeof *connectId);
  std::memcpy(mark, command + offsetof(ENetProtocolConnect, data), sizeof *mark);
  *mark = ENET_NET_TO_HOST_32(*mark);
  return true;
}

class EnetTransport;

// Which transport owns an ENet host: ENet tells the datagram hook the host
// only. Transports may live on several threads (tests).
std::mutex g_ownersMutex;
std::map<const ENetHost*, EnetTransport*> g_owners;

// Who is answered, and when. Anyone can ask, from any address he likes, so
// answers are rationed: per asking address a burst of 8 and then 4 a second,
// 32 a second in all (token buckets in thousandths of an answer). Questions
// wait a moment in a short queue. A searcher asks about once a second (a
// few questions at once, one by each way it asks); an address that asks
// more often than that is busy, and the questions of the others go first,
// so that a searcher is answered with the next answer free however many
// addresses flood the port. Among the others, and among the busy, the
// answers go round the asking addresses, the one answered least lately
// first: flooding addresses share what is left among themselves.
class SearchQueue {
 public:
  void Add(const ENetAddress& from, uint32_t now, size_t room, uint32_t word) {
    Expire(now);
    Asker& a = Find(from.host, now);
    a.seen = now;
    const bool busy = CountAsk(&a, now);
    size_t own = 0;
    for (Waiting& w : waiting_) {
      if (w.from.host != from.host) continue;
      ++own;
      w.turn.busy = busy;
    }
    if (own >= kAddressBurst) return;  // more than it could be answered at once
    const Turn turn{busy, a.answered};
    if (waiting_.size() >= kWaiting) {
      // Full: the latest question of the address last in turn makes room,
      // unless the newcomer's turn comes no sooner.
      size_t victim = 0;
      for (size_t i = 1; i < waiting_.size(); ++i)
        if (!(waiting_[i].turn < waiting_[victim].turn)) victim = i;
      if (!(turn < waiting_[victim].turn)) return;
      waiting_.erase(waiting_.begin() + static_cast<long>(victim));
    }
    waiting_.push_back(Waiting{from, now, turn, room, word});
  }

  // The next asker to answer now, with the length of its question (the
  // answer is no longer) and its word; false when none may be answered.
  bool Next(uint32_t now, ENetAddress* to, size_t* room, uint32_t* word) {
    Expire(now);
    Refill(&total_, now, kTotalBurst, kTotalPerSecond);
    while (total_.milli >= 1000 && !waiting_.empty()) {
      size_t pick = 0;  // the earliest question of the address first in turn
      for (size_t i = 1; i < waiting_.size(); ++i)
        if (waiting_[i].turn < waiting_[pick].turn) pick = i;
      const uint32_t address = waiting_[pick].from.host;
      Asker& a = Find(address, now);
      Refill(&a.share, now, kAddressBurst, kAddressPerSecond);
      if (a.share.milli < 1000) {  // its own share is spent: none of its questions is answered
        std::erase_if(waiting_, [&](const Waiting& w) { return w.from.host == address; });
        continue;
      }
      *to = waiting_[pick].from;
      *room = waiting_[pick].room;
      *word = waiting_[pick].word;
      waiting_.erase(waiting_.begin() + static_cast<long>(pick));
      total_.milli -= 1000;
      a.share.milli -= 1000;
      a.answered = ++answers_;
      for (Waiting& w : waiting_)
        if (w.from.host == address) w.turn.answered = a.answered;  // to the back of the round
      return true;
    }
    return false;
  }

  void Clear() { waiting_.clear(); }

 private:
  static constexpr uint32_t kAddressBurst = 8, kAddressPerSecond = 4;
  static constexpr uint32_t kTotalBurst = 32, kTotalPerSecond = 32;
  static constexpr size_t kAddresses = 512;
  // A question waits this long at most (a searcher asks again), and only so
  // many wait.
  static constexpr uint32_t kWaitMs = 500;
  static constexpr size_t kWaiting = 64;
  // An address's demand, in thousandths of an ask: each ask adds one, and it
  // wanes by one a second. Questions this close together are one ask.
  // Above a searcher's demand an address is busy; the ceiling lets a busy
  // address that stops be quiet again a few seconds later.
  static constexpr uint32_t kOneAskMs = 100;
  static constexpr uint32_t kSearcherDemand = 3000, kMostDemand = 8000;
  struct Bucket {
    uint32_t milli = 0;
    uint32_t last = 0;
  };
  struct Asker {
    Bucket share;           // its answers
    uint64_t answered = 0;  // the number of its latest answer, 0 for none
    uint32_t demand = 0;
    uint32_t counted = 0;  // when its latest ask was counted
    bool counting = false;  // one was
    uint32_t seen = 0;      // its latest question
  };
  // Whose question goes first: the lowest.
  struct Turn {
    bool busy;
    uint64_t answered;  // its address's latest answer (0 for none)
    auto operator<=>(const Turn&) const = default;
  };
  struct Waiting {
    ENetAddress from;
    uint32_t arrived;
    Turn turn;
    size_t room;  // the question's length
    uint32_t word;
  };
  static void Refill(Bucket* b, uint32_t now, uint32_t burst, uint32_t perSecond) {
    const uint64_t cap = uint64_t{burst} * 1000;
    const uint64_t elapsed = now - b->last;  // wraps like the clock
    b->milli = static_cast<uint32_t>(std::min<uint64_t>(cap, b->milli + elapsed * perSecond));
    b->last = now;
  }
  // Counts a question in its address's demand; true when the address asks
  // more often than a searcher does.
  static bool CountAsk(Asker* a, uint32_t now) {
    const uint32_t since = now - a->counted;
    if (!a->counting || since >= kOneAskMs) {
      const uint32_t waned = a->counting && since < a->demand ? a->demand - since : 0;
      a->demand = std::min(waned + 1000, kMostDemand);
      a->counted = now;
      a->counting = true;
    }
    return a->demand > kSearcherDemand;
  }
  void Expire(uint32_t now) {
    std::erase_if(waiting_, [&](const Waiting& w) { return now - w.arrived > kWaitMs; });
  }
  // The address's record; a new address has its full burst. When too many
  // addresses are known, the one that asked least lately is forgotten (the
  // total bounds what many forged addresses get).
  Asker& Find(uint32_t address, uint32_t now) {
    auto it = askers_.find(address);
    if (it != askers_.end()) return it->second;
    if (askers_.size() >= kAddresses) {
      auto oldest = askers_.begin();
      for (auto i = askers_.begin(); i != askers_.end(); ++i)
        if (i->second.seen - oldest->second.seen >= 0x80000000u) oldest = i;  // seen earlier
      askers_.erase(oldest);
    }
    Asker& a = askers_[address];
    a.share = Bucket{kAddressBurst * 1000, now};
    a.seen = now;
    return a;
  }

  Bucket total_{kTotalBurst * 1000, 0};
  std::unordered_map<uint32_t, Asker> askers_;
  std::vector<Waiting> waiting_;
  uint64_t answers_ = 0;
};

// A session's token, from the system's random source: no two hosts share
// one, however alike the machines and whenever they start (the network
// library's own seed is the time and a memory address). Never 0, which
// stands for an answer without a token.
uint32_t DrawToken() {
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint8_t b[4];
    netsession::DrawRandomBytes(b, sizeof b);
    const uint32_t token = GetU32(b);
    if (token != 0) return token;
  }
  return 1;
}

ENetSocket OpenDatagram(const ENetAddress* bindTo, bool broadcast) {
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) return s;
  enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
  enet_socket_set_option(s, ENET_SOCKOPT_REUSEADDR, 1);
  if (broadcast) enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
  if (bindTo && enet_socket_bind(s, bindTo) < 0) {
    enet_socket_destroy(s);
    return ENET_SOCKET_NULL;
  }
  return s;
}

class EnetTransport : public NetTransport {
 public:
  explicit EnetTransport(const EnetTransportOptions& options)
      : clock_(options.clock ? options.clock : &realClock_), handshakeMs_(options.handshakeMs) {
    up_ = EnetUp();
    int port = RegReadInt(kRegConfig, "NETPORT", kDefaultPort);
    port_ = static_cast<uint16_t>(port > 0 && port < 65535 ? port : kDefaultPort);
    // Headless runs (tests, CI) stay on this machine unless told otherwise.
    const bool headless = std::getenv("KELVANTHROP_HEADLESS") != nullptr;
    bind_ = ConfigString("NETBIND", headless ? "127.0.0.1" : "");
    broadcast_ = ConfigString("NETBROADCAST", headless ? "127.255.255.255" : "255.255.255.255");
    for (const std::string& a : options.ownAddresses) {
      ENetAddress own;
      if (Resolve(a, 0, &own) && own.host != ENET_HOST_ANY) moreOwnAddresses_.push_back(own.host);
    }
  }
  ~EnetTransport() override {
    Close();
    if (up_) EnetDown();
  }

  bool ok() const { return up_; }

  bool Listen(const std::string& sessionName) override {
    if (!up_) return false;
    if (!host_) {
      ENetAddress addr;
      if (!Resolve(bind_, port_, &addr)) return false;
      host_ = enet_host_create(&addr, kEnetPeers, 2, 0, 0);
      if (!host_) {
        DebugPrintf("network: cannot listen on port %u\n", port_);
        return false;
      }
      ConfigureHost();
    }
    // A member taking the host's place keeps its own port: the answers to
    // a search name the port the links come to.
    sessionName_ = sessionName;
    if (token_ == 0) token_ = DrawToken();
    // The search socket(s): on the listening address, and when that is a
    // single address also on the broadcast address (broadcasts reach only
    // sockets bound to it or to every interface).
    ENetAddress q;
    if (searchSockets_[0] == ENET_SOCKET_NULL && Resolve(bind_, static_cast<uint16_t>(port_ + 1), &q))
      searchSockets_[0] = OpenDatagram(&q, false);
    if (searchSockets_[1] == ENET_SOCKET_NULL && !bind_.empty() && !broadcast_.empty() &&
        Resolve(broadcast_, static_cast<uint16_t>(port_ + 1), &q))
      searchSockets_[1] = OpenDatagram(&q, false);
    return true;
  }

  void Discover(std::vector<NetSessionInfo>* out, uint32_t waitMs) override {
    if (!up_) return;
    AskSessions();
    // The answers come over a real network, so the search lasts real time
    // whatever the game clock does (a headless run's clock stands still),
    // and every pass checks it: a flood of answers cannot keep it going.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<NetSessionInfo> got;
    while (askSocket_ != ENET_SOCKET_NULL && std::chrono::steady_clock::now() < deadline) {
      got.clear();
      if (TakeAnswersOnce(&got)) {
        bool changed = false;
        for (const NetSessionInfo& info : got) TakeIntoSessionList(out, info, &changed);
        continue;
      }
      enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
      enet_socket_wait(askSocket_, &cond, 20);
    }
  }

  void AskSessions() override {
    if (!up_) return;
    if (askSocket_ == ENET_SOCKET_NULL) {
      // From the address this machine's links come from, when it is bound
      // to one: the cookie of the host's answer is good for the address
      // that asked.
      ENetAddress local;
      askSocket_ = OpenDatagram(!bind_.empty() && Resolve(bind_, 0, &local) ? &local : nullptr, true);
    }
    if (askSocket_ == ENET_SOCKET_NULL) return;
    uint8_t query[kQuerySize] = {};
    std::memcpy(query, kQuery, sizeof kQuery);
    ENetBuffer buf;
    buf.data = query;
    buf.dataLength = sizeof query;
    const uint16_t searchPort = static_cast<uint16_t>(port_ + 1);
    // The typed host first: its question, and only its, carries a word.
    ENetAddress typedTo{};
    const bool typedAsked = AskNamedHost(&typedTo);
    auto ask = [&](const ENetAddress& to) {
      if (typedAsked && to.host == typedTo.host && to.port == typedTo.port) return;  // asked already
      enet_socket_send(askSocket_, &to, &buf, 1);
    };
    ENetAddress to;
    if (!broadcast_.empty() && Resolve(broadcast_, searchPort, &to)) ask(to);
    // This machine's own addresses, as they are now: answers from them are
    // another copy of the game here. The limited broadcast leaves by one
    // interface only (none at all where no default route exists): each
    // local network is asked as well.
    ownAddresses_ = moreOwnAddresses_;
    ownAddresses_.push_back(ENET_HOST_TO_NET_32(INADDR_LOOPBACK));
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
      for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        ownAddresses_.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if (broadcast_ != "255.255.255.255" || !i->ifa_broadaddr) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        to.host = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
        to.port = searchPort;
        ask(to);
      }
      freeifaddrs(list);
    }
    // Another copy of the game on this machine: a broadcast does not always
    // come back to the machine that sent it.
    if (Resolve("127.0.0.1", searchPort, &to)) ask(to);
  }

  bool NamedHost(NetSessionInfo* out) const override {
    if (!named_) return false;
    *out = namedHost_;
    return true;
  }

  void TakeAnswers(std::vector<NetSessionInfo>* out) override {
    // A bounded number of datagrams a call: a flood of answers cannot keep
    // the caller here.
    for (int i = 0; i < 64 && TakeAnswersOnce(out); ++i) {
    }
  }

  // A newcomer's request carries the cookie of the host's answer, when it had one.
  int Connect(const NetSessionInfo& session) override { return ConnectMember(session, session.cookie); }

  int ConnectMember(const NetSessionInfo& session, uint32_t mark) override {
    if (!up_) return -1;
    // A machine with no link and no session of its own is starting a join.
    // An earlier attempt that timed out may still be answered (a busy host
    // answers its old request late, and goes on sending that answer for a
    // while); on the same socket the old answer would land on the new
    // attempt's peer and kill it. Each attempt starts on a socket of its
    // own, where nothing of an earlier one can come.
    if (host_ && peers_.empty() && sessionName_.empty()) DropHost();
    if (peers_.empty() && sessionName_.empty()) CloseAskSocket();  // the search is over
    if (!host_) {
      ENetAddress local;
      ENetAddress* bindTo = nullptr;
      if (!bind_.empty() && Resolve(bind_, 0, &local)) bindTo = &local;
      // Room for a link to every other machine of the session.
      host_ = enet_host_create(bindTo, kEnetPeers, 2, 0, 0);
      if (!host_) return -1;
      ConfigureHost();
    }
    ENetAddress addr;
    if (!Resolve(session.address, session.port, &addr)) return -1;
    // The link's connection ID is the secret its checksums carry: ENet
    // takes the next number after its seed, which is otherwise the time and
    // a memory address.
    host_->randomSeed = DrawToken() - 1;
    ENetPeer* peer = enet_host_connect(host_, &addr, 2, mark);
    if (!peer) return -1;
    return Register(peer, true);
  }

  void ExpectMember(uint32_t mark) override {
    if (mark == 0 || Expected(mark)) return;
    if (expected_.size() >= kExpectedMarks) expected_.erase(expected_.begin());
    expected_.push_back(mark);
  }

  uint16_t LocalPort() const override {
    if (!host_) return 0;
    ENetAddress a;
    if (enet_socket_get_address(host_->socket, &a) < 0) return 0;
    return a.port;
  }

  NetSessionInfo RemoteAddress(int link) const override {
    NetSessionInfo info;
    auto it = peers_.find(link);
    if (it == peers_.end()) return info;
    char ip[64];
    if (enet_address_get_host_ip(&it->second.peer->address, ip, sizeof ip) == 0) info.address = ip;
    info.port = it->second.peer->address.port;
    return info;
  }

  bool IsOwnAddress(const std::string& address) const override {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;  // a host name, or nothing
    if (IsLoopbackAddress(address)) return true;
    if (std::find(moreOwnAddresses_.begin(), moreOwnAddresses_.end(), a.s_addr) != moreOwnAddresses_.end())
      return true;
    // The interfaces as they are now: an address may have come or gone.
    bool own = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (ifaddrs* i = list; i && !own; i = i->ifa_next)
      own = i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == a.s_addr;
    freeifaddrs(list);
    return own;
  }

  bool Send(int link, const uint8_t* data, size_t size) override {
    return SendOn(link, data, size, ENET_PACKET_FLAG_RELIABLE, 0);
  }

  // Unsequenced, on a channel of its own: ENet hands it over as it comes,
  // whatever channel 0 waits for.
  bool SendUnordered(int link, const uint8_t* data, size_t size) override {
    return SendOn(link, data, size, ENET_PACKET_FLAG_UNSEQUENCED, 1);
  }

  bool Poll(NetTransportEvent* event) override {
    if (host_) {
      DropStaleHandshakes();
      if (hasPending_) {
        hasPending_ = false;
        if (Translate(pending_, event)) return true;
      }
      ENetEvent e;
      while (host_ && enet_host_service(host_, &e, 0) > 0)
        if (Translate(e, event)) return true;
    }
    // Searches are answered once the game's traffic is drained, once a drain
    // rather than once an event: the search sockets cost system calls of
    // their own, and a frame of the lock-step drains the wire several times.
    AnswerSearches();
    return false;
  }

  int WaitForTraffic(uint32_t ms) override {
    if (!host_) return -1;
    if (hasPending_) return 1;
    if (enet_host_service(host_, &pending_, ms) > 0) hasPending_ = true;
    return hasPending_ ? 1 : 0;
  }

  // Turns an ENet event into ours; false for one that is not reported.
  bool Translate(ENetEvent& e, NetTransportEvent* event) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // A link another machine opened is vouched for by its request's
        // connect data (a member's mark, the cookie of our answer).
        const bool vouched = !e.peer->data && Vouched(e.peer->address.host, e.data);
        int id = e.peer->data ? LinkOf(e.peer) : Register(e.peer, vouched);
        enet_peer_timeout(e.peer, 32, 5000, 10000);  // as the session's own timeout
        // ENet's throttle drops unreliable packets while round trips grow
        // (a busy machine, a loaded network), down to all of them: just when
        // the word that a link still carries datagrams matters. It never
        // slows down here; the game's traffic is a trickle anyway.
        enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                                     0);
        event->kind = NetTransportEvent::kConnected;
        event->link = id;
        event->vouched = vouched;
        event->data.clear();
        return true;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        int id = LinkOf(e.peer);
        if (id >= 0) peers_.erase(id);
        e.peer->data = nullptr;
        if (id < 0) return false;
        event->kind = NetTransportEvent::kDisconnected;
        event->link = id;
        event->data.clear();
        return true;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        int id = LinkOf(e.peer);
        event->kind = NetTransportEvent::kReceived;
        event->link = id;
        event->data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        return id >= 0;
      }
      default:
        return false;
    }
  }

  void Disconnect(int link) override {
    auto it = peers_.find(link);
    if (it == peers_.end()) return;
    it->second.peer->data = nullptr;
    enet_peer_disconnect_now(it->second.peer, 0);
    peers_.erase(it);
  }

  void DisconnectAfterSending(int link) override {
    auto it = peers_.find(link);
    if (it == peers_.end()) return;
    it->second.peer->data = nullptr;  // whatever it still sends is not ours any more
    enet_peer_disconnect_later(it->second.peer, 0);
    peers_.erase(it);
  }

  void LinkProven(int link) override {
    auto it = peers_.find(link);
    if (it != peers_.end()) it->second.counts = true;
  }

  void Flush() override {
    if (host_) enet_host_flush(host_);
  }

  void Close() override {
    for (auto& [id, link] : peers_) {
      link.peer->data = nullptr;
      enet_peer_disconnect_now(link.peer, 0);
    }
    peers_.clear();
    DropHost();
    for (auto& s : searchSockets_) {
      if (s != ENET_SOCKET_NULL) enet_socket_destroy(s);
      s = ENET_SOCKET_NULL;
    }
    queue_.Clear();
    expected_.clear();
    sessionName_.clear();
    token_ = 0;
    named_ = false;
    namedTarget_ = 0;
    asked_[0] = asked_[1] = AskedWord{};
    CloseAskSocket();
  }

  // Sees every datagram before ENet does; a datagram addressed to no peer
  // (a connection request, as a rule) goes to its transport's TakesRequest.
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    if (host->receivedDataLength < 2) return 0;
    uint16_t raw;
    std::memcpy(&raw, host->receivedData, sizeof raw);
    const uint16_t flags = ENET_NET_TO_HOST_16(raw);
    const uint16_t peerId =
        static_cast<uint16_t>(flags & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return 0;
    EnetTransport* owner = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_ownersMutex);
      auto it = g_owners.find(host);
      if (it != g_owners.end()) owner = it->second;
    }
    return owner && !owner->TakesRequest(flags) ? 1 : 0;
  }

 private:
  // One packet on a link, with ENet's flags, on a channel.
  bool SendOn(int link, const uint8_t* data, size_t size, uint32_t flags, uint8_t channel) {
    auto it = peers_.find(link);
    if (it == peers_.end()) return false;
    ENetPacket* p = enet_packet_create(data, size, flags);
    if (!p) return false;
    if (enet_peer_send(it->second.peer, channel, p) != 0) {
      enet_packet_destroy(p);
      return false;
    }
    return true;
  }

  // Whether ENet may have the datagram addressed to no peer that has just
  // come. A request from an address that holds its share of links that
  // count is dropped; one from an address that has its share of handshakes
  // under way is dropped before it takes a peer slot, unless a handshake
  // of that address gives way to it (see kGiveWayAfterMs); one that finds
  // every slot taken has the oldest handshake of the address with the most
  // under way give way to it, so that a flood of requests that never
  // finish, from however many addresses, cannot keep out a machine that
  // finishes its own at once.
  bool TakesRequest(uint16_t flags) {
    const ENetAddress& from = host_->receivedAddress;
    enet_uint32 connectId = 0, data = 0;
    if (!ConnectRequestOf(host_, flags, &connectId, &data)) return true;  // ENet drops it
    int halfOpen = 0;
    bool freeSlot = false;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      const ENetPeer& p = host_->peers[i];
      if (p.state == ENET_PEER_STATE_DISCONNECTED) {
        freeSlot = true;
        continue;
      }
      if (p.address.host != from.host) continue;
      // A request sent again of a handshake already under way: ENet drops it.
      if (p.address.port == from.port && p.connectID == connectId) return true;
      if (HalfOpen(p)) ++halfOpen;
    }
    size_t counted = 0;
    for (const auto& [id, link] : peers_)
      counted += link.counts && link.peer->address.host == from.host && link.peer->state != ENET_PEER_STATE_DISCONNECTED;
    if (counted >= kPeersPerAddress) return false;
    if (halfOpen >= kHandshakesPerAddress) return GiveWayWithinAddress(from.host, Vouched(from.host, data));
    if (!freeSlot) GiveWayToNewHandshake();
    return true;
  }

  // Whether a request's mark is one of a member that is to link up here.
  bool Expected(enet_uint32 mark) const {
    return mark != 0 && std::find(expected_.begin(), expected_.end(), mark) != expected_.end();
  }

  // Whether a request's connect data vouches for it: a member's mark this
  // machine expects, or the cookie this host gave the address.
  bool Vouched(enet_uint32 address, enet_uint32 data) const {
    return Expected(data) || (!sessionName_.empty() && cookie_.Valid(address, data, clock_->NowMs()));
  }

  // A handshake that a request not vouched for may take the place of.
  bool Yields(size_t i) const {
    const ENetPeer& p = host_->peers[i];
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && !p.data && !Vouched(p.address.host, p.eventData);
  }

  // Whether handshake i was under way before handshake j.
  bool Before(size_t i, size_t j) const { return handshakes_[j].since - handshakes_[i].since - 1 < 0x7fffffffu; }

  // A request from an address with its share under way: the oldest
  // handshake of that address not vouched for gives its slot back, when the
  // request is vouched for or the handshake has had kGiveWayAfterMs to
  // finish (see there). False when none does.
  bool GiveWayWithinAddress(enet_uint32 address, bool vouched) {
    const uint32_t now = clock_->NowMs();
    NoteHandshakes(now);
    size_t victim = host_->peerCount;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      if (host_->peers[i].address.host != address || !Yields(i)) continue;
      if (!vouched && now - handshakes_[i].since < kGiveWayAfterMs) continue;
      if (victim == host_->peerCount || Before(i, victim)) victim = i;
    }
    if (victim == host_->peerCount) return false;
    enet_peer_reset(&host_->peers[victim]);
    handshakes_[victim].seen = false;
    return true;
  }

  void ConfigureHost() {
    host_->maximumPacketSize = kMaxPacketBytes;
    host_->maximumWaitingData = kMaxWaitingBytes;
    // The share of links per address is counted here (TakesRequest): ENet's
    // own count takes in links finished blind.
    host_->duplicatePeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    host_->checksum = enet_crc32;
    host_->intercept = Intercept;
    std::lock_guard<std::mutex> lock(g_ownersMutex);
    g_owners[host_] = this;
  }

  void DropHost() {
    if (hasPending_ && pending_.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(pending_.packet);
    hasPending_ = false;
    handshakes_.clear();
    if (host_) {
      {
        std::lock_guard<std::mutex> lock(g_ownersMutex);
        g_owners.erase(host_);
      }
      enet_host_flush(host_);
      enet_host_destroy(host_);
      host_ = nullptr;
    }
  }

  void CloseAskSocket() {
    if (askSocket_ != ENET_SOCKET_NULL) enet_socket_destroy(askSocket_);
    askSocket_ = ENET_SOCKET_NULL;
  }

  // One datagram from the asking socket, without waiting: false when none
  // was there. An answer is appended to out.
  bool TakeAnswersOnce(std::vector<NetSessionInfo>* out) {
    if (askSocket_ == ENET_SOCKET_NULL) return false;
    uint8_t in[128];
    ENetAddress from;
    ENetBuffer rb;
    rb.data = in;
    rb.dataLength = sizeof in;
    const int n = enet_socket_receive(askSocket_, &from, &rb, 1);
    if (n <= 0) return n < 0;  // an error (a datagram too long for an answer) is read past
    if (n < 7 || std::memcmp(in, kReply, 4) != 0) return true;
    NetSessionInfo info;
    info.port = static_cast<uint16_t>(in[4] | (in[5] << 8));
    const size_t field = std::min<size_t>(static_cast<size_t>(n) - 6, kNetNameSize - 1);
    const size_t len = strnlen(reinterpret_cast<char*>(in + 6), field);
    info.name.assign(reinterpret_cast<char*>(in + 6), len);
    const size_t tokenAt = 6 + len + 1;
    if (static_cast<size_t>(n) >= tokenAt + kTokenSize) info.token = GetU32(in + tokenAt);
    if (static_cast<size_t>(n) >= tokenAt + kTokenSize + kEchoSize)
      info.fromNamedHost = AnswersNamedHost(GetU32(in + tokenAt + kTokenSize));
    // A host that does not say its version is an older copy, which said none.
    const size_t cookieAt = tokenAt + kTokenSize + kEchoSize;
    info.version = netsession::kLastVersionUntold;
    if (static_cast<size_t>(n) >= cookieAt + kCookieSize + kVersionSize) {
      info.cookie = GetU32(in + cookieAt);
      info.version = NetGetU16(in + cookieAt + kCookieSize);
    }
    char ip[64];
    if (enet_address_get_host_ip(&from, ip, sizeof ip) == 0) info.address = ip;
    info.thisMachine = std::find(ownAddresses_.begin(), ownAddresses_.end(), from.host) != ownAddresses_.end();
    if (!info.address.empty()) out->push_back(info);
    return true;
  }

  // The host the player named (NETHOST, read now): asked with a fresh word
  // of its own, the word kept to know its answer by. False when no host is
  // named or its address cannot be looked up (its row stands all the same,
  // by the address as typed); *to is where the question went.
  bool AskNamedHost(ENetAddress* to) {
    named_ = false;
    namedTarget_ = 0;
    const std::string typed = ConfigString("NETHOST", "");
    std::string host;
    uint16_t hostPort = 0;
    if (typed.empty()) return false;
    if (!ParseHostAddress(typed, &host, &hostPort) || host.empty()) {
      DebugPrintf("network: the host address \"%s\" is not usable\n", typed.c_str());
      return false;
    }
    named_ = true;
    namedHost_ = NetSessionInfo{};
    namedHost_.name = typed;
    namedHost_.address = host;
    namedHost_.port = hostPort ? hostPort : port_;
    if (!Resolve(host, static_cast<uint16_t>(namedHost_.port + 1), to)) return false;
    char ip[64];
    if (enet_address_get_host_ip(to, ip, sizeof ip) == 0) namedHost_.address = ip;
    namedTarget_ = to->host;
    // The word of the question before stays good for a moment: its answer
    // may be on its way.
    asked_[1] = asked_[0];
    asked_[0] = AskedWord{DrawToken(), to->host, namedHost_.port};
    uint8_t query[kQuerySize] = {};
    std::memcpy(query, kQuery, sizeof kQuery);
    PutU32(query + kQueryWordAt, asked_[0].word);
    ENetBuffer buf;
    buf.data = query;
    buf.dataLength = sizeof query;
    enet_socket_send(askSocket_, to, &buf, 1);
    return true;
  }

  // Whether an answer that echoed `word` answers a question to the host
  // now named. The game port it names may be another than the typed one (a
  // router that forwards the typed port to another): the row keeps the
  // typed one, which is where the question went.
  bool AnswersNamedHost(uint32_t word) const {
    if (!named_ || namedTarget_ == 0 || word == 0) return false;
    for (const AskedWord& a : asked_)
      if (a.word == word && a.host == namedTarget_ && a.port == namedHost_.port) return true;
    return false;
  }

  // Every peer slot is taken and a new request has come: the oldest
  // handshake of the address with the most under way (a flood's before a
  // single machine's) gives its slot back; a member's, known by its mark,
  // never does.
  void GiveWayToNewHandshake() {
    NoteHandshakes(clock_->NowMs());
    std::map<enet_uint32, int> perAddress;
    for (size_t i = 0; i < host_->peerCount; ++i)
      if (Yields(i)) ++perAddress[host_->peers[i].address.host];
    size_t victim = host_->peerCount;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      if (!Yields(i)) continue;
      if (victim < host_->peerCount) {
        const int mine = perAddress[host_->peers[i].address.host];
        const int theirs = perAddress[host_->peers[victim].address.host];
        if (mine < theirs || (mine == theirs && !Before(i, victim))) continue;
      }
      victim = i;
    }
    if (victim == host_->peerCount) return;
    enet_peer_reset(&host_->peers[victim]);
    handshakes_[victim].seen = false;
  }

  // `counts`: the link holds a share of its address (see kPeersPerAddress).
  int Register(ENetPeer* peer, bool counts) {
    int id = nextLink_++;
    peers_[id] = LinkState{peer, counts};
    // The link id travels in the peer's user pointer, offset by one so that
    // null still means "not ours".
    peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(id) + 1);
    return id;
  }
  int LinkOf(ENetPeer* peer) const {
    if (!peer || !peer->data) return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(peer->data) - 1);
  }

  // When each handshake under way was first seen.
  void NoteHandshakes(uint32_t now) {
    if (handshakes_.size() != host_->peerCount) handshakes_.assign(host_->peerCount, Handshake{});
    for (size_t i = 0; i < host_->peerCount; ++i) {
      const ENetPeer& p = host_->peers[i];
      Handshake& h = handshakes_[i];
      if (p.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
        h.seen = false;
      } else if (!h.seen || h.connectId != p.connectID) {
        h = Handshake{true, p.connectID, now};
      }
    }
  }

  // A connection request whose handshake is not finished in time (its
  // sender never acknowledged our answer, as one that forges its address
  // cannot) gives its peer slot back at once, without a word.
  void DropStaleHandshakes() {
    const uint32_t now = clock_->NowMs();
    NoteHandshakes(now);
    for (size_t i = 0; i < host_->peerCount; ++i) {
      Handshake& h = handshakes_[i];
      if (h.seen && now - h.since >= handshakeMs_) {
        enet_peer_reset(&host_->peers[i]);
        h.seen = false;
      }
    }
  }

  void AnswerSearches() {
    const uint32_t now = clock_->NowMs();
    const size_t nameEnd = 6 + strnlen(sessionName_.c_str(), kNetNameSize - 1) + 1;
    for (ENetSocket s : searchSockets_) {
      if (s == ENET_SOCKET_NULL) continue;
      for (int i = 0; i < 64; ++i) {
        uint8_t in[64];
        ENetAddress from;
        ENetBuffer rb;
        rb.data = in;
        rb.dataLength = sizeof in;
        int n = enet_socket_receive(s, &from, &rb, 1);
        if (n == 0) break;
        if (n < 0) continue;  // too long for a question, or an error: read on
        if (static_cast<size_t>(n) < nameEnd || std::memcmp(in, kQuery, sizeof kQuery) != 0) continue;
        queue_.Add(from, now, static_cast<size_t>(n), GetU32(in + kQueryWordAt));
      }
    }
    // Answer from the plain address: a socket bound to a broadcast address
    // cannot be the source of a reply.
    const ENetSocket via = searchSockets_[0] != ENET_SOCKET_NULL ? searchSockets_[0] : searchSockets_[1];
    if (via == ENET_SOCKET_NULL) return;
    uint8_t out[kAnswerMax] = {};
    bool made = false;
    ENetAddress to;
    size_t room = 0;
    uint32_t word = 0;
    while (queue_.Next(now, &to, &room, &word)) {
      // The answer is made for the first question only: the game port's
      // address is a system call, and almost every pass has nobody to answer.
      if (!made) {
        made = true;
        std::memcpy(out, kReply, 4);
        const uint16_t local = LocalPort();
        const uint16_t gamePort = local ? local : port_;
        out[4] = static_cast<uint8_t>(gamePort);
        out[5] = static_cast<uint8_t>(gamePort >> 8);
        NetPutName(out + 6, kNetNameSize, sessionName_.c_str());
        PutU32(out + nameEnd, token_);
      }
      PutU32(out + nameEnd + kTokenSize, word);
      PutU32(out + nameEnd + kTokenSize + kEchoSize, cookie_.For(to.host, now));
      NetPutU16(out + nameEnd + kTokenSize + kEchoSize + kCookieSize, netsession::kProtocolVersion);
      // As much as the question has room for, in whole fields.
      size_t length = nameEnd;
      for (size_t field : {kTokenSize, kEchoSize, kCookieSize + kVersionSize})
        if (room >= length + field) length += field;
      ENetBuffer wb;
      wb.data = out;
      wb.dataLength = length;
      enet_socket_send(via, &to, &wb, 1);
    }
  }

  struct Handshake {
    bool seen = false;
    uint32_t connectId = 0;
    uint32_t since = 0;
  };

  RealClock realClock_;
  Clock* clock_;
  uint32_t handshakeMs_;
  std::vector<Handshake> handshakes_;
  std::vector<enet_uint32> expected_;  // marks of members to link up here, the latest last
  SearchQueue queue_;
  bool up_ = false;
  uint16_t port_ = kDefaultPort;
  std::string bind_, broadcast_, sessionName_;
  uint32_t token_ = 0;  // this session's, in the answers to searches
  // This machine's addresses: given (tests), and as the latest search found them.
  std::vector<enet_uint32> moreOwnAddresses_, ownAddresses_;
  ENetSocket askSocket_ = ENET_SOCKET_NULL;  // this machine's own search
  // The host the player named, as the latest search asked it, and the
  // words of the latest two questions to it (0 for none).
  bool named_ = false;
  NetSessionInfo namedHost_;
  enet_uint32 namedTarget_ = 0;  // its address looked up, 0 when it could not be
  struct AskedWord {
    uint32_t word = 0;
    enet_uint32 host = 0;
    uint16_t port = 0;
  };
  AskedWord asked_[2];
  ENetHost* host_ = nullptr;
  ENetEvent pending_{};
  bool hasPending_ = false;
  ENetSocket searchSockets_[2] = {ENET_SOCKET_NULL, ENET_SOCKET_NULL};
  struct LinkState {
    ENetPeer* peer = nullptr;
    // Known to come from the machine at its address: opened here, vouched
    // for by its request, or proven by its first message.
    bool counts = false;
  };
  std::map<int, LinkState> peers_;
  SearchCookie cookie_;
  int nextLink_ = 0;
};

}  // namespace

std::unique_ptr<NetTransport> MakeEnetTransport(const EnetTransportOptions& options) {
  auto t = std::make_unique<EnetTransport>(options);
  if (!t->ok()) return nullptr;
  return t;
}
