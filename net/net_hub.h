#pragma once
// An in-memory network for tests and benchmarks: several sessions in one
// process talk through a hub that can lose, delay, duplicate and reorder
// packets, and can cut a machine off, all reproducibly from a seed.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/net_transport.h"

class NetHub {
 public:
  struct Faults {
    int dropPercent = 0;     // a packet is lost
    int dupPercent = 0;      // a packet arrives twice
    int delayPercent = 0;    // a packet is held back for 1..maxDelay ticks
    int maxDelay = 0;
    int reorderPercent = 0;  // a packet overtakes the one queued before it
    // Which packets the faults above may hit (all when empty). Receives the
    // sending and receiving machine (EndpointOf) and the packet as the
    // session puts it on the wire.
    std::function<bool(int from, int to, const std::vector<uint8_t>&)> applies;
  };

  explicit NetHub(uint32_t seed = 1) : seed_(seed ? seed : 1) {}
  void SetFaults(const Faults& f) { faults_ = f; }
  const Faults& faults() const { return faults_; }

  // A transport for one machine on this hub. Every such machine is at the
  // address "hub", its port the hub's number for it.
  std::unique_ptr<NetTransport> MakeTransport();

  // Computers with addresses of their own (dotted, besides loopback), for
  // tests where each machine sees the others at different addresses; the
  // computer's number. Transports made on computers reach each other as over
  // real networks: an address of another computer on a network (the first
  // three numbers) that the dialling computer has an address on too, seen
  // there as from that address; one on the same computer at loopback (any
  // 127.x.x.x) or at one of its addresses, seen there as from the address
  // dialled. A transport's port is the hub's number for it; a search finds a
  // host at every address the searcher reaches it by, one answer each.
  int AddComputer(std::vector<std::string> addresses);
  // A transport for one machine (a copy of the game) on computer `computer`.
  std::unique_ptr<NetTransport> MakeTransport(int computer);
  // A link from `from` (a transport of this hub) that the other end sees
  // as coming from `as`:`asPort`, as a forger's that makes its datagrams
  // look like another machine's and completes the handshake blind; the link
  // id at `from`, or -1.
  int ConnectAs(NetTransport* from, const NetSessionInfo& to, const std::string& as, uint16_t asPort);

  // Moves time on by one tick: delayed packets come closer to delivery.
  void Tick();
  // Cuts a machine off: its links go dead at once on both sides (as a
  // timeout would do), and it can no longer send or receive.
  void CutOff(NetTransport* machine);
  // Ends the links between two machines (EndpointOf) at `a`'s end, as a
  // transport does that timed a link out: `a` is told, and nothing crosses
  // them any more; with `bothEnds` the other end is told too, as of a
  // disconnect that reached it.
  void EndLinks(int a, int b, bool bothEnds);
  // The hub's number for a machine, -1 when it is not on this hub.
  int EndpointOf(const NetTransport* machine) const;
  // Delivers every held packet now.
  void FlushDelayed();
  // Holds back every packet between two machines (EndpointOf), both ways,
  // until Release: a network that lets them reach everybody but each other
  // for a while. The packets come in their order once released.
  void HoldBetween(int a, int b);
  // Holds back only their ordered packets, as a reliable transport does
  // behind a lost one that it has yet to resend, while the unordered ones
  // still come through.
  void HoldOrderedBetween(int a, int b);
  void Release();

  // Number of packets that went through, were lost, were duplicated.
  int sent() const { return sent_; }
  int dropped() const { return dropped_; }
  int duplicated() const { return duplicated_; }

 private:
  friend class HubTransport;
  struct Endpoint;
  struct Packet {
    int toEndpoint;
    int link;  // link id at the receiver
    std::vector<uint8_t> data;
    int delay;
  };
  struct LinkEnd {
    int peerEndpoint;
    int peerLink;
    bool alive;
    std::string remoteAddress;  // where the other end is, as this end sees it
    uint16_t remotePort;
  };
  struct Endpoint {
    class HubTransport* owner = nullptr;
    int computer = -1;  // -1: at "hub"
    bool cut = false;
    std::string listening;  // session name, empty when not a host
    std::map<int, LinkEnd> links;
    int nextLink = 0;
    std::deque<NetTransportEvent> inbox;
  };

  uint32_t Next();
  bool Roll(int percent) { return percent > 0 && static_cast<int>(Next() % 100) < percent; }
  void Post(int fromEndpoint, int link, const uint8_t* data, size_t size, bool ordered = true);
  void Deliver(Packet&& p);
  int AddEndpoint(class HubTransport* t, int computer);
  // The address that computer `from` reaches computer `to`'s address `at`
  // by ("" when it cannot), as `to` sees it.
  std::string SourceAddress(int from, int to, const std::string& at) const;
  // The computer at an address, as seen from computer `from` (-1 none).
  int ComputerAt(int from, const std::string& address) const;
  void RemoveEndpoint(int ep);

  uint32_t seed_;
  Faults faults_;
  std::vector<Endpoint> endpoints_;
  std::vector<std::vector<std::string>> computers_;
  std::vector<Packet> inFlight_;
  int holdA_ = -1, holdB_ = -1;
  bool holdOrderedOnly_ = false;
  std::vector<Packet> held_;
  int sent_ = 0, dropped_ = 0, duplicated_ = 0;
};
