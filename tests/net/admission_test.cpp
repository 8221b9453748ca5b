// Who gets into a session over real UDP on this machine: forged connection
// requests, connections that never join, a machine grabbing players' slots
// or taking other machines' players away, and questions to the search port
// that would make it a reflector. Only loopback addresses are used; the
// hostile machines speak from 127.0.0.2 and up, so that the honest ones'
// address (127.0.0.1) stays apart from theirs.
#include <enet/enet.h>
#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/lobby.h"
#include "net/net_session_internal.h"
#include "tests/net/enet_test_util.h"
#include "tests/net/forged_requests.h"
#include "tests/net/join_wire.h"
#include "tests/net/net_test_util.h"
#include "tests/support/debug_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

void SendTo(int s, int port, const Bytes& d) {
  sockaddr_in to = LoopbackAddress("127.0.0.1", port);
  sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Every datagram that reached the socket so far.
std::vector<Bytes> Drain(int s) {
  std::vector<Bytes> out;
  uint8_t buf[2048];
  for (;;) {
    ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n < 0) break;
    out.emplace_back(buf, buf + n);
  }
  return out;
}

// A hosting session over ENet whose admission limits run on a clock of the
// test's own, with its player in slot 0.
struct LoopbackHost {
  LoopbackHost() : port(FreePortPair()), store(WriteLoopbackSettings(port, true)) {
    session.SetClock(&clock);
  }
  ~LoopbackHost() {
    session.Close();
    std::filesystem::remove_all(std::filesystem::path(store).parent_path());
    RegSetStorePath("");
  }
  bool Start() {
    return port != 0 && session.SelectProvider(1, 0) == kNetOk && session.CreateSession("ADMISSION") == kNetOk &&
           session.AddLocalPlayer("HOST") == 0;
  }
  void Pump(int times = 1) {
    for (int i = 0; i < times; ++i) {
      session.Pump();
      session.WaitForTraffic(1);
    }
  }

  int port;
  std::string store;
  VirtualClock clock{1000};
  NetSession session{[this](int) {
                       EnetTransportOptions o;
                       o.clock = &clock;
                       return MakeEnetTransport(o);
                     },
                     {"UDP NETWORK"}};
};

// Runs the host's session on a thread of its own while an honest machine
// waits for its answers.
class PumpThread {
 public:
  explicit PumpThread(NetSession* s) : thread_([this, s] {
      while (!stop_) {
        s->Pump();
        s->WaitForTraffic(2);
      }
    }) {}
  ~PumpThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Searches until a session is found (a busy host answers late); false
// when none is within the cap.
bool SearchUntilFound(NetSession& client) { return EnumUntilFound(client) >= 1; }

// The session takes the network and searches until it finds the host.
bool FindsTheHost(NetSession& client) {
  return client.SelectProvider(1, 0) == kNetOk && SearchUntilFound(client);
}

// The session joins the host it found and adds its player: the slot, or -1
// when either step fails.
int JoinsWithItsPlayer(NetSession& client, const char* name) {
  return client.JoinSession(0) == kNetOk ? client.AddLocalPlayer(name) : -1;
}

// An honest machine's session finds the host, joins and adds its player:
// the slot, or -1 when any step fails.
int JoinHonestly(NetSession& client, const char* name) {
  return FindsTheHost(client) ? JoinsWithItsPlayer(client, name) : -1;
}

// A machine that speaks the session's packets by hand over its own ENet host.
class RawMachine {
 public:
  explicit RawMachine(const char* ip) {
    ENetAddress a;
    enet_address_set_host(&a, ip);
    a.port = 0;
    host_ = enet_host_create(&a, 1, 2, 0, 0);
    if (host_) host_->checksum = enet_crc32;
  }
  ~RawMachine() {
    if (host_) enet_host_destroy(host_);
  }
  bool ok() const { return host_ != nullptr; }
  // Starts a link; its request carries `mark` (a member's link, a mark).
  void Connect(int port, uint32_t mark = 0) {
    ENetAddress to;
    enet_address_set_host(&to, "127.0.0.1");
    to.port = static_cast<uint16_t>(port);
    peer_ = enet_host_connect(host_, &to, 2, mark);
  }
  // Sends what is queued without taking what came.
  void Flush() { enet_host_flush(host_); }
  void Send(const Bytes& p) {
    if (!peer_ || !connected) return;
    enet_peer_send(peer_, 0, enet_packet_create(p.data(), p.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  void Leave() {
    if (peer_ && connected) enet_peer_disconnect(peer_, 0);
    enet_host_flush(host_);
  }
  // Takes what came without waiting.
  void Service() {
    ENetEvent e;
    while (host_ && enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        disconnected = connected;
        connected = false;
      }
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
      }
    }
  }
  // Services this machine and runs `other` until `done` or the time is up.
  bool Until(const std::function<bool()>& done, const std::function<void()>& other,
             std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      other();
      Service();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // The packet of this kind that came last (empty when none).
  Bytes Last(uint8_t kind) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (!it->empty() && (*it)[0] == kind) return *it;
    return {};
  }

  // Joins the session as a machine (the welcome's machine id, -1 refused).
  int Join(LoopbackHost& host) {
    Connect(host.port);
    if (!Until([&] { return connected && !NonceOf(Last(netwire::kProve)).empty(); }, [&] { host.Pump(); }))
      return -1;
    Send(JoinPacket(NonceOf(Last(netwire::kProve))));
    if (!Until([&] { return !Last(netwire::kWelcome).empty(); }, [&] { host.Pump(); })) return -1;
    return Last(netwire::kWelcome)[1];
  }
  // Asks the host for a player's slot (-1 refused, -2 no answer).
  int Add(LoopbackHost& host, const char* name) {
    Bytes p(2 + kNetNameSize, 0);
    p[0] = netwire::kAdd;
    p[1] = ++request_;
    NetPutName(p.data() + 2, kNetNameSize, name);
    Send(p);
    auto answered = [&] {
      Bytes a = Last(netwire::kAdded);
      return a.size() == 3 && a[1] == request_;
    };
    if (!Until(answered, [&] { host.Pump(); })) return -2;
    return static_cast<int8_t>(Last(netwire::kAdded)[2]);
  }
  void App(int from, int to, const Bytes& msg) {
    Bytes p = {netwire::kApp, static_cast<uint8_t>(from), static_cast<uint8_t>(to), ++seq_, 0, 0, 0};
    p.insert(p.end(), msg.begin(), msg.end());
    Send(p);
  }

  bool connected = false;
  bool disconnected = false;
  std::vector<Bytes> received;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  uint8_t request_ = 0;
  uint8_t seq_ = 0;
};

class NetAdmission : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(enet_initialize(), 0); }
  void TearDown() override { enet_deinitialize(); }
};

