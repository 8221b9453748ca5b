// The UDP transport's own defences, as a neighbour on the network or a
// player on a busy line meets them: connection IDs nobody can foretell, a
// share of links per address, and a ping in the game that neither a lost
// datagram nor growing round trips hold back. What only the wire can tell is
// read from the wire (tests/net/enet_wire.h).
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/registry.h"
#include "net/net_session.h"
#include "tests/net/enet_relay.h"
#include "tests/net/enet_test_util.h"
#include "tests/net/enet_wire.h"

namespace enet_defence {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// A game port of the test's own on the loopback (LoopbackEnetTest).
class EnetDefence : public LoopbackEnetTest {};

// The two ends of one link between transports, driven by the test: the
// host's events taken, what it received kept.
struct LinkEnds {
  LinkEnds(NetTransport* h, NetTransport* m) : host(h), member(m) {}
  NetTransport* host;
  NetTransport* member;
  int hostLink = -1, memberLink = -1;
  bool memberUp = false, lost = false;
  std::vector<Bytes> hostGot;

  void Pump() {
    NetTransportEvent ev;
    while (host->Poll(&ev)) {
      if (ev.kind == NetTransportEvent::kConnected) hostLink = ev.link;
      if (ev.kind == NetTransportEvent::kReceived) hostGot.push_back(ev.data);
      lost |= ev.kind == NetTransportEvent::kDisconnected;
    }
    while (member->Poll(&ev)) {
      memberUp |= ev.kind == NetTransportEvent::kConnected && ev.link == memberLink;
      lost |= ev.kind == NetTransportEvent::kDisconnected;
    }
  }
  // Pumps both ends until `done` or `cap` has passed; whether it is done.
  bool PumpUntil(const std::function<bool()>& done, SteadyClock::duration cap) {
    for (const auto end = SteadyClock::now() + cap; !done() && SteadyClock::now() < end;) {
      Pump();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // The member links up to the host through the relay at `relayPort`.
  bool LinkUp(int relayPort) {
    NetSessionInfo at;
    at.address = "127.0.0.1";
    at.port = static_cast<uint16_t>(relayPort);
    memberLink = member->ConnectMember(at, 0);
    return memberLink >= 0 && PumpUntil([&] { return hostLink >= 0 && memberUp; }, 5s);
  }
  // How many packets the host received that begin with `tag`.
  int Got(uint8_t tag) const {
    int n = 0;
    for (const Bytes& p : hostGot) n += !p.empty() && p[0] == tag;
    return n;
  }
};

// How the member's packets that begin with `tag` travelled, as the relay saw
// them on their way to the host: each way once.
std::set<std::string> HowSent(const EnetRelay& relay, uint8_t tag) {
  std::set<std::string> ways;
  for (const EnetRelay::Seen& s : relay.seen())
    if (s.direction == EnetRelay::kToHost)
      for (const EnetCommandSeen& c : s.datagram.commands)
        if (!c.payload.empty() && c.payload[0] == tag) ways.insert(EnetSendName(c));
  return ways;
}

std::string ListWays(const std::set<std::string>& ways) {
  std::string text;
  for (const std::string& w : ways) text += (text.empty() ? "" : "; ") + w;
  return text.empty() ? "none seen" : text;
}

// The connection ID of a link is the secret its checksums carry: one who
// sees none of the link's traffic must not be able to tell it. Drawn from
// the system's random source for each link, the IDs that several links of
// one machine and several machines started one after another carry in their
// requests lie nowhere near each other (ENet's own would count up by one
// from a seed made of the time and a memory address).
TEST_F(EnetDefence, ConnectionIdsOnTheWireCannotBeForetold) {
  const int sniffer = NonBlockingUdp("127.0.0.1");
  ASSERT_GE(sniffer, 0);
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  ASSERT_EQ(getsockname(sniffer, reinterpret_cast<sockaddr*>(&bound), &len), 0);
  NetSessionInfo at;
  at.address = "127.0.0.1";
  at.port = ntohs(bound.sin_port);

  constexpr int kMachines = 4, kLinks = 2;
  struct Id {
    int machine;
    uint32_t id;
  };
  std::vector<Id> ids;
  for (int m = 0; m < kMachines; ++m) {
    auto machine = MakeEnetTransport();
    ASSERT_TRUE(machine);
    for (int l = 0; l < kLinks; ++l) ASSERT_GE(machine->ConnectMember(at, 0), 0);
    machine->Flush();
    const uint16_t from = machine->LocalPort();
    std::set<uint32_t> heard;
    for (const auto end = SteadyClock::now() + 5s; heard.size() < kLinks && SteadyClock::now() < end;) {
      uint8_t d[1500];
      sockaddr_in sender{};
      socklen_t sl = sizeof sender;
      const ssize_t n = recvfrom(sniffer, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&sender), &sl);
      if (n <= 0) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      EnetDatagramSeen seen;
      if (ntohs(sender.sin_port) != from || !DecodeEnetDatagram(d, static_cast<size_t>(n), &seen)) continue;
      for (const EnetCommandSeen& c : seen.commands)
        if (c.type == ENET_PROTOCOL_COMMAND_CONNECT && heard.insert(c.connectId).second)
          ids.push_back({m, c.connectId});
    }
    ASSERT_EQ(heard.size(), static_cast<size_t>(kLinks))
        << "machine " << m << ": the requests of its links on the wire";
  }
  close(sniffer);

  std::string all;
  for (const Id& i : ids) all += " " + std::to_string(i.machine) + ":" + Hex(i.id);
  // Alike: a few apart, or a few bits apart. Two random 32-bit IDs are
  // either once in about four million pairs.
  constexpr uint32_t kNear = 256;
  constexpr int kFewBits = 2;
  int alike = 0;
  std::string first;
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) {
      const uint32_t apart = std::min(ids[i].id - ids[j].id, ids[j].id - ids[i].id);
      const int bits = std::popcount(ids[i].id ^ ids[j].id);
      if (apart > kNear && bits > kFewBits) continue;
      if (alike++ == 0)
        first = "machines " + std::to_string(ids[i].machine) + " and " + std::to_string(ids[j].machine) +
                " opened links whose IDs are " + std::to_string(apart) + " apart and differ in " +
                std::to_string(bits) + " bits";
    }
  EXPECT_EQ(alike, 0) << "pairs of links whose connection IDs are alike, so that one link's tells the other's: "
                      << first << " (machine:ID" << all << ")";
}

// An ENet host of the test's own at `ip` (a machine there), with the
// checksum every copy of the game puts on its datagrams, and its port.
struct RawMachine {
  explicit RawMachine(const char* ip) {
    ENetAddress a;
    enet_address_set_host(&a, ip);
    a.port = 0;
    host = enet_host_create(&a, 1, 2, 0, 0);
    if (!host) return;
    host->checksum = enet_crc32;
    ENetAddress bound;
    if (enet_socket_get_address(host->socket, &bound) == 0) port = bound.port;
  }
  ~RawMachine() {
    if (host) enet_host_destroy(host);
  }
  RawMachine(const RawMachine&) = delete;
  RawMachine& operator=(const RawMachine&) = delete;

