#pragma once
// What the network session needs of the wire: links to other machines that
// carry whole packets reliably and in order (and small ones that may be lost
// but are never held up behind others), connect and disconnect events,
// and a way to find sessions. Every machine takes links (a session is a mesh
// of them), the host also answers searches. Over UDP between machines
// (ENet), and over an in-memory hub in tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NetSessionInfo {
  std::string name;     // the session's name, as the host gave it
  std::string address;  // where to connect (host name or dotted address)
  uint16_t port = 0;
  // The session's own number, drawn at random by its host: 0 when the
  // answer did not say. Anybody can copy it into answers of his own, so it
  // tells apart only answers that come from this machine.
  uint32_t token = 0;
  // The answer came from one of this machine's own addresses (another copy
  // of the game here, reached by loopback and by the network address).
  bool thisMachine = false;
  // The answer echoed the word that only the question to the host the
  // player named carried (that question goes to its address alone, where
  // nobody else on the network sees it): it comes from that host, whoever
  // else forges answers from its address.
  bool fromNamedHost = false;
  // The cookie the host's answer gave this machine, which the request to
  // join carries back (0: none), and the version of the wire the host
  // speaks, as its answer said (0: not known, no answer yet).
  uint32_t cookie = 0;
  uint16_t version = 0;
};

// A session list's rows. One address takes a few at most: a machine hosts a
// session, or a few copies of the game do; more are forged. More sessions
// than a menu could list are not kept.
inline constexpr size_t kSessionsPerAddress = 4;
inline constexpr size_t kMaxSessionsListed = 32;

// Whether two answers of a search name one session: the address that
// answered and its game port, which nobody else can answer from. Answers
// from two of this machine's own addresses with the same token are one
// session too (one copy found by loopback and by the network); a token that
// comes from anywhere else says nothing, and never joins rows.
inline bool SameSession(const NetSessionInfo& a, const NetSessionInfo& b) {
  if (a.port != b.port) return false;
  if (a.address == b.address) return true;
  return a.thisMachine && b.thisMachine && a.token != 0 && a.token == b.token;
}

// Puts an answer of a search into a session list: its session's row takes
// the name its own address gives now, a new session comes last. A row that
// the named host's own answer named keeps that name against any other
// answer from its address. Returns the row, or -1 when the answer has no
// place (its address has its rows already, or the list is full); *changed
// is set when the list changed.
inline long TakeIntoSessionList(std::vector<NetSessionInfo>* list, const NetSessionInfo& answer,
                                bool* changed) {
  size_t sameAddress = 0;
  for (size_t i = 0; i < list->size(); ++i) {
    NetSessionInfo& row = (*list)[i];
    if (SameSession(row, answer)) {
      if (row.fromNamedHost && !answer.fromNamedHost) return static_cast<long>(i);
      row.fromNamedHost = answer.fromNamedHost;
      // A cookie is good for the address it was given to: the one the
      // request goes to asks by the row's address.
      if (row.address == answer.address) {
        row.cookie = answer.cookie;
        row.version = answer.version;
      }
      if (row.name != answer.name) {
        row.name = answer.name;
        *changed = true;
      }
      return static_cast<long>(i);
    }
    sameAddress += row.address == answer.address ? 1 : 0;
  }
  // The named host's own answer always has a place: forged rows from its
  // address cannot keep it out.
  if (!answer.fromNamedHost && (sameAddress >= kSessionsPerAddress || list->size() >= kMaxSessionsListed))
    return -1;
  list->push_back(answer);
  *changed = true;
  return static_cast<long>(list->size() - 1);
}

// Whether a dotted address is one of the loopback network's (127.x.x.x),
// which every machine has for itself alone.
inline bool IsLoopbackAddress(const std::string& address) {
  return address.compare(0, 4, "127.") == 0;
}

struct NetTransportEvent {
  enum Kind { kConnected, kDisconnected, kReceived };
  Kind kind = kReceived;
  int link = -1;
  std::vector<uint8_t> data;  // kReceived only
  // kConnected of a link another machine opened: its request carried what
  // only a machine this one told can know (a member's mark this machine
  // expects, the cookie of this host's answer to a search).
  bool vouched = false;
};