// Machines that join and never bring a player: a new one every 1/perSecond
// seconds (the first `burst` at once), from the addresses in turn, each on
// its own ENet host and port, keeping its link alive for as long as the
// host keeps it. With `join` false they open their links and never even say
// who they are. Runs on a thread of its own until the end of the scope.
class PlayerlessFlood {
 public:
  PlayerlessFlood(int port, std::vector<std::string> addresses, int perSecond, int burst, bool join = true)
      : thread_([this, port, addresses = std::move(addresses), perSecond, burst, join] {
          Run(port, addresses, perSecond, burst, join);
        }) {}
  ~PlayerlessFlood() {
    stop_ = true;
    thread_.join();
  }
  int arrived() const { return arrived_; }
  // Flood machines the host holds now: welcomed (joined) or linked (join false).
  int held() const { return held_; }

 private:
  struct Machine {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool linked = false;
    bool welcomed = false;
    bool gone = false;
  };
  void Run(int port, const std::vector<std::string>& addresses, int perSecond, int burst, bool join) {
    std::vector<Machine> machines;
    const auto period = std::chrono::microseconds(1000000 / perSecond);
    auto next = std::chrono::steady_clock::now();
    int made = 0;
    while (!stop_) {
      while (made < burst || std::chrono::steady_clock::now() >= next) {
        if (made >= burst) next += period;
        ENetAddress a;
        enet_address_set_host(&a, addresses[static_cast<size_t>(made) % addresses.size()].c_str());
        a.port = 0;
        ++made;
        Machine m;
        m.host = enet_host_create(&a, 1, 2, 0, 0);
        if (!m.host) continue;
        m.host->checksum = enet_crc32;
        ENetAddress to;
        enet_address_set_host(&to, "127.0.0.1");
        to.port = static_cast<uint16_t>(port);
        m.peer = enet_host_connect(m.host, &to, 2, 0);
        machines.push_back(m);
        ++arrived_;
      }
      int held = 0;
      for (Machine& m : machines) {
        ENetEvent e;
        while (enet_host_service(m.host, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_CONNECT) {
            m.linked = true;
          } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
            m.gone = true;
          } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            const Bytes p(e.packet->data, e.packet->data + e.packet->dataLength);
            m.welcomed |= !p.empty() && p[0] == netwire::kWelcome;
            // The host's first word on the link, which the join echoes.
            if (join && !NonceOf(p).empty()) {
              const Bytes j = JoinPacket(NonceOf(p));
              enet_peer_send(m.peer, 0, enet_packet_create(j.data(), j.size(), ENET_PACKET_FLAG_RELIABLE));
            }
            enet_packet_destroy(e.packet);
          }
        }
        held += !m.gone && (join ? m.welcomed : m.linked);
      }
      held_ = held;
      std::erase_if(machines, [](const Machine& m) {
        if (m.gone) enet_host_destroy(m.host);
        return m.gone;
      });
      std::this_thread::sleep_for(2ms);
    }
    for (Machine& m : machines) enet_host_destroy(m.host);
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> arrived_{0};
  std::atomic<int> held_{0};
  std::thread thread_;
};

std::vector<std::string> LoopbackAddresses(int first, int last) {
  std::vector<std::string> out;
  for (int a = first; a <= last; ++a) out.push_back("127.0.0." + std::to_string(a));
  return out;
}

