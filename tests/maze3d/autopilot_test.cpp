// The auto-pilot's unsticking as a table: a computer player who does not
// move punches, then walks on turning right and left on alternate frames
// through the toggle all auto-pilots share, counts its escapes, and at the
// third starts its route afresh from the node of the area it stands in.
// Then its choices: whom it chases, when it goes home, how it hunts the key
// man, and that it only steers a player who stands or walks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/player_records.h"
#include "events/maze3d/maze_autopilot.h"
#include "events/maze3d/rc_hud.h"
#include "events/maze3d/rc_navgraph.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"
#include "events/maze3d/rc_writer.h"
#include "tests/maze3d/maze_fixture.h"

namespace {

class AutoPilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MazeResetWorld();
    LoadFixtureTables();
    const RcNavData data = SmallGraph();
    const RcBytes nod = RcWriteNavNodes(data), hop = RcWriteNavHops(data);
    ASSERT_TRUE(nav_.LoadMemory(nod.data(), nod.size(), hop.data(), hop.size()));
    g_mazeNavGraph = &nav_;
    g_mazeHud = &hud_;
    g_mazeRoundState = 0;
    g_mazeTurnToggle = 1;
    g_mazeChaseFlag = 0;
    // The exit door's cell: its corner is node 4's place (640, 960).
    hud_.doorCell = uint16_t((960 >> 5) * 128 + (640 >> 5));
  }
  void TearDown() override { MazeResetWorld(); }

  // A computer player carrying the key, standing at (330, 330) in node 0's
  // area while his route point is node 1.
  std::unique_ptr<MazeAutoPilot> StuckCarrier(int p) {
    g_mazeRunners[p].x = 330;
    g_mazeRunners[p].y = 330 + 10 * p;
    g_mazeRunners[p].flags = kRunnerStartFlags;
    g_mazePlayers[p].energy = 50 << 16;
    g_mazePlayers[p].hasKey = 1;
    points_[p][0] = 640;
    points_[p][1] = 320;
    g_mazePlayerPoints[p] = points_[p];
    return std::make_unique<MazeAutoPilot>(p);
  }
  // Faces the runner exactly towards the auto-pilot's target.
  static void Face(int p, const MazeAutoPilot& a) {
    int32_t h = AngleOf(a.targetX() - g_mazeRunners[p].x, a.targetY() - g_mazeRunners[p].y);
    if (h >= kMazeTurn) h -= kMazeTurn;
    g_mazeRunners[p].heading = int16_t(h);
    g_mazeRunners[p].moveHeading = uint16_t(h);
  }
  static std::string Keys(int p) {
    std::string k;
    for (int b = 0; b <= 8; ++b)
      if (g_playerStates[p][b]) k += char('0' + b);
    return k;
  }

  MazeNavGraph nav_;
  MazeHud hud_;
  int32_t points_[4][2] = {};
};

