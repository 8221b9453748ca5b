// A newcomer plays HIPPO RUN as its help tells him, with a person's timing:
// he steps through the items till the push shows in his panel, walks up
// behind his hippo and pushes it up the course. He must push it over the
// line, at least as fast as the computer pushes the same athlete's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/clock.h"
#include "events/hippo_run/hippo_actor.h"
#include "events/hippo_run/hippo_rules.h"
#include "events/hippo_run/hippo_run_data.h"
#include "events/hippo_run/hippo_run_event.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace hipporules;

namespace hippo_newcomer {

constexpr int kFire1 = 4, kFire2 = 5;
constexpr int kPeriodMs = 65;

TEST(HippoNewcomer, FollowsTheHelpOverTheLine) {
  const EventHelp help = ReadEventHelp(3);
  ExpectHelpSays(help.page, "the help page",
                 {"{ACTION 2} steps to the weapon, the power pill and the push", "walk round behind your hippo",
                  "up the course with {UP} and {RIGHT} held together",
                  "press {ACTION 1} once each time you are up against it", "you walk after it and shove again",
                  "A push pressed before you touch the hippo is wasted"});
  ExpectHelpSays(help.picker, "the training description",
                 {"PRESS {ACTION 2} TILL THE PUSH SHOWS", "BEHIND YOUR HIPPO",
                  "PRESS {ACTION 1} ONCE EACH TIME YOU TOUCH IT"});
  ExpectHelpSays(help.readme, "the README",
                 {"walk round behind your hippo", "up and right held together",
                  "press the first once each time you are up against it", "you walk after it"});

  const GeneratedDataRoot data("data/hippo/palette.bmp");
  ASSERT_TRUE(data.present);

  // How fast the computer pushes ZARU's hippo over the line among three
  // other computers (the event draws no random numbers: one race is all).
  int computerZaru = 0;
  {
    HarnessOptions o;
    o.make = [] { return static_cast<GameScreen*>(new HippoRunEvent()); };
    o.eventIndex = 3;
    o.instanceGlobals = HippoRunInstanceGlobals();
    o.maxFrames = kRaceFrameLimit + 600;
    HarnessRun run = RunEventHarness(o);
    computerZaru = run.machines[0].players[2].result;
    ASSERT_LT(computerZaru, kNotFinishedSeconds);
  }

  for (uint32_t seed : {31u, 32u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int64_t lookAgain = 0;  // he checks his panel again after a press
    FinishState finish;
    int touchAt = 0;  // how near he judges "up against it", each time anew
    // ZARU at the keys.
    HarnessOptions o = NewcomerOptions(person, 3, seed, 2);
    o.make = [] { return static_cast<GameScreen*>(new HippoRunEvent()); };
    o.instanceGlobals = HippoRunInstanceGlobals();
    o.maxFrames = kRaceFrameLimit + 600;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<HippoRunEvent*>(screen);
      const int64_t now = TimeGetTime();
      finish = ev->GetFinish();
      const HippoActor* me = g_hippoActors[0];
      const HippoActor* hippo = g_hippoActors[4];
      if (ev->GetIntroPhase() != kIntroRace || !me || !hippo || finish.finished[0]) {
        person.HoldArrows(-1, now);
        person.StopTapping(kFire1, now);
      } else if (me->selectedItem != kItemPush) {
        // Till the push shows in his panel.
        person.HoldArrows(-1, now);
        person.StopTapping(kFire1, now);
        if (now >= lookAgain) {
          person.TapOnce(kFire2, now);
          lookAgain = now + 600;
        }
      } else {
        // Behind the hippo is down the course from it (down and left on the
        // screen); he walks round to there, then up the course into it,
        // pushing.
        const int dx = hippo->worldX - me->worldX, dy = hippo->worldY - me->worldY;
        const bool behind = dy > 10 && dx > -40 && dx < 60;
        if (!behind) {
          person.HoldArrows(DirectionTo(me->worldX, me->worldY, hippo->worldX, hippo->worldY - 70), now);
        } else {
          person.HoldArrows(1, now);
          // Once each time he is up against it, not while a push goes on.
          if (touchAt == 0) touchAt = person.Draw(60, 85);
          const bool touching = dy <= touchAt;
          if (touching && me->state == 3 && !person.Busy(kFire1, now)) {
            person.TapOnce(kFire1, now);
            touchAt = 0;
          }
        }
      }
      SleepMs(kPeriodMs);  // the event's pace on the virtual clock
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: ZARU's hippo %s at %d s, place %d (the computer pushes it over in %d s)\n", seed,
                finish.finished[0] ? "over the line" : "not over the line", rec[0].result, rec[0].place + 1,
                computerZaru);
    EXPECT_TRUE(finish.finished[0]) << "his hippo never reached the line";
    EXPECT_LE(rec[0].result, computerZaru) << "he pushes worse than the computer";
  }
}

}  // namespace hippo_newcomer