// Forged requests (each from another port, never acknowledged) hold a few
// handshakes per address, for a few seconds; a machine elsewhere joins
// while the flood goes on.
TEST_F(NetAdmission, ForgedConnectionRequestsDoNotKeepAMachineOut) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  // How many of n new forged senders get the handshake's answer.
  auto forge = [&](int n) {
    std::vector<int> senders;
    for (int i = 0; i < n; ++i) {
      senders.push_back(NonBlockingUdp("127.0.0.2"));
      SendTo(senders.back(), host.port, ConnectRequest(0x1000u + static_cast<uint32_t>(i)));
    }
    host.Pump(3);
    std::this_thread::sleep_for(20ms);
    int answered = 0;
    for (int s : senders) {
      answered += !Drain(s).empty();
      close(s);
    }
    return answered;
  };
  EXPECT_EQ(forge(16), 4);
  EXPECT_EQ(forge(8), 0) << "the address has its share of handshakes under way";
  host.clock.Advance(99);
  EXPECT_EQ(forge(8), 0) << "handshakes that may still be finishing are kept";
  host.clock.Advance(1);
  EXPECT_EQ(forge(8), 4) << "handshakes that had their round trip give way, to the share and no more";
  EXPECT_EQ(forge(8), 0);
  host.clock.Advance(3000);
  host.Pump();
  EXPECT_EQ(forge(8), 4) << "unfinished handshakes give their slots back in time";

  // Now a flood from eight addresses, new ports all the time, while an
  // honest machine joins.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    uint32_t id = 0x2000;
    while (!stop) {
      for (int a = 2; a <= 9 && !stop; ++a) {
        const std::string ip = "127.0.0." + std::to_string(a);
        for (int i = 0; i < 4; ++i) {
          int s = NonBlockingUdp(ip.c_str());
          SendTo(s, host.port, ConnectRequest(id++));
          close(s);
        }
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  int slot = -1;
  {
    PumpThread pump(&host.session);
    std::this_thread::sleep_for(50ms);  // the flood is in
    NetSession client;
    slot = JoinHonestly(client, "HONEST");
    client.Close();
  }
  stop = true;
  flood.join();
  EXPECT_EQ(slot, 1);
}

// A flood of requests that never finish, from many addresses at once, each
// sending four a second (as many as an address may have under way): a
// machine that finishes its handshake gets in during the flood, as quickly
// as without it. The host's clock stands still, so no request is ever too
// old to be dropped: from 64 addresses on they want more slots than there
// are, and only the oldest of a flooding address giving way lets the
// machine in.
TEST_F(NetAdmission, AHandshakeFloodFromManyAddressesKeepsNoMachineOut) {
  // Requests from 127.0.0.2 on, one from each address every 250 ms, each
  // from a new port; stopped at the end of the scope.
  class Flood {
   public:
    Flood(int addresses, int port)
        : thread_([this, addresses, port] {
            uint32_t id = 0x5000;
            while (!stop_) {
              for (int a = 0; a < addresses && !stop_; ++a) {
                const std::string ip = "127.0." + std::to_string(a / 250) + "." + std::to_string(2 + a % 250);
                int s = NonBlockingUdp(ip.c_str());
                if (s < 0) continue;
                SendTo(s, port, ConnectRequest(id++));
                close(s);
                ++sent_;
              }
              std::this_thread::sleep_for(250ms);
            }
          }) {}
    ~Flood() {
      stop_ = true;
      thread_.join();
    }
    int sent() const { return sent_; }

   private:
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
  };
  for (int addresses : {20, 50, 80}) {
    SCOPED_TRACE(addresses);
    LoopbackHost host;
    ASSERT_TRUE(host.Start());
    PumpThread pump(&host.session);
    Flood flood(addresses, host.port);
    // Every address has its share under way (four requests) before the
    // machine comes; a busy machine's flood thread takes longer to send them.
    const auto sharesIn = std::chrono::steady_clock::now() + 30s;
    while (flood.sent() < addresses * 4 && std::chrono::steady_clock::now() < sharesIn)
      std::this_thread::sleep_for(10ms);
    ASSERT_GE(flood.sent(), addresses * 4);
    NetSession client;
    ASSERT_TRUE(FindsTheHost(client));
    const auto began = std::chrono::steady_clock::now();
    const int slot = JoinsWithItsPlayer(client, "HONEST");
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    client.Close();
    EXPECT_EQ(slot, 1);
    EXPECT_LT(took, 2000ms);
    std::printf("handshake flood from %d addresses, 4 a second each: the machine joined in %lld ms\n", addresses,
                static_cast<long long>(took.count()));
  }
}

// Requests forged in a newcomer's name (from its address, each from a new
// port, never finished) to a member it is to link up with, as someone who
// sees none of their traffic can send them, 4 every quarter second and a
// thousand times as fast: the member's share of handshakes for that address
// is full of forged ones all along, and the newcomer links up with it all
// the same, at once.
TEST_F(NetAdmission, RequestsForgedInANewcomersNameDoNotKeepItsLinkOut) {
  struct Rate {
    const char* name;
    int burst;
    std::chrono::microseconds period;
  };
  for (const Rate& rate : {Rate{"4 every 250 ms", 4, 250ms}, Rate{"4 every ms", 4, 1ms}}) {
    SCOPED_TRACE(rate.name);
    DebugCapture log;
    LoopbackHost host;
    ASSERT_TRUE(host.Start());
    PumpThread hostPump(&host.session);
    NetSession member, newcomer;
    ASSERT_EQ(JoinHonestly(member, "MEMBER"), 1);
    const int memberPort = member.transport()->LocalPort();
    ASSERT_NE(memberPort, 0);
    RequestFlood flood("127.0.0.2", memberPort, rate.burst, rate.period);
    int slot = -1;
    std::chrono::milliseconds took{};
    {
      PumpThread memberPump(&member);
      const auto floodIn = std::chrono::steady_clock::now() + 2s;
      while (flood.sent() < 2 * rate.burst && std::chrono::steady_clock::now() < floodIn)
        std::this_thread::sleep_for(1ms);
      ASSERT_GE(flood.sent(), 2 * rate.burst) << "the flood is under way";
      RegWriteString(kRegConfig, "NETBIND", "127.0.0.2");  // the newcomer's machine
      slot = JoinHonestly(newcomer, "NEWCOMER");
      const auto began = std::chrono::steady_clock::now();
      while (slot >= 0 && newcomer.LinkedMachines() < 2 && std::chrono::steady_clock::now() - began < 5s) {
        newcomer.Pump();
        newcomer.WaitForTraffic(2);
      }
      took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    }
    // The member counts the link once the newcomer's hello has come, which
    // can be a moment after the newcomer counts it.
    const auto settle = std::chrono::steady_clock::now() + 2s;
    while (newcomer.LinkedMachines() == 2 && member.LinkedMachines() < 2 && std::chrono::steady_clock::now() < settle) {
      member.Pump();
      newcomer.Pump();
      member.WaitForTraffic(2);
    }
    flood.Stop();
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(newcomer.LinkedMachines(), 2) << "the newcomer never linked up with the member";
    EXPECT_EQ(member.LinkedMachines(), 2);
    EXPECT_FALSE(log.Mentions("refused as machine"));
    std::printf("requests forged in the newcomer's name, %s (%d sent): linked up with the member in %lld ms\n",
                rate.name, flood.sent(), static_cast<long long>(took.count()));
    newcomer.Close();
    member.Close();
  }
}

// A member's request that carries the mark the member it goes to expects is
// kept until its handshake finishes, however long the member takes to
// acknowledge the answer (here three times as long as a request without a
// mark is kept under a flood) and however many requests come in its name
// meanwhile (4 a millisecond).
TEST_F(NetAdmission, AMarkedRequestIsKeptUntilItsHandshakeFinishes) {
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const std::string store = WriteLoopbackSettings(port, false);
  constexpr uint32_t kMark = 0x5EEDC0DEu;
  auto member = MakeEnetTransport();
  ASSERT_TRUE(member && member->Listen("MEMBER"));
  member->ExpectMember(kMark);
  std::atomic<int> linked{0};
  Background polling([&] {
    NetTransportEvent ev;
    while (member->Poll(&ev)) linked += ev.kind == NetTransportEvent::kConnected ? 1 : 0;
    std::this_thread::sleep_for(1ms);
  });
  RequestFlood flood("127.0.0.2", port, 4, 1ms);
  RawMachine newcomer("127.0.0.2");
  ASSERT_TRUE(newcomer.ok());
  ASSERT_TRUE(newcomer.Until([&] { return flood.sent() >= 400; }, [] {}));  // the share is full of forged ones
  newcomer.Connect(port, kMark);
  newcomer.Flush();
  std::this_thread::sleep_for(300ms);  // a slow machine: the answer waits unread
  const int forgedMeanwhile = flood.sent();
  EXPECT_TRUE(newcomer.Until([&] { return linked > 0; }, [] {}, 2000ms))
      << "the member's request gave way to forged ones (" << forgedMeanwhile << " sent)";
  EXPECT_TRUE(newcomer.connected);
  flood.Stop();
  polling.Stop();
  member.reset();
  std::filesystem::remove_all(std::filesystem::path(store).parent_path());
  RegSetStorePath("");
}

// A machine that joins and brings no player learns nobody's address and
// none of the players' messages (the start's records), and is taken out as
// soon as the game starts (its time to bring one is the lobby's business).
TEST_F(NetAdmission, AMachineWithoutAPlayerLearnsNothingAndIsTakenOut) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  NetSession member;
  {
    PumpThread pump(&host.session);
    ASSERT_EQ(JoinHonestly(member, "MEMBER"), 1);
  }
  RawMachine idle("127.0.0.2");
  ASSERT_TRUE(idle.ok());
  ASSERT_GE(idle.Join(host), 0);
  auto both = [&] {
    host.Pump();
    member.Pump();
  };
  LobbyStartMessage start;
  start.seed = 777;
  for (int i = 0; i < kMaxPlayers; ++i) InitPlayerRecord(&start.players[i], i);
  uint8_t wire[kLobbyStartSize];
  EncodeLobbyStart(start, wire);
  ASSERT_TRUE(host.session.Send(0, kNetToAllButSelf, wire, sizeof wire));
  bool memberStarted = false;
  idle.Until([&] { return memberStarted; },
             [&] {
               both();
               NetMessage m;
               while (member.TakeQueued(&m)) memberStarted |= !m.data.empty() && m.data[0] == kMsgLobbyStart;
             });
  ASSERT_TRUE(memberStarted);
  idle.Until([] { return false; }, both, 100ms);
  EXPECT_TRUE(idle.Last(netwire::kMember).empty()) << "it learnt where a member takes links";
  EXPECT_TRUE(idle.Last(netwire::kApp).empty()) << "it heard the players' messages";
  EXPECT_TRUE(idle.connected);

  host.session.EnableNewPlayers(0);  // the game has started
  EXPECT_TRUE(idle.Until([&] { return idle.disconnected; }, both));
  EXPECT_FALSE(idle.Last(netwire::kRemoved).empty()) << "it is told why";
  EXPECT_EQ(host.session.LinkedMachines(), 1);
  EXPECT_EQ(member.LinkedMachines(), 1);
  EXPECT_EQ(host.session.GetSlotState(1), kSlotRemote);
  member.Close();
}