TEST_F(AutoPilotTest, AStuckPlayerPunchesThenTurnsBothWaysOnAlternateFrames) {
  auto a = StuckCarrier(2);
  a->Think();  // plans: the first hop from node 1 towards the door is node 3
  ASSERT_EQ(a->targetX(), 640);
  ASSERT_EQ(a->targetY(), 640);
  Face(2, *a);
  // Frame by frame, the runner never moving: the keys, the stuck count
  // after the frame, the escapes.
  struct Step { const char* keys; int stuck, escapes; };
  const Step steps[] = {
      {"3", 1, 0},  {"3", 2, 0},  {"3", 3, 0},  {"3", 4, 0},     // walks at the target
      {"46", 5, 0}, {"46", 6, 0}, {"46", 7, 0}, {"46", 8, 0},    // punches
      {"03", 10, 0}, {"23", 12, 0}, {"03", 14, 0}, {"23", 16, 0},  // right, left, ...
      {"03", 18, 0}, {"23", 20, 0},
      {"3", 0, 1},                                               // an escape counted; on again
  };
  for (size_t f = 0; f < std::size(steps); ++f) {
    SCOPED_TRACE(f);
    a->Think();
    EXPECT_EQ(Keys(2), steps[f].keys);
    EXPECT_EQ(a->stuckCount(), steps[f].stuck);
    EXPECT_EQ(a->escapeCount(), steps[f].escapes);
  }
  // The second escape fifteen frames on; the target stays.
  for (int f = 0; f < 15; ++f) a->Think();
  EXPECT_EQ(a->escapeCount(), 2);
  EXPECT_EQ(a->targetX(), 640);
  EXPECT_EQ(a->targetY(), 640);
  // The third: the route point moves to the node of the area the runner
  // stands in (node 0), the target is dropped and the route planned afresh
  // from there: node 1 is the first hop towards the door.
  for (int f = 0; f < 15; ++f) a->Think();
  EXPECT_EQ(a->escapeCount(), 0);
  EXPECT_EQ(a->stuckCount(), 0);
  EXPECT_EQ(a->targetX(), 640);
  EXPECT_EQ(a->targetY(), 320);
  EXPECT_EQ(g_mazePlayerPoints[2][0], 640);
  EXPECT_EQ(g_mazePlayerPoints[2][1], 320);
}

TEST_F(AutoPilotTest, TwoStuckPlayersShareTheTurnToggle) {
  // Thought in slot order every frame, the one toggle gives the first the
  // right turn and the second the left one, frame after frame.
  auto a = StuckCarrier(2);
  auto b = StuckCarrier(3);
  a->Think();
  b->Think();
  Face(2, *a);
  Face(3, *b);
  for (int f = 0; f < 8; ++f) {
    a->Think();
    b->Think();
  }
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE(f);
    a->Think();
    b->Think();
    EXPECT_EQ(Keys(2), "03");
    EXPECT_EQ(Keys(3), "23");
  }
}

struct ChoiceCase {
  const char* name;
  uint16_t action = 0;
  int32_t energy = 50 << 16;
  int32_t weapons = 0;
  int carrier = -1;            // the other player who has the key (1), or none
  uint32_t carrierHuman = 1;
  int32_t carrierX = 0, carrierY = 0;
  uint32_t chaseFlag = 0;      // before the frame
  int keyMan = 0;              // 0 caught, 1 flying, 2 resting at (keyX, keyY)
  int32_t keyX = 0, keyY = 0;
  int32_t routeX = 640, routeY = 640;  // the player's route point: node 3
  const char* keys;
  int32_t targetX, targetY;    // kNoTarget: none
  uint32_t chaseFlagAfter;
};

