// Links lost in the middle of a network game, where nobody may be left
// waiting for good: a link that one of its ends (or both) ended, as a
// transport ends a link it timed out or was told to drop, is a lost link
// like a silent one while a third machine still hears both ends (the later
// of the pair is taken out, the others play on in step); a machine that
// said goodbye, or that nobody hears, stays a plain departure; a machine
// left alone by lost links is told whose it lost; four machines split into
// two pairs play on by pairs.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/net/net_test_util.h"
#include "tests/net/stepped_game.h"

namespace lost_link_test {

using namespace stepped_game;

int EndpointOf(NetGame& g, int i) { return g.hub.EndpointOf(g[i].session.transport()); }

// The box of a machine taken out because it could not reach `player`.
std::string TakenOutBox(int player) {
  return "This machine could not reach PLAYER" + std::to_string(player) +
         "'s\nmachine, so the host took it out of the game.\nA firewall or a network that keeps its machines\n"
         "apart stands between them.";
}

// The box of a machine left alone, the links to `players`' machines lost.
std::string LinksLostBox(const std::vector<int>& players) {
  std::string names;
  for (int p : players) names += (names.empty() ? "PLAYER" : ", PLAYER") + std::to_string(p);
  return "The link to the machine(s) of\n" + names + "\nwas lost: this machine plays on alone.";
}

// Plays until every machine of `which` has played `frames` frames past
// `from` (or a round limit), and says whether they did.
bool PlayPast(NetGame& g, std::vector<Seat>& seats, const std::vector<int>& which, int32_t from, int frames) {
  auto done = [&] {
    for (int i : which)
      if (g[i].lockstep->syncPoint() < from + frames) return false;
    return true;
  };
  Play(g, seats, 20000, done);
  return done();
}

// The machines of `which` play on together, in step, and were told nothing
// in a box (nor, unless `mayAsk`, asked what to do about whoever they
// waited for); the athletes of `gone` are the computer's and their slots
// free.
void ExpectPlayOnTogether(NetGame& g, const std::vector<Seat>& seats, const std::vector<int>& which,
                          const std::vector<int>& gone, bool mayAsk = false) {
  for (int i : which) {
    SCOPED_TRACE("machine " + std::to_string(i));
    EXPECT_EQ(seats[i].last, 0);
    EXPECT_EQ(g[i].mode, 2);
    EXPECT_EQ(g[i].session.PlayerCount(), static_cast<int>(which.size()));
    EXPECT_TRUE(g[i].ui.takenOut.empty());
    EXPECT_TRUE(g[i].ui.linksLost.empty());
    if (!mayAsk) {
      for (const std::string& box : g[i].ui.boxes) EXPECT_EQ(box.find("No response"), std::string::npos) << box;
    }
    for (int s : gone) {
      EXPECT_EQ(g[i].session.GetSlotState(s), kSlotFree) << "slot " << s;
      EXPECT_EQ(g[i].players[s].human, 0) << "slot " << s;
    }
    for (int s : which) EXPECT_EQ(g[i].players[s].human, 1) << "slot " << s;
  }
  ExpectSameFrames(seats, which);
}

// The machine plays on alone, its own athlete its player's and every other
// the computer's.
void ExpectAlone(NetGame& g, int i) {
  EXPECT_EQ(g[i].mode, 0) << "machine " << i;
  for (int s = 0; s < 4; ++s) EXPECT_EQ(g[i].players[s].human, s == i ? 1 : 0) << "machine " << i << ", slot " << s;
}

// The link between two machines ends in the middle of an event at one end
// (the transport there timed it out: nothing crosses it any more, and the
// other end is not told) or at both (a disconnect that reached the other
// end), while the others still hear both. Whichever end lost it, the host
// included, it is a lost link: the host takes the later of the pair out
// before anybody is asked what to do, it is told whom it could not reach
// and plays on alone, and the others give its athlete to the computer at
// one frame and play on in step.
TEST(TakeOut, ALinkEndedAtOneEndOrBothIsALostLink) {
  struct Case {
    const char* name;
    int machines;
    int end;    // the machine whose end of the link ends
    int other;  // the other end
    bool bothEnds;
    int out;
    int unreachable;
  };
  const Case cases[] = {
      {"the host's end of its link to a member of three", 3, 0, 2, false, 2, 0},
      {"the host's end of its link to a member of four", 4, 0, 1, false, 1, 0},
      {"a member's end of its link to the host", 3, 1, 0, false, 1, 0},
      {"the host and a member of three, both ends", 3, 0, 2, true, 2, 0},
      {"a member's end of its link to another member", 4, 2, 3, false, 3, 2},
      {"two members of four, both ends", 4, 1, 2, true, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetGame g(53);
    std::vector<Seat> seats = StartInStep(g, c.machines);
    if (seats.empty()) return;
    g.hub.EndLinks(EndpointOf(g, c.end), EndpointOf(g, c.other), c.bothEnds);
    std::vector<int> others;
    for (int i = 0; i < c.machines; ++i)
      if (i != c.out) others.push_back(i);
    const int32_t cut = g[others[0]].lockstep->syncPoint();
    EXPECT_TRUE(PlayPast(g, seats, others, cut, 60)) << "the others do not play on";
    EXPECT_EQ(g[c.out].ui.takenOut, std::vector<std::string>{TakenOutBox(c.unreachable)});
    ExpectAlone(g, c.out);
    ExpectPlayOnTogether(g, seats, others, {c.out});
    const int32_t takenOver = TakenOverAt(seats[others[0]], c.out);
    EXPECT_GE(takenOver, cut - 1);
    for (int i : others) EXPECT_EQ(TakenOverAt(seats[i], c.out), takenOver) << "machine " << i;
  }
}

// A link lost as the event begins, before every machine's block has come
// (its title's hand-shake): the wait for the players does not wait for it.
// The later of the pair is taken out, and the others start the event
// without it, in step. Gone quiet, or ended at the host's end.
TEST(TakeOut, ALinkLostBeforeTheEventsFirstFrameTakesTheLaterOut) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "ended at the host's end" : "gone quiet");
    NetGame g(73);
    g.Start(3);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) g[i].session.SetTimeoutMs(1u << 30);
    if (ended) {
      g.hub.EndLinks(EndpointOf(g, 0), EndpointOf(g, 2), false);
    } else {
      Deafen(g, {{0, 2}, {2, 0}});
    }
    std::vector<Seat> seats = Seats(g);
    EXPECT_TRUE(PlayPast(g, seats, {0, 1}, 0, 30)) << "the others do not start";
    EXPECT_EQ(g[2].ui.takenOut, std::vector<std::string>{TakenOutBox(0)});
    ExpectAlone(g, 2);
    ExpectPlayOnTogether(g, seats, {0, 1}, {2});
  }
}