// Connections that never join are dropped after the join window, however
// busily they ping; until they show whose they are they hold no share of
// their address (more of them than an address may hold get in, and keep
// nobody out), and a joined machine is not touched by the window.
TEST_F(NetAdmission, ConnectionsThatNeverJoinAreDroppedWhateverTheySend) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  RawMachine member("127.0.0.1");
  ASSERT_GE(member.Join(host), 0);
  std::vector<std::unique_ptr<RawMachine>> idle;
  for (int i = 0; i < 12; ++i) {
    idle.push_back(std::make_unique<RawMachine>("127.0.0.2"));
    ASSERT_TRUE(idle.back()->ok());
    idle.back()->Connect(host.port);
  }
  auto connected = [&] {
    int n = 0;
    for (auto& m : idle) n += m->connected;
    return n;
  };
  auto serviceAll = [&] {
    host.Pump();
    member.Service();
    for (auto& m : idle) {
      m->Service();
      m->Send({netwire::kPing});
    }
  };
  EXPECT_TRUE(idle[0]->Until([&] { return connected() == 12; }, serviceAll, 4000ms))
      << connected() << " of 12 got in: links that show nothing took a share of their address";
  // The host's side of the last handshakes finishes a round trip later.
  idle[0]->Until([] { return false; }, serviceAll, 300ms);

  host.clock.Advance(4900);
  idle[0]->Until([] { return false; }, serviceAll, 100ms);
  EXPECT_EQ(connected(), 12) << "still within the join window";
  host.clock.Advance(200);
  auto allDropped = [&] {
    for (auto& m : idle)
      if (m->connected) return false;
    return true;
  };
  EXPECT_TRUE(idle[0]->Until(allDropped, serviceAll, 2000ms)) << connected() << " of 12 still linked";
  EXPECT_TRUE(member.connected);
  EXPECT_FALSE(member.disconnected);
}

