#pragma once
// The network session: every game runs through it, also one on a single
// machine (the local loopback, provider 0). It keeps 16 player slots (free,
// local, remote), of which players take slots 0..3; it carries the game's
// messages to one slot, to all (kNetToAll, the sender too) or to all but the
// sender (kNetToAllButSelf), in order per sender; it keeps a receive queue
// and a separate chat queue, and it tells the game about players who join or
// leave through session messages (types 0..3, sender kNetSystemSender).
//
// Between machines the session is a mesh: every machine holds a link to
// every other, so that a machine's loss removes that machine's players only.
// The host (the machine that made the session, later the one with the lowest
// remaining player slot) admits new machines and tells everybody where they
// take links; the newcomer links up to each of them.
//
// A link between members is taken by proof, not by where it comes from: a
// copy on the host's machine is seen at one address and dials the others
// from another, and a machine on two networks is seen at a different
// address by each. For every pair of members the host draws a random word
// and tells it to both with its word on the other; the newcomer's first
// packet on its link presents it, and the other end takes the link as that
// machine only when the word matches (a third machine that knows every
// address and port, but not the word, is refused). The host announces a
// member it sees at one of its own addresses (a copy on its own machine,
// maybe at loopback) as such: a machine elsewhere dials it at the address by
// which that machine reaches the host, with the member's own port, and
// between copies on one machine loopback stays loopback.
//
// A machine the others stop hearing (its links cut, closed, or silent past
// the timeout) leaves the session only once every remaining machine has lost
// it: each machine that loses it hands the others the last messages it had
// from it and says so. So every remaining machine delivers the same messages
// of the departed machine, then its players' "left" message; one machine's
// view never removes a machine that the others still hear.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "net/link_proof.h"
#include "net/net_message.h"
#include "net/net_transport.h"

class Clock;

// Packets between sessions on a link: u8 kind, then the kind's fields. Public
// for tests that play a hostile machine.
namespace netwire {
enum Kind : uint8_t {
  kJoin = 1,     // u16 version, u16 port this machine takes links on, nonce[8] as the host's
                 // kProve gave it; from a machine that brings its player with it, then u8
                 // request and name[16] as in kAdd
  kWelcome = 2,  // u8 the joiner's machine id, u8 the host's machine id, i8 host slot
  kRefuse = 3,   // u8 reason (kRefuseNo, kRefuseVersion, or kRefuseUntilPlayer and i8 host slot)
  kAdd = 4,      // u8 request, name[16]
  kAdded = 5,    // u8 request, i8 slot
  kPlayer = 6,   // i8 slot, u8 flags (1 host player, 2 already there), u8 machine id, name[16]
  kLeft = 7,     // i8 slot: the sender's own player left
  kMember = 8,   // u8 machine id, u8 flags (1 link up to it; 2 the host sees it at one of
                 // the host's own addresses), u16 port, word[8], address[64]: the word
                 // this machine presents on its link to it (1), or that its link presents
  kApp = 9,      // i8 from, i8 to, u32 sequence number of the sender's messages, message
  kPing = 10,
  kBye = 11,
  kHello = 12,   // u8 the sender's machine id, word[8] as the host's kMember on the receiver
                 // gave it: the first packet on a link between members
  kRelay = 13,   // u8 origin machine id, i8 from, i8 to, u32 sequence, message: a copy of a
                 // message of a machine the sender lost
  kGone = 14,    // u8 machine id, then the sender's copies of that machine's last messages,
                 // each u8 from, i8 to, u32 sequence, u16 size, message: the sender no
                 // longer hears that machine (said again until that machine has left)
  kCut = 15,     // the players agreed to drop the receiver; the sender cuts its link
  kRemoved = 16,  // u8 machine id, u8 the machine it could not reach (kNoMachine: none): the host
                  // took that machine out of the game; from the host, and passed on to the
                  // machine taken out by the others (it may no longer hear the host)
  kLinks = 17,    // u16 the machines (bits) the sender holds a link to, u16 those it hears: a
                  // member tells the host, when it changes and every half second
  kUnlinked = 18,  // u8 0, u8 count, count pairs of u8
                   // machine ids: members that have not linked up for kUnlinkedShownMs (from the
                   // host only, to the pairs' machines)
  kProve = 19,     // nonce[8]: the first packet on a link another machine opened; a joiner's kJoin
                   // echoes it (net/link_proof.h)
};
// Why a join was refused. kRefuseUntilPlayer: every machine number is held by
// machines without a player (or the joiner's address holds its share of
// them); a machine that brings its player with it (the long kJoin) is let in.
// kRefuseVersion: the joiner's copy speaks another version of the wire.
enum RefuseReason : uint8_t { kRefuseNo = 0, kRefuseUntilPlayer = 1, kRefuseVersion = 2 };
inline constexpr int kNonceSize = 8;
inline constexpr int kJoinSize = 5 + kNonceSize;
inline constexpr int kJoinWithPlayerSize = kJoinSize + 1 + kNetNameSize;
inline constexpr int kAppHeader = 7;     // kind, from, to, sequence
inline constexpr int kRelayHeader = 8;   // kind, origin, from, to, sequence
inline constexpr int kAddressField = 64;
inline constexpr int kWordSize = 8;
inline constexpr int kMemberSize = 5 + kWordSize + kAddressField;
inline constexpr int kHelloSize = 2 + kWordSize;
inline constexpr int kProveSize = 1 + kNonceSize;
inline constexpr int kLinksSize = 5;
inline constexpr int kRemovedSize = 3;
inline constexpr uint8_t kNoMachine = 0xFF;
}  // namespace netwire

