// A newcomer plays NICE DOGGIE JUMP as its help tells him, with a person's
// timing: he taps the run key again and again all the way; he starts
// holding the first action key about half a second before his feet reach
// the first pit and, for the step and the jump, as soon as he lands; and he
// lets go as the ANGLE needle points halfway up. He must come down in the
// pit, in at least two attempts of three.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/clock.h"
#include "events/doggie_jump/doggie_actor.h"
#include "events/doggie_jump/doggie_jump_event.h"
#include "events/doggie_jump/doggie_rules.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace doggierules;

namespace doggie_newcomer {

constexpr int kFire1 = 4, kFire2 = 5;
constexpr int kPeriodMs = 65;
// The column the jumpers' feet run at.
constexpr int kFeetX = 200;

TEST(DoggieNewcomer, FollowsTheHelpIntoThePit) {
  const EventHelp help = ReadEventHelp(4);
  ExpectHelpSays(help.page, "the help page",
                 {"Tap {ACTION 2} again and again", "all the way", "on in the air", "hold {ACTION 1}",
                  "let go as it points halfway up", "longer than half a second",
                  "about half a second before your feet reach the first pit", "take off again the moment you land",
                  "Hold {ACTION 1 OF PLAYER 1} while a computer player runs up to skip"});
  ExpectHelpSays(help.picker, "the training description",
                 {"TAP {ACTION 2} AGAIN AND AGAIN ALL THE WAY", "JUST BEFORE THE FIRST PIT HOLD {ACTION 1}",
                  "LET GO AS THE NEEDLE POINTS HALFWAY UP", "AGAIN AS YOU LAND"});
  ExpectHelpSays(help.readme, "the README",
                 {"again and again", "all the way", "half a second before your feet reach the first pit",
                  "halfway up", "again the moment you land"});

  const GeneratedDataRoot data("data/dog/palette.bmp");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    std::string texts[3];
    // The take-off (0 hop, 1 step, 2 jump) whose press and let-go he has
    // planned.
    int pressedFor = -1, letGoFor = -1;
    // "About half a second" before the pit; "halfway up" is between the
    // needle's 30 and 40 degrees.
    int hopLead = 0;
    HarnessOptions o = NewcomerOptions(person, 4, seed);
    o.make = [] { return static_cast<GameScreen*>(new DoggieJumpEvent()); };
    o.instanceGlobals = DoggieJumpInstanceGlobals();
    o.maxFrames = 6000;
    o.onFrame = [&](int, int frame, GameScreen* screen) {
      auto* ev = static_cast<DoggieJumpEvent*>(screen);
      const int64_t now = TimeGetTime();
      const DoggieActor* j = CurrentJumper();
      const bool mine = j && g_doggieJumper == 0 && ev->GetEventState() == kDogJumping;
      if (!mine) {
        person.StopTapping(kFire2, now);
        pressedFor = letGoFor = -1;
        hopLead = 0;
        // The hint line says how to pass over a computer's jump.
        if (ev->ComputerJumpSkippable() && !person.Busy(kFire1, now)) person.HoldFor(kFire1, now);
      } else {
        const bool onFoot = j->state == kJumpRunSlow || j->state == kJumpRunFast || j->state == kJumpStand;
        const bool done = j->state == kJumpFall || j->state == kJumpLying || j->state == kJumpDone ||
                          (j->state >= kJumpReactLow && j->state <= kJumpReactHigh);
        if (done) {
          person.StopTapping(kFire2, now);
        } else {
          person.StartTapping(kFire2, now);
        }
        // For the hop he starts holding a moment before his feet reach the
        // first pit; for the step and the jump as soon as he lands.
        const int next = j->phase;  // take-offs made
        if (pressedFor < next && next < 3) {
          const DoggieActor* edge = g_doggieActors[kKindPit1 + 1];
          if (next == 0 && onFoot && edge && j->step > 0 && edge->x > kFeetX) {
            const int64_t reach = now + int64_t(edge->x - kFeetX) * kPeriodMs / j->step;
            if (hopLead == 0) hopLead = person.Draw(400, 650);
            if (reach - now < hopLead + 400) {
              person.PressAt(kFire1, reach - hopLead);
              pressedFor = next;
            }
          } else if (next > 0 && (j->state == kJumpLandHop || j->state == kJumpLandStep)) {
            person.PressAndKeep(kFire1, now);
            pressedFor = next;
          }
        }
        // The needle rises while he holds: he lets go as it reaches the mark.
        if (j->meterShown && pressedFor == next && letGoFor < next) {
          const int needle = person.Draw(4, 5);
          const int wait = needle - j->meterPosition;
          if (wait > 0) {
            person.LetGoAt(kFire1, now + int64_t(wait) * kPeriodMs - kPeriodMs / 2);
          } else {
            person.LetGo(kFire1, now);
          }
          letGoFor = next;
        }
      }
      for (int a = 0; a < 3; ++a) texts[a] = ev->GetJumpText(0, a);
      SleepMs(kPeriodMs);  // the event's pace on the virtual clock
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    int valid = 0;
    for (const std::string& t : texts) valid += t != "FOUL" && t != "-";
    std::printf("newcomer seed %u: %s, %s, %s\n", seed, texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
    EXPECT_GE(valid, 2) << texts[0] << " " << texts[1] << " " << texts[2];
  }
}

}  // namespace doggie_newcomer