// A joined machine gets two players at most, however it asks, and the rest
// of the slots stay for the others.
TEST_F(NetAdmission, AMachineTakesNoMoreThanItsTwoPlayers) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  RawMachine grabber("127.0.0.1");
  const int id = grabber.Join(host);
  ASSERT_GE(id, 0);
  EXPECT_EQ(grabber.Add(host, "GRAB1"), 1);
  EXPECT_EQ(grabber.Add(host, "GRAB2"), 2);
  EXPECT_EQ(grabber.Add(host, "GRAB3"), -1);
  EXPECT_EQ(grabber.Add(host, "GRAB4"), -1);
  // Nor by telling of a player of its own that nobody gave a slot.
  Bytes claim(4 + kNetNameSize, 0);
  claim[0] = netwire::kPlayer;
  claim[1] = 3;
  claim[3] = static_cast<uint8_t>(id);
  NetPutName(claim.data() + 4, kNetNameSize, "GRAB5");
  grabber.Send(claim);
  grabber.Until([] { return false; }, [&] { host.Pump(); }, 100ms);
  EXPECT_EQ(host.session.GetSlotState(3), kSlotFree);
  EXPECT_EQ(host.session.PlayerCount(), 3);

  int slot = -1;
  {
    PumpThread pump(&host.session);
    std::thread keep([&] {
      for (int i = 0; i < 200; ++i) {
        grabber.Service();
        std::this_thread::sleep_for(5ms);
      }
    });
    NetSession client;
    slot = JoinHonestly(client, "HONEST");
    client.Close();
    keep.join();
  }
  EXPECT_EQ(slot, 3);
}

