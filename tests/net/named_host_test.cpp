// The host the player typed in the session list, over a transport whose
// answers the test writes: its row stands first at once under the typed
// text, only its own answer (one that echoed its question's word) names it,
// no other answer renames it or pushes it out, it is never forgotten while
// it is the typed address, and choosing it joins the typed address and
// game port.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "net/net_session.h"

// A namespace of its own: the test programs are built several files to a
// unit, and these helpers' names are common ones.
namespace named_host {

constexpr char kTyped[] = "192.0.2.7:30000";
constexpr char kHostIp[] = "192.0.2.7";
constexpr uint16_t kHostPort = 30000;

// Answers and the named host as the test sets them; what Connect was asked.
struct Script {
  bool named = true;
  NetSessionInfo namedHost{kTyped, kHostIp, kHostPort};
  std::deque<NetSessionInfo> answers;
  std::vector<NetSessionInfo> dialled;
};

class ScriptedTransport : public NetTransport {
 public:
  explicit ScriptedTransport(Script* s) : s_(s) {}
  bool Listen(const std::string&) override { return false; }
  void Discover(std::vector<NetSessionInfo>* out, uint32_t) override { TakeAnswers(out); }
  void TakeAnswers(std::vector<NetSessionInfo>* out) override {
    out->insert(out->end(), s_->answers.begin(), s_->answers.end());
    s_->answers.clear();
  }
  bool NamedHost(NetSessionInfo* out) const override {
    if (s_->named) *out = s_->namedHost;
    return s_->named;
  }
  int Connect(const NetSessionInfo& session) override {
    s_->dialled.push_back(session);
    return -1;  // nobody there: the join ends at once
  }
  uint16_t LocalPort() const override { return 0; }
  NetSessionInfo RemoteAddress(int) const override { return {}; }
  bool Send(int, const uint8_t*, size_t) override { return false; }
  bool Poll(NetTransportEvent*) override { return false; }
  void Disconnect(int) override {}
  void Close() override {}

 private:
  Script* s_;
};

NetSessionInfo Answer(const std::string& name, const std::string& address, uint16_t port, bool fromNamedHost = false,
                      uint32_t token = 77) {
  NetSessionInfo a{name, address, port, token};
  a.fromNamedHost = fromNamedHost;
  return a;
}

struct Seeker {
  Seeker() {
    session.SetClock(&clock);
    EXPECT_EQ(session.SelectProvider(1, 0), kNetOk);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; session.FoundSession(i); ++i) {
      const NetSessionInfo& r = *session.FoundSession(i);
      rows.push_back(r.name + "@" + r.address + ":" + std::to_string(r.port));
    }
    return rows;
  }
  // Answers arrive, and the list takes them a second later.
  void Hear(std::vector<NetSessionInfo> answers) {
    script.answers.insert(script.answers.end(), answers.begin(), answers.end());
    clock.Advance(1000);
    session.RefreshSessions();
  }

  Script script;
  VirtualClock clock{5000};
  NetSession session{[this](int) { return std::make_unique<ScriptedTransport>(&script); }, {"SCRIPTED"}};
};

const std::string kTypedRow = std::string(kTyped) + "@" + kHostIp + ":30000";
const std::string kNamedRow = std::string("HOSTY@") + kHostIp + ":30000";

// What others answer, forged or not, for the typed host's row: none of it
// renames the row or pushes it from the top, before and after the host's
// own answer named it.
TEST(NamedHost, OnlyItsOwnAnswerNamesItsRowAndNothingPushesItOut) {
  struct Case {
    const char* what;
    std::vector<NetSessionInfo> lies;
    std::vector<std::string> rowsAfter;  // behind the typed host's
  };
  const std::vector<Case> cases = {
      {"its address and game port, another name", {Answer("IMPOSTOR", kHostIp, kHostPort)}, {}},
      {"its address and game port, its own name", {Answer("HOSTY", kHostIp, kHostPort)}, {}},
      {"another address claiming its game port and name",
       {Answer("HOSTY", "192.0.2.66", kHostPort)},
       {"HOSTY@192.0.2.66:30000"}},
      {"its address, another game port (another session there)",
       {Answer("OTHER", kHostIp, 30002)},
       {"OTHER@192.0.2.7:30002"}},
      {"its own token copied from another address",
       {Answer("IMPOSTOR", "192.0.2.66", kHostPort, false, 4242)},
       {"IMPOSTOR@192.0.2.66:30000"}},
  };
  for (const Case& c : cases) {
    for (const bool namedFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (namedFirst ? ", after the host's answer" : ", before any answer"));
      Seeker s;
      s.session.EnumSessions();
      ASSERT_EQ(s.Rows(), std::vector<std::string>{kTypedRow}) << "at once, by the typed text";
      if (namedFirst) s.Hear({Answer("HOSTY", kHostIp, kHostPort, true, 4242)});
      s.Hear(c.lies);
      std::vector<std::string> want = {namedFirst ? kNamedRow : kTypedRow};
      want.insert(want.end(), c.rowsAfter.begin(), c.rowsAfter.end());
      EXPECT_EQ(s.Rows(), want);
    }
  }
}

