// Machines of a lobby that cannot reach each other (a firewall between them,
// a network that keeps its machines apart) while each reaches the host: the
// lobby names the pair after 10 s, on the host and on the pair's machines;
// the host's start waits for the link, and takes the later of the pair out
// when it never comes, telling it why; the others start as one game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/new_game_screen.h"
#include "tests/lobby/lobby_fixture.h"

namespace {

int EndpointOf(LobbyNet& net, int machine) { return net.hub.EndpointOf(net[machine].session.transport()); }

// Every packet between the two machines is lost, both ways.
void CutPair(LobbyNet& net, int a, int b) {
  const int ea = EndpointOf(net, a), eb = EndpointOf(net, b);
  NetHub::Faults f;
  f.dropPercent = 100;
  f.applies = [ea, eb](int from, int to, const std::vector<uint8_t>&) {
    return (from == ea && to == eb) || (from == eb && to == ea);
  };
  net.hub.SetFaults(f);
}

void RunUntil(LobbyNet& net, uint32_t until) {
  while (static_cast<int32_t>(net.clock.NowMs() - until) < 0) net.Run(1);
}

// Every player of `which` has his athlete (the host's own choice, the
// others' claims granted) and his country.
void EverybodyReady(LobbyNet& net, const std::vector<int>& which) {
  for (size_t k = 0; k < which.size(); ++k) {
    LobbyMachine& m = net[which[k]];
    if (k == 0) {
      ASSERT_TRUE(m.lobby->HostTakeCharacter(5));
    } else {
      ASSERT_TRUE(m.lobby->SendClaim(static_cast<int>(k) - 1));
    }
  }
  net.Run();
  for (size_t k = 0; k < which.size(); ++k) net[which[k]].ChooseCountry(static_cast<int>(k) + 3);
  net.Run();
  ASSERT_EQ(net[which[0]].lobby->JoiningSlot(), -1);
}

// The host asks for the start and steps it as its screen does, every frame;
// returns how long it waited (0: it never became ready).
uint32_t StartWhenLinked(LobbyNet& net, uint32_t limitMs) {
  NetLobby& host = *net[0].lobby;
  host.AskStart();
  const uint32_t asked = net.clock.NowMs();
  while (net.clock.NowMs() - asked < limitMs) {
    net.Run(1);
    if (host.StepStart() == NetLobby::StartStep::kReady) return net.clock.NowMs() - asked;
    EXPECT_TRUE(host.StartWaiting());
  }
  return 0;
}

// BORIS's and CAROL's machines cannot reach each other. CAROL comes to the
// lobby first although her machine has the higher number: BORIS is the
// later of the pair and is taken out at the start. With DORA's machine the
// host hears that BORIS's has left once DORA's has cut it too; without, at
// once, and the start must still not name him.
void PairThatNeverLinks(bool withDora) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.Open(withDora ? 4 : 3));
  CutPair(net, 1, 2);
  ASSERT_EQ(net[0].EnterName("ANNA"), 0);
  ASSERT_EQ(net[2].EnterName("CAROL"), 1);
  ASSERT_EQ(net[1].EnterName("BORIS"), 2);
  if (withDora) {
    ASSERT_EQ(net[3].EnterName("DORA"), 3);
  }
  const uint32_t met = net.clock.NowMs();
  RunUntil(net, met + 9000);
  for (size_t m = 0; m < net.machines.size(); ++m)
    EXPECT_EQ(net[m].lobby->UnlinkedNotice(), "") << "machine " << m << " before 10 s";
  EXPECT_FALSE(net[0].session.AllMembersLinked());

  RunUntil(net, met + NetSession::kUnlinkedShownMs + 1500);
  const std::string notice = "BORIS'S MACHINE CANNOT REACH CAROL'S";
  for (int m : {0, 1, 2}) EXPECT_EQ(net[m].lobby->UnlinkedNotice(), notice) << "machine " << m;
  if (withDora) { EXPECT_EQ(net[3].lobby->UnlinkedNotice(), "") << "DORA's machine reaches everybody"; }

  std::vector<int> ready = {0, 2, 1};
  std::vector<int> rest = {0, 2};
  if (withDora) {
    ready.push_back(3);
    rest.push_back(3);
  }
  ASSERT_NO_FATAL_FAILURE(EverybodyReady(net, ready));
  const uint32_t waited = StartWhenLinked(net, 30000);
  ASSERT_GT(waited, 0u) << "the start never came";
  EXPECT_GE(waited, NetLobby::kLinkWaitMs) << "the start gave the pair its time to link up";
  EXPECT_LT(waited, NetLobby::kLinkWaitMs + NetLobby::kLeaveWaitMs) << "BORIS's machine left in time";
  EXPECT_EQ(net[0].session.GetSlotState(2), kSlotFree);
  EXPECT_EQ(net[0].players[2].country, kLobbyCodeEmpty);
  EXPECT_EQ(net[0].players[2].human, 0);
  FillComputerPlayers(net[0].players);
  EXPECT_STRNE(net[0].players[2].name, "BORIS") << "the computer plays in BORIS's slot";
  ASSERT_TRUE(net[0].lobby->SendStart(0xC0FFEE));
  net.Run(100);

  for (int m : rest) {
    if (m == 0) continue;
    EXPECT_TRUE(net[m].seen.started) << "machine " << m;
    EXPECT_EQ(net[m].local[2], 0xC0FFEE) << "machine " << m;
    EXPECT_TRUE(SameRecords(net[0].players, net[m].players)) << "machine " << m;
  }
  EXPECT_EQ(net[0].players[2].human, 0) << "the host's records as it sent them";
  EXPECT_STREQ(net[0].players[1].name, "CAROL");
  // BORIS's machine hears why and goes back to the menu.
  EXPECT_FALSE(net[1].seen.started);
  EXPECT_TRUE(net[1].seen.removed);
  EXPECT_TRUE(net[1].seen.hostLeft);
  EXPECT_EQ(net[1].lobby->UnreachableText(),
            "This machine could not reach CAROL's\n"
            "machine, so the host took it out of the game.\n"
            "A firewall or a network that keeps its machines\n"
            "apart stands between them.");

  // One game, one host: long after, the removed machine hosts nothing and
  // the others hold links to each other only.
  net.Run(3000);
  EXPECT_FALSE(net[1].session.IsHost());
  EXPECT_EQ(net[1].session.LinkedMachines(), 0);
  for (int m : rest) {
    EXPECT_EQ(net[m].session.IsHost(), m == 0) << "machine " << m;
    EXPECT_EQ(net[m].session.LinkedMachines(), static_cast<int>(rest.size()) - 1) << "machine " << m;
    EXPECT_EQ(net[m].session.GetSlotState(2), kSlotFree) << "machine " << m;
    EXPECT_EQ(net[m].session.PlayerCount(), static_cast<int>(rest.size())) << "machine " << m;
  }
}

