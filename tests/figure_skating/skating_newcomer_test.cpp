// A newcomer plays FULL CONTACT FIGURE SKATING as its help tells him, with
// a person's timing: he steps through the items till the jump shows in his
// panel, skates back and forth across the open ice and jumps with the first
// action key as he crosses the middle of the rink, going fast, away from the
// boards. He must land jumps and score (the computers' thrown weapons,
// which cost him the energy a jump needs, make how many vary).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/clock.h"
#include "events/figure_skating/figure_skating_event.h"
#include "events/figure_skating/skating_actors.h"
#include "events/figure_skating/skating_rules.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

namespace skating_newcomer {

constexpr int kPeriodMs = 66;
// The rink, and the two spots across it he skates between.
constexpr int kMidX = 262, kMidY = 172;
constexpr int kSpots[2][2] = {{110, 80}, {415, 265}};

TEST(SkatingNewcomer, FollowsTheHelpToLandedJumps) {
  const EventHelp help = ReadEventHelp(6);
  ExpectHelpSays(help.page, "the help page",
                 {"Skate with {DIRECTIONS}; the skater keeps his momentum",
                  "{ACTION 2} steps from the attack to the weapon, the power pill and the jump",
                  "{ACTION 1} then throws, takes a pill or jumps", "Only landed jumps score, the more the faster you skate",
                  "take off in the open, going fast, with the boards and the others well ahead"});
  ExpectHelpSays(help.picker, "the training description", {"ONLY LANDED JUMPS SCORE"});
  ExpectHelpSays(help.readme, "the README", {"Only landed jumps score", "take off in the open"});

  const GeneratedDataRoot data("data/skate/back.bbm");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {81u, 82u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int spot = 0, score = 0, jumps = 0, falls = 0, lastState = 0, lastFall = kOnFeet;
    int64_t lookAgain = 0;
    HarnessOptions o = NewcomerOptions(person, 6, seed);
    o.make = [] { return static_cast<GameScreen*>(new FigureSkatingEvent()); };
    o.instanceGlobals = FigureSkatingInstanceGlobals();
    o.maxFrames = 4000;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<FigureSkatingEvent*>(screen);
      const int64_t now = TimeGetTime();
      const Skater* me = ev->SkaterOf(0);
      if (ev->GetEventState() != kSkEvPlay || !me) {
        SleepMs(kPeriodMs);
        return;
      }
      score = me->score;
      if (lastState == 4 && me->state == 0) ++jumps;
      if (me->fallStatus == kLying && lastFall != kLying) ++falls;
      lastState = me->state;
      lastFall = me->fallStatus;
      if (me->selected != kSelJump) {
        // Till the jump shows in his panel.
        if (now >= lookAgain) {
          person.TapOnce(kActionFire2, now);
          lookAgain = now + 600;
        }
      }
      // Back and forth between the two spots across the rink.
      const int tx = kSpots[spot][0], ty = kSpots[spot][1];
      if (std::hypot(me->x - tx, me->y - ty) < 40) spot ^= 1;
      person.HoldArrows(skaterules::DirectionTowards(tx - me->x, ty - me->y), now);
      // Going fast through the middle, away from the boards: a jump.
      const bool middle = std::hypot(me->x - kMidX, me->y - kMidY) < 70;
      if (middle && me->selected == kSelJump && me->state != 4 && skaterules::LargestSpeed(me->momentum) >= 3 &&
          !person.Busy(kActionFire1, now))
        person.TapOnce(kActionFire1, now);
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: %d points from %d landed jumps (%d falls), place %d; computers %d %d %d points\n",
                seed, score, jumps, falls, rec[0].place + 1, rec[1].result, rec[2].result, rec[3].result);
    EXPECT_GE(jumps, 1) << "he never landed a jump";
    EXPECT_GT(score, 0);
  }
}

}  // namespace skating_newcomer
