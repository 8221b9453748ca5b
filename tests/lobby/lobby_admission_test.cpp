// Who holds a place in the lobby: an athlete only through the host, a
// machine that never finishes joining taken out by the host (by hand or
// when its time is up), a game started without a machine's player telling
// that machine so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "frontend/new_game_screen.h"
#include "tests/lobby/lobby_fixture.h"
#include "tests/support/debug_capture.h"

namespace {

// The host starts as its screen does: the computer takes the empty seats.
bool StartGame(LobbyNet& net, uint32_t seed) {
  FillComputerPlayers(net[0].players);
  return net[0].lobby->SendStart(seed);
}

// HOST, ONE and TWO in the lobby, and ONE granted ZARU (character 2).
void OneHoldsZaru(LobbyNet& net) {
  ASSERT_NO_FATAL_FAILURE(net.OpenNamed({"HOST", "ONE", "TWO"}));
  net.Run();
  ASSERT_TRUE(net[1].lobby->SendClaim(2));
  net.Run();
  ASSERT_TRUE(net[1].seen.claimGranted);
}

// A record that names an athlete somebody else holds (sent without the
// claim the host would refuse) is not taken by the host: the sender stays
// "joining", and the host's start would carry no athlete twice.
TEST(LobbyAdmission, ARecordWithAnAthleteAnotherHoldsIsRefused) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(OneHoldsZaru(net));
  ASSERT_TRUE(net[0].lobby->HostTakeCharacter(4));
  net[0].ChooseCountry(3);
  net.Run();
  // TWO says it is ZARU (character 2), then the host's own athlete, as if
  // granted; each with a country.
  for (int character : {2, 4}) {
    SCOPED_TRACE(character);
    net[2].players[2].character = character;
    net[2].ChooseCountry(7);
    net.Run();
    EXPECT_EQ(net[0].players[2].country, kLobbyCodeCharacter) << "the host took it";
    EXPECT_EQ(net[0].lobby->JoiningSlot(), 1);  // ONE is choosing his country; TWO behind him
    EXPECT_GT(net[0].seen.dropped, 0);
  }
  net[1].ChooseCountry(5);
  net.Run();
  EXPECT_EQ(net[0].lobby->JoiningSlot(), 2) << "TWO holds no athlete of his own yet";
  // An athlete nobody holds is his.
  net[2].players[2].character = 0;
  net[2].ChooseCountry(7);
  net.Run();
  EXPECT_EQ(net[0].players[2].character, 0);
  EXPECT_EQ(net[0].lobby->JoiningSlot(), -1);
}

// A machine that floods the host with records it refuses (an athlete ONE
// holds), 17,554 in ten seconds as one did, makes the host write a line a
// second about them, each saying how many more like it it left out: every
// refused record is counted, and the log stays short.
TEST(LobbyAdmission, AFloodOfRefusedRecordsWritesALineASecond) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(OneHoldsZaru(net));
  DebugCapture out;
  const int droppedBefore = net[0].seen.dropped;
  constexpr int kFlood = 17554;
  net[2].players[2].character = 2;  // ONE's
  net[2].players[2].country = 7;
  for (int i = 0; i < kFlood; ++i) {
    net[2].lobby->SendOwnRecord();
    if (i % 100 == 99) {
      net.Run(1);
      net.clock.Advance(52);  // 57 ms a round of 100: ten seconds in all
    }
  }
  net.Run(1);
  net.clock.Advance(1000);
  net.Run(1);  // the last second is over
  const std::vector<std::string>& lines = out.lines();
  ASSERT_EQ(net[0].seen.dropped - droppedBefore, kFlood);
  EXPECT_LE(out.Written("an athlete another player holds"), 12) << "one a second";
  EXPECT_EQ(out.Told("an athlete another player holds"), kFlood) << "every refused record is told";
  EXPECT_LE(lines.size(), 20u);
  size_t bytes = 0;
  for (const std::string& l : lines) bytes += l.size();
  std::printf("%d refused records: %zu lines written (%zu bytes), the last: %s", kFlood, lines.size(), bytes,
              lines.empty() ? "\n" : lines.back().c_str());
}

