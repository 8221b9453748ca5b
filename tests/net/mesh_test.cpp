// The mesh between members when each machine sees the others at different
// addresses: copies of the game on the host's computer (one reached by
// loopback, one by the computer's network address) and a machine elsewhere.
// Every member links up to every other and messages flow; a link is taken
// by the word the host gave for the pair, never by where it comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "net/net_hub.h"
#include "net/net_session.h"
#include "tests/support/debug_capture.h"

namespace {

// One copy of the game on a computer of the hub.
struct MeshCopy {
  MeshCopy(NetHub* hub, int computer, Clock* clock)
      : session([hub, computer](int) { return hub->MakeTransport(computer); }, {"TEST NETWORK"}) {
    session.SetClock(clock);
  }
  NetSession session;
  int slot = -1;
};

class AddressedMesh {
 public:
  AddressedMesh() {
    computer = hub.AddComputer({"10.0.0.1"});  // the host's
    elsewhere = hub.AddComputer({"10.0.0.2"});
    forgers = hub.AddComputer({"10.0.0.9"});
  }

  MeshCopy& Add(int onComputer) {
    copies.push_back(std::make_unique<MeshCopy>(&hub, onComputer, &clock));
    MeshCopy* self = copies.back().get();
    self->session.SetWaitHook([this, self] {
      clock.Advance(1);
      for (auto& o : copies)
        if (o.get() != self) o->session.Pump();
    });
    return *self;
  }

  void Host(MeshCopy& c) {
    ASSERT_EQ(c.session.SelectProvider(1, 0), kNetOk);
    ASSERT_EQ(c.session.CreateSession("GAME"), kNetOk);
    c.slot = c.session.AddLocalPlayer("HOST");
    ASSERT_EQ(c.slot, 0);
  }

  // Finds the host's session at `address` (the search lists it once for
  // every address it answers at) and joins there with a player.
  void JoinAt(MeshCopy& c, const std::string& address, const char* name) {
    if (!c.session.IsNetwork()) { ASSERT_EQ(c.session.SelectProvider(1, 0), kNetOk); }
    const int found = c.session.EnumSessions();
    int row = -1;
    for (int i = 0; i < found && row < 0; ++i)
      if (c.session.FoundSession(i)->address == address) row = i;
    ASSERT_GE(row, 0) << "no session listed at " << address;
    ASSERT_EQ(c.session.JoinSession(row), kNetOk);
    c.slot = c.session.AddLocalPlayer(name);
    ASSERT_GE(c.slot, 0);
  }

  void PumpAll(int rounds) {
    for (int r = 0; r < rounds; ++r) {
      for (auto& c : copies) c->session.Pump();
      hub.Tick();
      clock.Advance(5);
    }
  }

