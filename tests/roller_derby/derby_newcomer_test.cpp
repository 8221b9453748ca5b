// A newcomer plays ROLLER DERBY as its help tells him, with a person's
// timing, and must finish his two laps among the computers.
//
// What he does, and nothing more (the help page, the picker and the README
// say each of these):
//   - Pace, judged by eye: the pace of four or five pushes from a standstill
//     is his bend pace. He pushes (keeps the push key down until he feels
//     the stride push, then lets go) each time he feels the skater slow
//     below it, which comes to about one push every two seconds. On a
//     straight he pushes him on to a couple of pushes faster; as a bend
//     comes up he brakes back to bend pace if he is well over it.
//   - Energy: when the bar runs low he rolls without pushing until some is
//     back (it comes back quickly only while the push key is up).
//   - Steering: he steers for the way the track runs a little ahead of him
//     (where he will be in about half a second), back towards its middle,
//     and, in a bend, for the way the bend turns on while his fingers catch
//     up; he lets go of a turn a moment before he faces the right way (he
//     sees the skater swing on for as long as he takes to react).
//   - Mines: a blinking mine he sees ahead on his line (a piece of track or
//     so ahead) he passes on the side he is on, a skater's width and more
//     clear, and keeps to that side until he is past it.
// He does not punch, throw or take his pill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
namespace da = derbyassets;

