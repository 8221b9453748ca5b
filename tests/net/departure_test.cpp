// Machines that leave a network game of the mesh: the drop vote decided by
// who hears whom, a lost machine taken over by the computer at one sync
// point on every remaining machine (the host's as well), and the fall-back
// of a machine left alone.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "tests/net/net_test_util.h"
#include "tests/net/stepped_game.h"

namespace {

using namespace stepped_game;

struct VoteCase {
  const char* name;
  std::set<std::pair<int, int>> deaf;  // (listener, speaker)
  std::vector<int> voters;
  std::vector<int> dropped;
};

// Four machines play; some stop hearing others; the players press 'D'. A
// machine is dropped only when every remaining machine has stopped hearing
// it and they all agreed; the others play on with the computer in its place.
// (Two that lose each other while the others hear both are the host's
// business before anybody is asked: TakeOut below.)
TEST(DropVote, WhoIsDroppedFollowsWhoHearsWhom) {
  const VoteCase cases[] = {
      {"nobody hears 3", {{0, 3}, {1, 3}, {2, 3}}, {0, 1, 2, 3}, {3}},
      {"nobody hears 2 and 3", {{0, 2}, {1, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}}, {0, 1}, {2, 3}},
      {"nobody hears the host", {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}, {0}},
      {"3 is silent but 2 does not vote", {{0, 3}, {1, 3}, {2, 3}}, {0, 1}, {}},
  };
  for (const VoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    NetGame g(31);
    std::vector<Seat> seats = StartInStep(g, 4);
    if (seats.empty()) return;
    Deafen(g, c.deaf);
    Play(g, seats, 400);
    int32_t stuck[4];
    for (int i = 0; i < 4; ++i) {
      stuck[i] = g[i].lockstep->syncPoint();
      EXPECT_TRUE(g[i].ui.boxOpen) << "machine " << i << " waits and asks what to do";
    }
    for (int v : c.voters) g[v].ui.keys.push_back('D');
    Play(g, seats, 400);

    std::vector<int> remaining;
    for (int i = 0; i < 4; ++i)
      if (std::find(c.dropped.begin(), c.dropped.end(), i) == c.dropped.end()) remaining.push_back(i);
    for (int i : remaining) {
      for (int s = 0; s < 4; ++s) {
        const bool gone = std::find(c.dropped.begin(), c.dropped.end(), s) != c.dropped.end();
        EXPECT_EQ(g[i].session.GetSlotState(s), s == i ? kSlotLocal : (gone ? kSlotFree : kSlotRemote))
            << "machine " << i << " slot " << s;
        EXPECT_EQ(g[i].players[s].human, gone ? 0 : 1) << "machine " << i << " slot " << s;
      }
      EXPECT_EQ(seats[i].last, 0) << "machine " << i;
      if (c.dropped.empty()) {
        EXPECT_LE(g[i].lockstep->syncPoint(), stuck[i] + 1) << "machine " << i << " is still stuck";
      } else {
        EXPECT_GT(g[i].lockstep->syncPoint(), stuck[i] + 20) << "machine " << i << " plays on";
        EXPECT_EQ(g[i].session.HostSlot(), remaining[0]);
        EXPECT_EQ(g[i].mode, 2);
      }
    }
    if (!c.dropped.empty()) ExpectSameFrames(seats, remaining);
  }
}

// Two machines stop hearing each other in the middle of an event (one way
// or both) while the others still hear both: a firewall rule, a router that
// forgets a mapping. Left alone, each would wait for the other's input and
// everybody for theirs. The host takes the later of the two out before
// anybody is asked what to do: it is told whom it could not reach and plays
// on alone, and the others give its athlete to the computer at one frame
// and play on in step.
TEST(TakeOut, TwoMachinesThatLoseEachOtherInAnEvent) {
  struct Case {
    const char* name;
    int machines;
    std::set<std::pair<int, int>> deaf;  // (listener, speaker)
    int out;
    int unreachable;
  };
  const Case cases[] = {
      {"the host and a member of three", 3, {{0, 2}, {2, 0}}, 2, 0},
      {"the host and a member of four", 4, {{0, 1}, {1, 0}}, 1, 0},
      {"two members of four", 4, {{1, 2}, {2, 1}}, 2, 1},
      {"the host no longer hears a member", 4, {{0, 3}}, 3, 0},
      {"a member no longer hears the host", 3, {{1, 0}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetGame g(41);
    std::vector<Seat> seats = StartInStep(g, c.machines);
    if (seats.empty()) return;
    Deafen(g, c.deaf);
    std::vector<int> others;
    for (int i = 0; i < c.machines; ++i)
      if (i != c.out) others.push_back(i);
    const int32_t cut = g[others[0]].lockstep->syncPoint();
    Play(g, seats, 3000, [&] {
      for (int i : others)
        if (g[i].lockstep->syncPoint() < cut + 60) return false;
      return true;
    });
    const std::string told = "This machine could not reach PLAYER" + std::to_string(c.unreachable) +
                             "'s\nmachine, so the host took it out of the game.\nA firewall or a network that "
                             "keeps its machines\napart stands between them.";
    EXPECT_EQ(g[c.out].mode, 0) << "it plays on alone";
    EXPECT_EQ(g[c.out].ui.takenOut, std::vector<std::string>{told});
    for (int s = 0; s < 4; ++s) EXPECT_EQ(g[c.out].players[s].human, s == c.out ? 1 : 0) << s;
    const int32_t takenOver = TakenOverAt(seats[others[0]], c.out);
    EXPECT_GE(takenOver, cut - 1);
    for (int i : others) {
      EXPECT_EQ(seats[i].last, 0) << i;
      EXPECT_GE(g[i].lockstep->syncPoint(), cut + 60) << "machine " << i << " plays on";
      EXPECT_EQ(g[i].mode, 2) << i;
      EXPECT_EQ(g[i].session.GetSlotState(c.out), kSlotFree) << i;
      EXPECT_EQ(g[i].players[c.out].human, 0) << i;
      EXPECT_EQ(TakenOverAt(seats[i], c.out), takenOver) << i;
      EXPECT_TRUE(g[i].ui.takenOut.empty()) << i;
      for (const std::string& box : g[i].ui.boxes)
        EXPECT_EQ(box.find("No response"), std::string::npos) << "machine " << i << " was asked: " << box;
    }
    ExpectSameFrames(seats, others);
  }
}

// Plays until `ms` of the clock have passed since `from`, or until a machine
// is taken out; the machine taken out, or -1.
int PlayUntilTakenOut(NetGame& g, std::vector<Seat>& seats, uint32_t from, uint32_t ms) {
  auto takenOut = [&] {
    for (int i = 0; i < g.size(); ++i)
      if (!g[i].ui.takenOut.empty()) return i;
    return -1;
  };
  Play(g, seats, 100000, [&] { return g.clock.NowMs() - from >= ms || takenOut() >= 0; });
  return takenOut();
}

// Once what held the link is gone: every machine plays on in step, and
// nobody was taken out, dropped or asked what to do.
void ExpectAllPlayOn(NetGame& g, std::vector<Seat>& seats) {
  const int32_t back = g[0].lockstep->syncPoint();
  Play(g, seats, 5000, [&] { return AllAt(g, back + 60); });
  std::vector<int> all;
  for (int i = 0; i < g.size(); ++i) {
    SCOPED_TRACE(i);
    all.push_back(i);
    EXPECT_GE(g[i].lockstep->syncPoint(), back + 60) << "plays on";
    EXPECT_EQ(g[i].mode, 2);
    EXPECT_TRUE(g[i].ui.takenOut.empty());
    EXPECT_EQ(seats[i].last, 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(g[i].players[s].human, 1) << "slot " << s;
    for (const std::string& box : g[i].ui.boxes)
      EXPECT_EQ(box.find("No response"), std::string::npos) << "was asked: " << box;
  }
  ExpectSameFrames(seats, all);
}

// A link that goes quiet for a few seconds and comes back (a starved
// machine waiting on the transport's resends, a moment's loss on the
// network) is no lost link: the host takes nobody out, nobody is asked, and
// all play on in step once it is back.
TEST(TakeOut, ALinkQuietForThreeAndAHalfSecondsTakesNobodyOut) {
  NetGame g(43);
  std::vector<Seat> seats = StartInStep(g, 4);
  if (seats.empty()) return;
  Deafen(g, {{0, 1}, {1, 0}});
  const uint32_t quietFrom = g.clock.NowMs();
  ASSERT_EQ(PlayUntilTakenOut(g, seats, quietFrom, 3500), -1)
      << "taken out after " << g.clock.NowMs() - quietFrom << " ms of a quiet link";
  ASSERT_GE(g.clock.NowMs() - quietFrom, 3500u);
  g.hub.SetFaults({});
  ExpectAllPlayOn(g, seats);
}

// A packet lost on the way holds up everything ordered after it on its link
// until it is sent again, seconds later when round trips have grown on a
// busy machine or network, while the link's other datagrams still come:
// that is no lost link either, however long the ordered ones wait.
TEST(TakeOut, ALinkWhoseOrderedPacketsWaitOnAResendTakesNobodyOut) {
  NetGame g(47);
  std::vector<Seat> seats = StartInStep(g, 4);
  if (seats.empty()) return;
  g.hub.HoldOrderedBetween(g.hub.EndpointOf(g[0].session.transport()), g.hub.EndpointOf(g[2].session.transport()));
  const uint32_t heldFrom = g.clock.NowMs();
  const int32_t stuck = g[0].lockstep->syncPoint();
  ASSERT_EQ(PlayUntilTakenOut(g, seats, heldFrom, 4500), -1)
      << "taken out after " << g.clock.NowMs() - heldFrom << " ms of held packets";
  EXPECT_LE(g[0].lockstep->syncPoint(), stuck + 1) << "the game waited for the held packets";
  g.hub.Release();
  ExpectAllPlayOn(g, seats);
}

// A machine whose game holds while its session goes on answering (its
// window in the background, a box in front of the game) sends no input;
// the others hear it all the same. Once every other player has voted, they
// drop it as they would a silent one: the computer takes its athlete over
// and they play on; back in the game it hears that it was dropped (the
// host, cut by one machine alone, hears that the other left instead). One
// that never comes to the event is dropped from the wait at its start.
TEST(DropVote, AMachineThatAnswersButDoesNotPlayIsDroppedByTheVote) {
  struct Case {
    const char* name;
    int machines;
    int paused;
    bool fromTheStart;  // it never comes to the event's wait
    const char* pausedHears;  // its last message once it plays again
  };
  const Case cases[] = {
      {"a client of three", 3, 2, false, "YOU ARE DROPPED OUT FROM THE GAME."},
      {"the host of two", 2, 0, false, "Player PLAYER1 has left the game."},
      {"a client of three, before the start", 3, 2, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetGame g(13);
    g.Start(c.machines);
    if (HasFatalFailure()) return;
    std::vector<Seat> seats = Seats(g);
    if (c.fromTheStart) {
      seats[c.paused].paused = true;
    } else {
      Play(g, seats, 2000, [&] { return AllAt(g, 10); });
      ASSERT_TRUE(AllAt(g, 10));
      seats[c.paused].paused = true;
    }
    Play(g, seats, 400);
    std::vector<int> others;
    for (int i = 0; i < c.machines; ++i)
      if (i != c.paused) others.push_back(i);
    int32_t stuck[4] = {};
    for (int i : others) {
      stuck[i] = g[i].lockstep->syncPoint();
      EXPECT_TRUE(g[i].session.HearsPlayer(c.paused)) << "machine " << i;
      EXPECT_TRUE(g[i].ui.boxOpen) << "machine " << i << " waits and asks what to do";
      g[i].ui.keys.push_back('D');
    }
    Play(g, seats, 400);
    for (int i : others) {
      EXPECT_EQ(g[i].session.GetSlotState(c.paused), kSlotFree) << "machine " << i;
      EXPECT_EQ(g[i].players[c.paused].human, 0) << "machine " << i;
      EXPECT_EQ(seats[i].last, 0) << "machine " << i;
      EXPECT_FALSE(g[i].ui.boxOpen) << "machine " << i;
      if (others.size() > 1) {
        EXPECT_GT(g[i].lockstep->syncPoint(), stuck[i] + 20) << "machine " << i << " plays on";
        EXPECT_EQ(g[i].mode, 2) << "machine " << i;
      } else {
        // Left alone, it plays on as a game of its own.
        EXPECT_EQ(g[i].mode, 0) << "machine " << i;
        EXPECT_FALSE(g[i].session.IsNetwork()) << "machine " << i;
      }
    }
    ExpectSameFrames(seats, others);
    if (!c.pausedHears) continue;
    seats[c.paused].paused = false;
    Play(g, seats, 50);
    EXPECT_EQ(g[c.paused].mode, 0);
    ASSERT_FALSE(g[c.paused].ui.messages.empty());
    EXPECT_EQ(g[c.paused].ui.messages.back(), c.pausedHears);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(g[c.paused].players[s].human, s == c.paused ? 1 : 0) << s;
  }
}

// A machine that the others cut off after their vote, while it still hears
// them, learns that it was dropped and plays on alone.
TEST(DropVote, TheDroppedMachineHearsItWasDropped) {
  NetGame g(5);
  g.Start(3);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 3; ++i) g[i].session.SetTimeoutMs(1u << 30);
  std::vector<Seat> seats = Seats(g);
  Play(g, seats, 2000, [&] { return AllAt(g, 5); });
  Deafen(g, {{0, 2}, {1, 2}});
  Play(g, seats, 400);
  g[0].ui.keys.push_back('D');
  g[1].ui.keys.push_back('D');
  Play(g, seats, 200);
  EXPECT_EQ(g[2].mode, 0);
  ASSERT_FALSE(g[2].ui.messages.empty());
  EXPECT_EQ(g[2].ui.messages.back(), "YOU ARE DROPPED OUT FROM THE GAME.");
  EXPECT_EQ(g[2].players[0].human, 0);
  EXPECT_EQ(g[2].players[1].human, 0);
  EXPECT_EQ(g[2].session.GetSlotState(2), kSlotLocal);
  EXPECT_EQ(g[0].session.GetSlotState(2), kSlotFree);
}

// The host is lost just after its input for frame 25 reached one machine
// only (its links to the two others went silent first, as a machine that
// dies mid-send leaves them). The machine that has it hands it on; every
// remaining machine plays frames 25 and 26 with the host's own input and
// gives its athlete and its host's part to the computer and to slot 1 from
// frame 27, alike.
TEST(TakeOver, AtOneSyncPointWhenTheLostMachinesLastInputReachedOnlyOne) {
  NetGame g(77);
  g.Start(4);
  if (HasFatalFailure()) return;
  std::vector<Seat> seats = Seats(g);
  Play(g, seats, 4000, [&] { return AllAt(g, 20); });
  ASSERT_TRUE(AllAt(g, 20));
  const int host = g.hub.EndpointOf(g[0].session.transport());
  const int to2 = g.hub.EndpointOf(g[2].session.transport());
  const int to3 = g.hub.EndpointOf(g[3].session.transport());
  bool silent = false;
  NetHub::Faults f;
  f.dropPercent = 100;
  f.applies = [&](int from, int to, const std::vector<uint8_t>& p) {
    if (from != host || (to != to2 && to != to3)) return false;
    if (IsAppMessage(p, kMsgInput) && AppSyncPoint(p) >= 25) silent = true;
    return silent;
  };
  g.hub.SetFaults(f);
  Play(g, seats, 4000, [&] { return g[0].lockstep->syncPoint() >= 26 && g[1].lockstep->syncPoint() >= 26; });
  ASSERT_EQ(g[0].lockstep->syncPoint(), 26);  // it sent its input for frame 26 to machine 1
  ASSERT_EQ(g[2].lockstep->syncPoint(), 25);  // still without its input for frame 25
  g.hub.CutOff(g[0].session.transport());
  seats[0].phase = Seat::kOut;
  Play(g, seats, 600);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(seats[i].last, 0) << i;
    EXPECT_GT(g[i].lockstep->syncPoint(), 60) << i;
    EXPECT_EQ(TakenOverAt(seats[i], 0), 27) << i;
    // The host's own last input, then nothing: no key stays held for the computer.
    ExpectedStateAt(seats[i].frames[26], 0, 26);
    EXPECT_EQ(StateIn(seats[i].frames[27], 0), std::vector<uint8_t>(kPlayerStateSize, 0)) << i;
    EXPECT_EQ(seats[i].frames[26].back(), 0) << i;  // the host's slot, until it left
    EXPECT_EQ(seats[i].frames[27].back(), 1) << i;
    EXPECT_EQ(g[i].session.HostSlot(), 1);
    EXPECT_EQ(g[i].session.IsHost(), i == 1);
    EXPECT_EQ(g[i].mode, 2);
  }
  ExpectSameFrames(seats, {1, 2, 3});
}

// A machine quits in the middle of a game of four on a network that loses,
// holds back, doubles and reorders packets (the session's own among them):
// the three others agree on its departure, give its athlete to the computer
// at one frame and play on in step. A few seeds, since which packets are
// lost decides where it could go wrong.
TEST(TakeOver, OneOfFourQuitsOnALossyNetwork) {
  for (uint32_t seed : {3u, 11u, 29u, 57u, 101u, 202u}) {
    SCOPED_TRACE(seed);
    NetGame g(seed);
    g.Start(4);
    if (HasFatalFailure()) return;
    std::vector<Seat> seats = Seats(g);
    NetHub::Faults f;
    f.dropPercent = 10;
    f.delayPercent = 20;
    f.maxDelay = 3;
    f.dupPercent = 5;
    f.reorderPercent = 5;
    g.hub.SetFaults(f);
    Play(g, seats, 4000, [&] { return AllAt(g, 15); });
    ASSERT_TRUE(AllAt(g, 15));
    g[2].session.Close();
    g[2].mode = 0;
    seats[2].phase = Seat::kOut;
    const int32_t quitAt = g[2].lockstep->syncPoint();
    Play(g, seats, 6000, [&] {
      for (int i : {0, 1, 3})
        if (g[i].lockstep->syncPoint() < quitAt + 60) return false;
      return true;
    });
    const int32_t takenOver = TakenOverAt(seats[0], 2);
    EXPECT_GE(takenOver, quitAt - 1);
    for (int i : {0, 1, 3}) {
      EXPECT_EQ(seats[i].last, 0) << i;
      EXPECT_GE(g[i].lockstep->syncPoint(), quitAt + 60) << "machine " << i << " plays on";
      EXPECT_EQ(g[i].session.GetSlotState(2), kSlotFree) << i;
      EXPECT_EQ(g[i].players[2].human, 0) << i;
      EXPECT_EQ(TakenOverAt(seats[i], 2), takenOver) << i;
      EXPECT_EQ(g[i].mode, 2) << i;
    }
    ExpectSameFrames(seats, {0, 1, 3});
  }
}

// Two of three machines go at once: the one left alone plays on by itself,
// every other athlete the computer's (none stays a person with frozen input).
TEST(FallBack, AMachineLeftAloneGivesEveryOtherAthleteToTheComputer) {
  NetGame g(9);
  g.Start(3);
  if (HasFatalFailure()) return;
  std::vector<Seat> seats = Seats(g);
  Play(g, seats, 2000, [&] { return AllAt(g, 5); });
  g.hub.CutOff(g[0].session.transport());
  g.hub.CutOff(g[1].session.transport());
  seats[0].phase = seats[1].phase = Seat::kOut;
  Play(g, seats, 50);
  EXPECT_EQ(g[2].mode, 0);
  EXPECT_FALSE(g[2].session.IsNetwork());
  EXPECT_EQ(g[2].session.GetSlotState(2), kSlotLocal);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(g[2].players[s].human, s == 2 ? 1 : 0) << s;
  // Their last input is gone with them: none of their keys stays held.
  for (int s : {0, 1})
    EXPECT_EQ(std::vector<uint8_t>(g[2].states[s], g[2].states[s] + kPlayerStateSize),
              std::vector<uint8_t>(kPlayerStateSize, 0))
        << s;
}

}  // namespace