// A machine that joined with two players and only keeps its link alive
// keeps the start refused ("joining") until the host takes it out; then
// everybody's lobby forgets it, it is told, and the game starts.
struct SilentCase {
  const char* name;
  bool byHand;  // the host's key; else the join limit
};

TEST(LobbyAdmission, AMachineThatNeverFinishesJoiningIsTakenOut) {
  for (const SilentCase& c : {SilentCase{"by the host", true}, SilentCase{"when its time is up", false}}) {
    SCOPED_TRACE(c.name);
    LobbyNet net;
    ASSERT_NO_FATAL_FAILURE(net.Open(3));
    ASSERT_EQ(net[0].EnterName("HOST"), 0);
    ASSERT_EQ(net[1].EnterName("ONE"), 1);
    // Machine 2 takes two slots and sends no record for either.
    ASSERT_EQ(net[2].session.AddLocalPlayer("MUTE"), 2);
    ASSERT_EQ(net[2].session.AddLocalPlayer("MUTE2"), 3);
    net.Run();
    ASSERT_TRUE(net[1].lobby->SendClaim(1));
    net.Run();
    net[1].ChooseCountry(2);
    ASSERT_TRUE(net[0].lobby->HostTakeCharacter(3));
    net[0].ChooseCountry(9);
    net.Run();
    EXPECT_EQ(net[0].lobby->JoiningSlot(), 2) << "the silent machine holds the start";
    if (c.byHand) {
      EXPECT_FALSE(net[1].lobby->RemoveMachine(2)) << "only the host takes machines out";
      EXPECT_FALSE(net[0].lobby->RemoveMachine(0)) << "nor itself";
      ASSERT_TRUE(net[0].lobby->RemoveMachine(2));
      net.Run(40);
    } else {
      net.Run(40);
      EXPECT_EQ(net[0].lobby->JoiningSlot(), 2) << "not before its time";
      for (int i = 0; i < 40 && net[0].session.GetSlotState(2) != kSlotFree; ++i) {
        net.clock.Advance(500);
        net.Run(2);
      }
    }
    for (int m = 0; m < 2; ++m) {
      EXPECT_EQ(net[m].session.GetSlotState(2), kSlotFree) << "machine " << m;
      EXPECT_EQ(net[m].session.GetSlotState(3), kSlotFree) << "machine " << m;
      EXPECT_EQ(net[m].players[2].country, kLobbyCodeEmpty) << "machine " << m;
    }
    EXPECT_TRUE(net[2].seen.hostLeft);
    EXPECT_TRUE(net[2].seen.removed) << "the machine taken out is told why";
    EXPECT_FALSE(net[0].seen.hostLeft);
    EXPECT_FALSE(net[1].seen.hostLeft);
    EXPECT_TRUE(net[1].session.GetSlotState(0) == kSlotRemote && net[0].session.IsHost());
    EXPECT_EQ(net[0].lobby->JoiningSlot(), -1);
    ASSERT_TRUE(StartGame(net, 4242));
    net.Run();
    EXPECT_TRUE(net[1].seen.started);
    EXPECT_EQ(net[1].local[2], 4242);
  }
}

// A machine that joined and brings no player in the time a joiner has is
// taken out by the host and told so; meanwhile it knows the host alone (it
// never links up to the others, nor do they hear of it), and hears none of
// the players who joined after it.
TEST(LobbyAdmission, AMachineThatBringsNoPlayerIsTakenOutInTime) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.Open(3));
  const uint32_t joined = net.clock.NowMs();
  ASSERT_EQ(net[0].EnterName("HOST"), 0);
  ASSERT_EQ(net[1].EnterName("ONE"), 1);
  net.Run();
  EXPECT_EQ(net[2].session.LinkedMachines(), 1);
  EXPECT_EQ(net[1].session.LinkedMachines(), 1);
  EXPECT_EQ(net[2].session.GetSlotState(1), kSlotFree);
  uint32_t out = 0;
  for (int i = 0; i < 160 && !out; ++i) {
    net.clock.Advance(500);
    net.Run(2);
    if (net[0].session.LinkedMachines() == 1) out = net.clock.NowMs();
  }
  ASSERT_NE(out, 0u);
  EXPECT_GE(out - joined, NetSession::kPlayerLimitMs) << "a person typing his name is given his time";
  EXPECT_LE(out - joined, NetSession::kPlayerLimitMs + 1000);
  EXPECT_TRUE(net[2].seen.hostLeft && net[2].seen.removed) << "it is told";
  EXPECT_FALSE(net[1].seen.hostLeft);
  EXPECT_EQ(net[1].session.LinkedMachines(), 1);
  EXPECT_EQ(net[0].session.PlayerCount(), 2);
}