inline constexpr int kNetSlots = 16;
inline constexpr int kNetPlayerSlots = 4;  // players only ever take slots 0..3
inline constexpr int kNetPlayersPerMachine = 2;  // two people share a keyboard at most
enum NetSlotState { kSlotFree = 0, kSlotLocal = 1, kSlotRemote = 2 };

// Error codes of the session calls; NetErrorTextId gives the text to show.
enum NetError {
  kNetOk = 0,
  kNetErrCreatePlayer = 1,  // "Cannot create a new player."
  kNetErrConnection = 2,    // "Network connection failed. ..."
  kNetErrLost = 3,          // "The connection to the session has been lost or ..."
  kNetErrUnknown = 4,       // "Unknown network error"
  kNetErrVersion = 5,       // "The game at that address is of another version ..."
};
int NetErrorTextId(int error);

struct NetMessage {
  int from = kNetSystemSender;  // sender slot, or kNetSystemSender
  int to = kNetToAll;           // addressed slot or kNetToAll / kNetToAllButSelf
  std::vector<uint8_t> data;    // the whole message, header included
};

class NetSession {
 public:
  // Makes the transport of network provider `index`; null when it cannot.
  using TransportFactory = std::function<std::unique_ptr<NetTransport>(int index)>;

  // The game's session: one network provider, UDP through ENet.
  NetSession();
  // A session over other transports (tests): providerNames lists the
  // network providers that `factory` can make.
  NetSession(TransportFactory factory, std::vector<std::string> providerNames);
  ~NetSession();
  NetSession(const NetSession&) = delete;
  NetSession& operator=(const NetSession&) = delete;

  // --- providers and sessions ---
  // Name of network provider i, null past the last.
  const char* GetProviderName(int i) const;
  // network 0: the local loopback (index ignored); 1: network provider
  // `index`. Closes what was open first. Returns kNetOk or an error.
  int SelectProvider(int network, int index);
  bool IsNetwork() const { return mode_ == Mode::kNetwork; }
  // Hosts a named session on the selected network provider.
  int CreateSession(const char* name);
  // Searches for sessions (on the local network, on this machine and at the
  // configured host address); returns how many were found. The arguments
  // are unused. A session found by several ways is found once. The host
  // the player named (NETHOST) is always the first found session: named by
  // the address he typed until its own answer names it, never renamed or
  // pushed out by any other answer, joined at its game port whether it
  // answered or not.
  int EnumSessions(int flags = 0, int timeout = 0);
  // Keeps the found sessions up to date while they are shown, without
  // waiting: asks again every second, takes the answers that came, and
  // forgets a session that has not answered for a few seconds (never the
  // named host's). True when the list changed (new sessions come last).
  bool RefreshSessions();
  // Name of found session i, null past the last.
  const char* GetSessionName(int i) const;
  // Found session i, null past the last.
  const NetSessionInfo* FoundSession(int i) const;
  // Joins found session i; kNetOk or an error. When the host has no room
  // for a machine without a player (every machine number is held by machines
  // whose people have not brought their players yet, or this address holds
  // its share of them), kNetOk all the same: this machine joins with its
  // player (AddLocalPlayer), for whom the host makes room.
  int JoinSession(int i);
  // Whether this machine waits to join with its player (see JoinSession).
  bool JoinsWithPlayer() const { return joinLater_; }
  // Whether the host takes further players.
  void EnableNewPlayers(int enable);
  // Leaves the session: every link dropped, every slot freed, both queues
  // emptied, no provider selected.
  void Close();