  // Asks for a link to 127.0.0.1:`to`, the request sent at once.
  bool Connect(int to) {
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<uint16_t>(to);
    if (!host || !enet_host_connect(host, &a, 2, 0)) return false;
    enet_host_flush(host);
    return true;
  }
  void Service() {
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0)
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }

  ENetHost* host = nullptr;
  uint16_t port = 0;
  int link = -1;  // the link the host took it on
};

// One address holds a share of the links that count (links known to come
// from the machine at that address), whatever the share is: a machine there
// that asks for link after link, each proven as the session proves them, is
// refused before it holds 16, while a machine at another address still gets
// in; once one of the first address's links is gone, it gets one again.
//
// Whether the host took a request shows without waiting out a time: a
// request from the other address sent after it is answered after it, so
// once that link is up, the one before it is up too unless it was refused.
TEST_F(EnetDefence, OneAddressHoldsNoMoreThanItsShareOfLinks) {
  auto host = MakeEnetTransport();
  ASSERT_TRUE(host && host->Listen("SHARE"));
  std::vector<std::unique_ptr<RawMachine>> first;  // at 127.0.0.2
  std::vector<std::unique_ptr<RawMachine>> other;  // at 127.0.0.3
  auto pump = [&] {
    NetTransportEvent ev;
    while (host->Poll(&ev)) {
      if (ev.kind != NetTransportEvent::kConnected) continue;
      const NetSessionInfo from = host->RemoteAddress(ev.link);
      for (auto* machines : {&first, &other})
        for (auto& m : *machines)
          if (m->port == from.port && from.address == (machines == &first ? "127.0.0.2" : "127.0.0.3"))
            m->link = ev.link;
    }
    for (auto* machines : {&first, &other})
      for (auto& m : *machines) m->Service();
  };
  auto pumpUntil = [&](const std::function<bool()>& done) {
    for (const auto end = SteadyClock::now() + 5s; !done() && SteadyClock::now() < end;) {
      pump();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };

  constexpr int kMost = 16;
  int taken = 0;
  bool refused = false;
  while (taken < kMost && !refused) {
    first.push_back(std::make_unique<RawMachine>("127.0.0.2"));
    other.push_back(std::make_unique<RawMachine>("127.0.0.3"));
    ASSERT_TRUE(first.back()->Connect(port_));
    ASSERT_TRUE(other.back()->Connect(port_));
    ASSERT_TRUE(pumpUntil([&] { return other.back()->link >= 0; }))
        << "the link from 127.0.0.3 asked for after request " << taken + 1 << " from 127.0.0.2";
    if (first.back()->link >= 0) {
      host->LinkProven(first.back()->link);
      ++taken;
      // The other address's link only showed when the request before it
      // was answered: it holds nothing.
      host->Disconnect(other.back()->link);
      other.pop_back();
    } else {
      refused = true;
      first.pop_back();
    }
  }
  ASSERT_TRUE(refused) << "one address was taken for " << taken << " links that count and refused none";
  ASSERT_GE(taken, 1);
  // The other address got in beside the refused request (the test waited
  // for it above); with one of the first address's links gone, that
  // address is taken again.
  host->Disconnect(first.front()->link);
  first.erase(first.begin());
  first.push_back(std::make_unique<RawMachine>("127.0.0.2"));
  ASSERT_TRUE(first.back()->Connect(port_));
  EXPECT_TRUE(pumpUntil([&] { return first.back()->link >= 0; }))
      << "with one of its " << taken << " links gone, the address is taken again";
}

// In a game every machine pings every other one with a packet nothing holds
// up: a datagram lost on the way holds up everything ordered after it until
// it is sent again, seconds later on a busy line, and the ping says all the
// while that the link still carries datagrams. The relay holds back every
// datagram with an ordered packet (ENet sends it again and again); the
// member's pings reach the host all the same, unsequenced on the channel of
// their own, and the ordered packet follows once the relay lets it through.
TEST_F(EnetDefence, ThePingIsNotHeldBehindALostOrderedPacket) {
  auto host = MakeEnetTransport();
  ASSERT_TRUE(host && host->Listen("PING"));
  auto member = MakeEnetTransport();
  ASSERT_TRUE(member);
  std::atomic<bool> hold{false};
  EnetRelay relay(port_, [&](EnetRelay::Direction d, const EnetDatagramSeen& s) {
    if (d == EnetRelay::kToHost && hold)
      for (const EnetCommandSeen& c : s.commands)
        if (EnetReliableSend(c)) return EnetRelay::Verdict{false, 0};
    return EnetRelay::Verdict{};
  });
  ASSERT_TRUE(relay.Start());
  LinkEnds ends(host.get(), member.get());
  ASSERT_TRUE(ends.LinkUp(relay.port()));

  constexpr uint8_t kOrdered = 0xA0, kPing = 0xB0;
  hold = true;
  const Bytes ordered = {kOrdered, 1, 2, 3};
  ASSERT_TRUE(member->Send(ends.memberLink, ordered.data(), ordered.size()));
  member->Flush();
  constexpr int kHeard = 3;
  int sent = 0;
  auto lastPing = SteadyClock::now() - 1s;
  ends.PumpUntil(
      [&] {
        if (SteadyClock::now() - lastPing >= 20ms) {
          lastPing = SteadyClock::now();
          const Bytes ping = {kPing, static_cast<uint8_t>(sent++)};
          member->SendUnordered(ends.memberLink, ping.data(), ping.size());
          member->Flush();
        }
        return ends.Got(kPing) >= kHeard;
      },
      3s);
  EXPECT_GE(ends.Got(kPing), kHeard) << "while the ordered packet waited for its resend, the host heard "
                                     << ends.Got(kPing) << " of " << sent << " pings; they went "
                                     << ListWays(HowSent(relay, kPing));
  EXPECT_EQ(ends.Got(kOrdered), 0) << "the relay held the ordered packet back";

  hold = false;
  EXPECT_TRUE(ends.PumpUntil([&] { return ends.Got(kOrdered) == 1; }, 5s))
      << "the ordered packet came once the relay let it through";
  EXPECT_FALSE(ends.lost);
  EXPECT_EQ(HowSent(relay, kPing), std::set<std::string>{"unsequenced on channel 1"})
      << "the pings travel unsequenced on a channel of their own";
  EXPECT_EQ(HowSent(relay, kOrdered), std::set<std::string>{"reliable on channel 0"});
}

// ENet's throttle drops unreliable packets as round trips grow beyond what
// they were (a busy machine, a loaded line), down to all of them: just when
// the word that a link still carries datagrams matters. Through a relay whose
// delay grows from 20 ms to over 200 each way, every ping the member sends
// reaches the host (with ENet's throttle on, about a third did).
TEST_F(EnetDefence, NoPingIsThrottledAsRoundTripsGrow) {
  auto host = MakeEnetTransport();
  ASSERT_TRUE(host && host->Listen("SLOW"));
  auto member = MakeEnetTransport();
  ASSERT_TRUE(member);
  // Each way: 20 ms from the start, then 20 ms more for every 100 ms that
  // passes (a datagram that comes later is held longer, so none overtakes
  // another).
  constexpr int kBaseMs = 20, kGrowthPerSecondMs = 200;
  std::atomic<int64_t> growingSince{-1};
  auto msNow = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
  };
  EnetRelay relay(port_, [&](EnetRelay::Direction, const EnetDatagramSeen&) {
    const int64_t since = growingSince;
    const int64_t grown = since < 0 ? 0 : (msNow() - since) * kGrowthPerSecondMs / 1000;
    return EnetRelay::Verdict{true, static_cast<int>(kBaseMs + grown)};
  });
  ASSERT_TRUE(relay.Start());
  LinkEnds ends(host.get(), member.get());
  ASSERT_TRUE(ends.LinkUp(relay.port()));

  // A game's traffic: an ordered packet and a ping every 10 ms.
  constexpr uint8_t kOrdered = 0xA1, kPing = 0xB1, kLast = 0xC1;
  growingSince = msNow();
  int sent = 0;
  auto lastSend = SteadyClock::now() - 1s;
  const auto growFor = 1000ms;
  for (const auto end = SteadyClock::now() + growFor; SteadyClock::now() < end;) {
    if (SteadyClock::now() - lastSend >= 10ms) {
      lastSend = SteadyClock::now();
      const Bytes ordered = {kOrdered, static_cast<uint8_t>(sent)};
      const Bytes ping = {kPing, static_cast<uint8_t>(sent), static_cast<uint8_t>(sent >> 8)};
      member->Send(ends.memberLink, ordered.data(), ordered.size());
      member->SendUnordered(ends.memberLink, ping.data(), ping.size());
      member->Flush();
      ++sent;
    }
    ends.Pump();
    std::this_thread::sleep_for(1ms);
  }
  // The relay keeps the order of what passes: once the last ordered packet
  // is in, every ping that went on the wire before it is in too.
  const Bytes last = {kLast};
  member->Send(ends.memberLink, last.data(), last.size());
  member->Flush();
  ASSERT_TRUE(ends.PumpUntil([&] { return ends.Got(kLast) == 1; }, 10s)) << "the last ordered packet came";
  int onTheWire = 0;
  for (const EnetRelay::Seen& s : relay.seen())
    for (const EnetCommandSeen& c : s.datagram.commands)
      onTheWire += s.direction == EnetRelay::kToHost && !c.payload.empty() && c.payload[0] == kPing;
  EXPECT_EQ(ends.Got(kPing), sent) << "of " << sent << " pings sent while round trips grew to "
                                   << 2 * (kBaseMs + kGrowthPerSecondMs * growFor.count() / 1000) << " ms, "
                                   << onTheWire << " went on the wire and " << ends.Got(kPing) << " reached the host";
  EXPECT_FALSE(ends.lost);
}

}  // namespace enet_defence