TEST_F(AutoPilotTest, ChoosesWhomToChaseWhereToGoAndWhenToWait) {
  constexpr int32_t kNone = MazeAutoPilot::kNoTarget;
  // The computer player 2 stands at (330, 330), in node 0's area, facing +x
  // (his start place, so home is node 0); the door is below node 4.
  const ChoiceCase cases[] = {
      {"hit or attacking: no keys at all", 5, 50 << 16, 3, 1, 1, 340, 330, 0, 0, 0, 0, 640, 640, "", kNone, 0, 0},
      {"a person with the key at arm's length, armed: throws", 0, 50 << 16, 3, 1, 1, 380, 330, 0, 0, 0, 0, 640, 640,
       "47", kNone, 0, 1},
      {"unarmed and further than 10: walks at him", 0, 50 << 16, 0, 1, 1, 380, 330, 0, 0, 0, 0, 640, 640, "3", kNone, 0,
       1},
      {"unarmed within 10: punches", 0, 50 << 16, 0, 1, 1, 338, 330, 0, 0, 0, 0, 640, 640, "46", kNone, 0, 1},
      {"the person got away to another area: turns back to his own area's node", 0, 50 << 16, 0, 1, 1, 960, 320, 1, 0,
       0, 0, 640, 640, "2", 320, 320, 0},
      {"a computer player has the key: home", 0, 50 << 16, 3, 1, 0, 340, 330, 0, 0, 0, 0, 640, 640, "", 640, 320, 0},
      {"a person with the key in another area: the first hop towards his area's node", 0, 50 << 16, 0, 1, 1, 960, 320,
       0, 0, 0, 0, 640, 640, "", 640, 320, 0},
      {"20.0 energy: no chase, a retreat home", 0, 20 << 16, 3, 1, 1, 340, 330, 1, 0, 0, 0, 640, 640, "", 640, 320, 0},
      {"the key man flying: waits", 0, 50 << 16, 0, -1, 1, 0, 0, 0, 1, 0, 0, 640, 640, "", kNone, 0, 0},
      {"the key man resting in another area: the first hop towards it", 0, 50 << 16, 0, -1, 1, 0, 0, 0, 2, 960, 330,
       320, 320, "", 640, 320, 0},
      {"the key man resting in his route point's area: straight at him", 0, 50 << 16, 0, -1, 1, 0, 0, 0, 2, 340, 335,
       320, 320, "", 340, 335, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    MazeResetWorld();
    LoadFixtureTables();
    g_mazeNavGraph = &nav_;
    g_mazeHud = &hud_;
    g_mazeRoundState = 0;
    g_mazeChaseFlag = c.chaseFlag;
    hud_.weaponUnits[2] = c.weapons;
    g_mazeRunners[2].x = 330;
    g_mazeRunners[2].y = 330;
    g_mazeRunners[2].flags = kRunnerStartFlags;
    g_mazePlayers[2].action = c.action;
    g_mazePlayers[2].energy = c.energy;
    points_[2][0] = c.routeX;
    points_[2][1] = c.routeY;
    g_mazePlayerPoints[2] = points_[2];
    if (c.carrier >= 0) {
      g_mazePlayers[c.carrier].hasKey = 1;
      g_mazeRunners[c.carrier].human = c.carrierHuman;
      g_mazeRunners[c.carrier].x = c.carrierX;
      g_mazeRunners[c.carrier].y = c.carrierY;
    }
    g_mazeObjects[0].active = c.keyMan != 0;
    g_mazeKeyManResting = c.keyMan == 2;
    g_mazeObjects[0].x = c.keyX;
    g_mazeObjects[0].y = c.keyY;
    for (int b = 0; b < 10; ++b) g_playerStates[2][b] = 0x81;  // whatever the exchange left
    MazeAutoPilot a(2);
    a.Think();
    EXPECT_EQ(Keys(2), c.keys);
    EXPECT_EQ(a.targetX(), c.targetX);
    if (c.targetX != kNone) { EXPECT_EQ(a.targetY(), c.targetY); }
    EXPECT_EQ(g_mazeChaseFlag, c.chaseFlagAfter);
  }
}

TEST_F(AutoPilotTest, ATargetWithinTwelveIsReachedByStandingOnIt) {
  // The key man rests 11 units away in the area of the player's route point.
  g_mazeRunners[2].x = 330;
  g_mazeRunners[2].y = 330;
  g_mazePlayers[2].energy = 50 << 16;
  points_[2][0] = 320;
  points_[2][1] = 320;
  g_mazePlayerPoints[2] = points_[2];
  g_mazeObjects[0].active = 1;
  g_mazeObjects[0].x = 340;
  g_mazeObjects[0].y = 335;
  MazeAutoPilot a(2);
  a.Think();
  ASSERT_EQ(a.targetX(), 340);
  // Facing a little off (within the snap): turned onto him and set on his place.
  g_mazeRunners[2].heading = 100;
  a.Think();
  EXPECT_EQ(Keys(2), "");
  EXPECT_EQ(g_mazeRunners[2].x, 340);
  EXPECT_EQ(g_mazeRunners[2].y, 335);
  EXPECT_EQ(g_mazeRunners[2].heading, AngleOf(10, 5));
  EXPECT_EQ(a.targetX(), MazeAutoPilot::kNoTarget);
}

}  // namespace