  // --- players ---
  // Adds a player of this machine. In the loopback and on the host `slot`
  // may ask for a slot (-1: the lowest free); a client gets its slot from
  // the host (and one that waits to join joins now, with this player).
  // Returns the slot, or -1 (all four taken, refused, no session).
  int AddLocalPlayer(const char* name, int slot = -1);
  // The host takes the machine that plays `slot` out of the lobby (one that
  // never finishes joining would keep the game from starting): every machine
  // cuts it, and it is told. Only on the host, only before a game runs. One
  // the host has lost already is still taken out by the others.
  bool RemoveMachine(int slot);
  // Whether the host took this machine out of the lobby (its players have
  // been reported as left).
  bool WasRemoved() const { return removed_; }
  // Whether the player who held `slot` left because this machine lost the
  // link to his machine (it ended or went silent): not his goodbye, not the
  // drop vote here, not the host's taking it out. Until the slot is taken
  // again or the session closes.
  bool LostLinkTo(int slot) const {
    return slot >= 0 && slot < kNetPlayerSlots && slots_[slot].state == kSlotFree && (lostSlots_ >> slot & 1u) != 0;
  }
  // Whether the host left while this machine, joined, had no player yet (it
  // knows no other member then, so there is no session left for it).
  bool HostLost() const { return hostLost_; }
  // Removes a player. An own one leaves the session (every machine is told).
  // A remote one is dropped from here: this machine cuts its link to that
  // player's machine (telling it so); the machine leaves the session once
  // no remaining machine hears it.
  void RemoveLocalPlayer(int slot);
  // The player's name ("" for a free or bad slot), always terminated.
  const char* GetPlayerName(int slot) const;
  int GetSlotState(int slot) const;
  // The number of the machine that plays the slot (-1 for a free or bad slot).
  int MachineOf(int slot) const;
  int PlayerCount() const;
  // Whether this machine holds the host's player slot, and that slot. The
  // host is the machine that made the session; when it leaves, the machine
  // with the lowest remaining player slot (every machine reaches the same
  // answer from what it knows). While the lock-step holds the host's slot
  // (HoldHostSlot), both follow that instead.
  bool IsHost() const;
  int HostSlot() const;
  // The names the game's screens use for the three above.
  int GetField105() const { return IsHost() ? 1 : 0; }
  int GetField107() const { return HostSlot(); }
  int GetField108() const { return PlayerCount(); }
  // Whether this machine hears the player: an own one, or a remote one whose
  // machine's link is up and spoke within the last second.
  bool HearsPlayer(int slot) const;
  // Whether this machine hears another machine: its link is up and spoke
  // within the last second.
  bool HearsMachine(int machine) const;
  // The lock-step's view of the host's slot while an event runs (-1: none).
  // A departure takes effect at one sync point on every machine, later than
  // the session learns of it; the host's slot that events read must change
  // at that point too, not when each machine's session happens to agree.
  void HoldHostSlot(int slot) { heldHostSlot_ = slot; }
  // Whether an event's lock-step runs on this machine. A drop vote counts
  // only then: in the lobby nobody waits for anybody's input, and a vote
  // there is no reason to cut a machine off. The votes end with the event.
  void SetGameRunning(bool running);
  bool GameRunning() const { return gameRunning_; }