// A machine speaks for its own players only. One without players takes no
// one away, nor makes the host believe itself dropped when it leaves; one
// with a player whose players never voted cannot either. A drop vote counts
// only during a game: in the lobby a vote and a cut leave the host's lobby
// open. And the host is dropped by the others' agreement, never by one
// machine's vote: during a game it takes such a machine for gone.
TEST_F(NetAdmission, NoMachineRemovesAnothersPlayersOrShutsTheLobby) {
  struct Case {
    const char* name;
    bool withPlayer;
    bool voted;
    bool inGame;
    bool hostDropped;
  };
  const Case cases[] = {
      {"no players", false, false, false, false},
      {"a player who never voted", true, false, false, false},
      {"a player who voted in the lobby", true, true, false, false},
      {"a vote of one during a game", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHost host;
    ASSERT_TRUE(host.Start());
    host.session.SetGameRunning(c.inGame);
    PlayerRecord players[kMaxPlayers] = {};
    int32_t local[3] = {0, -1, 0};
    int32_t mode = 2, event = 1, training = 0;
    LobbyContext ctx{&host.session, players, local, &mode, &event, &training};
    NetLobby lobby(ctx);
    lobby.SetOwnSlot(0);

    RawMachine rogue("127.0.0.1");
    const int id = rogue.Join(host);
    ASSERT_GE(id, 0);
    int own = -1;
    if (c.withPlayer) {
      own = rogue.Add(host, "ROGUE");
      ASSERT_EQ(own, 1);
    }
    rogue.Send({netwire::kLeft, 0});
    rogue.Send({netwire::kLeft, 2});
    rogue.Send({netwire::kGone, 0});
    if (c.voted) {
      Bytes vote(kMsgShortSize, 0);
      NetPutHeader(vote.data(), kMsgDropVote, kMsgShortSize);
      vote[4] = 1;
      rogue.App(own, kNetToAll, vote);
    }
    rogue.Send({netwire::kCut});
    rogue.Until([] { return false; }, [&] { host.Pump(); }, 100ms);
    EXPECT_EQ(host.session.GetSlotState(0), kSlotLocal);
    EXPECT_FALSE(lobby.Poll().hostLeft);

    rogue.Leave();
    bool hostLeft = false;
    rogue.Until([&] { return host.session.GetSlotState(1) == kSlotFree && host.session.LinkedMachines() == 0; },
                [&] {
                  host.Pump();
                  hostLeft |= lobby.Poll().hostLeft;
                });
    hostLeft |= lobby.Poll().hostLeft;
    EXPECT_EQ(hostLeft, c.hostDropped);
    if (!c.hostDropped) {
      EXPECT_EQ(host.session.GetSlotState(0), kSlotLocal);
      EXPECT_EQ(host.session.PlayerCount(), 1);
    }
  }
}

// A join that ran out of time (the host was busy) spoils no later one: the
// host's late answers to the old attempt must not reach the new one, and
// the same copy joins at once when it tries again.
TEST_F(NetAdmission, AJoinAfterAFailedJoinSucceeds) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  NetSession client;  // the game's own: ENet on the real clock
  ASSERT_EQ(client.SelectProvider(1, 0), kNetOk);
  {
    PumpThread answering(&host.session);
    ASSERT_TRUE(SearchUntilFound(client));
  }
  // The host looks at nothing while the first attempt waits for it.
  EXPECT_NE(client.JoinSession(0), kNetOk);
  EXPECT_EQ(client.MachineId(), -1);
  PumpThread answering(&host.session);
  ASSERT_EQ(client.JoinSession(0), kNetOk);
  EXPECT_EQ(client.AddLocalPlayer("LATE"), 1);
  client.Close();
}

// The search port answers only a question at least as long as its answer,
// so that a forged sender gets no more than it sent, and at a bounded rate
// per address and in all.
TEST_F(NetAdmission, SearchPortIsNoReflector) {
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const std::string store = WriteLoopbackSettings(port, true);
  VirtualClock clock(1000);
  EnetTransportOptions options;
  options.clock = &clock;
  auto host = MakeEnetTransport(options);
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->Listen("FIFTEEN CHARS!!"));  // the longest answer: 22 bytes
  auto poll = [&] {
    NetTransportEvent ev;
    for (int i = 0; i < 8; ++i) {
      while (host->Poll(&ev)) {
      }
    }
    std::this_thread::sleep_for(10ms);
  };
  auto question = [](size_t size, const char* tag = "KLQ1") {
    Bytes q(size, 0);
    std::memcpy(q.data(), tag, std::min<size_t>(4, size));
    return q;
  };
  int asker = NonBlockingUdp("127.0.0.1");
  ASSERT_GE(asker, 0);
  struct Case {
    Bytes query;
    bool answered;
  };
  const Case cases[] = {
      {question(4), false},  {question(21), false}, {question(22), true},  {question(40), true},
      {question(22, "KLQ2"), false}, {Bytes(22, 0), false}, {question(1000), false},
      {question(2), false},
  };
  for (const Case& c : cases) {
    SendTo(asker, port + 1, c.query);
    poll();
    std::vector<Bytes> answers = Drain(asker);
    EXPECT_EQ(answers.size(), c.answered ? 1u : 0u) << c.query.size() << " bytes";
    for (const Bytes& a : answers) EXPECT_LE(a.size(), c.query.size());
  }

  // The rate: a burst of eight per address, then four a second.
  auto ask = [&](int s, int n) {
    for (int i = 0; i < n; ++i) SendTo(s, port + 1, question(22));
    poll();
    return static_cast<int>(Drain(s).size());
  };
  clock.Advance(10000);
  EXPECT_EQ(ask(asker, 40), 8);
  EXPECT_EQ(ask(asker, 40), 0);
  clock.Advance(1000);
  EXPECT_EQ(ask(asker, 40), 4);
  // In all: 32 at once, from however many addresses.
  clock.Advance(10000);
  int total = 0;
  std::vector<int> others;
  for (int a = 2; a <= 9; ++a) {
    others.push_back(NonBlockingUdp(("127.0.0." + std::to_string(a)).c_str()));
    total += ask(others.back(), 8);
  }
  EXPECT_EQ(total, 32);
  EXPECT_EQ(ask(asker, 8), 0);
  for (int s : others) close(s);
  close(asker);

  // An honest search still finds the session.
  clock.Advance(10000);
  std::atomic<bool> stop{false};
  std::thread serve([&] {
    while (!stop) poll();
  });
  auto seeker = MakeEnetTransport();
  std::vector<NetSessionInfo> found = DiscoverUntilFound(*seeker);
  stop = true;
  serve.join();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "FIFTEEN CHARS!!");
  seeker.reset();
  host.reset();
  std::filesystem::remove_all(std::filesystem::path(store).parent_path());
  RegSetStorePath("");
}

