// Network games between real processes against a neighbour on the network
// who sees none of their traffic, and against a link lost in the middle of
// an event. Each runs inside a network namespace of its own (the test
// process root of its user namespace there), where copies take addresses of
// their own on the loopback (127.0.0.x, NETBIND) so that a forger can speak
// in one's name and a filter can tell them apart:
// - ENet DISCONNECT commands forged from one copy's very address and port
//   (a raw socket) to the others in the middle of an event stop nobody;
// - newcomers join on their first press while connection requests are
//   forged in their names in bursts, or handshakes are finished blind in
//   their names, and a member links up to another while handshakes are
//   finished blind in its name there;
// - when the host and a member lose each other in the middle of an event
//   (every datagram between them dropped) while the third still hears both,
//   the host takes the later-come of the pair out: it is told and plays on
//   alone, and the host's side plays on in step.
// Every wait is bounded; a failure shows every machine's report and log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/player_records.h"
#include "screen/game_screen.h"
#include "tests/lobby/process_harness.h"
#include "tests/net/enet_test_util.h"
#include "tests/net/forged_requests.h"

namespace {

using namespace lobby_process;

// The machine joined the host's session on its first press: it reached the
// lobby, and no press of its showed a box instead. (The lobby's STATE line
// comes at the frame after the one that reports the link port: a starved
// machine may not have written it yet.)
void ExpectJoinedOnFirstPress(Game& game, int i, const std::string& forgery) {
  const Machine& m = game.machines[i];
  EXPECT_TRUE(game.WaitFor({i}, "STATE " + std::to_string(kShellNewGame) + " ", 30))
      << "machine " << i << " never reached the lobby while " << forgery << ":\n"
      << game.Logs();
  EXPECT_EQ(Game::Line(m, "JOINFAILED"), "")
      << "machine " << i << " did not join on its first press while " << forgery << ":\n"
      << Game::Lines(m, "JOIN") << "\n"
      << game.Logs();
}

// Three copies, all at 127.0.0.1: host H (0), members A (1) and B (2). Once
// the event runs, a forger who sees none of the traffic sends ENet
// DISCONNECT commands from H's game port to B's link port (every peer index
// below 16, every session number), and from B's link port to H and to A,
// three times. Nobody is taken out: the three play on in step and reach the
// shop with the same records, every athlete still his player's.
TEST(LobbyProcess, DisconnectsForgedInTheMiddleOfAnEventStopNobody) {
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("the forger sends from the machines' own ports through a raw socket");
  RawUdp raw;
  if (!raw.ok()) GTEST_SKIP() << "no raw socket in this network namespace";
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("forgedbye");
  game.Spawn(true, 0, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.Spawn(false, 1, 3, port);
  game.Spawn(false, 2, 3, port);
  ASSERT_TRUE(game.WaitFor({1, 2}, "LINKPORT", 120)) << game.Logs();
  const int portA = Game::NumberAfter(game.machines[1], "LINKPORT ");
  const int portB = Game::NumberAfter(game.machines[2], "LINKPORT ");
  ASSERT_GT(portA, 0);
  ASSERT_GT(portB, 0);
  ASSERT_TRUE(game.WaitFor({0, 1, 2}, "MIDEVENT", 150)) << game.Logs();

  const sockaddr_in h = LoopbackAddress("127.0.0.1", port);
  const sockaddr_in a = LoopbackAddress("127.0.0.1", portA);
  const sockaddr_in b = LoopbackAddress("127.0.0.1", portB);
  int sent = 0;
  for (int round = 0; round < 3; ++round) {
    sent += SendForgedDisconnects(raw, h, b);
    sent += SendForgedDisconnects(raw, b, h);
    sent += SendForgedDisconnects(raw, b, a);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(sent, 3 * 3 * 64 * 2);  // without a checksum and with a guessed one

  const bool shop = game.WaitFor({0, 1, 2}, "SHOP", 180, "REMOVED");
  ASSERT_TRUE(shop) << "after " << sent << " forged disconnects a machine was taken out, or not all reached "
                    << "the shop:\n"
                    << game.Logs();
  std::printf("%d forged disconnects in the middle of the event: the shop after %.1f s\n", sent, SecondsSince(start));
  const std::vector<PlayerRecord> records = NetworkShopRecords(game, 3);
  ASSERT_EQ(records.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const int slot = Game::SlotOf(game.machines[i]);
    ASSERT_TRUE(slot >= 0 && slot < 4) << "machine " << i;
    EXPECT_EQ(records[slot].human, 1) << "machine " << i << "'s athlete was given to the computer";
    EXPECT_EQ(Game::Line(game.machines[i], "UNLINKED"), "") << "machine " << i;
  }
  ExpectSameSyncs(game, {0, 1, 2}, "SYNCS1", 10);
  game.Quit();
}

// Four copies: the host H at 127.0.0.1 and three newcomers, each at an
// address of its own, each joining while its address is forged at the
// host's game port:
// - A (127.0.0.3): connection requests in bursts of 4 every 125 ms;
// - B (127.0.0.4): bursts of 4 every 250 ms;
// - C (127.0.0.2): handshakes finished blind, 16 a second, which go on all
//   through the game, and once A is in the lobby at A's link port as well,
//   where C links up later as a member.
// Each newcomer joins on its first press; C links up to A (the lobby names
// no pair and nobody is taken out), and the four play COMPUTER THROW to the
// shop with the same records.
TEST(LobbyProcess, NewcomersJoinAtOnceThroughForgedRequestsAndBlindHandshakes) {
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("the newcomers and the forgers need addresses of their own");
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("blind");
  const sockaddr_in host = LoopbackAddress("127.0.0.1", port);
  RequestFlood every125("127.0.0.3", port, 4, std::chrono::milliseconds(125));
  RequestFlood every250("127.0.0.4", port, 4, std::chrono::milliseconds(250));
  BlindHandshakes blind("127.0.0.2", 16);
  blind.AddTarget(host);
  game.Spawn(true, 0, 4, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.3"};
  game.Spawn(false, 1, 4, port);
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.4"};
  game.Spawn(false, 2, 4, port);

  // A person presses again after a failed join: the lobby comes all the
  // same, and the first press is judged by the report.
  const bool aIn = game.WaitFor({1}, "LINKPORT", 90);
  every125.Stop();
  ExpectJoinedOnFirstPress(game, 1, "requests were forged in its name, 4 every 125 ms");
  ASSERT_TRUE(aIn) << game.Logs();
  const int portA = Game::NumberAfter(game.machines[1], "LINKPORT ");
  ASSERT_GT(portA, 0);
  blind.AddTarget(LoopbackAddress("127.0.0.3", portA));
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.2"};
  game.Spawn(false, 3, 4, port);

  const bool bIn = game.WaitFor({2}, "LINKPORT", 90);
  every250.Stop();
  ExpectJoinedOnFirstPress(game, 2, "requests were forged in its name, 4 every 250 ms");
  ASSERT_TRUE(bIn) << game.Logs();
  const bool cIn = game.WaitFor({3}, "LINKPORT", 90);
  ExpectJoinedOnFirstPress(game, 3, "handshakes were finished blind in its name");
  ASSERT_TRUE(cIn) << "after " << blind.requests() << " handshakes forged blind:\n" << game.Logs();

  const bool shop = game.WaitFor(Range(4), "SHOP", 300, "REMOVED");
  blind.Stop();
  ASSERT_TRUE(shop) << "after " << blind.requests() << " handshakes forged blind a machine was taken out, or not "
                    << "all reached the shop:\n"
                    << game.Logs();
  std::printf("%d requests forged in bursts, %d handshakes finished blind: the shop after %.1f s\n",
              every125.sent() + every250.sent(), blind.requests(), SecondsSince(start));
  const std::vector<PlayerRecord> records = NetworkShopRecords(game, 4);
  ASSERT_EQ(records.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const int slot = Game::SlotOf(game.machines[i]);
    ASSERT_TRUE(slot >= 0 && slot < 4) << "machine " << i;
    EXPECT_EQ(records[slot].human, 1) << "machine " << i;
    EXPECT_EQ(std::string(records[slot].name), PlayerOf(i)) << "machine " << i;
    EXPECT_EQ(Game::Line(game.machines[i], "NOTICE"), "") << "machine " << i << " named a pair without a link";
  }
  game.Quit();
}

// Three copies, each at an address of its own: host H (0) at 127.0.0.1,
// members A (1) at 127.0.0.2 and B (2) at 127.0.0.3. In the middle of the
// event every datagram between H and B is dropped, while A still hears
// both. The host takes out B, the later-come of the pair: B is told whom it
// could not reach and plays on alone to its own shop, where the computer
// plays the others; H and A play on in step to the shop with the same
// records, where the computer plays B's athlete.
TEST(LobbyProcess, ALinkLostInTheMiddleOfAnEventTakesOutTheLaterOfThePair) {
  const std::string drop = DropBetween({{"127.0.0.1", "127.0.0.3"}});
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("the copies need addresses of their own and a filter between two of them",
                                       drop + " >/dev/null 2>&1");
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("lostlink");
  game.Spawn(true, 0, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.2"};
  game.Spawn(false, 1, 3, port);
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.3"};
  game.Spawn(false, 2, 3, port);
  ASSERT_TRUE(game.WaitFor({0, 1, 2}, "MIDEVENT", 150)) << game.Logs();
  ASSERT_EQ(std::system((drop + " 2>&1").c_str()), 0) << "the filter between H and B";
  const auto cut = std::chrono::steady_clock::now();

  const bool shops = game.WaitFor({0, 1, 2}, "SHOP", 180);
  const bool told = shops && game.WaitFor({2}, "REMOVED", 10);
  ASSERT_TRUE(shops && told) << (shops ? "" : "not every machine reached a shop; ")
                             << (told ? "" : "B was not told it was taken out; ") << "what they saw:\n"
                             << game.Logs();
  std::printf("the link between H and B cut in the middle of the event: the shops %.1f s later (%.1f s in all)\n",
              SecondsSince(cut), SecondsSince(start));

  const int slotH = Game::SlotOf(game.machines[0]);
  const int slotA = Game::SlotOf(game.machines[1]);
  const int slotB = Game::SlotOf(game.machines[2]);
  ASSERT_TRUE(slotH >= 0 && slotA >= 0 && slotB >= 0) << game.Logs();

  // The host's side: one network game, in step, B's athlete the computer's.
  ExpectPlayedOnTogether(game, {0, 1}, {2});
  for (int i : {0, 1}) EXPECT_EQ(Game::Line(game.machines[i], "UNLINKED"), "") << "machine " << i;

  // B: told whom it could not reach, by the box (its session closes as it
  // falls back to a game of its own, so the session no longer says it).
  ExpectToldItCouldNotReach(game, 2, 0);
  // ... and plays on alone: its athlete its own, the others the computer's.
  const std::vector<PlayerRecord> own = RecordsOf(Game::Line(game.machines[2], "SHOP"));
  ASSERT_EQ(own.size(), 4u) << Game::Line(game.machines[2], "SHOP");
  EXPECT_EQ(own[slotB].human, 1);
  EXPECT_EQ(own[slotH].human, 0) << "B plays alone";
  EXPECT_EQ(own[slotA].human, 0) << "B plays alone";
  game.Quit();
}

}  // namespace
