// A newcomer plays TROUBLED WATERS as its help tells him, with a person's
// timing: he swims the maze towards the exit with the arrows, and when his
// AIR bar is down to half he makes for a pump he can see, stops right over
// it, lets go of the arrows and waits there till the bar is full. He must
// get his air back at a pump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "base/clock.h"
#include "events/troubled_waters/swim_actors.h"
#include "events/troubled_waters/swim_event.h"
#include "events/troubled_waters/swim_rules.h"
#include "events/troubled_waters/swimmer.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

using namespace swim;

namespace swim_newcomer {

constexpr int kPeriodMs = 66;

// The next cell on the shortest way through the water from (r, c) to any
// cell `goal` accepts; (-1, -1) when there is none. What a person finds by
// looking at the maze.
template <typename Goal>
std::pair<int, int> NextCellTowards(const MazeGrid& maze, int r, int c, Goal goal, int* steps = nullptr) {
  const int rows = maze.Rows(), cols = maze.Stride();
  std::vector<int> from(size_t(rows) * cols, -1);
  std::deque<int> open;
  const int start = r * cols + c;
  from[start] = start;
  open.push_back(start);
  while (!open.empty()) {
    const int at = open.front();
    open.pop_front();
    const int ar = at / cols, ac = at % cols;
    if (goal(ar, ac)) {
      int n = 0, cell = at;
      while (from[cell] != start && cell != start) {
        cell = from[cell];
        ++n;
      }
      if (steps) *steps = n + (at != start);
      return {cell / cols, cell % cols};
    }
    static constexpr int kDr[4] = {0, 1, 0, -1}, kDc[4] = {1, 0, -1, 0};
    for (int k = 0; k < 4; ++k) {
      const int nr = ar + kDr[k], nc = ac + kDc[k];
      if (!maze.Inside(nr, nc) || !maze.Water(nr, nc) || from[nr * cols + nc] >= 0) continue;
      from[nr * cols + nc] = at;
      open.push_back(nr * cols + nc);
    }
  }
  return {-1, -1};
}

// Steers with the arrows as a person does: towards the point, slowing as he
// nears it, pressing the arrow that takes his speed towards the one he
// wants.
void SteerTowards(Newcomer& person, const Swimmer& s, int tx, int ty, int top, int64_t now) {
  auto axis = [&](int d, int v, int minus, int plus) {
    const int want = std::clamp(d / 12, -top, top);
    person.Hold(plus, v < want, now);
    person.Hold(minus, v > want, now);
  };
  axis(tx - s.x, s.vx, kActionLeft, kActionRight);
  axis(ty - s.y, s.vy, kActionUp, kActionDown);
}

void LetGoOfTheArrows(Newcomer& person, int64_t now) {
  for (int a : {kActionUp, kActionDown, kActionLeft, kActionRight}) person.Hold(a, false, now);
}

TEST(SwimNewcomer, FollowsTheHelpToAPump) {
  const EventHelp help = ReadEventHelp(5);
  ExpectHelpSays(help.page, "the help page",
                 {"Swim through the underwater maze to the exit with {DIRECTIONS}", "AIR bar",
                  "half a minute to a minute", "stop right over an air pump", "not beside it",
                  "let go of the keys", "until the AIR bar is full"});
  ExpectHelpSays(help.picker, "the training description",
                 {"SWIM THE MAZE TO THE EXIT WITH {DIRECTIONS}",
                  "STOP RIGHT OVER A PUMP AND LET GO OF THE KEYS TILL THE AIR BAR IS FULL"});
  ExpectHelpSays(help.readme, "the README",
                 {"half a minute to a minute", "right over a pump", "beside it nothing happens",
                  "let go of the arrows", "until the bar is full"});

  const GeneratedDataRoot data("data/swim/airpump8.mbm");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {41u, 42u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    const AirPump* pump = nullptr;  // the one he makes for
    int refills = 0, lowest = kFullAir, bestX = 0, raceFrames = 0;
    bool refilling = false;
    // ZARU, whose air goes quickest.
    HarnessOptions o = NewcomerOptions(person, 5, seed, 2);
    o.make = [] { return static_cast<GameScreen*>(new SwimEvent()); };
    o.instanceGlobals = SwimInstanceGlobals();
    // Three minutes of the race are enough to need air and get it back.
    o.maxFrames = 2700;
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* ev = static_cast<SwimEvent*>(screen);
      const int64_t now = TimeGetTime();
      const Swimmer* me = ev->GetSwimmer(0);
      if (ev->State() != kRace || !me || me->x + me->halfWidth >= kFinishX) {
        LetGoOfTheArrows(person, now);
        SleepMs(kPeriodMs);
        return;
      }
      bestX = std::max(bestX, me->x);
      raceFrames = ev->RaceFrame();
      lowest = std::min(lowest, me->air);
      const MazeGrid& maze = ev->Maze();
      const int r = me->y / 100, c = me->x / 100;
      // At a pump he waits, hands off the keys, till the AIR bar is full.
      if (me->state == kAtPump) {
        if (!refilling && me->air < kFullAir / 2) ++refills;
        refilling = true;
        LetGoOfTheArrows(person, now);
        SleepMs(kPeriodMs);
        return;
      }
      refilling = false;
      // With the bar down to half he looks for a pump on the screen.
      if (!pump && me->air < kFullAir / 2) {
        int best = 1 << 30;
        for (const AirPump* p : ev->World().pumps) {
          if (std::abs(p->x - me->x) > 320 || std::abs(p->y - me->y) > 250) continue;
          int steps = 0;
          const int pr = (p->y - 16) / 100, pc = (p->x - 6) / 100;
          if (NextCellTowards(maze, r, c, [&](int gr, int gc) { return gr == pr && gc == pc; }, &steps).first < 0)
            continue;
          if (steps < best) {
            best = steps;
            pump = p;
          }
        }
      }
      if (pump && me->air >= kFullAir - 2000) pump = nullptr;
      if (pump) {
        const int tx = pump->x - 6, ty = pump->y - 16;
        const int pr = ty / 100, pc = tx / 100;
        if (r == pr && c == pc) {
          // Right over it: slow down and let go.
          if (std::abs(tx - me->x) < 14 && std::abs(ty - me->y) < 12 && std::abs(me->vx) <= 2 &&
              std::abs(me->vy) <= 2) {
            LetGoOfTheArrows(person, now);
          } else {
            SteerTowards(person, *me, tx, ty, 3, now);
          }
        } else {
          const auto next = NextCellTowards(maze, r, c, [&](int gr, int gc) { return gr == pr && gc == pc; });
          SteerTowards(person, *me, next.second * 100 + 50, next.first * 100 + 50, 4, now);
        }
      } else {
        // On towards the exit, the open water of the last column.
        const auto next = NextCellTowards(maze, r, c, [&](int, int gc) { return gc == kMazeSize - 1; });
        if (next.first >= 0) SteerTowards(person, *me, next.second * 100 + 50, next.first * 100 + 50, 5, now);
      }
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    std::printf("newcomer seed %u: in %d s got his air back at a pump %d times (lowest %d%%), came %d of %d "
                "columns\n",
                seed, raceFrames / kRaceFramesPerSecond, refills, lowest * 100 / kFullAir, bestX / 100, kMazeSize);
    EXPECT_GE(refills, 1) << "he never got his air back at a pump";
  }
}

}  // namespace swim_newcomer