// Many addresses asking far beyond their share, all the time, share the
// rate among themselves in turn; a searcher who asks as the session list
// does (one question, and another a second later), after them, is answered
// at once every time. Nobody gets more than the budgets allow, and no
// answer is longer than its question.
TEST_F(NetAdmission, ASearchFloodFromManyAddressesStarvesNoSearcher) {
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const std::string store = WriteLoopbackSettings(port, true);
  VirtualClock clock(1000);
  EnetTransportOptions options;
  options.clock = &clock;
  auto host = MakeEnetTransport(options);
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->Listen("FIFTEEN CHARS!!"));
  const Bytes question = [] {
    Bytes q(22, 0);
    std::memcpy(q.data(), "KLQ1", 4);
    return q;
  }();
  constexpr int kFlooders = 16, kSteps = 100, kStepMs = 50, kEvery = 20;
  std::vector<int> flooders;
  for (int a = 0; a < kFlooders; ++a) {
    flooders.push_back(NonBlockingUdp(("127.0.0." + std::to_string(a + 2)).c_str()));
    ASSERT_GE(flooders.back(), 0);
  }
  const int honest = NonBlockingUdp("127.0.0.1");
  ASSERT_GE(honest, 0);
  std::vector<int> floodAnswers(kFlooders, 0);
  int asked = 0, answered = 0, total = 0, askedAt = 0, longestWait = 0;
  for (int step = 0; step < kSteps; ++step) {
    clock.Advance(kStepMs);
    for (int f : flooders)
      for (int k = 0; k < 4; ++k) SendTo(f, port + 1, question);  // 80 a second each
    if (step % kEvery == 0) {
      SendTo(honest, port + 1, question);
      ++asked;
      askedAt = step;
    }
    std::this_thread::sleep_for(2ms);  // every datagram in before the host looks
    NetTransportEvent ev;
    for (int i = 0; i < 8; ++i) {
      while (host->Poll(&ev)) {
      }
    }
    std::this_thread::sleep_for(2ms);
    for (int a = 0; a < kFlooders; ++a) {
      for (const Bytes& b : Drain(flooders[a])) {
        EXPECT_LE(b.size(), question.size());
        ++floodAnswers[a];
      }
    }
    for (const Bytes& b : Drain(honest)) {
      EXPECT_LE(b.size(), question.size());
      ++answered;
      longestWait = std::max(longestWait, step - askedAt);
    }
  }
  EXPECT_EQ(answered, asked) << "the honest searcher was starved";
  EXPECT_LE(longestWait, 1) << "steps of " << kStepMs << " ms";
  const double seconds = kSteps * kStepMs / 1000.0;
  for (int n : floodAnswers) {
    total += n;
    EXPECT_LE(n, 8 + 4 * seconds);  // an address's burst and rate
  }
  total += answered;
  EXPECT_LE(total, 32 + 32 * seconds);  // the rate in all
  EXPECT_GE(total, 32 * seconds);        // and the flood had it spent
  // Round the addresses: each flooder had as many answers as another, give or take one.
  const auto [least, most] = std::minmax_element(floodAnswers.begin(), floodAnswers.end());
  EXPECT_LE(*most - *least, 1) << "the flooding addresses were not answered in turn";
  for (int f : flooders) close(f);
  close(honest);
  host.reset();
  std::filesystem::remove_all(std::filesystem::path(store).parent_path());
  RegSetStorePath("");
}

// Machines that join and never bring a player, arriving at 5, 10 or 20 a
// second from many addresses or from two, on top of a first wave that takes
// every machine number at once: a machine whose player comes along gets into
// the lobby within 5 s all the same. The host's clock stands still, so no
// machine of the flood ever runs out of its time to bring a player: only
// one giving way lets the player in. From two addresses the flood holds a
// few numbers only, and the player finds one free. Links that never join,
// a first wave of them more than the host takes, do not keep him out either.
struct FloodCase {
  const char* name;
  std::vector<std::string> addresses;  // none: no flood
  int perSecond;
  bool join = true;
};