  NetHub hub{3};
  VirtualClock clock{1000};
  int computer = -1, elsewhere = -1, forgers = -1;
  std::vector<std::unique_ptr<MeshCopy>> copies;
};

// Every copy says something to all; each hears every other copy's line.
void ExpectEveryoneHearsEveryone(AddressedMesh& mesh) {
  for (auto& c : mesh.copies)
    ASSERT_TRUE(c->session.SendChat(c->slot, kNetToAll, ("FROM " + std::to_string(c->slot)).c_str()));
  mesh.PumpAll(5);
  for (auto& c : mesh.copies) {
    std::vector<int> heard;
    int from = -1;
    std::string text;
    while (c->session.PopChat(&from, &text)) {
      EXPECT_EQ(text, "FROM " + std::to_string(from));
      heard.push_back(from);
    }
    std::sort(heard.begin(), heard.end());
    std::vector<int> all;
    for (auto& o : mesh.copies) all.push_back(o->slot);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(heard, all) << "at slot " << c->slot;
  }
}

struct JoinCase {
  const char* name;
  // The members in the order they join: 'l' a copy on the host's computer
  // that finds the host by loopback, 'n' one that finds it by the
  // computer's network address, 'e' a machine on another computer.
  const char* order;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class MeshAddresses : public ::testing::TestWithParam<JoinCase> {};

TEST_P(MeshAddresses, EverybodyLinksWithEverybodyWhereverTheyAreSeen) {
  AddressedMesh mesh;
  DebugCapture log;
  ASSERT_NO_FATAL_FAILURE(mesh.Host(mesh.Add(mesh.computer)));
  int n = 0;
  for (const char* m = GetParam().order; *m; ++m) {
    const std::string name = "PLAYER" + std::to_string(++n);
    if (*m == 'l') { ASSERT_NO_FATAL_FAILURE(mesh.JoinAt(mesh.Add(mesh.computer), "127.0.0.1", name.c_str())); }
    if (*m == 'n') { ASSERT_NO_FATAL_FAILURE(mesh.JoinAt(mesh.Add(mesh.computer), "10.0.0.1", name.c_str())); }
    if (*m == 'e') { ASSERT_NO_FATAL_FAILURE(mesh.JoinAt(mesh.Add(mesh.elsewhere), "10.0.0.1", name.c_str())); }
  }
  mesh.PumpAll(20);
  const int others = static_cast<int>(mesh.copies.size()) - 1;
  for (auto& c : mesh.copies) {
    EXPECT_EQ(c->session.LinkedMachines(), others) << "at slot " << c->slot;
    EXPECT_EQ(c->session.PlayerCount(), others + 1) << "at slot " << c->slot;
  }
  EXPECT_FALSE(log.Mentions("refused as machine"));
  EXPECT_FALSE(log.Mentions("never linked up"));
  ASSERT_NO_FATAL_FAILURE(ExpectEveryoneHearsEveryone(mesh));
  // Long past every time limit, still all there.
  for (int i = 0; i < 40; ++i) {
    mesh.clock.Advance(500);
    mesh.PumpAll(1);
  }
  for (auto& c : mesh.copies) EXPECT_EQ(c->session.LinkedMachines(), others) << "at slot " << c->slot;
}

INSTANTIATE_TEST_SUITE_P(, MeshAddresses,
                         ::testing::Values(JoinCase{"LoopbackElsewhereNetwork", "len"},
                                           JoinCase{"NetworkElsewhereLoopback", "nel"},
                                           JoinCase{"ElsewhereLoopbackNetwork", "eln"},
                                           JoinCase{"LoopbackThenNetwork", "ln"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A forger on the network knows where the host sees a newcomer (address and
// port) and links up to a member as that newcomer, from that very address
// or from its own, before the host's word on the newcomer reached the
// member or after, with no word or a wrong one: refused every time, and the
// newcomer's own link is taken.
struct ForgeCase {
  const char* name;
  bool spoofed;  // from the newcomer's address and port, as the host sees them
  bool early;    // before the host's word on the newcomer reached the member
  bool worded;   // a word of the right size, but not the one the host gave
};

void PrintTo(const ForgeCase& c, std::ostream* os) { *os << c.name; }

class ForgedLink : public ::testing::TestWithParam<ForgeCase> {};

TEST_P(ForgedLink, IsRefusedAndTheNewcomerLinksUp) {
  const ForgeCase& c = GetParam();
  AddressedMesh mesh;
  DebugCapture log;
  MeshCopy& host = mesh.Add(mesh.computer);
  ASSERT_NO_FATAL_FAILURE(mesh.Host(host));
  MeshCopy& member = mesh.Add(mesh.elsewhere);
  ASSERT_NO_FATAL_FAILURE(mesh.JoinAt(member, "10.0.0.1", "MEMBER"));
  const int memberPort = member.session.transport()->LocalPort();

  // The newcomer is a copy on the host's computer found by the network
  // address, so the host sees it at 10.0.0.1 and its own port; its machine
  // number is the next free one.
  MeshCopy& newcomer = mesh.Add(mesh.computer);
  ASSERT_EQ(newcomer.session.SelectProvider(1, 0), kNetOk);
  const int newcomerId = 2;
  const uint16_t newcomerPort = newcomer.session.transport()->LocalPort();
  // Its hello to the member is held back until the forger has had his go.
  NetHub::Faults hold;
  hold.delayPercent = 100;
  hold.maxDelay = 1;
  NetTransport* newcomerT = newcomer.session.transport();
  const int newcomerEp = mesh.hub.EndpointOf(newcomerT);
  const int memberEp = mesh.hub.EndpointOf(member.session.transport());
  hold.applies = [newcomerEp, memberEp](int from, int to, const std::vector<uint8_t>& p) {
    return from == newcomerEp && to == memberEp && !p.empty() && p[0] == netwire::kHello;
  };
  mesh.hub.SetFaults(hold);

  auto forger = mesh.hub.MakeTransport(mesh.forgers);
  NetSessionInfo memberAt;
  memberAt.address = "10.0.0.2";
  memberAt.port = static_cast<uint16_t>(memberPort);
  auto forge = [&] {
    const int link = c.spoofed ? mesh.hub.ConnectAs(forger.get(), memberAt, "10.0.0.1", newcomerPort)
                               : forger->Connect(memberAt);
    ASSERT_GE(link, 0);
    std::vector<uint8_t> hello = {netwire::kHello, static_cast<uint8_t>(newcomerId)};
    if (c.worded) hello.insert(hello.end(), netwire::kWordSize, 0x5A);
    ASSERT_TRUE(forger->Send(link, hello.data(), hello.size()));
    member.session.Pump();
  };
  if (c.early) { ASSERT_NO_FATAL_FAILURE(forge()); }
  ASSERT_NO_FATAL_FAILURE(mesh.JoinAt(newcomer, "10.0.0.1", "NEWCOMER"));
  ASSERT_EQ(newcomer.session.MachineId(), newcomerId);
  member.session.Pump();  // the host's word on the newcomer is in
  if (!c.early) { ASSERT_NO_FATAL_FAILURE(forge()); }
  EXPECT_EQ(log.Written("refused as machine 2"), 1);
  EXPECT_EQ(member.session.LinkedMachines(), 1) << "only the host: the forger was taken as the newcomer";

  mesh.PumpAll(10);  // the held hello comes
  for (MeshCopy* m : {&host, &member, &newcomer}) EXPECT_EQ(m->session.LinkedMachines(), 2) << "at slot " << m->slot;
  EXPECT_EQ(log.Written("refused as machine"), 1) << "the newcomer's own link was taken";
  ASSERT_NO_FATAL_FAILURE(ExpectEveryoneHearsEveryone(mesh));
}

INSTANTIATE_TEST_SUITE_P(, ForgedLink,
                         ::testing::Values(ForgeCase{"SpoofedEarlyNoWord", true, true, false},
                                           ForgeCase{"SpoofedEarlyWrongWord", true, true, true},
                                           ForgeCase{"SpoofedLateNoWord", true, false, false},
                                           ForgeCase{"SpoofedLateWrongWord", true, false, true},
                                           ForgeCase{"OwnAddressLateWrongWord", false, false, true},
                                           ForgeCase{"OwnAddressEarlyNoWord", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