namespace derby_newcomer {

constexpr int kPeriodMs = 100;
// Bend pace (what four or five pushes from a standstill give, less what he
// loses on the way) and straight pace (two pushes more). He pushes again
// once he has slowed this far below the pace, and brakes when a bend comes
// up and he is this far over bend pace.
constexpr float kBendPace = 6.0f, kStraightPace = 9.0f, kPushBelow = 0.7f, kBrakeOver = 1.0f;
// A push is felt as a jump in speed of at least this much.
constexpr float kFeltPush = 0.8f;
// Energy: below the first he rolls without pushing until over the second.
constexpr int kRestBelow = 12, kRestUntil = 20;
// Steering: he looks ahead as far as he travels in this many frames,
// reckons his own swing and the bend's over as many frames as he takes to
// react, pulls back to the middle by this much a unit off it (at most 0.4),
// and lets a heading error this small be.
constexpr float kLookFrames = 4.0f, kReactFrames = 3.0f, kBackToMiddle = 0.02f, kSteerSlack = 0.08f;
// Mines: seen this far ahead, passed this far to the side.
constexpr float kMineSeen = 170.0f, kMineClear = 12.0f;

float Wrap(float a) {
  while (a > static_cast<float>(M_PI)) a -= 2.0f * static_cast<float>(M_PI);
  while (a < -static_cast<float>(M_PI)) a += 2.0f * static_cast<float>(M_PI);
  return a;
}

// How far right of the middle of piece `piece` a point lies (as the lane
// code measures it, without its bands).
float Across(int piece, float x, float z) {
  const da::TrackLayoutEntry& row = da::kTrackLayout[piece];
  const float px = static_cast<float>(row.x), pz = static_cast<float>(row.z);
  const int d = static_cast<int>(row.direction & 3);
  if (da::IsStraight(row.type)) {
    const float across[4] = {x - px, z - pz, px - x, pz - z};
    return across[d];
  }
  const bool left = da::IsLeftTurn(row.type);
  const float lx[4] = {px - 128, px, px + 128, px}, lz[4] = {pz, pz - 128, pz, pz + 128};
  const float rx[4] = {px + 128, px, px - 128, px}, rz[4] = {pz, pz + 128, pz, pz - 128};
  const float cx = left ? lx[d] : rx[d], cz = left ? lz[d] : rz[d];
  const float r = std::sqrt((x - cx) * (x - cx) + (z - cz) * (z - cz));
  return left ? r - 128.0f : 128.0f - r;
}

// Where across the track he means to be: the middle, or beside the nearest
// mine he sees ahead on his line, on the side he first chose for it.
float Aim(const RollerDerbyEvent& ev, const DerbySkater& me, int piece, float offset, int sides[kObjectSlots]) {
  float aim = 0.0f, nearest = kMineSeen;
  for (int k = kFirstMineSlot; k < kFirstExplosionSlot; ++k) {
    const auto* mine = dynamic_cast<const DerbyMine*>(ev.World().objects[k]);
    if (!mine) continue;
    const float dx = mine->x - me.x, dz = mine->z - me.z;
    const float along = dx * std::cos(me.heading) + dz * std::sin(me.heading);
    const int at = FindPiece(*ev.World().track, Point2f(mine->x, mine->z));
    if (along <= 0 || along > nearest || at == kNoPiece || (at - piece + da::kPieces) % da::kPieces > 2) {
      if (along <= 0) sides[k] = 0;  // passed (or not yet his)
      continue;
    }
    const float mineAt = Across(at, mine->x, mine->z);
    if (std::fabs(mineAt - offset) >= kMineClear && sides[k] == 0) continue;
    if (sides[k] == 0) sides[k] = offset >= mineAt ? 1 : -1;
    aim = mineAt + static_cast<float>(sides[k]) * kMineClear;
    nearest = along;
  }
  return aim;
}

TEST(DerbyNewcomer, FollowsTheHelpAndFinishesHisTwoLaps) {
  const EventHelp help = ReadEventHelp(10);
  ExpectHelpSays(help.page, "the help page",
                 {"{UP} pushes off", "pushing once as each stride begins", "a stride lasts 0.6 to 1 second",
                  "keep {UP} down until you feel the push", "then let go and roll", "Each push costs 3 energy",
                  "breath back about 2 a second while {UP} is up", "only about 1 every 3 seconds while it is held",
                  "Four or five pushes from a standstill give the pace for the bends",
                  "a push each time you feel him slow", "On the straights push him a couple of pushes faster",
                  "slow down ({DOWN} brakes) back to bend pace", "When your energy runs low, roll",
                  "steer for the way the track runs a little ahead of you", "keep to its middle",
                  "let go of a turn a moment before you face the right way", "Steer past the blinking mines"});
  ExpectHelpSays(help.picker, "the training description",
                 {"HOLD {UP} TILL A STRIDE PUSHES (3 ENERGY), LET GO AND ROLL", "{DOWN} BRAKES TO BEND PACE", "PUSH AGAIN AS YOU SLOW"});
  ExpectHelpSays(help.readme, "the README",
                 {"up pushes off", "a stride lasts 0.6 to 1 second", "keep it down until you feel the push",
                  "then let go and roll", "each push costs 3 energy", "breath back about 2 a second while up is up",
                  "only about 1 every 3 seconds while it is held", "four or five pushes from a standstill",
                  "push again each time you feel him slow", "brake back to bend pace",
                  "steer for the way the track runs a little ahead", "steer past the blinking mines"});

  const GeneratedDataRoot data("data/rd/palette1.bmp");
  ASSERT_TRUE(data.present);
  const int liveBefore = RMLiveObjectCount();

  for (uint32_t seed : {61u, 62u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int firstLapAt = -1, pushes = 0, knocks = 0, falls = 0;
    bool resting = false, pushing = false;
    float lastSpeed = 0;
    int mineSides[kObjectSlots] = {};
    HarnessOptions o = NewcomerOptions(person, 10, seed);
    o.make = [] { return static_cast<GameScreen*>(new RollerDerbyEvent()); };
    o.instanceGlobals = DerbyInstanceGlobals();
    o.maxFrames = 7000;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<RollerDerbyEvent*>(screen);
      const int64_t now = TimeGetTime();
      const DerbySkater* me = ev->Skater(0);
      if (ev->State() != kRace || !me || me->laps >= 2) {
        for (int a : {kActionUp, kActionDown, kActionLeft, kActionRight}) person.Hold(a, false, now);
        SleepMs(kPeriodMs);
        return;
      }
      if (me->laps >= 1 && firstLapAt < 0) firstLapAt = ev->ClockSeconds();
      if (me->frameCounter == 0) knocks += me->state == da::kHit, falls += me->state == da::kFallen;
      const int piece = me->SensePiece();
      const da::TrackLayoutEntry& row = da::kTrackLayout[piece];
      const da::TrackLayoutEntry& next = da::kTrackLayout[(piece + 1) % da::kPieces];
      const bool inBend = !da::IsStraight(row.type);
      const bool bendComing = inBend || (!da::IsStraight(next.type) && me->quarter >= 2);

      // Steering.
      const float offset = Across(piece, me->x, me->z);
      const float trackNow = me->TrackHeading();
      const float look = kLookFrames * me->speed;
      const Point2f seen(me->x + std::cos(trackNow) * look, me->z + std::sin(trackNow) * look);
      const int seenPiece = FindPiece(*ev->World().track, seen);
      const float trackAhead =
          seenPiece == kNoPiece ? trackNow : trackNow + Wrap(TrackHeadingAt(seenPiece, seen.x, seen.y) - trackNow);
      const float bendTurns = inBend ? (da::IsLeftTurn(row.type) ? 1.0f : -1.0f) * me->speed / 128.0f : 0.0f;
      const float middle = std::clamp((offset - Aim(*ev, *me, piece, offset, mineSides)) * kBackToMiddle, -0.4f, 0.4f);
      const float wanted = trackAhead + bendTurns * kReactFrames + middle;
      const float rate = TurnRate(me->speed);
      const float swing =
          (person.Down(kActionLeft, now) ? rate : 0.0f) - (person.Down(kActionRight, now) ? rate : 0.0f);
      const float err = Wrap(me->heading + swing * kReactFrames - wanted);
      person.Hold(kActionLeft, err < -kSteerSlack, now);
      person.Hold(kActionRight, err > kSteerSlack, now);

      // Pace.
      const int energy = g_players[0].energy;
      if (energy < kRestBelow) resting = true;
      if (energy > kRestUntil) resting = false;
      const float pace = bendComing ? kBendPace : kStraightPace;
      const bool slowDown = me->speed > pace + kBrakeOver;
      const bool pushed = me->speed > lastSpeed + kFeltPush;
      lastSpeed = me->speed;
      pushes += pushed;
      if (pushing && (pushed || slowDown || resting)) {
        person.Hold(kActionUp, false, now);
        pushing = false;
      } else if (!pushing && !resting && !slowDown && me->speed < pace - kPushBelow &&
                 !person.Busy(kActionUp, now)) {
        person.Hold(kActionUp, true, now);
        pushing = true;
      }
      person.Hold(kActionDown, slowDown, now);
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: %d pushes, %d knocks, %d falls; first lap in %d s; finished in %d s, place %d "
                "(computers %d, %d, %d s)\n",
                seed, pushes, knocks, falls, firstLapAt, rec[0].result, rec[0].place + 1, rec[1].result,
                rec[2].result, rec[3].result);
    EXPECT_GE(firstLapAt, 0) << "he never came round his first lap";
    EXPECT_LT(rec[0].result, kTimeLimitSeconds) << "he did not finish his second lap";
    EXPECT_GE(rec[0].place, 0);
  }
  EXPECT_EQ(RMLiveObjectCount(), liveBefore);
}

}  // namespace derby_newcomer
