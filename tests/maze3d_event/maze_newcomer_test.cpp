// A newcomer plays the 3D MAZE as its help tells him, with a person's
// timing: he walks with the up arrow and turns with the left and right
// ones, reading the map for the way to the key man and, with the key, to the
// exit door, and uses the first action key when he meets someone. The way
// he reads off the map is the one the computer's auto-pilot would take from
// where he stands (a private one, on his own copy of its shared state, so
// that the computers' own choices are left as they are); his keys come a
// person's reaction later, and he judges how long to hold a turn. He must
// get about the maze. (He does not get to the key man before a computer has
// carried the key out: the race is short, and a person's turns at sixteen
// frames a second overshoot where the auto-pilot snaps round.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/clock.h"
#include "events/maze3d/maze3d_event.h"
#include "events/maze3d/maze_autopilot.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"
#include "input/input.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

namespace maze_newcomer {

constexpr int kPeriodMs = 63;

TEST(MazeNewcomer, FollowsTheHelpAboutTheMaze) {
  const EventHelp help = ReadEventHelp(7);
  ExpectHelpSays(help.page, "the help page",
                 {"Catch the key man and carry his key to the exit door", "Walk with {UP} and {DOWN}",
                  "turn with {LEFT} and {RIGHT}"});
  ExpectHelpSays(help.picker, "the training description", {"CATCH THE KEY MAN AND CARRY HIS KEY TO THE EXIT"});
  ExpectHelpSays(help.readme, "the README", {"Catch the key man"});

  const std::string data = std::string(KEL_BINARY_DIR) + "/gamedata";
  ASSERT_TRUE(std::filesystem::exists(data + "/data/maze/final1.rce"));
  setenv("KELVANTHROP_DATA_ROOT", data.c_str(), 1);

  for (uint32_t seed : {101u, 103u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    std::unique_ptr<MazeAutoPilot> map;  // his reading of the map
    int32_t scores[4] = {};
    int playFrames = 0, keyFrames = 0, startDistance = -1, nearest = 1 << 30;
    int lastX = -1, lastY = -1, walked = 0;
    HarnessOptions o;
    o.make = [] { return static_cast<GameScreen*>(new Maze3DEvent()); };
    o.players = ComputerFixtures();
    o.players[0] = FixturePlayer(0, true, "NEWBIE");
    o.seed = seed;
    o.eventIndex = 7;
    o.maxFrames = 12000;
    o.instanceGlobals = Maze3DInstanceGlobals();
    o.readInput = [&](int, int, int which, uint8_t* keys) { return person.Read(which, TimeGetTime(), keys); };
    o.onFrame = [&](int, int, GameScreen* screen) {
      auto* m = static_cast<MazeEventScreen*>(screen);
      const int64_t now = TimeGetTime();
      if (!m->playing()) {
        SleepMs(kPeriodMs);
        return;
      }
      ++playFrames;
      for (int i = 0; i < 4; ++i) scores[i] = g_mazePlayers[i].score;
      if (g_mazePlayers[0].hasKey) ++keyFrames;
      {
        const int64_t dx = g_mazeRunners[0].x - g_mazeObjects[0].x, dy = g_mazeRunners[0].y - g_mazeObjects[0].y;
        const int d = int(std::sqrt(double(dx * dx + dy * dy)));
        if (startDistance < 0) startDistance = d;
        nearest = std::min(nearest, d);
        if (lastX >= 0) walked += std::abs(g_mazeRunners[0].x - lastX) + std::abs(g_mazeRunners[0].y - lastY);
        lastX = g_mazeRunners[0].x;
        lastY = g_mazeRunners[0].y;
      }
      if (!map) map = std::make_unique<MazeAutoPilot>(0);
      // What the map tells him to do now, worked out on a copy of the state
      // the auto-pilots share, which is put back afterwards.
      // (It would also swing his runner round to face the way; that is put
      // back too: he has to turn himself.)
      uint8_t kept[kPlayerStateSize];
      std::memcpy(kept, g_playerStates[0], sizeof kept);
      const uint32_t chase = g_mazeChaseFlag, toggle = g_mazeTurnToggle;
      const MazeRunnerRecord runner = g_mazeRunners[0];
      const MazePlayerRecord player = g_mazePlayers[0];
      map->Think();
      uint8_t want[kPlayerStateSize];
      std::memcpy(want, g_playerStates[0], sizeof want);
      std::memcpy(g_playerStates[0], kept, sizeof kept);
      g_mazeChaseFlag = chase;
      g_mazeTurnToggle = toggle;
      g_mazeRunners[0] = runner;
      g_mazePlayers[0] = player;
      // He turns towards where the map leads him, judging how long to hold
      // the arrow as the turn gathers speed, and walks on once he faces
      // about the right way. (State bytes: 2 left, 3 forward, 4 use.)
      const MazeRunnerRecord& r = g_mazeRunners[0];
      int32_t diff = 0;
      if (map->targetX() != MazeAutoPilot::kNoTarget) {
        int32_t w = AngleOf(map->targetX() - r.x, map->targetY() - r.y);
        if (w >= kMazeTurn) w -= kMazeTurn;
        diff = r.heading - w;
        while (diff > kMazeTurn / 2) diff -= kMazeTurn;
        while (diff <= -kMazeTurn / 2) diff += kMazeTurn;
      }
      const bool turning = person.Busy(kActionLeft, now) || person.Busy(kActionRight, now);
      const bool nearTarget = map->targetX() != MazeAutoPilot::kNoTarget &&
                              std::abs(map->targetX() - r.x) + std::abs(map->targetY() - r.y) < 40;
      if (!turning && std::abs(diff) > 80 && !nearTarget) {
        // The turn speeds up by a sixteenth of its top rate each frame.
        const int rate = std::max<int>(1, m->frameRate());
        const double top = 1600.0 / rate, step = top / rate;
        int frames = 0;
        for (double turned = 0, v = 0; turned < std::abs(diff) && frames < 64; ++frames) {
          v = std::min(v + step, top);
          turned += v;
        }
        // (Left turns the heading down, right up.)
        person.HoldAbout(diff > 0 ? kActionLeft : kActionRight, now, frames * kPeriodMs);
      }
      // (The map's own way would snap round and walk on within 125 of the
      // heading; he walks on once he roughly faces it.)
      const bool onTheWay = map->targetX() != MazeAutoPilot::kNoTarget && (std::abs(diff) < 200 || nearTarget);
      person.Hold(kActionUp, want[3] != 0 || onTheWay, now);
      person.Hold(kActionFire1, want[4] != 0, now);
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    std::printf("newcomer seed %u: %d points in %d s (walked %d; the key %d frames; key man %d away at first, %d at the nearest), place %d; computers %d %d %d points\n", seed,
                scores[0], playFrames * kPeriodMs / 1000, walked, keyFrames, startDistance, nearest, rec[0].place + 1, scores[1], scores[2], scores[3]);
    // He gets about the maze on the arrows as the help says: walking on
    // and turning round corners, a good many cells (32 units each).
    EXPECT_GT(walked, 40 * 32) << "he hardly got anywhere";
  }
  unsetenv("KELVANTHROP_DATA_ROOT");
}

}  // namespace maze_newcomer