// A machine that nobody hears any more (its links all cut) or that said
// goodbye is no lost link between two others: nobody is taken out, the
// others give its athlete to the computer at one frame and play on.
TEST(TakeOut, AMachineThatNobodyHearsOrThatSaidGoodbyeOnlyLeaves) {
  for (const bool goodbye : {false, true}) {
    SCOPED_TRACE(goodbye ? "goodbye" : "nobody hears it");
    NetGame g(59);
    g.Start(3);
    if (HasFatalFailure()) return;
    std::vector<Seat> seats = Seats(g);
    Play(g, seats, 2000, [&] { return AllAt(g, 10); });
    ASSERT_TRUE(AllAt(g, 10));
    if (goodbye) {
      g[2].session.Close();
      g[2].mode = 0;
    } else {
      g.hub.CutOff(g[2].session.transport());
    }
    seats[2].phase = Seat::kOut;
    const int32_t left = g[0].lockstep->syncPoint();
    EXPECT_TRUE(PlayPast(g, seats, {0, 1}, left, 60));
    ExpectPlayOnTogether(g, seats, {0, 1}, {2});
    EXPECT_EQ(TakenOverAt(seats[0], 2), TakenOverAt(seats[1], 2));
    EXPECT_TRUE(g[2].ui.takenOut.empty());
  }
}