  // --- messages ---
  // Sends a message from a player of this machine. False when `from` is not
  // one, the address names nobody, the message is empty or too long.
  bool Send(int from, int to, const void* data, size_t size);
  // Takes the next received message, pumping the transport first when the
  // receive queue is empty (and now and then while it is not).
  bool Receive(NetMessage* out);
  // Takes the next message already in the receive queue, without a look at
  // the wire: one Pump and then these drains the queue at the cost of one
  // look, where a loop of Receive looks again once the queue is empty.
  bool TakeQueued(NetMessage* out);
  // Puts a message into the own receive queue, at the front when urgent.
  void QueueLocal(int from, int to, const void* data, size_t size, bool urgent);
  // Sends a chat line (cut to 32 characters) to one slot or all.
  bool SendChat(int from, int to, const char* text);
  // Takes the next chat line; false when none waits.
  bool PopChat(int* from, std::string* text);
  // Default handling of a message nobody else took (a chat line goes to the
  // chat queue, a request for input of an event this machine ended is
  // answered as KeepEndedEvent says; the rest is dropped). Returns 0.
  int OnSystemMessage(const NetMessage& msg);
  // After this machine's player `slot` ended an event whose last frame he
  // played was `lastPlayed`: the input message he sent for that frame (null
  // when none) and his event-end message. Until ForgetEndedEvent, a request
  // for that input is answered with it, and a request for a later frame
  // with the end: whichever the asker lost, it plays the same frames as
  // this machine did and ends after them, although this machine's event,
  // which would have answered, is gone.
  void KeepEndedEvent(int slot, int32_t lastPlayed, const uint8_t* input, const uint8_t* end);
  void ForgetEndedEvent() { ended_ = EndedEvent(); }
  // Takes transport events, sends keep-alives, detects timeouts.
  void Pump();
  // Waits up to ms for traffic from other machines: 1 something came, 0 the
  // time ran out, -1 the transport cannot wait (loopback, in-memory hub):
  // sleep instead.
  int WaitForTraffic(uint32_t ms);