TEST(LobbyLinks, APairThatNeverLinksIsNamedAndTheLaterTakenOutBeforeTheStart) {
  for (bool withDora : {true, false}) {
    SCOPED_TRACE(withDora ? "four machines" : "three machines");
    PairThatNeverLinks(withDora);
  }
}

// A link that comes late: the line goes once the pair holds it, and the
// host's start, asked for while it was still missing, waits for it and
// takes nobody out.
TEST(LobbyLinks, TheLineGoesWhenThePairLinksAndTheStartWaitsForIt) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.Open(3));
  for (int m = 0; m < 3; ++m) {
    // Slow enough that the link still comes (by default the pair gives up
    // on each other when the line appears).
    net[m].session.SetTimeoutMs(60000);
    net[m].session.SetJoinWindowMs(60000);
  }
  net.hub.HoldBetween(EndpointOf(net, 1), EndpointOf(net, 2));
  ASSERT_EQ(net[0].EnterName("ANNA"), 0);
  ASSERT_EQ(net[1].EnterName("BORIS"), 1);
  ASSERT_EQ(net[2].EnterName("CAROL"), 2);
  RunUntil(net, net.clock.NowMs() + NetSession::kUnlinkedShownMs + 1500);
  for (int m = 0; m < 3; ++m)
    EXPECT_EQ(net[m].lobby->UnlinkedNotice(), "CAROL'S MACHINE CANNOT REACH BORIS'S") << "machine " << m;

  ASSERT_NO_FATAL_FAILURE(EverybodyReady(net, {0, 1, 2}));
  NetLobby& host = *net[0].lobby;
  host.AskStart();
  net.Run(400);  // two seconds
  EXPECT_EQ(host.StepStart(), NetLobby::StartStep::kWaiting);
  net.hub.Release();
  uint32_t readyAfter = 0;
  for (int r = 0; r < 400 && !readyAfter; ++r) {
    net.Run(1);
    if (host.StepStart() == NetLobby::StartStep::kReady) readyAfter = (r + 1) * 5;
  }
  ASSERT_GT(readyAfter, 0u);
  EXPECT_LT(readyAfter, 1000u) << "the start went on as soon as the link was there";
  net.Run(250);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(net[m].lobby->UnlinkedNotice(), "") << "machine " << m;
    EXPECT_EQ(net[m].session.LinkedMachines(), 2) << "machine " << m;
    EXPECT_FALSE(net[m].seen.removed) << "machine " << m;
  }
  EXPECT_TRUE(net[0].session.AllMembersLinked());
  FillComputerPlayers(net[0].players);
  ASSERT_TRUE(host.SendStart(5));
  net.Run();
  for (int m : {1, 2}) {
    EXPECT_TRUE(net[m].seen.started) << "machine " << m;
    EXPECT_TRUE(SameRecords(net[0].players, net[m].players)) << "machine " << m;
  }
}

