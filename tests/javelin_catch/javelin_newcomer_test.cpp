// A newcomer plays JAVELIN CATCH as its help tells him, with a person's
// timing: he runs with the arrows to where a javelin's shadow shows it will
// come down, stands there with his hands free till he has caught it, and
// runs from the shadows of bombs about to land; between salvos he waits in
// the middle of the field. He must catch javelins, no fewer than the
// weakest computer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/clock.h"
#include "events/javelin_catch/javelin_event.h"
#include "events/javelin_catch/jc_rules.h"
#include "events/javelin_catch/jc_world.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace jc;

namespace javelin_newcomer {

constexpr int kPeriodMs = 66;

TEST(JavelinNewcomer, FollowsTheHelpToCatches) {
  const EventHelp help = ReadEventHelp(9);
  ExpectHelpSays(help.page, "the help page",
                 {"Run with {DIRECTIONS}", "stand where something falls to catch it", "a bomb explodes",
                  "Its shadow on the field shows where it comes down",
                  "Between the cannon's salvos wait in the middle of the field",
                  "Nothing is caught while {ACTION 1} is held"});
  ExpectHelpSays(help.picker, "the training description",
                 {"STAND WHERE A JAVELIN FALLS TO CATCH IT", "RUN FROM THE BOMBS"});
  ExpectHelpSays(help.readme, "the README",
                 {"stand where something falls to catch it", "shadow shows where it comes down",
                  "wait in the middle of the field"});
  const GeneratedDataRoot data("data/jc/palette.bmp");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {91u, 92u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int32_t score[4] = {};
    HarnessOptions o = NewcomerOptions(person, 9, seed);
    o.make = [] { return static_cast<GameScreen*>(new JavelinEvent()); };
    o.instanceGlobals = JavelinInstanceGlobals();
    o.maxFrames = 4000;
    o.drawEvery = 8;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<JavelinEvent*>(screen);
      const int64_t now = TimeGetTime();
      const JcWorld& w = ev->World();
      const JcObject* me = ev->Phase() == kPlay ? w.Contestant(0) : nullptr;
      if (!me) {
        SleepMs(kPeriodMs);
        return;
      }
      for (int p = 0; p < 4; ++p) score[p] = w.contestant[p].score;
      const int32_t step = std::max<int32_t>(1, WalkingSpeed(g_players[0].speed));
      // A bomb whose shadow is near him and that is nearly down: away.
      int flee = -1;
      for (int s = kFirstWeaponSlot; s < kSlots; ++s) {
        const JcObject& f = w.objects[s];
        if (f.cls != kFalling || f.playerOrKind != kBomb || f.z > 160) continue;
        if (std::hypot(f.x - me->x, f.y - me->y) < 90) flee = DirectionTowards(me->x - f.x, me->y - f.y);
      }
      // Otherwise the javelin he can get under in time, the nearest.
      const JcObject* best = nullptr;
      double nearest = 1e9;
      for (int s = kFirstWeaponSlot; s < kSlots && flee < 0; ++s) {
        const JcObject& f = w.objects[s];
        if (f.cls != kFalling || f.playerOrKind != kJavelin) continue;
        const double d = std::hypot(f.x - me->x, f.y - me->y);
        const double framesLeft = (f.z - kCatchHeight) / double(kFallStep);
        if (d / step > framesLeft - 4) continue;  // too far to get there
        if (d < nearest) {
          nearest = d;
          best = &f;
        }
      }
      if (flee >= 0) {
        person.HoldArrows(flee, now);
      } else if (best && nearest > 3 * step) {
        // He lets go a few steps short: his runner goes on while his hands
        // come off the keys.
        person.HoldArrows(DirectionTowards(best->x - me->x, best->y - me->y), now);
      } else if (!best && std::hypot(me->x - kFieldMaxX / 2, me->y - kFieldMaxY / 2) > 60) {
        // Nothing to run for: back to the middle of the field, where the
        // next salvo is within reach.
        person.HoldArrows(DirectionTowards(kFieldMaxX / 2 - me->x, kFieldMaxY / 2 - me->y), now);
      } else {
        person.HoldArrows(-1, now);  // under it: he stands
      }
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: %d javelins, place %d; computers %d %d %d\n", seed, score[0], rec[0].place + 1,
                score[1], score[2], score[3]);
    EXPECT_GE(score[0], 2) << "he hardly caught a javelin";
    EXPECT_GE(score[0], std::min({score[1], score[2], score[3]})) << "he caught fewer than every computer";
  }
}

}  // namespace javelin_newcomer