class NetTransport {
 public:
  virtual ~NetTransport() = default;
  // Becomes the host of a session of this name: accepts links and answers
  // session searches. False when it cannot (port in use, no network). A
  // machine that already has links (a member that takes the host's place)
  // keeps them and its port, and answers searches from then on.
  virtual bool Listen(const std::string& sessionName) = 0;
  // Searches for sessions for up to waitMs; appends what answered (each
  // session once).
  virtual void Discover(std::vector<NetSessionInfo>* out, uint32_t waitMs) = 0;
  // The same search in steps, for a list kept up to date while it is shown:
  // AskSessions sends the questions, TakeAnswers appends what answered since,
  // without waiting (a session may come twice, by two ways).
  virtual void AskSessions() {}
  virtual void TakeAnswers(std::vector<NetSessionInfo>* out) {}
  // The host the player named (the settings' NETHOST) as the latest
  // question went to it: its address (dotted when it could be looked up,
  // else as typed), its game port (the typed one, or this machine's), and
  // as its name the text the player typed. False when none is named.
  virtual bool NamedHost(NetSessionInfo* out) const { return false; }
  // Starts a link to a host or to another member of the session; the link
  // id (>= 0), or -1. A kConnected or kDisconnected event for it follows.
  // From then on this machine takes links from others too. The request
  // carries the session's cookie, when the host's answer gave one, so that
  // the host knows it among requests that others send in this machine's
  // name.
  virtual int Connect(const NetSessionInfo& session) = 0;
  // A link to another member of the session, as Connect, whose request
  // carries `mark` (drawn from the word the host gave for the pair), and the
  // member it goes to, told the mark by ExpectMember, knows the request for
  // a member's among requests that others send in that member's name
  // (net/net_enet.cpp). A transport that carries no mark links up as Connect.
  virtual int ConnectMember(const NetSessionInfo& member, uint32_t mark) { return Connect(member); }
  virtual void ExpectMember(uint32_t mark) {}
  // The port this machine takes links on (0 while it has none).
  virtual uint16_t LocalPort() const = 0;
  // Where the other end of a link is (empty address when unknown). Its port
  // is the one the other machine takes links on when it started the link
  // itself.
  virtual NetSessionInfo RemoteAddress(int link) const = 0;
  // Whether a dotted address names this machine: a loopback address or one
  // of its interfaces' (a host name is never taken for one).
  virtual bool IsOwnAddress(const std::string& address) const { return IsLoopbackAddress(address); }
  // Queues one packet on a link (reliable, ordered). False for a dead link.
  virtual bool Send(int link, const uint8_t* data, size_t size) = 0;
  // Queues a packet that may be lost and that nothing lost before it holds
  // up: the word that a link still carries datagrams while its ordered
  // packets wait behind one the other end has yet to resend. A transport
  // without such packets sends it as Send does.
  virtual bool SendUnordered(int link, const uint8_t* data, size_t size) { return Send(link, data, size); }
  // Takes the next event without waiting; false when there is none.
  virtual bool Poll(NetTransportEvent* event) = 0;
  // A link another machine opened has shown that it reads this machine's
  // answers (the session knows how): from now on it holds a share of its
  // address, which one that has not must not.
  virtual void LinkProven(int link) {}
  // Drops a link (a kDisconnected event is not reported for it).
  virtual void Disconnect(int link) = 0;
  // Drops a link as Disconnect does, but only once what was queued on it
  // has reached the other end: the last word to a machine that is cut off
  // (a disconnect at once could overtake it and have it thrown away there).
  virtual void DisconnectAfterSending(int link) { Disconnect(link); }
  // Pushes queued packets onto the wire.
  virtual void Flush() {}
  // Waits up to ms for something to arrive (it is kept for Poll): 1 when
  // something came, 0 when the time ran out, -1 when this transport cannot
  // wait (the caller sleeps on its clock then).
  virtual int WaitForTraffic(uint32_t ms) { return -1; }
  // Drops every link and stops listening.
  virtual void Close() = 0;
};
