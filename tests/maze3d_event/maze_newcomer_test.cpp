// A newcomer plays the 3D MAZE as its help tells him, with a person's
// timing: he walks with the up arrow, stops and turns on the spot with the
// left and right ones, judging how long to hold them as the turn gathers
// speed, and puts his heading right with short taps. He makes for the big
// hall where the key man waits, from one place of the maze to the next as
// the map shows the corridors (his reading of the map is the level's road
// map, read without touching the game: it stands for a person looking at
// the map and the corridors in front of him); with the key he makes for the
// exit door, taking his power pill on the way, and when someone else has it
// he goes after him and hits him till he falls and drops it (a rival who
// stands against him in his way he hits as well). His keys come a person's
// reaction later, and a corner he sees coming he meets give or take his aim.
//
// What a beginner would call fair here: the key man goes to whoever has the
// shorter way to him, the newcomer included (give or take a person's
// slowness at the corners), and he gets about the maze.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/clock.h"
#include "events/maze3d/maze3d_event.h"
#include "events/maze3d/rc_hud.h"
#include "events/maze3d/rc_navgraph.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

namespace maze_newcomer {

// The place of the maze's road map a point lies in, read without the
// game's random fallback; -1 outside every place.
int AreaOf(const MazeNavGraph& g, int32_t x, int32_t y) {
  for (int k = 0; k < g.areaCount(); ++k) {
    const int32_t* a = g.area(k);
    if (a[0] <= x && x <= a[2] && a[1] <= y && y <= a[3]) return k;
  }
  return -1;
}

// The length of the way from one point to another along the road map:
// to the middle of the place he stands in, from place to place, and on to
// the point.
int WayLength(const MazeNavGraph& g, int32_t x, int32_t y, int32_t gx, int32_t gy) {
  const int goal = AreaOf(g, gx, gy);
  int at = AreaOf(g, x, y);
  double length = 0;
  for (int steps = 0; at >= 0 && goal >= 0 && at != goal && steps < 256; ++steps) {
    const int next = g.nextHop(at, goal);
    length += std::hypot(double(g.NodeX(at) - x), double(g.NodeY(at) - y));
    x = g.NodeX(at);
    y = g.NodeY(at);
    at = next;
  }
  if (at != goal) return 1 << 30;
  return int(length + std::hypot(double(gx - x), double(gy - y)));
}

constexpr int kPeriodMs = 63;

TEST(MazeNewcomer, FollowsTheHelpAboutTheMaze) {
  const EventHelp help = ReadEventHelp(7);
  ExpectHelpSays(help.page, "the help page",
                 {"Catch the key man and carry his key to the exit door", "He waits in one of the big square halls",
                  "Walk with {UP} and {DOWN}", "turn with {LEFT} and {RIGHT}", "stop at a corner to turn",
                  "a short tap turns a little", "hit a carrier again and again till he falls",
                  "catch the key man where he lands", "take a power pill on the way"});
  ExpectHelpSays(help.picker, "the training description",
                 {"CATCH THE KEY MAN AND CARRY HIS KEY TO THE EXIT", "HE WAITS IN A BIG HALL"});
  ExpectHelpSays(help.readme, "the README",
                 {"Catch the key man", "big square halls", "stop at a corner to turn", "with the key a power pill",
                  "hit a carrier till he falls"});

  const GeneratedDataRoot data("data/maze/final1.rce");
  ASSERT_TRUE(data.present);

  for (uint32_t seed : {101u, 102u, 103u, 104u, 105u, 106u, 107u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    int lastArea = -1, stuckX = 0, stuckY = 0;
    bool reachedNode = false;
    int64_t letGoFor = -1;
    bool atDoor = false, exited = false;
    int againstDoor = 0, doorX = 0, doorY = 0;
    bool wasWalking = false;
    int32_t scores[4] = {};
    int way[4] = {};  // each player's way to the key man at the start
    int catcher = -1;
    int playFrames = 0, keyFrames = 0, startDistance = -1, nearest = 1 << 30;
    int lastX = -1, lastY = -1, walked = 0;
    HarnessOptions o = NewcomerOptions(person, 7, seed);
    o.make = [] { return static_cast<GameScreen*>(new Maze3DEvent()); };
    o.maxFrames = 12000;
    o.instanceGlobals = Maze3DInstanceGlobals();
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* m = static_cast<MazeEventScreen*>(screen);
      const int64_t now = TimeGetTime();
      if (!m->playing()) {
        SleepMs(kPeriodMs);
        return;
      }
      ++playFrames;
      for (int i = 0; i < 4; ++i) scores[i] = g_mazePlayers[i].score;
      if (g_mazeRoundState >= 1 && g_mazeWinner == 0) exited = true;
      if (g_mazePlayers[0].hasKey) ++keyFrames;
      if (playFrames == 1)
        for (int j = 0; j < 4; ++j)
          way[j] = WayLength(*g_mazeNavGraph, g_mazeRunners[j].x, g_mazeRunners[j].y, g_mazeObjects[0].x,
                             g_mazeObjects[0].y);
      for (int j = 0; j < 4 && catcher < 0; ++j)
        if (g_mazePlayers[j].hasKey) catcher = j;
      {
        const int64_t dx = g_mazeRunners[0].x - g_mazeObjects[0].x, dy = g_mazeRunners[0].y - g_mazeObjects[0].y;
        const int d = int(std::sqrt(double(dx * dx + dy * dy)));
        if (startDistance < 0) startDistance = d;
        nearest = std::min(nearest, d);
        if (lastX >= 0) walked += std::abs(g_mazeRunners[0].x - lastX) + std::abs(g_mazeRunners[0].y - lastY);
        lastX = g_mazeRunners[0].x;
        lastY = g_mazeRunners[0].y;
      }
      const MazeRunnerRecord& r = g_mazeRunners[0];
      const MazeNavGraph& g = *g_mazeNavGraph;
      // Where he is going: to the key man while he waits for someone; with
      // the key, to the exit door's cell; to whoever carries the key, to
      // knock it out of him.
      int carrier = -1;
      for (int j = 0; j < 4; ++j)
        if (g_mazePlayers[j].hasKey) carrier = j;
      // A rival standing in his way, right up against him, he hits too.
      int foe = carrier > 0 ? carrier : -1;
      for (int j = 1; j < 4 && foe < 0 && carrier != 0; ++j)
        if (std::abs(g_mazeRunners[j].x - g_mazeRunners[0].x) + std::abs(g_mazeRunners[j].y - g_mazeRunners[0].y) <
                40 &&
            g_mazePlayers[j].action != 6)
          foe = j;
      const MazeObjectRecord& keyMan = g_mazeObjects[kMazeKeyManObject];
      int32_t goal[2];
      if (carrier == 0) {
        const int door = g_mazeHud->doorCell;
        goal[0] = (door % kMazeCells) * 32 + 16;
        goal[1] = (door / kMazeCells) * 32 + 16;
      } else if (foe > 0) {
        goal[0] = g_mazeRunners[foe].x;
        goal[1] = g_mazeRunners[foe].y;
      } else {
        goal[0] = keyMan.x;
        goal[1] = keyMan.y;
      }
      const int here = AreaOf(g, r.x, r.y), there = AreaOf(g, goal[0], goal[1]);
      if (here >= 0 && here != lastArea) {
        // A new place: he makes for its middle first, unless he has only
        // stepped over from the place the way leads back to (he overshot).
        reachedNode = lastArea >= 0 && there >= 0 && g.nextHop(here, there) == lastArea;
        lastArea = here;
      }
      int32_t tx = goal[0], ty = goal[1];
      bool leg = false;  // the target is a turning point of the way, not the goal
      if (lastArea >= 0 && there >= 0 && lastArea != there) {
        const int32_t nx = g.NodeX(lastArea), ny = g.NodeY(lastArea);
        if (!reachedNode && std::abs(nx - r.x) + std::abs(ny - r.y) < 40) reachedNode = true;
        const int next = reachedNode ? g.nextHop(lastArea, there) : lastArea;
        tx = g.NodeX(next);
        ty = g.NodeY(next);
        leg = true;
      }
      // With the key: the power pill (his panel shows it chosen, his face
      // glows once it is taken), and off to the door at twice the speed.
      MazeHud& hud = *g_mazeHud;
      if (carrier == 0 && hud.powerPills[0] > 0 && hud.faceCounter[0] == 255) {
        if (hud.itemIcon[0] != kHudIconPill) {
          if (!person.Busy(kActionFire2, now)) person.TapOnce(kActionFire2, now);
        } else if (!person.Busy(kActionFire1, now)) {
          person.TapOnce(kActionFire1, now);
        }
      }
      // In the door's cell he faces it squarely (north) and walks into it;
      // standing against it shut, he lets go, turns a touch and tries again.
      atDoor = carrier == 0 && (r.y >> 5) == hud.doorCell / kMazeCells &&
               std::abs(r.x - ((hud.doorCell % kMazeCells) * 32 + 16)) < 14;
      if (atDoor) {
        tx = r.x;
        ty = r.y - 400;
        leg = false;
      }
      const int32_t dx = tx - r.x, dy = ty - r.y;
      const int dist = int(std::sqrt(double(dx) * dx + double(dy) * dy));
      int32_t w = AngleOf(dx, dy);
      if (w >= kMazeTurn) w -= kMazeTurn;
      int32_t diff = r.heading - w;
      while (diff > kMazeTurn / 2) diff -= kMazeTurn;
      while (diff <= -kMazeTurn / 2) diff += kMazeTurn;
      const bool turning = person.Busy(kActionLeft, now) || person.Busy(kActionRight, now);
      const bool walking = person.Down(kActionUp, now) || person.Busy(kActionUp, now);
      const int rate = std::max<int>(1, m->frameRate());
      // A turn on the spot, judging how long to hold the arrow as the turn
      // gathers speed (a sixteenth of its top rate a frame at sixteen frames
      // a second).
      auto turnOnTheSpot = [&] {
        const double top = 1600.0 / rate, step = top / rate;
        int frames = 0;
        for (double turned = 0, v = 0; turned < std::abs(diff) && frames < 64; ++frames) {
          v = std::min(v + step, top);
          turned += v;
        }
        person.HoldAbout(diff > 0 ? kActionLeft : kActionRight, now, frames * kPeriodMs);
        return frames * kPeriodMs;
      };
      if (person.Busy(kActionDown, now)) {
        // Stepping back.
      } else if (foe > 0 && std::abs(goal[0] - r.x) + std::abs(goal[1] - r.y) < 80) {
        // Face him and hit him, again and again.
        person.Hold(kActionUp, false, now);
        if (!turning && std::abs(diff) > 100) turnOnTheSpot();
        else if (!turning && std::abs(diff) > 40) person.TapOnce(diff > 0 ? kActionLeft : kActionRight, now);
        if (std::abs(diff) <= 150) person.StartTapping(kActionFire1, now);
        else person.StopTapping(kActionFire1, now);
      } else {
        person.StopTapping(kActionFire1, now);
        if (!turning && std::abs(diff) > 100 && dist > 16) {
          // Stop and turn on the spot.
          person.Hold(kActionUp, false, now);
          if (!walking) {
            const int ms = turnOnTheSpot();
            // The key man a few steps off: turn and walk at him in one go.
            if (!leg && dist < 120) person.PressAt(kActionUp, now + PersonTiming::kReactMaxMs + ms);
          }
        } else if (!turning && std::abs(diff) > 30 && dist > 48) {
          // Roughly the right way: a short tap of the arrow puts it right.
          person.TapOnce(diff > 0 ? kActionLeft : kActionRight, now);
          if (std::abs(diff) <= 100) person.Hold(kActionUp, true, now);
        } else if (std::abs(diff) <= 100) {
          person.Hold(kActionUp, true, now);
          // A corner he sees coming: he lets go as he gets there.
          // (He knows his walking pace: about sixteen units a frame.)
          const int speed = std::max<int>(16, r.moveDistance) * rate;  // units a second
          if (leg && walking && dist < 120 && letGoFor != (int64_t(tx) << 32 | uint32_t(ty))) {
            letGoFor = int64_t(tx) << 32 | uint32_t(ty);
            person.LetGoAt(kActionUp, now + int64_t(std::max(0, dist - 20)) * 1000 / speed);
          }
        }
      }
      if (atDoor && !turning && std::abs(diff) <= 100) {
        againstDoor = person.Down(kActionUp, now) && r.x == doorX && r.y == doorY ? againstDoor + 1 : 0;
        if (againstDoor > 6) {
          person.Hold(kActionUp, false, now);
          person.TapOnce(kActionRight, now);
          againstDoor = 0;
        }
      }
      doorX = r.x;
      doorY = r.y;
      // Walking into a wall corner and not getting on: he lets go, steps
      // back and makes for the middle of the place he is in again, from
      // where the way on runs clear.
      if (playFrames % 16 == 0) {
        const bool upDown = person.Down(kActionUp, now);
        if (upDown && wasWalking && std::abs(r.x - stuckX) + std::abs(r.y - stuckY) < 16 && !atDoor) {
          person.Hold(kActionUp, false, now);
          person.HoldFor(kActionDown, now, 300, 500);
          reachedNode = false;
        }
        stuckX = r.x;
        stuckY = r.y;
        wasWalking = upDown;
      }
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf(
        "newcomer seed %u: %d points, place %d%s, in %d s (walked %d; the key man caught first by player %d; ways to "
        "him %d %d %d %d; he had the key %d frames); computers %d %d %d points, places %d %d %d\n",
        seed, scores[0], rec[0].place + 1, exited ? ", carried the key out" : "", playFrames * kPeriodMs / 1000, walked,
        catcher + 1, way[0], way[1], way[2], way[3], keyFrames, scores[1], scores[2], scores[3], rec[1].place + 1,
        rec[2].place + 1, rec[3].place + 1);
    // He gets about the maze on the arrows as the help says: walking on
    // and turning round corners, a good many cells (32 units each).
    EXPECT_GT(walked, 100 * 32) << "he hardly got anywhere";
    // The race for the key man is fair: a computer gets there first only
    // from a way not half as long again as his (a person stops at every
    // corner to turn, where the computers swing round at once).
    EXPECT_GE(catcher, 0) << "nobody caught the key man";
    if (catcher > 0) {
      EXPECT_LT(way[catcher] * 2, way[0] * 3)
          << "player " << catcher + 1 << " beat him to the key man from much further away";
    }
    // Walking up to him, at the latest when someone else had him.
    EXPECT_LT(nearest, startDistance) << "he never got nearer the key man";
  }
}

}  // namespace maze_newcomer