// The host takes out a silent machine that it no longer hears itself while
// another machine still does: the others take it out on the host's word,
// and the host says so once, not at every look at the lobby until the
// others have cut it too.
TEST(LobbyAdmission, ASilentMachineTheHostLostIsTakenOutOnce) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.Open(3));
  ASSERT_EQ(net[0].EnterName("HOST"), 0);
  ASSERT_EQ(net[1].EnterName("ONE"), 1);
  ASSERT_EQ(net[2].session.AddLocalPlayer("MUTE"), 2);  // and no record
  net.Run();
  const int host = net.hub.EndpointOf(net[0].session.transport());
  const int mute = net.hub.EndpointOf(net[2].session.transport());
  NetHub::Faults cut;
  cut.dropPercent = 100;
  cut.applies = [=](int from, int to, const std::vector<uint8_t>&) {
    return (from == host && to == mute) || (from == mute && to == host);
  };
  net.hub.SetFaults(cut);
  int said = 0;
  DebugSink old = SetDebugSink([&](const std::string& line) {
    said += line.find("never sent its player's record") != std::string::npos;
  });
  // ONE is slow: it looks at the network at every tenth look of the others,
  // so the host looks at its lobby many times before ONE has cut the
  // machine too.
  for (int round = 0; round < 500 && net[1].session.GetSlotState(2) != kSlotFree; ++round) {
    for (int m = 0; m < 3; ++m) {
      if (m == 1 && round % 10 != 0) continue;
      net[m].session.Pump();
      net[m].Poll();
    }
    net.hub.Tick();
    net.clock.Advance(50);
  }
  net.Run(40);
  SetDebugSink(old);
  EXPECT_EQ(said, 1);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(net[m].session.GetSlotState(2), kSlotFree) << m;
    EXPECT_EQ(net[m].players[2].country, kLobbyCodeEmpty) << m;
  }
  EXPECT_EQ(net[0].lobby->JoiningSlot(), 0) << "the host has not chosen yet; nobody else holds the start";
}

// A machine whose player had not joined when the host started (still
// typing his name) is taken out and told so: there is no place for him. It
// does not follow into the game without a slot, nor hears its records.
TEST(LobbyAdmission, AStartWithoutThisMachinesPlayerShutsItOut) {
  LobbyNet net;
  ASSERT_NO_FATAL_FAILURE(net.Open(3));
  ASSERT_EQ(net[0].EnterName("HOST"), 0);
  ASSERT_EQ(net[1].EnterName("ONE"), 1);
  net.Run();
  ASSERT_TRUE(net[1].lobby->SendClaim(1));
  net.Run();
  net[1].ChooseCountry(2);
  ASSERT_TRUE(net[0].lobby->HostTakeCharacter(3));
  net[0].ChooseCountry(9);
  net.Run();
  ASSERT_TRUE(StartGame(net, 77));
  net.Run();
  EXPECT_TRUE(net[1].seen.started);
  EXPECT_FALSE(net[2].seen.started);
  EXPECT_TRUE(net[2].seen.hostLeft && net[2].seen.removed);
  EXPECT_EQ(net[2].local[2], 0) << "the seed of a game it is not in";
  EXPECT_EQ(net[0].session.LinkedMachines(), 1);
}

}  // namespace
