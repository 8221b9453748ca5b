// What a neighbour on the network who sees none of the game's traffic can
// no longer do: move a link with datagrams forged in one end's name, hold an
// address's share with handshakes he finished blind, join without reading
// the host's answer, or keep a newcomer that read the host's answer to its
// search out with requests in its name. And the versions: a copy of another
// version is told so.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/registry.h"
#include "net/link_proof.h"
#include "net/net_hub.h"
#include "net/net_session.h"
#include "net/net_session_internal.h"
#include "net/search_cookie.h"
#include "tests/net/enet_test_util.h"
#include "tests/net/forged_requests.h"
#include "tests/net/join_wire.h"
#include "tests/net/search_wire.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

TEST(SearchCookie, IsAKeyedHashOfTheAskerAndTheTime) {
  // The published test vector of SipHash-2-4: key 00..0f, message 00..07.
  EXPECT_EQ(SipHash24(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, 0x0706050403020100ULL), 0x93f5f5799a932462ULL);

  const SearchCookie cookie(0x1111, 0x2222);
  const uint32_t asker = 0x0100007f, other = 0x0200007f;
  const uint32_t at = 5 * SearchCookie::kWindowMs + 123;
  const uint32_t given = cookie.For(asker, at);
  EXPECT_NE(given, 0u);
  struct Case {
    const char* what;
    uint32_t address, cookie, now;
    bool valid;
  } const cases[] = {
      {"at once", asker, given, at, true},
      {"later in its window", asker, given, at + SearchCookie::kWindowMs / 2, true},
      {"in the next window", asker, given, at + SearchCookie::kWindowMs, true},
      {"two windows on", asker, given, at + 2 * SearchCookie::kWindowMs, false},
      {"from another address", other, given, at, false},
      {"one bit off", asker, given ^ 1u, at, false},
      {"none", asker, 0, at, false},
      {"another host's", asker, SearchCookie(0x1111, 0x2223).For(asker, at), at, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cookie.Valid(c.address, c.cookie, c.now), c.valid) << c.what;
  EXPECT_NE(cookie.For(other, at), given) << "each address a cookie of its own";
}

TEST(LinkProof, ALinkIsProvenByItsOwnNonceAlone) {
  LinkProof a(1000, false), b(1000, false);
  EXPECT_NE(a.nonce(), b.nonce()) << "every link draws a nonce of its own";
  EXPECT_TRUE(a.MayGiveWay());
  EXPECT_FALSE(a.TakeEcho(b.nonce().data())) << "another link's nonce";
  LinkProof::Nonce flipped = a.nonce();
  flipped[7] ^= 0x80;
  EXPECT_FALSE(a.TakeEcho(flipped.data()));
  EXPECT_FALSE(a.proven());
  EXPECT_TRUE(a.TakeEcho(a.nonce().data()));
  EXPECT_TRUE(a.proven());
  EXPECT_FALSE(a.MayGiveWay());
  EXPECT_FALSE(LinkProof(1000, true).MayGiveWay()) << "a request vouched for does not give way";
  EXPECT_EQ(LinkProof(1000, false).Age(1250), 250u);
}

// ---------------------------------------------------------------------------
// ENet datagrams as a forger writes them.

uint16_t PeerField(int peer, int session) {
  return static_cast<uint16_t>(peer | (session << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
}

// A disconnect to peer index `peer` in session `session`, its checksum made
// with `connectId` (which a forger who sees none of the traffic can only guess).
Bytes Disconnect(int peer, int session, uint32_t connectId) {
  ENetProtocolDisconnect c{};
  c.header.command = uint8_t(int(ENET_PROTOCOL_COMMAND_DISCONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED));
  c.header.channelID = 0xFF;
  return EnetDatagram(PeerField(peer, session), false, &c, sizeof c, connectId);
}

// The acknowledgement of the answer to a request (its first reliable
// command, the verification of the connection), sent without having read it.
Bytes BlindAcknowledgement(int peer, int session, uint32_t connectId) {
  ENetProtocolAcknowledge a{};
  a.header.command = ENET_PROTOCOL_COMMAND_ACKNOWLEDGE;
  a.header.channelID = 0xFF;
  a.receivedReliableSequenceNumber = ENET_HOST_TO_NET_16(1);
  a.receivedSentTime = 0;  // long ago: never in the host's future
  return EnetDatagram(PeerField(peer, session), false, &a, sizeof a, connectId);
}

void SendFrom(int s, int port, const Bytes& d) {
  const sockaddr_in to = LoopbackAddress("127.0.0.1", port);
  sendto(s, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// A host listening on a free port of the loopback (LoopbackEnetTest).
class EnetProof : public LoopbackEnetTest {
 protected:
  // An ENet host of the test's own at `ip`, with the checksum every copy of
  // the game puts on its datagrams.
  static ENetHost* OwnHost(const char* ip) {
    ENetAddress a;
    enet_address_set_host(&a, ip);
    a.port = 0;
    ENetHost* h = enet_host_create(&a, 1, 2, 0, 0);
    if (h) h->checksum = enet_crc32;
    return h;
  }

};

// Disconnects for every peer index and session number, from the very
// address and port of the link's other end, move nothing while they carry
// a wrong connection ID in their checksum; the same with the link's own ID
// (which a forger who sees none of the traffic does not know) ends it.
TEST_F(EnetProof, ADisconnectForgedInALinksNameMovesNothing) {
  auto hostT = MakeEnetTransport();
  ASSERT_TRUE(hostT && hostT->Listen("PROOF"));
  ENetHost* client = OwnHost("127.0.0.1");
  ASSERT_NE(client, nullptr);
  ENetAddress to;
  enet_address_set_host(&to, "127.0.0.1");
  to.port = static_cast<uint16_t>(port_);
  ENetPeer* peer = enet_host_connect(client, &to, 2, 0);
  ASSERT_NE(peer, nullptr);
  int hostLink = -1, received = 0;
  bool disconnected = false, clientUp = false;
  auto service = [&](std::chrono::milliseconds d, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end && !done()) {
      ENetEvent e;
      while (enet_host_service(client, &e, 0) > 0) {
        clientUp |= e.type == ENET_EVENT_TYPE_CONNECT;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      NetTransportEvent ev;
      while (hostT->Poll(&ev)) {
        if (ev.kind == NetTransportEvent::kConnected) hostLink = ev.link;
        disconnected |= ev.kind == NetTransportEvent::kDisconnected;
        received += ev.kind == NetTransportEvent::kReceived;
      }
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  ASSERT_TRUE(service(3s, [&] { return clientUp && hostLink >= 0; }));
  auto forge = [&](uint32_t connectId) {
    for (int round = 0; round < 3; ++round)
      for (int index = 0; index < 16; ++index)
        for (int session = 0; session < 4; ++session)
          SendFrom(client->socket, port_, Disconnect(index, session, connectId));
  };
  forge(peer->connectID + 1);
  forge(0);
  service(300ms, [&] { return disconnected; });
  EXPECT_FALSE(disconnected) << "a forged disconnect ended the link";
  const uint8_t hello[] = {42};
  enet_peer_send(peer, 0, enet_packet_create(hello, sizeof hello, ENET_PACKET_FLAG_RELIABLE));
  EXPECT_TRUE(service(2s, [&] { return received > 0; })) << "the link carries on";

  forge(peer->connectID);
  EXPECT_TRUE(service(2s, [&] { return disconnected; })) << "the forgery itself is well made";
  enet_host_destroy(client);
}

// Handshakes finished blind in a machine's name (a request from its address,
// then the acknowledgement of the unseen answer to every likely peer index
// and session) hold no share of that address: twelve of them, more than an
// address may hold, and that machine's own link is taken all the same.
TEST_F(EnetProof, HandshakesFinishedBlindHoldNoShareOfTheirAddress) {
  auto hostT = MakeEnetTransport();
  ASSERT_TRUE(hostT && hostT->Listen("PROOF"));
  std::atomic<int> linked{0};
  Background polling([&] {
    NetTransportEvent ev;
    while (hostT->Poll(&ev)) linked += ev.kind == NetTransportEvent::kConnected ? 1 : 0;
    std::this_thread::sleep_for(1ms);
  });
  constexpr int kBlind = 12;
  std::vector<int> forgers;
  for (int k = 0; k < kBlind; ++k) {
    const int s = NonBlockingUdp("127.0.0.2");
    ASSERT_GE(s, 0);
    forgers.push_back(s);
    const uint32_t id = 0x5000u + static_cast<uint32_t>(k);
    SendFrom(s, port_, ConnectRequest(id));
    // The acknowledgements again and again until the link is up (an
    // acknowledgement that comes before the host has answered counts for
    // nothing), one handshake at a time: within the share of handshakes
    // under way, where the blind links themselves would fill the share of
    // links.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (linked < k + 1 && std::chrono::steady_clock::now() < end) {
      for (int index = 0; index < 16; ++index)
        for (int session = 0; session < 4; ++session) SendFrom(s, port_, BlindAcknowledgement(index, session, id));
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_EQ(linked, kBlind) << "the forger finished his handshakes blind";
  ENetHost* machine = OwnHost("127.0.0.2");
  ASSERT_NE(machine, nullptr);
  ENetAddress to;
  enet_address_set_host(&to, "127.0.0.1");
  to.port = static_cast<uint16_t>(port_);
  ASSERT_NE(enet_host_connect(machine, &to, 2, 0), nullptr);
  bool up = false;
  for (const auto end = std::chrono::steady_clock::now() + 3s; !up && std::chrono::steady_clock::now() < end;) {
    ENetEvent e;
    while (enet_host_service(machine, &e, 1) > 0) up |= e.type == ENET_EVENT_TYPE_CONNECT;
  }
  EXPECT_TRUE(up) << "the machine's own link was refused";
  polling.Stop();
  enet_host_destroy(machine);
  for (int s : forgers) close(s);
}

// A newcomer that found the host by a search carries the cookie of its
// answer in its request, and joins on its first press while requests are
// forged in its name (from its address, each from a new port, never
// finished) in bursts of four at the periods that kept it out before.
TEST_F(EnetProof, ANewcomerWithTheHostsCookieJoinsOnItsFirstPressUnderForgedRequests) {
  VirtualClock clock(1000);
  NetSession host([&](int) {
    EnetTransportOptions o;
    o.clock = &clock;
    return MakeEnetTransport(o);
  },
                  {"UDP NETWORK"});
  host.SetClock(&clock);
  ASSERT_EQ(host.SelectProvider(1, 0), kNetOk);
  ASSERT_EQ(host.CreateSession("COOKIE"), kNetOk);
  ASSERT_EQ(host.AddLocalPlayer("HOST"), 0);
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    while (!stop) {
      host.Pump();
      host.WaitForTraffic(2);
    }
  });
  // The host's clock moves on by hand: a forged request is never old
  // enough to give way to one that is not vouched for.
  RegWriteString(kRegConfig, "NETBIND", "127.0.0.2");  // the newcomer's machine
  for (const auto period : {125ms, 250ms}) {
    SCOPED_TRACE(period.count());
    RequestFlood flood("127.0.0.2", port_, 4, period);
    const auto floodIn = std::chrono::steady_clock::now() + 2s;
    while (flood.sent() < 8 && std::chrono::steady_clock::now() < floodIn) std::this_thread::sleep_for(1ms);
    ASSERT_GE(flood.sent(), 8) << "the flood is under way";
    clock.Advance(5000);  // the search's answers are rationed by the host's clock
    NetSession newcomer;
    ASSERT_EQ(newcomer.SelectProvider(1, 0), kNetOk);
    ASSERT_GE(EnumUntilFound(newcomer), 1);
    EXPECT_NE(newcomer.FoundSession(0)->cookie, 0u) << "the answer carried a cookie";
    EXPECT_EQ(newcomer.JoinSession(0), kNetOk) << "the first press";
    newcomer.Close();
    flood.Stop();
  }
  stop = true;
  pump.join();
  host.Close();
}

// ---------------------------------------------------------------------------
// The session's proof and versions over the in-memory hub.

struct HubHost {
  HubHost() : session([this](int) { return hub.MakeTransport(); }, {"TEST NETWORK"}) {
    session.SetClock(&clock);
  }
  void Open() {
    ASSERT_EQ(session.SelectProvider(1, 0), kNetOk);
    ASSERT_EQ(session.CreateSession("GAME"), kNetOk);
    ASSERT_EQ(session.AddLocalPlayer("HOST"), 0);
  }
  NetHub hub;
  VirtualClock clock{1000};
  NetSession session;
};

// What a machine that joins by hand hears back: the first packet of each
// kind on its link, and whether the link went.
struct JoinHeard {
  Bytes welcome, refuse;
  bool gone = false;
};

JoinHeard JoinWith(HubHost& h, const std::function<Bytes(const Bytes& nonce)>& join) {
  auto t = h.hub.MakeTransport();
  std::vector<NetSessionInfo> found;
  t->Discover(&found, 0);
  JoinHeard heard;
  if (found.empty()) return heard;
  const int link = t->Connect(found[0]);
  h.session.Pump();
  const Bytes packet = join(TakeProve(t.get(), link));
  t->Send(link, packet.data(), packet.size());
  for (int i = 0; i < 3; ++i) {
    h.session.Pump();
    NetTransportEvent ev;
    while (t->Poll(&ev)) {
      heard.gone |= ev.kind == NetTransportEvent::kDisconnected;
      if (ev.kind != NetTransportEvent::kReceived || ev.data.empty()) continue;
      if (ev.data[0] == netwire::kWelcome && heard.welcome.empty()) heard.welcome = ev.data;
      if (ev.data[0] == netwire::kRefuse && heard.refuse.empty()) heard.refuse = ev.data;
    }
  }
  return heard;
}

// A join counts only when it echoes the nonce the host sent on its own
// link; one of another version is told so before anything else is read.
TEST(SessionProof, AJoinCountsOnlyWithItsLinksNonce) {
  HubHost h;
  ASSERT_NO_FATAL_FAILURE(h.Open());
  Bytes otherLinks;
  {
    auto t = h.hub.MakeTransport();
    std::vector<NetSessionInfo> found;
    t->Discover(&found, 0);
    ASSERT_FALSE(found.empty());
    const int link = t->Connect(found[0]);
    h.session.Pump();
    otherLinks = TakeProve(t.get(), link);
    ASSERT_EQ(otherLinks.size(), static_cast<size_t>(netwire::kNonceSize));
  }
  struct Case {
    const char* what;
    std::function<Bytes(const Bytes&)> join;
    bool welcomed;
    int refused;  // the refusal's reason, -1 none
  } const cases[] = {
      {"its own nonce", [](const Bytes& n) { return JoinPacket(n); }, true, -1},
      {"no nonce (an older copy's join)",
       [](const Bytes&) {
         return Bytes{netwire::kJoin, netsession::kProtocolVersion & 0xFF, 0, 0, 0};
       },
       false, -1},
      {"a wrong nonce", [](const Bytes&) { return JoinPacket(Bytes(netwire::kNonceSize, 0x5A)); }, false, -1},
      {"another link's nonce", [&](const Bytes&) { return JoinPacket(otherLinks); }, false, -1},
      {"another version", [](const Bytes& n) { return JoinPacket(n, 0, netsession::kProtocolVersion + 1); }, false,
       netwire::kRefuseVersion},
      {"version 3 (before the nonce)", [](const Bytes&) { return Bytes{netwire::kJoin, 3, 0, 0, 0}; }, false,
       netwire::kRefuseVersion},
  };
  for (const Case& c : cases) {
    const JoinHeard heard = JoinWith(h, c.join);
    EXPECT_EQ(!heard.welcome.empty(), c.welcomed) << c.what;
    if (c.refused >= 0) {
      EXPECT_EQ(heard.refuse, (Bytes{netwire::kRefuse, static_cast<uint8_t>(c.refused)})) << c.what;
    } else {
      EXPECT_TRUE(heard.refuse.empty()) << c.what;
    }
    if (!c.welcomed) {
      EXPECT_TRUE(heard.gone) << c.what << ": the link is dropped";
    }
  }
}

// A joiner told that its version differs says so, not that the connection
// failed.
TEST(SessionProof, AJoinRefusedForItsVersionSaysSo) {
  NetHub hub;
  VirtualClock clock(1000);
  auto hostT = hub.MakeTransport();
  ASSERT_TRUE(hostT->Listen("NEWER"));
  NetSession client([&](int) { return hub.MakeTransport(); }, {"TEST NETWORK"});
  client.SetClock(&clock);
  client.SetWaitHook([&] {
    clock.Advance(10);
    NetTransportEvent ev;
    while (hostT->Poll(&ev)) {
      if (ev.kind == NetTransportEvent::kConnected) {
        const Bytes prove = {netwire::kProve, 1, 2, 3, 4, 5, 6, 7, 8};
        hostT->Send(ev.link, prove.data(), prove.size());
      }
      if (ev.kind == NetTransportEvent::kReceived && !ev.data.empty() && ev.data[0] == netwire::kJoin) {
        const Bytes refuse = {netwire::kRefuse, netwire::kRefuseVersion};
        hostT->Send(ev.link, refuse.data(), refuse.size());
      }
    }
  });
  ASSERT_EQ(client.SelectProvider(1, 0), kNetOk);
  ASSERT_EQ(client.EnumSessions(), 1);
  EXPECT_EQ(client.JoinSession(0), kNetErrVersion);
  EXPECT_EQ(NetErrorTextId(kNetErrVersion), 10575);
}

// A host whose answer to the search tells another version (or none: a copy
// from before versions were told) cannot be reached: the failed join says
// that the versions differ. One that told this version and does not answer
// is a lost connection, as before.
TEST_F(EnetProof, AHostOfAnotherVersionIsToldWhenTheJoinFails) {
  const int nobody = FreePortPair();  // the game port: nothing answers there
  ASSERT_NE(nobody, 0);
  const int searchPort = NonBlockingUdp("127.0.0.1", port_ + 1);
  ASSERT_GE(searchPort, 0);
  struct Case {
    const char* what;
    int version;  // -1: the answer says none
    int error;
  } const cases[] = {
      {"a newer version", netsession::kProtocolVersion + 1, kNetErrVersion},
      {"an older copy that says none", -1, kNetErrVersion},
      {"this version", netsession::kProtocolVersion, kNetErrLost},
  };
  for (const Case& c : cases) {
    VirtualClock clock(1000);
    NetSession client;
    client.SetClock(&clock);
    ASSERT_EQ(client.SelectProvider(1, 0), kNetOk);
    Background answering([&] {
      uint8_t q[128];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      if (recvfrom(searchPort, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len) > 0) {
        Bytes a = searchwire::AnswerEchoing(static_cast<uint16_t>(nobody), "HOST", 7, 0);
        if (c.version >= 0) {
          for (int b = 0; b < 4; ++b) a.push_back(0x11);  // a cookie
          a.push_back(static_cast<uint8_t>(c.version));
          a.push_back(static_cast<uint8_t>(c.version >> 8));
        }
        sendto(searchPort, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
      std::this_thread::sleep_for(1ms);
    });
    const int found = EnumUntilFound(client);
    answering.Stop();
    ASSERT_GE(found, 1) << c.what;
    client.SetWaitHook([&] { clock.Advance(100); });
    EXPECT_EQ(client.JoinSession(0), c.error) << c.what;
    client.Close();
  }
  close(searchPort);
}

}  // namespace