// Forged sessions from ten addresses, more than the list keeps, first and
// again and again: the typed host stays first, each address keeps its few
// rows at most, and the list no more than it keeps.
TEST(NamedHost, StaysFirstUnderAFloodOfForgedSessions) {
  Seeker s;
  std::vector<NetSessionInfo> flood;
  for (int a = 0; a < 10; ++a)
    for (int k = 0; k < 8; ++k)
      flood.push_back(Answer("FORGED" + std::to_string(k), "192.0.2." + std::to_string(100 + a),
                             static_cast<uint16_t>(40000 + k), false, 1000u + k));
  s.script.answers.assign(flood.begin(), flood.end());
  EXPECT_EQ(s.session.EnumSessions(), static_cast<int>(kMaxSessionsListed));
  ASSERT_EQ(s.Rows().front(), kTypedRow);
  for (int round = 0; round < 10; ++round) {
    s.Hear(flood);
    if (round == 3) s.Hear({Answer("HOSTY", kHostIp, kHostPort, true)});
    ASSERT_EQ(s.Rows().front(), round >= 3 ? kNamedRow : kTypedRow) << "round " << round;
    EXPECT_EQ(s.Rows().size(), kMaxSessionsListed);
    std::map<std::string, size_t> perAddress;
    for (int i = 0; s.session.FoundSession(i); ++i) ++perAddress[s.session.FoundSession(i)->address];
    for (const auto& [address, rows] : perAddress) EXPECT_LE(rows, kSessionsPerAddress) << address;
  }
}

// A silent host is forgotten after a few seconds; the typed one is not, and
// choosing it dials the typed address and game port, also when its answer
// named another port (a router that forwards the typed one).
TEST(NamedHost, NeverForgottenAndJoinedAtTheTypedPort) {
  Seeker s;
  s.script.answers = {Answer("OTHER", "192.0.2.9", 27815), Answer("HOSTY", kHostIp, 27815, true)};
  s.session.EnumSessions();
  ASSERT_EQ(s.Rows(), (std::vector<std::string>{kNamedRow, "OTHER@192.0.2.9:27815"}));
  for (int i = 0; i < 30; ++i) s.Hear({});
  EXPECT_EQ(s.Rows(), std::vector<std::string>{kNamedRow});
  EXPECT_EQ(s.session.JoinSession(0), kNetErrConnection);
  ASSERT_EQ(s.script.dialled.size(), 1u);
  EXPECT_EQ(s.script.dialled[0].address, kHostIp);
  EXPECT_EQ(s.script.dialled[0].port, kHostPort);
}

// The typed host is another copy of the game on this machine, typed by one
// of this machine's addresses: the search also hears it by loopback, and
// both answers carry its token. Whichever comes first, the list holds one
// row for it, the typed one, once its own answer named it; a busy machine's
// answers come in any order.
TEST(NamedHost, ThisMachineHeardTwoWaysIsOneRowInEitherOrder) {
  auto own = [](NetSessionInfo a) {
    a.thisMachine = true;
    return a;
  };
  const NetSessionInfo named = own(Answer("HOSTY", kHostIp, kHostPort, true, 4242));
  const NetSessionInfo loopback = own(Answer("HOSTY", "127.0.0.1", kHostPort, false, 4242));
  const NetSessionInfo otherCopy = own(Answer("OTHER", "127.0.0.1", kHostPort + 2, false, 99));
  for (const bool loopbackFirst : {true, false}) {
    SCOPED_TRACE(loopbackFirst ? "loopback's answer first" : "the typed host's own answer first");
    Seeker s;
    s.session.EnumSessions();
    ASSERT_EQ(s.Rows(), std::vector<std::string>{kTypedRow});
    if (loopbackFirst) {
      s.Hear({loopback, otherCopy});
      s.Hear({named});
    } else {
      s.Hear({named});
      s.Hear({loopback, otherCopy});
    }
    const std::vector<std::string> want = {kNamedRow, "OTHER@127.0.0.1:30002"};
    EXPECT_EQ(s.Rows(), want);
    // Heard again and again by both ways, it stays one row.
    for (int i = 0; i < 3; ++i) s.Hear({loopback, named, otherCopy});
    EXPECT_EQ(s.Rows(), want);
  }
}

// Another typed address takes the first row at the next search, under its
// own text, and the old one's name goes with it; a cleared address leaves
// the list to what answered. A session found before at the typed address
// gives way to the typed row (its name could have been forged).
TEST(NamedHost, FollowsTheTypedAddress) {
  Seeker s;
  s.script.named = false;
  s.script.answers = {Answer("EARLIER", kHostIp, kHostPort), Answer("OTHER", "192.0.2.9", 27815)};
  s.session.EnumSessions();
  ASSERT_EQ(s.Rows(), (std::vector<std::string>{"EARLIER@192.0.2.7:30000", "OTHER@192.0.2.9:27815"}));
  s.script.named = true;
  s.Hear({});
  EXPECT_EQ(s.Rows(), (std::vector<std::string>{kTypedRow, "OTHER@192.0.2.9:27815"}));
  s.Hear({Answer("HOSTY", kHostIp, kHostPort, true)});
  EXPECT_EQ(s.Rows().front(), kNamedRow);
  s.script.namedHost = NetSessionInfo{"192.0.2.8", "192.0.2.8", 27815};
  s.Hear({});
  EXPECT_EQ(s.Rows(), (std::vector<std::string>{"192.0.2.8@192.0.2.8:27815", "OTHER@192.0.2.9:27815"}));
  s.script.named = false;
  s.Hear({Answer("OTHER", "192.0.2.9", 27815)});
  EXPECT_EQ(s.Rows(), std::vector<std::string>{"OTHER@192.0.2.9:27815"});
}

}  // namespace named_host