// A link that the pair held once and lost for good (a filter, a router that
// forgot them), while the third machine hears both: the host does not start
// a game with a machine it cannot reach, nor wait the ten seconds it gives a
// link that never came. Once its person starts, the later of the pair is
// taken out within seconds, told whom it could not reach, and the others
// start as one game. Whether the host has lost the machine already (its
// link timed out) or the link has just gone quiet, and between two members
// as between the host and one.
TEST(LobbyLinks, APairThatLostItsLinkHasTheLaterTakenOutAtTheStart) {
  struct Case {
    const char* name;
    int a, b;     // the pair
    bool timedOut;  // started once the link timed out at both ends, else after 1.5 s of quiet
    int out;
    const char* unreachable;
  };
  const Case cases[] = {
      {"the host has lost CAROL's machine", 0, 2, true, 2, "ANNA"},
      {"the host's link to CAROL's machine has just gone quiet", 0, 2, false, 2, "ANNA"},
      {"BORIS's and CAROL's machines have lost each other", 1, 2, true, 2, "BORIS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LobbyNet net;
    ASSERT_NO_FATAL_FAILURE(net.OpenNamed({"ANNA", "BORIS", "CAROL"}));
    net.Run(200);
    ASSERT_TRUE(net[0].session.AllMembersLinked());
    ASSERT_NO_FATAL_FAILURE(EverybodyReady(net, {0, 1, 2}));
    CutPair(net, c.a, c.b);
    RunUntil(net, net.clock.NowMs() + (c.timedOut ? 12000 : 1500));
    EXPECT_FALSE(net[0].session.AllMembersLinked());
    EXPECT_FALSE(net[c.out].seen.removed) << "nobody is taken out before the start";

    const uint32_t waited = StartWhenLinked(net, 30000);
    ASSERT_GT(waited, 0u) << "the start never came";
    EXPECT_LT(waited, 5000u) << "the start waited for a link that was lost";
    EXPECT_TRUE(net[c.out].seen.removed);
    EXPECT_EQ(net[c.out].lobby->UnreachableText(), "This machine could not reach " + std::string(c.unreachable) +
                                                        "'s\nmachine, so the host took it out of the game.\n"
                                                        "A firewall or a network that keeps its machines\n"
                                                        "apart stands between them.");
    EXPECT_EQ(net[0].session.GetSlotState(c.out), kSlotFree);
    EXPECT_EQ(net[0].players[c.out].human, 0);
    FillComputerPlayers(net[0].players);
    ASSERT_TRUE(net[0].lobby->SendStart(77));
    net.Run(100);
    const int kept = 3 - c.out;
    EXPECT_TRUE(net[kept].seen.started);
    EXPECT_FALSE(net[c.out].seen.started);
    EXPECT_TRUE(SameRecords(net[0].players, net[kept].players));
    EXPECT_EQ(net[kept].session.PlayerCount(), 2);
  }
}

// A link lost once the host has started, before the first event runs (its
// machines load it): the host takes the later of the pair out all the same,
// the third passing the word on, so that nobody waits for it at the event.
TEST(LobbyLinks, ALinkLostAfterTheStartHasTheLaterTakenOut) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.OpenNamed({"ANNA", "BORIS", "CAROL"}));
  net.Run(200);
  ASSERT_NO_FATAL_FAILURE(EverybodyReady(net, {0, 1, 2}));
  ASSERT_GT(StartWhenLinked(net, 1000), 0u);
  FillComputerPlayers(net[0].players);
  ASSERT_TRUE(net[0].lobby->SendStart(78));
  net.Run(20);
  for (int m : {1, 2}) {
    ASSERT_TRUE(net[m].seen.started) << "machine " << m;
    net[m].lobby->FinishStart();
  }
  net[0].lobby->FinishStart();
  CutPair(net, 0, 2);
  const uint32_t cut = net.clock.NowMs();
  while (!net[2].session.WasRemoved() && net.clock.NowMs() - cut < 8000) net.Run(1);
  EXPECT_LT(net.clock.NowMs() - cut, 5000u) << "CAROL's machine was not taken out in time";
  std::string name;
  EXPECT_TRUE(net[2].session.RemovedAsUnlinked(&name));
  EXPECT_EQ(name, "ANNA");
  net.Run(100);
  for (int m : {0, 1}) {
    EXPECT_EQ(net[m].session.GetSlotState(2), kSlotFree) << "machine " << m;
    EXPECT_EQ(net[m].session.PlayerCount(), 2) << "machine " << m;
  }
}

