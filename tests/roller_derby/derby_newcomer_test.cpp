// A newcomer plays ROLLER DERBY as its help tells him, with a person's
// timing: he holds the push key until he feels the push (a stride), lets go
// and rolls, and pushes again as he slows; he slows down before the bends,
// braking when he is fast, steers round them, and when his energy runs low
// he lets go of the push till he has got his breath back. He must get going
// and come round his first lap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/clock.h"
#include "events/roller_derby/derby_event.h"
#include "events/roller_derby/derby_rules.h"
#include "events/roller_derby/derby_skater.h"
#include "events/roller_derby/roller_derby_data.h"
#include "input/input.h"
#include "scene3d/rm.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace derby;

namespace derby_newcomer {

constexpr int kPeriodMs = 100;
// A good speed on the straights, and what gets round a bend.
constexpr float kStraightSpeed = 12.0f, kBendSpeed = 7.0f, kBrakeAbove = 8.0f;

float Wrap(float a) {
  while (a > static_cast<float>(M_PI)) a -= 2.0f * static_cast<float>(M_PI);
  while (a < -static_cast<float>(M_PI)) a += 2.0f * static_cast<float>(M_PI);
  return a;
}

TEST(DerbyNewcomer, FollowsTheHelpRoundTheTrack) {
  const EventHelp help = ReadEventHelp(10);
  ExpectHelpSays(help.page, "the help page",
                 {"{UP} pushes off", "pushing once as each stride begins", "keep {UP} down until you feel the push",
                  "you get your breath back only while {UP} is up", "then let go and roll", "Slow down before the bends",
                  "{DOWN} brakes", "steer round them with {LEFT} and {RIGHT}"});
  ExpectHelpSays(help.picker, "the training description",
                 {"{UP} PUSHES ONCE A STRIDE, AT A COST IN ENERGY", "THEN LET GO AND ROLL", "{DOWN} BRAKES FOR THE BENDS"});
  ExpectHelpSays(help.readme, "the README",
                 {"up pushes off", "keep it down until you feel the push", "breath back only while up is up",
                  "Slow down before the bends"});

  const std::string data = std::string(KEL_BINARY_DIR) + "/gamedata";
  ASSERT_TRUE(std::filesystem::exists(data + "/data/rd/palette1.bmp"));
  setenv("KELVANTHROP_DATA_ROOT", data.c_str(), 1);
  const int liveBefore = RMLiveObjectCount();

  for (uint32_t seed : {61u, 62u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int progress = 0, firstLapAt = -1, pushes = 0;
    bool resting = false, pushing = false;
    float lastSpeed = 0;
    HarnessOptions o;
    o.make = [] { return static_cast<GameScreen*>(new RollerDerbyEvent()); };
    o.players = ComputerFixtures();
    o.players[0] = FixturePlayer(0, true, "NEWBIE");
    o.seed = seed;
    o.eventIndex = 10;
    o.instanceGlobals = DerbyInstanceGlobals();
    o.maxFrames = 7000;
    o.readInput = [&](int, int, int which, uint8_t* keys) { return person.Read(which, TimeGetTime(), keys); };
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<RollerDerbyEvent*>(screen);
      const int64_t now = TimeGetTime();
      const DerbySkater* me = ev->Skater(0);
      if (ev->State() != kRace || !me || me->laps >= 2) {
        for (int a : {kActionUp, kActionDown, kActionLeft, kActionRight}) person.Hold(a, false, now);
        SleepMs(kPeriodMs);
        return;
      }
      progress = std::max(progress, static_cast<int>(me->progress));
      if (me->laps >= 1 && firstLapAt < 0) firstLapAt = ev->ClockSeconds();
      const int energy = g_players[0].energy;
      // Where the track runs, and whether a bend is under him or just ahead.
      const int piece = me->SensePiece();
      const int next = (piece + 1) % derbyassets::kPieces;
      const bool bend = !derbyassets::IsStraight(derbyassets::kTrackLayout[piece].type) ||
                        (!derbyassets::IsStraight(derbyassets::kTrackLayout[next].type) && me->quarter >= 2);
      // Steering: along the track, and back towards its middle.
      float err = Wrap(me->heading - me->TrackHeading());
      const int lane = me->LaneCode();
      if (lane < 0) err += 0.3f * (lane == -2 ? 2 : 1);
      if (lane > 0) err -= 0.3f * (lane == 2 ? 2 : 1);
      person.Hold(kActionLeft, err < -0.15f, now);
      person.Hold(kActionRight, err > 0.15f, now);
      // Pace: a push at a time up to a good speed, rolling between; slower
      // into the bends; out of breath, rolling till he has some back.
      if (energy < 12) resting = true;
      if (energy > 20) resting = false;
      const bool slowDown = bend && me->speed > kBrakeAbove;
      const float wanted = bend ? kBendSpeed : kStraightSpeed;
      const bool pushed = me->speed > lastSpeed + 0.8f;
      lastSpeed = me->speed;
      if (pushing && (pushed || slowDown || resting)) {
        pushes += pushed;
        person.Hold(kActionUp, false, now);
        pushing = false;
      } else if (!pushing && !resting && !slowDown && me->speed < wanted && !person.Busy(kActionUp, now)) {
        person.Hold(kActionUp, true, now);
        pushing = true;
      }
      person.Hold(kActionDown, slowDown, now);
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: %d pushes; first lap in %d s; %d%% of the second lap when the computers had "
                "finished (%d, %d, %d s), place %d\n",
                seed, pushes, firstLapAt, std::max(0, progress - 96) * 100 / 96, rec[1].result, rec[2].result,
                rec[3].result, rec[0].place + 1);
    EXPECT_GE(firstLapAt, 0) << "he never came round his first lap";
  }
  EXPECT_EQ(RMLiveObjectCount(), liveBefore);
  unsetenv("KELVANTHROP_DATA_ROOT");
}

}  // namespace derby_newcomer
