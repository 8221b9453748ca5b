// A newcomer plays COMPUTER THROW as its help tells him, with a person's
// timing: he taps the spin key again and again, holds the first action key
// in the last second before the line and lets go while the ANGLE needle
// points halfway up, before he reaches the line; he skips the computers'
// throws as the hint line says. The computer must come down past the line,
// in at least two attempts of three.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/clock.h"
#include "events/computer_throw/computer_throw_event.h"
#include "events/computer_throw/throw_actor.h"
#include "events/computer_throw/throw_rules.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace throwrules;

namespace throw_newcomer {

constexpr int kFire1 = 4, kFire2 = 5;
constexpr int kPeriodMs = 65;
// The needle "halfway up": index 5 of 0 (a little below flat) to 9 (nearly
// straight up).
constexpr int kHalfway = 5;

TEST(ThrowNewcomer, FollowsTheHelpPastTheLine) {
  const EventHelp help = ReadEventHelp(1);
  ExpectHelpSays(help.page, "the help page",
                 {"Tap {ACTION 2} again and again", "As you near the line, in the last second of your run, hold {ACTION 1}",
                  "Let go while the needle points halfway up, before you reach the line",
                  "Hold {ACTION 1 OF PLAYER 1} while a computer player runs up to skip"});
  ExpectHelpSays(help.picker, "the training description",
                 {"TAP {ACTION 2} AGAIN AND AGAIN", "NEAR THE LINE HOLD {ACTION 1}",
                  "LET GO AS THE NEEDLE POINTS HALFWAY UP, BEFORE THE LINE"});
  ExpectHelpSays(help.readme, "the README",
                 {"again and again", "in the last second of the run hold the first",
                  "Let go while it points halfway up, before the line"});

  const GeneratedDataRoot data("data/comp/palette.bmp");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    std::string texts[3];
    int lastRunUp = 0;
    bool aiming = false, releasePlanned = false;
    HarnessOptions o = NewcomerOptions(person, 1, seed);
    o.make = [] { return static_cast<GameScreen*>(new ComputerThrowEvent()); };
    o.instanceGlobals = ComputerThrowInstanceGlobals();
    o.maxFrames = 8000;
    o.onFrame = [&](int, int frame, GameScreen* screen) {
      auto* ev = static_cast<ComputerThrowEvent*>(screen);
      const int64_t now = TimeGetTime();
      const ThrowActor* me = g_throwActors[0];
      const bool mine = g_throwCurrent == 0 && ev->GetEventState() == kEvThrowing && me &&
                        me->state >= kStStand && me->state <= kStAim;
      if (!mine) {
        person.StopTapping(kFire2, now);
        if (aiming) person.LetGo(kFire1, now);
        aiming = releasePlanned = false;
        lastRunUp = 0;
        // The hint line says how to pass over a computer's throw.
        if (ev->ComputerThrowSkippable() && !person.Busy(kFire1, now)) person.HoldFor(kFire1, now);
      } else {
        person.StartTapping(kFire2, now);
        const int runUp = me->var[kVarRunUp];
        const int speed = runUp - lastRunUp;  // how fast the field goes by
        lastRunUp = runUp;
        if (!aiming && speed > 0 && runUp < kThrowLine) {
          // He holds the key in the last second before the line.
          const int64_t reach = now + int64_t(kThrowLine - runUp) * kPeriodMs / speed;
          if (reach - now < 1000) {
            person.PressAndKeep(kFire1, now);
            aiming = true;
          }
        } else if (aiming && !releasePlanned && me->state == kStAim && speed > 0) {
          // The needle swings round again and again: he lets go as it
          // comes halfway up, the first time it does before the line.
          const int index = me->var[kVarAngle];
          int wait = (kHalfway - index + 10) % 10;
          if (wait == 0) wait = 10;
          const int64_t reach = now + int64_t(kThrowLine - runUp) * kPeriodMs / speed;
          const int64_t at = now + int64_t(wait) * kPeriodMs - kPeriodMs / 2;
          if (at < reach - 100) {
            person.LetGoAt(kFire1, at);
          } else {
            person.LetGo(kFire1, now);
          }
          releasePlanned = true;
        }
      }
      for (int a = 0; a < 3; ++a) texts[a] = ev->GetAttemptText(0, a);
      SleepMs(kPeriodMs);  // the event's pace on the virtual clock
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    int valid = 0;
    for (const std::string& t : texts) valid += t != "FOUL" && t != "0.00 m";
    std::printf("newcomer seed %u: %s, %s, %s\n", seed, texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
    EXPECT_GE(valid, 2) << texts[0] << " " << texts[1] << " " << texts[2];
  }
}

}  // namespace throw_newcomer