// Where a link leads: the link of `from`'s transport to `to`'s, -1 if none.
int LinkTo(LobbyNet& net, int from, int to) {
  const int ep = EndpointOf(net, to);
  for (int link = 0; link < 64; ++link) {
    NetSessionInfo at = net[from].session.transport()->RemoteAddress(link);
    if (at.address == "hub" && at.port == ep) return link;
  }
  return -1;
}

// The word on pairs without a link is taken from the host alone, whole, and
// naming the receiver; a taking-out for it only as the host takes it out.
TEST(LobbyLinks, AWordOnUnlinkedPairsIsTakenOnlyWholeAndFromTheHost) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.OpenNamed({"ANNA", "BORIS", "CAROL"}));
  net.Run();
  const int hostLink = LinkTo(net, 0, 1), memberLink = LinkTo(net, 2, 1);
  ASSERT_GE(hostLink, 0);
  ASSERT_GE(memberLink, 0);
  using P = std::vector<uint8_t>;
  using Pairs = std::vector<NetSession::UnlinkedPair>;
  const uint8_t k = netwire::kUnlinked;
  const Pairs before = {{0, 1}};
  struct Case {
    const char* what;
    bool fromHost;
    P packet;
    Pairs after;  // what machine 1 then has of the pairs
  };
  const Case cases[] = {
      {"another pair of its own", true, {k, 0, 1, 1, 2}, {{1, 2}}},
      {"none any more", true, {k, 0, 0}, {}},
      {"a pair of others only", true, {k, 0, 1, 0, 2}, {}},
      {"two pairs, one its own", true, {k, 0, 2, 0, 2, 2, 1}, {{2, 1}}},
      {"from a member", false, {k, 0, 1, 1, 2}, before},
      {"a count beyond the pairs", true, {k, 0, 2, 1, 2}, before},
      {"a byte too many", true, {k, 0, 1, 1, 2, 0}, before},
      {"machine 16", true, {k, 0, 1, 1, 16}, before},
      {"a machine with itself", true, {k, 0, 1, 1, 1}, before},
      {"no count", true, {k, 0}, before},
  };
  for (const Case& c : cases) {
    const P told = {k, 0, 1, 0, 1};
    net[0].session.transport()->Send(hostLink, told.data(), told.size());
    net.Run(2);
    ASSERT_EQ(net[1].session.UnlinkedPairs(), before) << c.what;
    net[c.fromHost ? 0 : 2].session.transport()->Send(c.fromHost ? hostLink : memberLink, c.packet.data(),
                                                      c.packet.size());
    net.Run(2);
    EXPECT_EQ(net[1].session.UnlinkedPairs(), c.after) << c.what;
  }
  // A machine of the pair that has no player yet is a new one.
  const struct {
    P packet;
    const char* line;
  } unnamed[] = {
      {{k, 0, 1, 5, 1}, "BORIS'S MACHINE CANNOT REACH A NEW ONE"},
      {{k, 0, 1, 1, 5}, "A NEW MACHINE CANNOT REACH BORIS'S"},
      {{k, 0, 1, 0, 1}, "BORIS'S MACHINE CANNOT REACH ANNA'S"},
  };
  for (const auto& u : unnamed) {
    net[0].session.transport()->Send(hostLink, u.packet.data(), u.packet.size());
    net.Run(2);
    EXPECT_EQ(net[1].lobby->UnlinkedNotice(), u.line);
  }

  // A member's word that the receiver is taken out means nothing, nor does
  // the host's without the taking-out itself.
  const P forged = {k, 1, 1, 1, 2};
  net[2].session.transport()->Send(memberLink, forged.data(), forged.size());
  net[0].session.transport()->Send(hostLink, forged.data(), forged.size());
  net.Run(20);
  std::string name;
  EXPECT_FALSE(net[1].session.RemovedAsUnlinked(&name));
  EXPECT_FALSE(net[1].seen.removed);
  EXPECT_EQ(net[1].lobby->UnreachableText(), "");
  EXPECT_EQ(net[1].session.LinkedMachines(), 2);
}

}  // namespace
