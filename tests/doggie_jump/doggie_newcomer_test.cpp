// A newcomer plays NICE DOGGIE JUMP as its help tells him, with a person's
// timing: he taps the run key again and again all the way, and for each
// take-off holds the first action key a moment and lets go just before his
// feet reach the pit of dogs ahead. He must come down in the pit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
                 {"Tap {ACTION 2} again and again", "all the way", "on in the air", "Hold {ACTION 1} a moment",
                  "let go just before your feet reach each pit", "longer than half a second",
                  "Hold {ACTION 1 OF PLAYER 1} while a computer player runs up to skip"});
  ExpectHelpSays(help.picker, "the training description",
                 {"TAP {ACTION 2} AGAIN AND AGAIN ALL THE WAY", "A MOMENT", "LET GO JUST BEFORE EACH PIT"});
  ExpectHelpSays(help.readme, "the README",
                 {"again and again", "all the way", "a moment", "just before your feet reach each pit",
                  "half a second"});

  const std::string data = std::string(KEL_BINARY_DIR) + "/gamedata";
  ASSERT_TRUE(std::filesystem::exists(data + "/data/dog/palette.bmp"));
  setenv("KELVANTHROP_DATA_ROOT", data.c_str(), 1);

  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed, kPeriodMs);
    std::string texts[3];
    int pitAimed = -1;  // the take-off (0 hop, 1 step, 2 jump) whose let-go he has planned
    HarnessOptions o;
    o.make = [] { return static_cast<GameScreen*>(new DoggieJumpEvent()); };
    o.players = ComputerFixtures();
    o.players[0] = FixturePlayer(0, true, "NEWBIE");
    o.seed = seed;
    o.instanceGlobals = DoggieJumpInstanceGlobals();
    o.maxFrames = 6000;
    o.onFrame = [&](int, int frame, GameScreen* screen) {
      auto* ev = static_cast<DoggieJumpEvent*>(screen);
      const int64_t now = person.Now(frame);
      const DoggieActor* j = CurrentJumper();
      const bool mine = j && g_doggieJumper == 0 && ev->GetEventState() == kDogJumping;
      if (!mine) {
        person.StopTapping(kFire2, now);
        pitAimed = -1;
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
        // The pit ahead of his feet, and when they will reach it.
        const int p = std::min(j->phase, 2);
        const DoggieActor* edge = g_doggieActors[kKindPit1 + 1 + 3 * p];
        if (onFoot && edge && pitAimed < p && j->step > 0 && edge->x > kFeetX) {
          const int64_t reach = now + int64_t(edge->x - kFeetX) * kPeriodMs / j->step;
          // "A moment": a quarter to half a second; he starts in time.
          if (reach - now < 900) {
            person.HoldUntil(kFire1, reach - 100, 250, 450);
            pitAimed = p;
          }
        }
      }
      // The harness reads the script as it goes.
      person.Play(frame, o.scripts[0]);
      for (int a = 0; a < 3; ++a) texts[a] = ev->GetJumpText(0, a);
      SleepMs(kPeriodMs);  // the event's pace on the virtual clock
    };
    o.scripts.assign(1, InputScript());
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    int valid = 0;
    for (const std::string& t : texts) valid += t != "FOUL" && t != "-";
    std::printf("newcomer seed %u: %s, %s, %s\n", seed, texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
    EXPECT_GE(valid, 2) << texts[0] << " " << texts[1] << " " << texts[2];
  }
  unsetenv("KELVANTHROP_DATA_ROOT");
}

}  // namespace doggie_newcomer