void JoinDuringFloods(const std::vector<FloodCase>& cases) {
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHost host;
    ASSERT_TRUE(host.Start());
    PumpThread pump(&host.session);
    NetSession client;
    ASSERT_TRUE(FindsTheHost(client));
    std::optional<PlayerlessFlood> flood;
    if (!c.addresses.empty()) flood.emplace(host.port, c.addresses, c.perSecond, c.join ? 15 : 40, c.join);
    // The first wave and half a second of the flood are in before the player
    // comes; a busy machine's flood thread takes longer to send them.
    const int floodIn = 15 + c.perSecond / 2;
    const auto floodBy = std::chrono::steady_clock::now() + 30s;
    while (flood && flood->arrived() < floodIn && std::chrono::steady_clock::now() < floodBy)
      std::this_thread::sleep_for(10ms);
    const int held = flood ? flood->held() : 0;
    const auto began = std::chrono::steady_clock::now();
    const int slot = JoinsWithItsPlayer(client, "HONEST");
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_EQ(slot, 1);
    EXPECT_LT(took, 5000ms);
    if (c.addresses.size() <= 2 && c.join) {
      EXPECT_LE(held, 3 * static_cast<int>(c.addresses.size())) << "machines without a player from one address";
    }
    if (flood) {
      EXPECT_GE(flood->arrived(), floodIn);
    }
    std::printf("%s: the player got into the lobby in %.1f ms (flood machines held: %d)\n", c.name,
                static_cast<double>(took.count()) / 1000.0, held);
    client.Close();
  }
}

TEST_F(NetAdmission, APlayerGetsInWhileMachinesWithoutPlayersFloodFromManyAddresses) {
  const std::vector<std::string> many = LoopbackAddresses(2, 60);
  JoinDuringFloods({{"no flood", {}, 0},
                    {"59 addresses, 5 a second", many, 5},
                    {"59 addresses, 10 a second", many, 10},
                    {"59 addresses, 20 a second", many, 20},
                    {"59 addresses, 20 links a second that never join", many, 20, false}});
}

TEST_F(NetAdmission, APlayerGetsInWhileMachinesWithoutPlayersFloodFromTwoAddresses) {
  const std::vector<std::string> two = LoopbackAddresses(2, 3);
  JoinDuringFloods({{"2 addresses, 5 a second", two, 5},
                    {"2 addresses, 10 a second", two, 10},
                    {"2 addresses, 20 a second", two, 20}});
}

// A person still typing his name (his machine joined, his player not yet
// there) keeps his place while machines without a player flood in; a
// machine that brings its player gets in meanwhile, one of the flood making
// room for it, and then the person brings his.
TEST_F(NetAdmission, APersonTypingHisNameKeepsHisPlaceInAFlood) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  PumpThread pump(&host.session);
  NetSession typing;
  ASSERT_TRUE(FindsTheHost(typing));
  ASSERT_EQ(typing.JoinSession(0), kNetOk);
  ASSERT_GE(typing.MachineId(), 0);
  // His machine keeps its link alive while he types.
  auto typeFor = [&](std::chrono::milliseconds how) {
    const auto end = std::chrono::steady_clock::now() + how;
    while (std::chrono::steady_clock::now() < end) {
      typing.Pump();
      typing.WaitForTraffic(5);
    }
  };
  PlayerlessFlood flood(host.port, LoopbackAddresses(2, 60), 20, 15);
  typeFor(1000ms);
  EXPECT_GE(flood.held(), 13) << "the flood has every other number";
  NetSession player;
  EXPECT_EQ(JoinHonestly(player, "PLAYER"), 1);
  typeFor(500ms);
  EXPECT_FALSE(typing.WasRemoved());
  EXPECT_FALSE(typing.HostLost());
  EXPECT_EQ(typing.AddLocalPlayer("TYPIST"), 2);
  player.Close();
  typing.Close();
}

// In the lobby a machine that brought a player and let him go is no person
// typing his name: it is taken out at once (told why), and its number is
// free again.
TEST_F(NetAdmission, AMachineThatLetsItsPlayerGoInTheLobbyIsTakenOut) {
  LoopbackHost host;
  ASSERT_TRUE(host.Start());
  RawMachine fickle("127.0.0.2");
  ASSERT_TRUE(fickle.ok());
  ASSERT_GE(fickle.Join(host), 0);
  ASSERT_EQ(fickle.Add(host, "FICKLE"), 1);
  fickle.Send({netwire::kLeft, 1});
  EXPECT_TRUE(fickle.Until([&] { return fickle.disconnected; }, [&] { host.Pump(); }));
  EXPECT_FALSE(fickle.Last(netwire::kRemoved).empty()) << "it is told why";
  EXPECT_EQ(host.session.LinkedMachines(), 0);
  EXPECT_EQ(host.session.GetSlotState(1), kSlotFree);
}

}  // namespace