// A machine left alone because the links to the others were lost (their
// machines stopped, the network between them went) plays on alone and is
// told whose links it lost; one whose partners said goodbye, or whose
// players dropped the others by their vote, hears no more than before.
TEST(FallBack, AMachineLeftAloneByLostLinksIsToldWhoseItLost) {
  enum class How { kLost, kGoodbye, kDropped };
  struct Case {
    const char* name;
    int machines;
    std::vector<int> gone;
    How how;
    std::vector<std::string> box;  // of the machine left alone (the last)
  };
  const Case cases[] = {
      {"the one other machine is lost", 2, {0}, How::kLost, {LinksLostBox({0})}},
      {"two of three are lost at once", 3, {0, 1}, How::kLost, {LinksLostBox({0, 1})}},
      {"the one other machine says goodbye", 2, {0}, How::kGoodbye, {}},
      {"its player drops the one other machine", 2, {0}, How::kDropped, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetGame g(61);
    g.Start(c.machines);
    if (HasFatalFailure()) return;
    std::vector<Seat> seats = Seats(g);
    Play(g, seats, 2000, [&] { return AllAt(g, 10); });
    ASSERT_TRUE(AllAt(g, 10));
    const int alone = c.machines - 1;
    for (int i : c.gone) {
      if (c.how == How::kLost) g.hub.CutOff(g[i].session.transport());
      if (c.how == How::kGoodbye) {
        g[i].session.Close();
        g[i].mode = 0;
      }
      if (c.how == How::kDropped) {
        seats[i].paused = true;
        continue;
      }
      seats[i].phase = Seat::kOut;
    }
    if (c.how == How::kDropped) {
      Play(g, seats, 400);
      g[alone].ui.keys.push_back('D');
    }
    Play(g, seats, 2000, [&] { return g[alone].mode == 0; });
    ExpectAlone(g, alone);
    EXPECT_EQ(g[alone].ui.linksLost, c.box);
    EXPECT_TRUE(g[alone].ui.takenOut.empty());
  }
}

// Four machines split into two pairs in the middle of an event, the host
// with either of the others: after the session's timeout each pair plays
// on by itself, in step, the other pair's athletes the computer's, the pair
// without the host under a host of its own; nobody is taken out or left
// alone.
TEST(Split, FourMachinesSplitIntoTwoPairsPlayOnByPairs) {
  const std::vector<std::vector<int>> pairs = {{0, 1}, {0, 2}, {0, 3}};
  for (const std::vector<int>& near : pairs) {
    std::vector<int> far;
    for (int i = 0; i < 4; ++i)
      if (std::find(near.begin(), near.end(), i) == near.end()) far.push_back(i);
    SCOPED_TRACE("the host with " + std::to_string(near[1]));
    NetGame g(67);
    g.Start(4);
    if (HasFatalFailure()) return;
    std::vector<Seat> seats = Seats(g);
    Play(g, seats, 2000, [&] { return AllAt(g, 10); });
    ASSERT_TRUE(AllAt(g, 10));
    std::set<std::pair<int, int>> deaf;
    for (int a : near)
      for (int b : far) {
        deaf.insert({a, b});
        deaf.insert({b, a});
      }
    Deafen(g, deaf);
    const int32_t cut = g[0].lockstep->syncPoint();
    EXPECT_TRUE(PlayPast(g, seats, {0, 1, 2, 3}, cut, 60));
    ExpectPlayOnTogether(g, seats, near, far, true);
    ExpectPlayOnTogether(g, seats, far, near, true);
    for (int i : near) EXPECT_EQ(g[i].session.HostSlot(), near[0]) << "machine " << i;
    for (int i : far) EXPECT_EQ(g[i].session.HostSlot(), far[0]) << "machine " << i;
  }
}

// The same split as a firewall's rules bring it, a link at a time: first
// the host and machine 2 lose each other, and while 1 and 3 hear both the
// host takes 2 out; then 3 loses the host's side too, 2 having gone. The
// host's side plays on; 2 is told whom it could not reach and 3 whose links
// it lost, each playing on alone.
TEST(Split, FourMachinesSplitALinkAtATimeLeaveNobodyAloneWithoutAWord) {
  NetGame g(71);
  g.Start(4);
  if (HasFatalFailure()) return;
  std::vector<Seat> seats = Seats(g);
  Play(g, seats, 2000, [&] { return AllAt(g, 10); });
  ASSERT_TRUE(AllAt(g, 10));
  Deafen(g, {{0, 2}, {2, 0}});
  Play(g, seats, 4000, [&] { return !g[2].ui.takenOut.empty(); });
  ASSERT_EQ(g[2].ui.takenOut, std::vector<std::string>{TakenOutBox(0)});
  Deafen(g, {{0, 2}, {2, 0}, {0, 3}, {3, 0}, {1, 2}, {2, 1}, {1, 3}, {3, 1}});
  const int32_t cut = g[0].lockstep->syncPoint();
  EXPECT_TRUE(PlayPast(g, seats, {0, 1}, cut, 60));
  Play(g, seats, 2000, [&] { return g[3].mode == 0; });
  ExpectPlayOnTogether(g, seats, {0, 1}, {2, 3}, true);
  ExpectAlone(g, 2);
  ExpectAlone(g, 3);
  EXPECT_TRUE(g[2].ui.linksLost.empty());
  EXPECT_TRUE(g[3].ui.takenOut.empty());
  EXPECT_EQ(g[3].ui.linksLost, std::vector<std::string>{LinksLostBox({0, 1})});
}

}  // namespace lost_link_test
