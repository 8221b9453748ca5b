// Links lost between real processes where nobody may be left waiting for
// good: a link lost in the lobby before the host starts, a link ended on
// both of its ends by a disconnect in the middle of an event, and four
// machines split into two pairs, a link at a time, in the middle of an
// event. Either a machine plays on with the machines it still hears, in
// step, or a box tells its person whom it lost. Every wait is bounded; a
// failure shows every machine's report and log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/player_records.h"
#include "tests/lobby/process_harness.h"
#include "tests/net/enet_test_util.h"

namespace lost_link_test {

using namespace lobby_process;

// Waits until machine `i`'s log holds `text`; false when the time ran out.
bool WaitForLog(Game& game, int i, const std::string& text, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(game.machines[i].log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Three copies, each at an address of its own: host H (0) at 127.0.0.1,
// members A (1) at 127.0.0.2 and B (2) at 127.0.0.3. In the lobby, with
// everybody ready, every datagram between H and B is dropped for good; the
// host's person starts once the host has lost B (A still hears both). The
// host does not start with a machine it cannot reach: it takes B out, which
// is told whom it could not reach and goes back to the menu, and H and A
// play the event to the shop in step.
TEST(LobbyProcess, AMachineTheHostLostInTheLobbyIsTakenOutAtTheStart) {
  const std::string drop = DropBetween({{"127.0.0.1", "127.0.0.3"}});
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("the copies need addresses of their own and a filter between two of them",
                                       drop + " >/dev/null 2>&1");
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("lobbycut");
  game.extraEnv = {"KEL_LOBBY_START_ON_WORD=1"};
  game.Spawn(true, 0, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.2"};
  game.Spawn(false, 1, 3, port);
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.3"};
  game.Spawn(false, 2, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "STARTABLE", 150)) << game.Logs();
  ASSERT_EQ(std::system((drop + " 2>&1").c_str()), 0) << "the filter between H and B";
  const auto cut = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForLog(game, 0, " lost\n", 30)) << "the host never lost B:\n" << game.Logs();
  const double lostAfter = SecondsSince(cut);
  game.Tell(0, "start");

  const bool told = game.WaitFor({2}, "REMOVED", 60);
  const bool shops = told && game.WaitFor({0, 1}, "SHOP", 120);
  ASSERT_TRUE(told && shops) << (told ? "" : "B was not told it was taken out; ")
                             << (shops ? "" : "H and A did not reach the shop; ") << "what they saw:\n"
                             << game.Logs();
  std::printf("the link between H and B cut in the lobby: lost by the host %.1f s later, the shop %.1f s later "
              "(%.1f s in all)\n",
              lostAfter, SecondsSince(cut), SecondsSince(start));
  ExpectToldItCouldNotReach(game, 2, 0);
  ExpectPlayedOnTogether(game, {0, 1}, {});
  const std::vector<PlayerRecord> records = SameRecordsAt(game, {0, 1}, "SHOP");
  int humans = 0;
  for (const PlayerRecord& r : records) {
    humans += r.human;
    EXPECT_NE(std::string(r.name), PlayerOf(2)) << "B's player is in the game";
  }
  EXPECT_EQ(humans, 2);
  // B is back at the menu and never came to the event.
  ASSERT_TRUE(game.WaitFor({2}, "LEFT", 30)) << game.Logs();
  EXPECT_EQ(Game::Line(game.machines[2], "STATE 2 "), "");
  game.Quit();
}

// Three copies on 127.0.0.1: host H (0), members A (1) and B (2). In the
// middle of the event B's link to H ends on both ends (ENet's disconnect,
// as when one end timed the link out and dropped it), while A still hears
// both. The host takes out B, the later of the pair, as for a link gone
// silent: B is told whom it could not reach and plays on alone, and H and A
// play on in step to the shop, where the computer plays B's athlete.
TEST(LobbyProcess, ALinkEndedOnBothEndsInTheMiddleOfAnEventTakesOutTheLaterOfThePair) {
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("endedlink");
  game.Spawn(true, 0, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.Spawn(false, 1, 3, port);
  game.extraEnv = {"KEL_LOBBY_END_HOST_LINK=1"};
  game.Spawn(false, 2, 3, port);
  ASSERT_TRUE(game.WaitFor({0, 1, 2}, "MIDEVENT", 150)) << game.Logs();
  game.Tell(2, "endlink");
  const auto cut = std::chrono::steady_clock::now();

  const bool shops = game.WaitFor({0, 1, 2}, "SHOP", 120);
  const bool told = shops && game.WaitFor({2}, "REMOVED", 10);
  ASSERT_TRUE(shops && told) << (shops ? "" : "not every machine reached a shop; ")
                             << (told ? "" : "B was not told it was taken out; ") << "what they saw:\n"
                             << game.Logs();
  std::printf("the link between H and B ended in the middle of the event: the shops %.1f s later (%.1f s in all)\n",
              SecondsSince(cut), SecondsSince(start));
  ExpectPlayedOnTogether(game, {0, 1}, {2});
  ExpectToldItCouldNotReach(game, 2, 0);
  // B plays on alone: its athlete its own, the others the computer's.
  const std::vector<PlayerRecord> own = RecordsOf(Game::Line(game.machines[2], "SHOP"));
  ASSERT_EQ(own.size(), 4u) << Game::Line(game.machines[2], "SHOP");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(own[Game::SlotOf(game.machines[i])].human, i == 2 ? 1 : 0) << "machine " << i;
  game.Quit();
}

// Four copies, each at an address of its own: H (0) at 127.0.0.1, A (1) at
// 127.0.0.2, B (2) at 127.0.0.3 and C (3) at 127.0.0.4. In the middle of the
// event a filter splits them into {H, A} and {B, C}, a link at a time as a
// firewall's rules come in: first H and B lose each other, and while A and C
// still hear both the host takes B out (it is told whom it could not reach);
// then the rest of the split comes, and C, which has lost B already, is cut
// off from H and A as well. H and A play on in step to the shop; B and C
// each play on alone, and each is told why by a box: B whom it could not
// reach, C whose links it lost.
TEST(LobbyProcess, FourMachinesSplitIntoTwoPairsPlayOnOrAreToldWhomTheyLost) {
  const std::string first = DropBetween({{"127.0.0.1", "127.0.0.3"}});
  const std::string rest =
      MoreDrops({{"127.0.0.1", "127.0.0.4"}, {"127.0.0.2", "127.0.0.3"}, {"127.0.0.2", "127.0.0.4"}});
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("the copies need addresses of their own and filters between them",
                                       first + " && " + rest + " >/dev/null 2>&1");
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("twoandtwo");
  game.Spawn(true, 0, 4, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  for (int i = 1; i < 4; ++i) {
    game.extraEnv = {"KEL_LOBBY_BIND=127.0.0." + std::to_string(i + 1)};
    game.Spawn(false, i, 4, port);
  }
  ASSERT_TRUE(game.WaitFor(Range(4), "MIDEVENT", 150)) << game.Logs();
  ASSERT_EQ(std::system((first + " 2>&1").c_str()), 0) << "the filter between H and B";
  const auto cut = std::chrono::steady_clock::now();
  ASSERT_TRUE(game.WaitFor({2}, "REMOVED", 30)) << "B was not taken out:\n" << game.Logs();
  const double bOut = SecondsSince(cut);
  ASSERT_EQ(std::system((rest + " 2>&1").c_str()), 0) << "the filters of the rest of the split";

  const bool shops = game.WaitFor(Range(4), "SHOP", 150);
  const bool told = shops && game.WaitFor({3}, "BOX The link to the machine(s) of", 10);
  ASSERT_TRUE(shops && told) << (shops ? "" : "not every machine reached a shop; ")
                             << (told ? "" : "C was not told whose links it lost; ") << "what they saw:\n"
                             << game.Logs();
  std::printf("four machines split into two pairs a link at a time in the middle of the event: B taken out %.1f s "
              "after the first cut, the shops %.1f s after it (%.1f s in all)\n",
              bOut, SecondsSince(cut), SecondsSince(start));
  ExpectPlayedOnTogether(game, {0, 1}, {2, 3});
  ExpectToldItCouldNotReach(game, 2, 0);
  EXPECT_NE(Game::Line(game.machines[3], "BOX The link to the machine(s) of")
                .find("of " + PlayerOf(0) + ", " + PlayerOf(1) + " was lost: this machine plays on alone"),
            std::string::npos)
      << Game::Lines(game.machines[3], "BOX");
  EXPECT_EQ(Game::Line(game.machines[3], "REMOVED"), "");
  // B and C each on its own: its athlete its own, the others the computer's.
  for (int i : {2, 3}) {
    const std::vector<PlayerRecord> own = RecordsOf(Game::Line(game.machines[i], "SHOP"));
    ASSERT_EQ(own.size(), 4u) << Game::Line(game.machines[i], "SHOP");
    EXPECT_NE(Game::Line(game.machines[i], "SHOP").find("MODE 0"), std::string::npos) << "machine " << i;
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(own[Game::SlotOf(game.machines[j])].human, i == j ? 1 : 0) << "machine " << i << ", " << j;
  }
  game.Quit();
}

}  // namespace lost_link_test
