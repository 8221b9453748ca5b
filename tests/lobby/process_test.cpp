// Network championships between real processes on 127.0.0.1: two and four
// copies of the game, headless, each driven by a script that plays a person
// at that machine (keys on the menus, names typed, the athlete's actions in
// the event), host and join from the main menu, meet in the lobby, play
// COMPUTER THROW in lock-step and reach the shop with the same four player
// records. The same through a relay that loses and delays datagrams, inside
// a network namespace with netem where the machine allows it, and with a
// machine killed in the middle of the event. Three and four copies bound to
// every address find the host by two addresses of this machine, in a
// network namespace whose loopback has a second one; there too three copies
// play while connection requests forged in one's name flood another.
//
// Only loopback addresses are used; every wait is bounded. The machines and
// the parent's side of them: process_harness.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/player_records.h"
#include "frontend/save_game.h"
#include "tests/lobby/process_harness.h"
#include "tests/lobby/udp_proxy.h"
#include "tests/net/enet_test_util.h"
#include "tests/net/forged_requests.h"

namespace {

namespace fs = std::filesystem;
using namespace lobby_process;

// Host and clients meet, play the event and reach the shop; every machine
// holds the same records there, each person's record at his machine's slot.
void PlayThroughLobby(int players, int lossPercent, int maxDelayMs, bool broadcast = false) {
  ProcessTestLock lock;
  int hostPort = FreePortPair();
  ASSERT_NE(hostPort, 0);
  std::unique_ptr<UdpFaultProxy> proxy;
  int clientPort = hostPort;
  if (lossPercent > 0 || maxDelayMs > 0) {
    clientPort = FreePortPair();
    ASSERT_NE(clientPort, 0);
    proxy = std::make_unique<UdpFaultProxy>(clientPort, hostPort,
                                            UdpFaultProxy::Faults{lossPercent, maxDelayMs}, 1234);
    ASSERT_TRUE(proxy->Start());
  }
  Game game("play" + std::to_string(players) + "-" + std::to_string(lossPercent));
  game.broadcast = broadcast;
  game.Spawn(true, 0, players, hostPort);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  for (int i = 1; i < players; ++i) game.Spawn(false, i, players, clientPort);
  ASSERT_TRUE(game.WaitFor(Range(players), "STATE 2", 120)) << game.Logs();
  ASSERT_TRUE(game.WaitFor(Range(players), "SHOP", 300)) << game.Logs();
  const std::vector<PlayerRecord> shop = NetworkShopRecords(game, players);
  ASSERT_EQ(shop.size(), 4u);
  // Each person's record at the slot his machine was given, played by him.
  bool slotTaken[4] = {};
  for (int i = 0; i < players; ++i) {
    int slot = Game::SlotOf(game.machines[i]);
    ASSERT_TRUE(slot >= 0 && slot < 4 && !slotTaken[slot]) << "machine " << i << " slot " << slot;
    slotTaken[slot] = true;
    EXPECT_EQ(shop[slot].human, 1) << "slot " << slot;
    EXPECT_EQ(std::string(shop[slot].name), std::string("PLAYER") + static_cast<char>('A' + i));
  }
  int places = 0;
  for (int s = 0; s < 4; ++s) places += shop[s].place >= 0 && shop[s].place <= 3;
  EXPECT_EQ(places, 4) << "the event gave every athlete a place";
  game.Quit();
  if (proxy) {
    proxy->Stop();
    if (lossPercent > 0) {
      EXPECT_GT(proxy->lost(), 0);
    }
  }
}

// Copies with the binding of a copy in a window (every address) on a
// loopback that has a second address, 127.0.0.2, standing for this
// machine's network address: the members find the host by 127.0.0.1 and by
// 127.0.0.2 in turn, so that the host sees them at different addresses and
// each links up to the other from another address than the host saw. (A
// member that finds the host by 127.0.0.2 asks no other port, so its list
// has the host at that address alone.) Runs in a network namespace of its
// own, where the second address is made; skips where none can be made.
void PlayAcrossTwoAddresses(int players) {
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("this machine's own addresses are not used for the test");
  ProcessTestLock lock;
  const int hostPort = FreePortPair();
  int elsewherePort = FreePortPair();  // nobody's: a search there goes unanswered
  while (elsewherePort == hostPort) elsewherePort = FreePortPair();
  ASSERT_NE(hostPort, 0);
  ASSERT_NE(elsewherePort, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("addresses" + std::to_string(players));
  game.extraEnv = {"KEL_LOBBY_BIND="};
  game.Spawn(true, 0, players, hostPort);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  for (int i = 1; i < players; ++i) {
    const bool second = i % 2 == 0;
    game.extraEnv = {"KEL_LOBBY_BIND=",
                     "KEL_LOBBY_HOST_AT=" + (second ? "127.0.0.2:" + std::to_string(hostPort) : std::string("127.0.0.1"))};
    game.Spawn(false, i, players, second ? elsewherePort : hostPort);
  }
  ASSERT_TRUE(game.WaitFor(Range(players), "STATE 2", 120)) << game.Logs();
  ASSERT_TRUE(game.WaitFor(Range(players), "SHOP", 300)) << game.Logs();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d copies: the shop after %.1f s\n", players, seconds);
  EXPECT_EQ(NetworkShopRecords(game, players).size(), 4u);
  const std::string logs = game.Logs();
  EXPECT_EQ(logs.find("refused as machine"), std::string::npos) << logs;
  game.Quit();
}

TEST(LobbyProcess, ThreeCopiesFindTheHostByTwoAddresses) { PlayAcrossTwoAddresses(3); }
TEST(LobbyProcess, FourCopiesFindTheHostByTwoAddresses) { PlayAcrossTwoAddresses(4); }

// Three machines, the third at 127.0.0.2; once the second is in the lobby,
// a machine that sees none of their traffic sends it connection requests in
// the third's name (from 127.0.0.2, each from a new port, never finished),
// 4 every quarter second, all through the game. The third links up with the
// second all the same: the lobby names no pair, nobody is taken out, and
// the three play COMPUTER THROW to the shop with the same records.
TEST(LobbyProcess, RequestsForgedInAMachinesNameTakeNobodyOut) {
  if (!InTestNetworkNamespace())
    return RunAgainInANetworkNamespace("the third machine and the forger need an address of their own");
  ProcessTestLock lock;
  const int port = FreePortPair();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  Game game("forged");
  game.Spawn(true, 0, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.Spawn(false, 1, 3, port);
  ASSERT_TRUE(game.WaitFor({1}, "LINKPORT", 120)) << game.Logs();
  const int memberPort = std::atoi(Game::Line(game.machines[1], "LINKPORT ").c_str() + 9);
  ASSERT_GT(memberPort, 0);
  RequestFlood flood("127.0.0.2", memberPort, 4, std::chrono::milliseconds(250));
  game.extraEnv = {"KEL_LOBBY_BIND=127.0.0.2"};
  game.Spawn(false, 2, 3, port);
  const bool shop = game.WaitFor(Range(3), "SHOP", 300, "REMOVED");
  flood.Stop();
  const std::string logs = game.Logs();
  ASSERT_TRUE(shop) << "a machine was taken out, or not all reached the shop:\n" << logs;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d requests forged in the third machine's name: the shop after %.1f s\n", flood.sent(), seconds);
  EXPECT_EQ(NetworkShopRecords(game, 3).size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Game::Line(game.machines[i], "NOTICE"), "") << "machine " << i << " named a pair without a link";
  game.Quit();
}

// The client finds the session by a search on the (loopback) network.
TEST(LobbyProcess, TwoMachinesPlayThroughTheLobbyToTheShop) { PlayThroughLobby(2, 0, 0, true); }

// Loss and delay between the processes, from a relay in front of the host.
TEST(LobbyProcess, LossAndDelayThroughAFaultyRelay) { PlayThroughLobby(2, 1, 8); }

// Four machines, also through the relay: the same records everywhere.
TEST(LobbyProcess, FourMachinesThroughAFaultyRelay) { PlayThroughLobby(4, 1, 8); }

// The same on a loopback with netem in a network namespace of its own; the
// whole test runs again inside it.
TEST(LobbyProcess, LossAndDelayWithNetem) {
  if (InTestNetworkNamespace()) {
    PlayThroughLobby(2, 0, 0);  // the namespace's loopback loses and delays
    return;
  }
  std::string probe =
      "unshare -n sh -c 'ip link set lo up && tc qdisc add dev lo root netem loss 5% delay 10ms 5ms' "
      ">/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0)
    GTEST_SKIP() << "no network namespace with netem here (unshare, ip and tc with the netem "
                    "queueing discipline are needed); the faulty relay test covers loss and delay";
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string cmd = "KEL_LOBBY_IN_NETNS=1 unshare -n sh -c 'ip link set lo up && "
                    "tc qdisc add dev lo root netem loss 5% delay 10ms 5ms && exec " +
                    self + " --gtest_filter=LobbyProcess.LossAndDelayWithNetem' > " +
                    std::string(KEL_BINARY_DIR) + "/test-home/lobby-netem.log 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(std::string(KEL_BINARY_DIR) + "/test-home/lobby-netem.log");
}
enum class Departure { kKilled, kMenu };

// A machine leaves in the middle of COMPUTER THROW, killed or through the
// options menu: the others see it leave, the computer takes its athlete
// over, the event ends and the shop follows on every remaining machine with
// the same records; they leave the shop, meet in the next event without it
// and end that one in step as well.
void LoseMachineMidEvent(int players, int leaver, Departure how) {
  ProcessTestLock lock;
  int port = FreePortPair();
  ASSERT_NE(port, 0);
  Game game(std::string(how == Departure::kKilled ? "kill" : "quit") + std::to_string(players) + "-" +
            std::to_string(leaver));
  game.extraEnv = {"KEL_LOBBY_EVENTS=2"};
  for (int i = 0; i < players; ++i) {
    game.extraEnv.resize(1);
    if (i == leaver && how == Departure::kMenu) game.extraEnv.push_back("KEL_LOBBY_LEAVE=menu");
    game.Spawn(i == 0, i, players, port);
    if (i == 0) { ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs(); }
  }
  ASSERT_TRUE(game.WaitFor({leaver}, "MIDEVENT", 150)) << game.Logs();
  if (how == Departure::kKilled) {
    Game::Kill(game.machines[leaver]);
  } else {
    ASSERT_TRUE(game.WaitFor({leaver}, "LEFT", 60)) << game.Logs();
  }
  const int victim = Game::SlotOf(game.machines[leaver]);
  ASSERT_GE(victim, 0);
  std::vector<int> rest;
  for (int i = 0; i < players; ++i)
    if (i != leaver) rest.push_back(i);
  ASSERT_TRUE(game.WaitFor(rest, "SHOP2", 300)) << game.Logs();
  ASSERT_TRUE(game.WaitFor(rest, "SYNCS2", 30)) << game.Logs();

  for (const char* shop : {"SHOP", "SHOP2"}) {
    SCOPED_TRACE(shop);
    for (int i : rest)
      EXPECT_NE(Game::Line(game.machines[i], std::string(shop) + " ").find("MODE 2"), std::string::npos)
          << "machine " << i << " is still in the network game";
    std::vector<PlayerRecord> records = SameRecordsAt(game, rest, shop);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[victim].human, 0) << "the computer plays the athlete";
    for (int i : rest) EXPECT_EQ(records[Game::SlotOf(game.machines[i])].human, 1) << "machine " << i;
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(records[s].place >= 0 && records[s].place <= 3) << "slot " << s;
  }
  ExpectSameSyncs(game, rest, "SYNCS1", 10);
  ExpectSameSyncs(game, rest, "SYNCS2", 10);
  game.Quit();
}

// A machine killed in the middle of the event, the host's as well (its
// duties move to the lowest remaining slot), and the host quitting through
// the options menu.
TEST(LobbyProcess, PeerKilledMidEventThreeMachines) { LoseMachineMidEvent(3, 2, Departure::kKilled); }
TEST(LobbyProcess, HostKilledMidEventFourMachines) { LoseMachineMidEvent(4, 0, Departure::kKilled); }
TEST(LobbyProcess, HostQuitsThroughTheMenuThreeMachines) { LoseMachineMidEvent(3, 0, Departure::kMenu); }

// A machine left alone goes on as a game of its own: the computer plays
// the other athlete, and the shop follows.
void KillMidEventOfTwo() {
  ProcessTestLock lock;
  int port = FreePortPair();
  ASSERT_NE(port, 0);
  Game game("kill2");
  game.Spawn(true, 0, 2, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.Spawn(false, 1, 2, port);
  ASSERT_TRUE(game.WaitFor({1}, "MIDEVENT", 150)) << game.Logs();
  Game::Kill(game.machines[1]);
  const int victim = Game::SlotOf(game.machines[1]);
  ASSERT_GE(victim, 0);
  ASSERT_TRUE(game.WaitFor({0}, "SHOP", 240)) << game.Logs();
  std::string line = Game::Line(game.machines[0], "SHOP");
  std::vector<PlayerRecord> records = RecordsOf(line);
  ASSERT_EQ(records.size(), 4u) << line;
  EXPECT_EQ(records[victim].human, 0) << "the computer plays the athlete";
  EXPECT_NE(line.find("MODE 0"), std::string::npos) << line;
  EXPECT_GE(records[victim].place, 0);
  game.Quit();
}

// Writes a saved network game into save slot 4 of the host's (machine 0's)
// data folder, as the host's first local player saved it.
void WriteHostSave(const Game& game, SaveGameRecord rec) {
  rec.localPlayers[0] = 0;
  rec.localPlayers[1] = -1;
  uint8_t raw[kSaveGameSize];
  EncodeSaveGame(rec, raw);
  std::string saves = game.dir + "/m0/data/kelvanthrop";
  fs::create_directories(saves);
  std::ofstream(saves + "/game4.dat", std::ios::binary).write(reinterpret_cast<const char*>(raw), sizeof raw);
}

// The host takes up a saved network game: the player who comes back under
// his saved name gets his saved record (in the slot the session gives him),
// and both machines go straight to the shop with the same records.
TEST(LobbyProcess, HostTakesUpASavedNetworkGame) {
  ProcessTestLock lock;
  int port = FreePortPair();
  ASSERT_NE(port, 0);
  Game game("load");
  SaveGameRecord rec;
  rec.playMode = 2;
  rec.eventIndex = 1;
  rec.trainingEvent = 0;
  const char* names[4] = {"PLAYERA", "ZARU", "PLAYERB", "ZOVI"};
  for (int s = 0; s < 4; ++s) {
    PlayerRecord& p = rec.players[s];
    std::memset(&p, 0, sizeof p);
    InitPlayerRecord(&p, (s * 2 + 1) % 6);
    SetPlayerName(&p, names[s]);
    p.country = s + 4;
    p.human = (s == 0 || s == 2) ? 1 : 0;
    p.place = 3 - s;
    p.money = 1000 * (s + 1);
    p.points = 7 * s;
  }
  WriteHostSave(game, rec);

  game.Spawn(true, 0, 2, port, 5);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.Spawn(false, 1, 2, port);
  ASSERT_TRUE(game.WaitFor({0, 1}, "SHOP", 120)) << game.Logs();
  EXPECT_TRUE(Game::Line(game.machines[0], "STATE 2 ").empty()) << "no event before the shop";
  std::vector<PlayerRecord> host = RecordsOf(Game::Line(game.machines[0], "SHOP"));
  std::vector<PlayerRecord> guest = RecordsOf(Game::Line(game.machines[1], "SHOP"));
  ASSERT_EQ(host.size(), 4u);
  ASSERT_EQ(guest.size(), 4u);
  EXPECT_EQ(0, std::memcmp(host.data(), guest.data(), 4 * sizeof(PlayerRecord)));
  int guestSlot = -1;
  for (int s = 0; s < 4; ++s)
    if (std::string(host[s].name) == "PLAYERB") guestSlot = s;
  ASSERT_EQ(guestSlot, 1) << "the session gave the returning player slot 1";
  EXPECT_EQ(host[1].human, 1);
  EXPECT_EQ(host[1].character, rec.players[2].character);
  EXPECT_GE(host[1].money, rec.players[2].money);
  EXPECT_STREQ(host[0].name, "PLAYERA");
  EXPECT_EQ(host[2].human, 0);  // the computer player that stood in slot 1
  EXPECT_STREQ(host[2].name, "ZARU");
  game.Quit();
}

TEST(LobbyProcess, PeerKilledMidEventLeavesTheHostAlone) { KillMidEventOfTwo(); }

// A saved network game of three people: the host takes it up, B comes back
// under his name while C is still at "ENTER YOUR NAME". C is not moved on
// without a place in the game: he types his name, gets his saved record in
// his own slot, and all three reach the shop with the same records.
TEST(LobbyProcess, ALateNameInALoadedGameOfThreeStillGetsItsSlot) {
  ProcessTestLock lock;
  int port = FreePortPair();
  ASSERT_NE(port, 0);
  Game game("loadlate");
  SaveGameRecord rec;
  rec.playMode = 2;
  rec.eventIndex = 1;
  rec.trainingEvent = 0;
  const char* names[4] = {"PLAYERA", "PLAYERB", "PLAYERC", "ZOVI"};
  for (int s = 0; s < 4; ++s) {
    PlayerRecord& p = rec.players[s];
    std::memset(&p, 0, sizeof p);
    InitPlayerRecord(&p, s + 1);
    SetPlayerName(&p, names[s]);
    p.country = s + 2;
    p.human = s < 3 ? 1 : 0;
    p.place = s;
    p.money = 500 * (s + 1);
    p.points = 5 * (3 - s);
  }
  WriteHostSave(game, rec);

  game.Spawn(true, 0, 3, port, 5);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.Spawn(false, 1, 3, port);
  game.extraEnv = {"KEL_LOBBY_NAME_LATE=1"};
  game.Spawn(false, 2, 3, port);
  ASSERT_TRUE(game.WaitFor({2}, "NAME LATE", 120)) << game.Logs();
  ASSERT_TRUE(game.WaitFor({0, 1, 2}, "SHOP", 120)) << game.Logs();
  std::vector<PlayerRecord> records = SameRecordsAt(game, {0, 1, 2}, "SHOP");
  ASSERT_EQ(records.size(), 4u);
  bool taken[4] = {};
  for (int i = 0; i < 3; ++i) {
    const std::string line = Game::Line(game.machines[i], "STATE 3 ");
    const size_t at = line.find(" SLOT ");
    ASSERT_NE(at, std::string::npos) << line;
    const int slot = std::atoi(line.c_str() + at + 6);
    ASSERT_TRUE(slot >= 0 && slot < 4 && !taken[slot]) << "machine " << i << ": " << line;
    taken[slot] = true;
    EXPECT_STREQ(records[slot].name, names[i]) << "machine " << i;
    EXPECT_EQ(records[slot].human, 1) << "machine " << i;
    EXPECT_GE(records[slot].money, rec.players[i].money) << "machine " << i << " has his saved record";
  }
  game.Quit();
}

// A machine joins with two players and only keeps its link alive: the start
// is refused while it is "joining". The host's person takes it out with its
// box's number; it hears that it was removed, and the host and the honest
// machine play through to the shop.
TEST(LobbyProcess, TheHostRemovesASilentMachineAndStarts) {
  ProcessTestLock lock;
  int port = FreePortPair();
  ASSERT_NE(port, 0);
  Game game("silent");
  game.extraEnv = {"KEL_LOBBY_REMOVE_SILENT=1"};
  game.Spawn(true, 0, 2, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.extraEnv = {"KEL_LOBBY_ROLE=silent"};
  game.Spawn(false, 1, 2, port);
  ASSERT_TRUE(game.WaitFor({1}, "SILENT", 60)) << game.Logs();
  game.extraEnv = {};
  game.Spawn(false, 2, 2, port);
  ASSERT_TRUE(game.WaitFor({0}, "REMOVE", 120)) << game.Logs();
  ASSERT_TRUE(game.WaitFor({1}, "REMOVED", 30)) << game.Logs();
  ASSERT_TRUE(game.WaitFor({0, 2}, "SHOP", 240)) << game.Logs();
  std::vector<PlayerRecord> records = SameRecordsAt(game, {0, 2}, "SHOP");
  ASSERT_EQ(records.size(), 4u);
  int humans = 0;
  for (const PlayerRecord& r : records) {
    humans += r.human;
    EXPECT_NE(std::string(r.name).rfind("MUTE", 0), 0u) << "the silent machine's player is in the game";
  }
  EXPECT_EQ(humans, 2);
  game.Quit();
}

// Three machines; one of the clients reaches the host and nobody else (every
// packet on its other links is lost). The lobby names the pair on all three
// after 10 s; the host's start waits for the link that never comes, takes
// out the later of the pair, which hears why and goes back to the menu
// hosting nothing, and the host and the other client play COMPUTER THROW
// to the shop with the same records.
TEST(LobbyProcess, AMachineThatCannotReachAnotherIsTakenOutBeforeTheStart) {
  ProcessTestLock lock;
  int port = FreePortPair();
  ASSERT_NE(port, 0);
  Game game("unlinkable");
  const auto began = std::chrono::steady_clock::now();
  game.extraEnv = {"KEL_LOBBY_START_AFTER_NOTICE=1"};
  game.Spawn(true, 0, 3, port);
  ASSERT_TRUE(game.WaitFor({0}, "UP", 30)) << game.Logs();
  game.extraEnv = {"KEL_LOBBY_ONLY_HOST=1"};
  game.Spawn(false, 1, 3, port);
  game.extraEnv = {};
  game.Spawn(false, 2, 3, port);
  ASSERT_TRUE(game.WaitFor({0, 1, 2}, "NOTICE", 120)) << game.Logs();
  int removed = -1;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
       removed < 0 && std::chrono::steady_clock::now() < end;) {
    for (int i : {1, 2})
      if (!Game::Line(game.machines[i], "REMOVED").empty()) removed = i;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(removed, 0) << game.Logs();
  const int kept = 3 - removed;
  const std::string keptName = std::string("PLAYER") + static_cast<char>('A' + kept);
  const std::string removedName = std::string("PLAYER") + static_cast<char>('A' + removed);
  ASSERT_TRUE(game.WaitFor({0, kept}, "SHOP", 240)) << game.Logs();
  const auto shopAfter = std::chrono::steady_clock::now() - began;

  // The line names the later machine and the one it cannot reach, alike
  // on the host and on both machines of the pair.
  const std::string notice = Game::Line(game.machines[0], "NOTICE ");
  const std::string text = notice.substr(7, notice.rfind(" T ") - 7);
  EXPECT_EQ(text, removedName + "'S MACHINE CANNOT REACH " + keptName + "'S") << notice;
  for (int i : {1, 2}) EXPECT_EQ(Game::Line(game.machines[i], "NOTICE " + text + " T").empty(), false) << i;
  EXPECT_NE(Game::Line(game.machines[removed], "REMOVED").find("could not reach " + keptName + "'s machine"),
            std::string::npos)
      << Game::Line(game.machines[removed], "REMOVED");
  std::printf("the lobby's line: \"%s\"; the shop after %lld s\n", text.c_str(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(shopAfter).count()));
  ::testing::Test::RecordProperty("unlinked_notice", text);

  std::vector<PlayerRecord> records = SameRecordsAt(game, {0, kept}, "SHOP");
  ASSERT_EQ(records.size(), 4u);
  int humans = 0;
  for (const PlayerRecord& r : records) {
    humans += r.human;
    EXPECT_NE(std::string(r.name), removedName) << "the machine taken out plays in the game";
    EXPECT_TRUE(r.place >= 0 && r.place <= 3);
  }
  EXPECT_EQ(humans, 2);
  for (int i : {0, kept})
    EXPECT_NE(Game::Line(game.machines[i], "SHOP").find("MODE 2"), std::string::npos) << "machine " << i;
  // No second game: the machine taken out is back at the menu, in no event,
  // and never took the host's duties.
  ASSERT_TRUE(game.WaitFor({removed}, "LEFT", 30)) << game.Logs();
  EXPECT_TRUE(Game::Line(game.machines[removed], "STATE 2 ").empty());
  EXPECT_EQ(ReadFile(game.machines[removed].log).find("hosts the session now"), std::string::npos);
  game.Quit();
}

}  // namespace
