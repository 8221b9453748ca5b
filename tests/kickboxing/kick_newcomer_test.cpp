// A newcomer plays PLATFORM KICKBOXING as its help tells him, with a
// person's timing: he walks up to the nearest rival with the arrows, keeps
// the first action key down beside him (punch, kick, special attack) and
// keeps off the edges of the platform, which end his game when he falls.
// He must score with his blows and stay on the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "base/clock.h"
#include "events/kickboxing/kick_fighter.h"
#include "events/kickboxing/kick_rules.h"
#include "events/kickboxing/kickboxing_event.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace kick;

namespace kick_newcomer {

constexpr int kPeriodMs = 65;
// The platform: ten pillars of 37.85 a side; he keeps a pillar and a half
// from its edges.
constexpr float kPlatform = 378.5f, kMargin = 55.0f;

// The held arrows (0 up, clockwise) that walk a fighter in a facing, as
// the event reads them: facing 2 is up and right, 0 right and down, 3 up...
int ArrowsOf(int facing) {
  static constexpr int kArrows[8] = {3, 2, 1, 0, 7, 6, 5, 4};
  return facing >= 0 && facing < 8 ? kArrows[facing] : -1;
}

TEST(KickNewcomer, FollowsTheHelpAndStaysOnThePlatform) {
  const EventHelp help = ReadEventHelp(8);
  ExpectHelpSays(help.page, "the help page",
                 {"Move with {DIRECTIONS}", "{ACTION 1} punches; kept down, it goes on to kick and then to the special",
                  "Keep away from the edges", "is out of the fight and his score becomes -400",
                  "100 more for each fighter already down",
                  "once every person in the game has fallen off, the event ends at once"});
  ExpectHelpSays(help.picker, "the training description",
                 {"MOVE WITH {DIRECTIONS}", "KEPT DOWN IT GOES ON TO KICK", "A FALL IS -400, +100 PER FIGHTER DOWN"});
  ExpectHelpSays(help.readme, "the README",
                 {"kept down goes on to", "Keep away from the edges", "is out of the fight and his score becomes -400",
                  "100 more for each fighter already down", "the event ends at once"});
  // The event ends once every person is down, so with computers still up
  // the last person to fall can score less than -100: no text promises it.
  for (const auto& [text, where] : {std::pair{&help.page, "the help page"}, std::pair{&help.picker, "the training description"},
                                    std::pair{&help.readme, "the README"}})
    ExpectHelpNeverSays(*text, where, {"the last to fall gets -100", "-400 to -100"});

  const GeneratedDataRoot data("data/boxing/palette.bmp");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {51u, 52u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int score = 0, fightFrames = 0, fellAt = -1;
    HarnessOptions o = NewcomerOptions(person, 8, seed, 2);
    o.make = [] { return static_cast<GameScreen*>(new KickboxingEvent()); };
    o.instanceGlobals = KickboxingInstanceGlobals();
    o.maxFrames = 4000;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<KickboxingEvent*>(screen);
      const int64_t now = TimeGetTime();
      const KickboxingFighter* me = ev->Fighter(0);
      if (ev->Phase() != kFight || !me) {
        SleepMs(kPeriodMs);
        return;
      }
      fightFrames = ev->playFrame;
      score = me->score;
      if (me->z < 0 && fellAt < 0) fellAt = ev->playFrame;
      // The nearest rival standing on the platform, away from its edges.
      const KickboxingFighter* rival = nullptr;
      float nearest = 1e9f;
      for (int i = 1; i < 4; ++i) {
        const KickboxingFighter* f = ev->Fighter(i);
        if (!f || f->z < -20 || f->state == 8) continue;
        const float d = std::hypot(f->x - me->x, f->y - me->y);
        if (d < nearest) {
          nearest = d;
          rival = f;
        }
      }
      auto inside = [](float v) { return std::clamp(v, kMargin, kPlatform - kMargin); };
      const bool nearEdge = me->x < kMargin || me->y < kMargin || me->x > kPlatform - kMargin ||
                            me->y > kPlatform - kMargin;
      if (nearEdge || !rival) {
        // Back towards the middle.
        person.Hold(kActionFire1, false, now);
        person.HoldArrows(ArrowsOf(me->DirectionTo(inside(me->x) + (me->x < kPlatform / 2 ? 20 : -20),
                                     inside(me->y) + (me->y < kPlatform / 2 ? 20 : -20))), now);
      } else if (nearest > 36) {
        person.Hold(kActionFire1, false, now);
        person.HoldArrows(ArrowsOf(me->DirectionTo(inside(rival->x), inside(rival->y))), now);
      } else {
        // Beside him: face him and keep the key down.
        const bool standing = me->state == 0 || me->state == 1;
        person.HoldArrows(standing ? ArrowsOf(me->DirectionTo(rival->x, rival->y)) : -1, now);
        person.Hold(kActionFire1, true, now);
      }
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    std::printf("newcomer seed %u: %d points in %d s of fighting, %s; place %d\n", seed, score, fightFrames / 15,
                fellAt < 0 ? "never fell off" : ("fell off after " + std::to_string(fellAt / 15) + " s").c_str(),
                run.machines[0].players[0].place + 1);
    EXPECT_GT(score, 0) << "his blows never scored";
    EXPECT_LT(fellAt, 0) << "he fell off the platform";
  }
}

}  // namespace kick_newcomer