  // --- set-up for tests and tools ---
  void SetClock(Clock* clock) { clock_ = clock; }
  // The session's clock (the real one unless a test set another).
  uint32_t NowMs() const { return Now(); }
  void SetTimeoutMs(uint32_t ms) { timeoutMs_ = ms; }
  // How long a link another machine opened may take to join the session
  // (or, from a member, to be confirmed) before it is dropped.
  void SetJoinWindowMs(uint32_t ms) { joinWindowMs_ = ms; }
  // How long a machine that joined may go without a player before the host
  // takes it out (once the game has started, it is taken out at once). A
  // joiner brings his player once he has typed his name on the new-game
  // screen: a person reading that screen for the first time takes his time,
  // and the machine learns nothing of the session meanwhile.
  static constexpr uint32_t kPlayerLimitMs = 60000;
  void SetPlayerLimitMs(uint32_t ms) { playerLimitMs_ = ms; }
  // Called while a blocking call (join, add player) waits for an answer;
  // by default it sleeps a few milliseconds.
  void SetWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }
  size_t PendingMessages() const { return recv_.size(); }
  NetTransport* transport() { return transport_.get(); }
  // This machine's number in the session (-1 before it has one) and the
  // number of other machines it holds links to.
  int MachineId() const { return selfId_; }
  int LinkedMachines() const;

  // --- members that cannot link up (net_links.cpp) ---
  // Two members that cannot reach each other (a firewall between them, a
  // network that keeps its machines apart) would leave the game waiting at
  // its first event. Members tell the host whom they hold links to; the host
  // knows since when each pair of members has gone without one.
  static constexpr uint32_t kUnlinkedShownMs = 10000;
  struct UnlinkedPair {
    int first = -1;   // the machine that joined first
    int second = -1;  // the one that joined later: the one taken out at the start
    bool operator==(const UnlinkedPair&) const = default;
  };
  // The pairs of members unlinked for kUnlinkedShownMs or longer: on the
  // host every such pair, on a member those of its own the host told it of.
  std::vector<UnlinkedPair> UnlinkedPairs() const;
  // On the host: whether every pair of members holds a link and hears each
  // other (as far as their word tells), a machine this one lost among them.
  bool AllMembersLinked() const;
  // On the host: its person asked to start the game. From now on two
  // machines that linked up once and stop hearing each other while a third
  // hears both are taken out as in a game (WatchApart), not only once it
  // runs.
  void BeginStart() { startAsked_ = true; }
  // On the host: the machines it took out that have not left yet (their
  // players are still in the session).
  std::vector<int> MachinesTakenOut() const;
  // On the host, before the start: of every pair still without a link, the
  // machine that joined later (the other, when that is the host itself) is
  // taken out of the lobby (told which machine it could not reach). Returns
  // the machines taken out.
  std::vector<int> TakeOutUnlinked();
  // Whether the host took this machine out because it could not reach
  // another; *name: that machine's player ("" when it had none yet).
  bool RemovedAsUnlinked(std::string* name) const;
  // The name of the first player of a machine ("" when it has none).
  std::string MachineName(int machine) const;

 private:
  enum class Mode { kNone, kLoopback, kNetwork };
  enum class Role { kNone, kHost, kClient };
  struct Slot {
    int state = kSlotFree;
    std::string name;
    int machine = -1;  // the machine that plays it
  };
  struct EndedEvent {
    int slot = -1;  // -1: nothing kept
    int32_t lastPlayed = -1;
    std::vector<uint8_t> input;  // empty when there is none
    std::vector<uint8_t> end;
  };
  // An application message as it travelled, kept for handing on.
  struct Kept {
    int from = 0;
    int to = 0;
    uint32_t seq = 0;
    std::vector<uint8_t> data;
    int sender = -1;  // a copy: the machine that handed it on
  };
  // Another machine of the session.
  struct Peer {
    int link = -1;            // the link to it once it is up
    bool ready = false;       // the link is up and known to lead to it
    bool lost = false;        // this machine lost it; the others have to agree
    NetSessionInfo address;   // where it takes links
    uint32_t since = 0;       // when it was announced or lost
    uint32_t goneFrom = 0;    // the machines (bits) that said they lost it
    bool cutUs = false;       // it said the players agreed to drop this machine
    bool voted = false;       // one of its players voted for a drop during a game
    std::deque<Kept> kept;    // its last messages to everyone, for the others
    std::vector<Kept> relayed;  // copies from the others while it was still heard
    std::deque<uint32_t> delivered;  // the sequence numbers of its last messages delivered here
    uint32_t goneSent = 0;    // when this machine last told the others it lost it
    std::deque<std::vector<uint8_t>> outbox;  // packets for it until its link is up
    // The word this machine presents on its link to it, or, when it is to
    // link up here (awaitsHello), the word its link has to present.
    uint8_t word[netwire::kWordSize] = {};
    bool awaitsHello = false;
    // On the host: whether the others were told of it. A machine that joined
    // is not, nor told of them, until it brings a player; one that never
    // does learns nobody's address and is known to the host alone.
    bool announced = true;
    bool playerless = false;      // holds no player slot (host's view)
    uint32_t playerlessSince = 0;
    bool hadPlayer = false;       // held a player slot once
    // It went on purpose, as this machine knows: its goodbye, the players'
    // drop vote here, or the host took it out. Otherwise, lost here, the
    // link to it was lost: it still counts in whom the host watches.
    bool letGo = false;
    bool takenOut = false;  // the host (this machine) took it out
  };
  struct Link {
    int machine = -1;  // -1 until the first packet says whose it is
    // A link another machine opened: whether it has shown whose it is.
    std::optional<LinkProof> proof;
    uint32_t lastHeard = 0;
    uint32_t lastSent = 0;
    uint32_t lastBeacon = 0;  // in a game: the last ping that nothing holds up
    int hello = -1;    // the machine id a member's link said it leads to, unconfirmed
    bool worded = false;  // its hello presented a word (helloWord)
    uint8_t helloWord[netwire::kWordSize] = {};
    std::deque<std::vector<uint8_t>> held;  // what came before it was confirmed
  };

  uint32_t Now() const;
  void Wait(uint32_t ms);
  bool WaitFor(const std::function<bool()>& done, uint32_t ms);
  void HandleEvent(NetTransportEvent& ev);
  void HandlePacket(int link, const std::vector<uint8_t>& p);
  void NewLinkPacket(int link, const std::vector<uint8_t>& p);
  void PeerPacket(int machine, const std::vector<uint8_t>& p);
  int Join(const NetSessionInfo& host, const char* player);
  int JoinWithPlayer(const char* name);
  int TakeGrantedSlot(const char* name);
  void AdmitJoiner(int link, const std::vector<uint8_t>& p);
  void Refuse(int link, netwire::RefuseReason why);
  int FreeMachineNumber() const;
  bool PlayerSlotFree() const;
  int PlayerlessAt(const std::string& address) const;
  int MakeRoomForPlayer();
  void MakeRoomForLink();
  void Announce(int id);
  bool TakeOut(int id, int unreachable = -1);
  void TakeOutPlayerless(uint32_t now);
  void ConfirmHello(int link);
  void Member(int id, bool dial, bool atHost, const uint8_t* word, NetSessionInfo address);
  void LinkLost(int link);
  void LosePeer(int id);
  void CutAfterSending(Peer& peer);
  std::vector<uint8_t> GonePacket(int id) const;
  void TakeCopy(int sender, int origin, int from, int to, uint32_t seq, const uint8_t* msg, size_t size);
  bool CouldHaveHeard(int sender, int origin) const;
  void CheckRelayed(Peer& peer, uint32_t seq, const uint8_t* data, size_t size);
  void CheckDepartures();
  void Depart(int id, bool quiet);
  void ChooseHost();
  void Deliver(int machine, int from, int to, uint32_t seq, const uint8_t* data, size_t size, bool keep);
  bool AppAcceptable(int machine, int from, int to, const uint8_t* msg, size_t size) const;
  void SendPacket(int link, const std::vector<uint8_t>& p);
  void SendToPeer(int id, const std::vector<uint8_t>& p);
  void SendToPeers(const std::vector<uint8_t>& p, int except = -1);
  void SendToPlayers(const std::vector<uint8_t>& p);
  std::vector<uint8_t> PlayerPacket(int slot, bool entry) const;
  std::vector<uint8_t> MemberPacket(int id, bool dial, const uint8_t* word) const;
  void Route(int from, int to, const uint8_t* data, size_t size);
  void DeliverLocal(int from, int to, const uint8_t* data, size_t size);
  void QueueSystem(uint8_t type, int slot, uint8_t flag, const std::string& name);
  bool AnyLocalOtherThan(int from) const;
  int SlotsOf(int machine) const;
  void SetHostSlot();
  void ResetSession();
  // Members without a link between them (net_links.cpp).
  std::vector<int> WatchedMembers() const;
  bool Holds(int machine, int other) const;
  bool HearsAsTold(int machine, int other, uint32_t now) const;
  bool PairLinked(int a, int b) const;
  // The pairs of watched members (the lower number first) without a link now.
  std::vector<UnlinkedPair> PairsWithoutLink() const;
  void ReportLinks(uint32_t now);
  void WatchLinks(uint32_t now);
  void WatchApart(uint32_t now);
  std::vector<UnlinkedPair> UnlinkedFor(uint32_t atLeastMs) const;
  std::pair<int, int> CameAt(int id) const;
  UnlinkedPair Ordered(int a, int b) const;
  void SortByComing(std::vector<UnlinkedPair>* pairs) const;
  void TakeLinksReport(int machine, const std::vector<uint8_t>& p);
  void TakeUnlinkedWord(int machine, const std::vector<uint8_t>& p);

  TransportFactory factory_;
  std::vector<std::string> providers_;
  std::unique_ptr<NetTransport> transport_;
  Mode mode_ = Mode::kNone;
  Role role_ = Role::kNone;
  bool acceptNew_ = true;
  std::string sessionName_;
  int selfId_ = -1;
  int hostId_ = -1;
  int hostSlot_ = -1;
  int heldHostSlot_ = -1;
  int hostLink_ = -1;  // a joining machine's link to the host, until welcomed
  bool hostConnected_ = false;
  // The nonce the host sent on this machine's link to it, which the join
  // echoes; and whether the host refused the join as of another version.
  std::optional<LinkProof::Nonce> hostProve_;
  bool refusedOtherVersion_ = false;
  bool welcomed_ = false;
  bool removed_ = false;
  bool hostLost_ = false;
  bool gameRunning_ = false;
  bool startAsked_ = false;
  uint8_t lostSlots_ = 0;  // see LostLinkTo
  // A join refused until this machine brings its player: where to, and the
  // host's slot as the refusal said.
  bool refusedUntilPlayer_ = false;
  int refusedHostSlot_ = -1;
  bool joinLater_ = false;
  NetSessionInfo laterHost_;
  int addReply_ = -2;
  uint8_t addRequest_ = 0;
  uint32_t appSeq_ = 0;
  Slot slots_[kNetSlots];
  std::map<int, Link> links_;
  std::map<int, Peer> peers_;
  // What this machine told the others when it lost a machine that has left
  // since, for one of them whose copy of it was lost on the way: that one
  // says again that it lost the machine, and is answered with this.
  std::map<int, std::vector<uint8_t>> departedGone_;
  // Who holds links to whom. A member: what it last told which host, and
  // what the host told it. The host: the members' word, when each pair went
  // without a link, in which order the members came, what each was told.
  struct LinkWatch {
    uint16_t reportedBits = 0;
    uint16_t reportedHears = 0;
    int reportedTo = -1;
    uint32_t reportedAt = 0;
    std::vector<UnlinkedPair> told;  // from the host
    int toldBy = -1;
    bool removedAsUnlinked = false;
    std::string unreachable;  // the player of the machine this one could not reach
    // Host: each member's latest word on whom it holds links to and whom it
    // hears, and when it came.
    struct MemberWord {
      uint16_t holds = 0;
      uint16_t hears = 0;
      uint32_t at = 0;
    };
    std::map<int, MemberWord> said;
    std::map<std::pair<int, int>, uint32_t> unlinkedSince;
    std::map<int, int> order;        // host: members by their coming (the host first)
    int nextOrder = 0;
    std::map<int, std::vector<UnlinkedPair>> sent;  // host: the pairs each member was told of
    std::map<int, uint32_t> sentAt;
    uint32_t lastWatch = 0;
    // Host, in a game: since when each pair of machines has not heard each
    // other while another machine heard both.
    std::map<std::pair<int, int>, uint32_t> apartSince;
    uint32_t lastApartWatch = 0;
    // Host, before a game: the pairs that have held a link to each other.
    // One that never did has the start's wait to link up.
    std::set<std::pair<int, int>> linkedOnce;
  };
  LinkWatch linkWatch_;
  bool TakeFound(const std::vector<NetSessionInfo>& answers, uint32_t now);
  bool PlaceNamedHost(uint32_t now);
  std::vector<NetSessionInfo> found_;
  bool namedFirst_ = false;  // found_[0] is the host the player named
  std::vector<uint32_t> foundHeard_;  // when each found session last answered
  uint32_t lastAsked_ = 0;
  bool asked_ = false;
  std::deque<NetMessage> recv_;
  std::deque<std::pair<int, std::string>> chat_;
  EndedEvent ended_;
  Clock* clock_ = nullptr;
  // A machine silent this long is gone. Generous: a machine that loads an
  // event or is starved of processor time for a few seconds is still there,
  // and one that truly stops answering is the drop vote's business.
  uint32_t timeoutMs_ = 10000;
  uint32_t keepAliveMs_ = 250;
  // A machine joins within a second on any network; one that has not after
  // a few is not going to, whatever it keeps sending.
  uint32_t joinWindowMs_ = 5000;
  // A person types his name before his machine brings its player; as long as
  // a player who joined has to send his record.
  uint32_t playerLimitMs_ = kPlayerLimitMs;
  std::function<void()> waitHook_;
  // What this machine writes because of what others sent or did.
  DebugRateLimit log_;
  bool pumping_ = false;
  uint32_t lastPump_ = 0;
  static constexpr uint32_t kPumpAtLeastMs = 10;
};

// The one session of the game, made by the shell at start-up.
extern NetSession* g_netSession;

// A host's address as the player types it: a host name or dotted address,
// optionally followed by ':' and the host's game port (1..65534; the search
// asks the port after it). False for anything else: an empty name, other
// characters than letters, digits, '.', '-' and '_', a name of more than 63
// characters, a bad port. *port is 0 when none was given.
bool ParseHostAddress(const std::string& text, std::string* host, uint16_t* port);

// The network provider over UDP (ENet), reading the CONFIG values NETPORT,
// NETBIND, NETHOST and NETBROADCAST (NETHOST again at every search, as
// ParseHostAddress reads it). Declared here so that tools and tests
// can make it directly.
struct EnetTransportOptions {
  // A connection request whose handshake is not finished this long after
  // it came (one from a forged address never is) gives its slot back.
  uint32_t handshakeMs = 3000;
  // The clock of that limit and of the search answers' rate; the real one
  // when null.
  Clock* clock = nullptr;
  // Addresses of this machine besides its interfaces' own (tests, where
  // another loopback address stands for the network address): answers
  // from any of them with one token are one session.
  std::vector<std::string> ownAddresses;
};
std::unique_ptr<NetTransport> MakeEnetTransport(const EnetTransportOptions& options = {});
