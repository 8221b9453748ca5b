// A newcomer plays CRAZY CLIMBING as its help tells him, with a person's
// timing: he holds the up arrow to climb, steps aside along the wall when
// something falls towards him from above, and on the roof waits for the
// helicopter's ladder. He must get off the roof.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/clock.h"
#include "events/climbing/climb_world.h"
#include "events/climbing/climber.h"
#include "events/climbing/climbing_event.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

namespace climb_newcomer {

constexpr int kPeriodMs = 65;

TEST(ClimbNewcomer, FollowsTheHelpOffTheRoof) {
  const EventHelp help = ReadEventHelp(2);
  ExpectHelpSays(help.page, "the help page",
                 {"Climb the skyscraper with {UP}", "move along the wall with {LEFT} and {RIGHT}",
                  "Dodge what falls from the sky", "On the roof wait for the helicopter's ladder"});
  ExpectHelpSays(help.picker, "the training description", {"{DIRECTIONS} CLIMB", "FIRST UP WINS"});
  ExpectHelpSays(help.readme, "the README", {"the arrows climb", "waits for the helicopter's ladder"});

  const GeneratedDataRoot data("data/climb/statnew2.bmp");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {71u, 72u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int dodges = 0, best = 0, falls = 0, lastState = -1;
    HarnessOptions o = NewcomerOptions(person, 2, seed);
    o.make = [] { return static_cast<GameScreen*>(new ClimbingEvent()); };
    o.instanceGlobals = ClimbingInstanceGlobals();
    o.maxFrames = 12000;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<ClimbingEvent*>(screen);
      const int64_t now = TimeGetTime();
      const ClimbWorld& w = ev->World();
      const Climber* me = w.climbers[0];
      if (ev->IntroState() != kClimbIntroRace || !me || me->roofStage != kClRoofClimbing) {
        for (int a : {kActionUp, kActionLeft, kActionRight}) person.Hold(a, false, now);
        SleepMs(kPeriodMs);
        return;
      }
      best = std::max(best, static_cast<int>(me->h));
      if (me->state == kClFall && lastState != kClFall) ++falls;
      lastState = me->state;
      // Something coming down at him from not far above: a step aside, to
      // the side with more room, while he keeps climbing.
      int danger = 0;
      for (const ClimbFallingObject* f : w.falling) {
        if (!f || f->IsPickup()) continue;
        const int above = (f->y - 58) - me->h;
        if (above > 0 && above < 260 && std::abs(f->x - me->x) < 70) danger = f->x >= me->x ? -1 : 1;
      }
      if (danger != 0 && !person.Busy(kActionLeft, now) && !person.Busy(kActionRight, now)) {
        const int side = (me->x < 120) ? kActionRight : (me->x > 520) ? kActionLeft
                                                                      : (danger < 0 ? kActionLeft : kActionRight);
        person.HoldFor(side, now, 300, 500);
        ++dodges;
      }
      person.Hold(kActionUp, true, now);
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: off the roof in %d s, place %d (computers %d %d %d s); %d dodges, %d falls\n",
                seed, rec[0].result, rec[0].place + 1, rec[1].result, rec[2].result, rec[3].result, dodges, falls);
    EXPECT_LT(rec[0].result, 600) << "he never got off the roof (highest " << best << ")";
  }
}

}  // namespace climb_newcomer
