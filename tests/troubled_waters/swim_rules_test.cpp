// The rules as plain functions, and the actors driven on a world without a
// screen: a swimmer's speed for held keys, a weapon's flight to the grid's
// edge and into a creature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "base/player_records.h"
#include "base/random.h"
#include "events/troubled_waters/swim_actors.h"
#include "events/troubled_waters/swim_course.h"
#include "events/troubled_waters/swim_data.h"
#include "events/troubled_waters/swim_rules.h"
#include "events/troubled_waters/swimmer.h"
#include "events/troubled_waters/troubled_waters_data.h"
#include "platform/audio.h"
#include "sound/sound.h"
#include "tests/sound/wave_builder.h"
#include "tests/support/event_harness.h"

using namespace swim;

namespace sa = swimassets;

TEST(SwimRules, DirectionsAndThrows) {
  struct Case { int fx, fy, group, bump; };
  for (const Case& c : {Case{-1, -1, 2, 3}, Case{-1, 0, 3, 4}, Case{-1, 1, 4, 5}, Case{0, -1, 1, 2}, Case{0, 0, 0, 2},
                        Case{0, 1, 5, 6}, Case{1, -1, 1, 1}, Case{1, 0, 0, 0}, Case{1, 1, 5, 7}}) {
    EXPECT_EQ(DirectionGroup(c.fx, c.fy), c.group) << c.fx << "," << c.fy;
    EXPECT_EQ(BumpDirection(c.fx, c.fy), c.bump) << c.fx << "," << c.fy;
  }
  struct Throw { int vx, vy, character, d; };
  for (const Throw& t : {Throw{3, -2, 0, 0}, Throw{3, 0, 0, 1}, Throw{3, 2, 0, 2}, Throw{-3, 2, 0, 3}, Throw{-3, 0, 0, 4},
                         Throw{-3, -2, 0, 5}, Throw{0, 2, 0, 6}, Throw{0, -2, 0, 7}, Throw{0, 0, 0, -1},
                         Throw{0, 2, kZovi, -1}, Throw{0, -2, kZovi, -1}, Throw{2, 2, kZovi, 2}})
    EXPECT_EQ(ThrowDirection(t.vx, t.vy, t.character), t.d) << t.vx << "," << t.vy;
  struct Aim { int d, dx, dy; bool yes; };
  for (const Aim& a : {Aim{1, 300, 20, true}, Aim{1, 300, 50, false}, Aim{1, 600, 0, false}, Aim{0, 200, -200, true},
                       Aim{0, 200, -150, false}, Aim{4, -100, 0, true}, Aim{6, 10, 100, true}, Aim{7, 10, 100, false},
                       Aim{3, -100, 100, true}, Aim{5, -100, -100, true}, Aim{2, 100, 100, true}})
    EXPECT_EQ(AimAtCreature(a.d, a.dx, a.dy), a.yes) << a.d << " " << a.dx << "," << a.dy;
}

TEST(SwimRules, DamageSpeedAirAndClock) {
  // A contact's loss is taken from the energy in floating point and the
  // rest cut towards zero: 80 - (10 + 0.5) leaves 69, 80 - (3.5 + 0.5) 76.
  struct Contact { int kind; int32_t energy, endurance, left; };
  for (const Contact& c : {Contact{kShark, 80, 50, 69}, Contact{kEel, 80, 50, 72}, Contact{kJelly, 80, 50, 74},
                           Contact{kShark, 80, 70, 73}, Contact{kEel, 80, 70, 75}, Contact{kEel, 80, 75, 76},
                           Contact{kJelly, 80, 100, 79}, Contact{kShark, 60, 33, 46},
                           Contact{kShark, 5, 50, 0},     // not below 0
                           Contact{kShark, 0, 50, 0},
                           Contact{kShark, 80, 150, 80},  // a trained athlete is not healed by a bite
                           Contact{kJelly, 80, -2000000000, 0}})
    EXPECT_EQ(EnergyAfterContact(c.kind, c.energy, c.endurance), c.left)
        << "kind " << c.kind << ", energy " << c.energy << ", endurance " << c.endurance;
  struct Speed { int speed, step; };
  for (const Speed& s : {Speed{0, 5}, Speed{24, 5}, Speed{25, 6}, Speed{44, 7}, Speed{45, 8}, Speed{69, 9}, Speed{70, 10}})
    EXPECT_EQ(SpeedStepFor(s.speed), s.step) << s.speed;
  EXPECT_EQ(AirLossFor(50), 142);
  EXPECT_EQ(AirLossFor(0), 7142);  // no division by zero
  // The computer looks for a pump only with its tank (all but) empty; the
  // tank may end overdrawn.
  for (int32_t air : {-7142, 0, 49}) EXPECT_TRUE(WantsPump(air)) << air;
  for (int32_t air : {50, 24999, kFullAir}) EXPECT_FALSE(WantsPump(air)) << air;
  EXPECT_EQ(RaceSeconds(14), 0);
  EXPECT_EQ(RaceSeconds(15), 1);
  EXPECT_EQ(ClockText(0), "0 : 00");
  EXPECT_EQ(ClockText(65), "1 : 05");
  EXPECT_EQ(ClockText(600), "10 : 00");
}

TEST(SwimRules, MoodsAndPlaces) {
  struct Case { MoodInput m; int mood; };
  const Case cases[] = {
      {{3, 1, 500, 0, -1, 40000, 80, 100}, 3},  // stunned
      {{0, 5, 500, 0, -1, 40000, 80, 100}, 3},  // bumped
      {{0, 4, 500, 0, -1, 40000, 80, 100}, 2},  // at the pump
      {{0, 1, 500, 0, 1, 40000, 80, 100}, 2},   // finished
      {{0, 1, 500, 0, -1, 0, 80, 100}, 0},      // no air
      {{0, 1, 500, 0, -1, -7142, 80, 100}, 0},  // an overdrawn tank
      {{0, 1, 500, 0, -1, 50, 80, 100}, 1},     // the last breath
      {{0, 1, 500, 0, -1, 51, 80, 100}, 5},
      {{0, 1, 500, 0, -1, 25000, 80, 100}, 5},  // half a tank is no worry yet
      {{0, 1, 500, 0, -1, 40000, 50, 100}, 5},
      {{0, 1, 500, 0, -1, 40000, 49, 100}, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(SwimmerMood(c.m), c.mood);
  struct Rank { int32_t x[4], air[4], place[4]; };
  const Rank ranks[] = {
      {{10100, 9000, 10200, 500}, {0, 0, 0, 0}, {1, 2, 0, 3}},
      {{5000, 5000, 5000, 5000}, {10000, 40000, 40000, 20000}, {3, 0, 1, 2}},  // air, then the index
      {{-20000, -30000, 100, 100}, {0, 0, 0, 0}, {2, 3, 0, 1}},                // far left still ranked
  };
  for (const Rank& r : ranks) {
    int32_t place[4];
    RankSwimmers(r.x, r.air, place);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(place[i], r.place[i]) << i;
  }
}

TEST(SwimRules, FramesAndRowsStayInTheirPictures) {
  // A random first frame of a short sprite (or of none) is still one of its
  // frames, and takes one draw whatever the count, as on every machine.
  for (int32_t frames : {0, 1, 2, 3, 12}) {
    SeedRandom(99);
    for (int i = 0; i < 300; ++i) {
      const int32_t f = RandomStartFrame(frames);
      EXPECT_GE(f, 1) << frames;
      EXPECT_LE(f, std::max(1, frames)) << frames;
    }
    const uint32_t after = RandomState();
    SeedRandom(99);
    for (int i = 0; i < 300; ++i) Rand15();
    EXPECT_EQ(RandomState(), after) << frames;
  }
  // The background comes round as the view sinks, above the maze too, and
  // never reads a row past its picture.
  struct Row { int32_t cameraY; int row, rows, want; };
  for (const Row& r : {Row{0, 0, 400, 0}, Row{0, 399, 400, 399}, Row{16 * 10, 395, 400, 5}, Row{-16 * 3, 0, 400, 397},
                       Row{-15, 0, 400, 0}, Row{10000 * 16, 0, 400, 0}, Row{2147483647, 399, 400, 126},
                       Row{-2147483647, 0, 400, 273}, Row{5000, 100, 7, 6}, Row{5000, 100, 0, 0}})
    EXPECT_EQ(BackgroundRow(r.cameraY, r.row, r.rows), r.want) << r.cameraY << " " << r.row << " " << r.rows;
}

namespace {

// A world of open water with one swimmer (of player 0 unless told).
struct OpenWater {
  MazeGrid maze;
  SwimWorld world;
  std::unique_ptr<Swimmer> swimmer;
  explicit OpenWater(bool human, int player = 0) {
    maze.Alloc(kMazeSize, kMazeSize);
    for (int r = 1; r < 99; ++r)
      for (int c = 0; c < 100; ++c) maze.Set(r, c, kWater);
    world.maze = &maze;
    auto f = ComputerFixtures();
    std::memcpy(g_players, f.data(), sizeof g_players);
    g_players[player].human = human ? 1 : 0;
    world.persons = static_cast<uint8_t>(human ? 1u << player : 0u);
    swimmer = std::make_unique<Swimmer>(player, &world, nullptr, DefaultSwimmerData());
    swimmer->speedStep = 7;
    swimmer->airLoss = 100;
    swimmer->PlaceAt(1000, 5050);
    world.swimmers[player] = swimmer.get();
    std::memset(g_playerStates, 0, sizeof g_playerStates);
  }
  ~OpenWater() {
    for (SwimWeapon*& w : world.weapons) delete w;
  }
};

}  // namespace

// The map never stands over a swimmer that a view's camera holds in its
// middle (half the view's width, 200 down), with one view or two, and stays
// on the screen above the status band.
TEST(SwimRules, TheMapLeavesEachViewsSwimmerInSight) {
  for (int views = 1; views <= 2; ++views) {
    const int w = 640 / views;
    const ScreenBox m = MapArea(views);
    EXPECT_GE(m.x, 0);
    EXPECT_LE(m.x + m.width, 640);
    EXPECT_LE(m.y + m.height, 400);
    for (int v = 0; v < views; ++v) {
      const int x = v * w + w / 2 - sa::kSwimmerW / 2, y = 200 - sa::kSwimmerH / 2;
      const bool overlap = x < m.x + m.width && m.x < x + sa::kSwimmerW && y < m.y + m.height && m.y < y + sa::kSwimmerH;
      EXPECT_FALSE(overlap) << views << " views, view " << v;
    }
  }
}

TEST(SwimActors, HeldKeysBuildSpeedUpToTheLimit) {
  OpenWater w(true);
  Swimmer& s = *w.swimmer;
  for (int f = 0; f < 12; ++f) {
    ++w.world.raceFrame;
    g_playerStates[0][0] = 0x80;  // right held
    s.Update();
  }
  EXPECT_EQ(s.vx, 7);
  EXPECT_EQ(s.state, kSwimming);
  EXPECT_EQ(s.x, 1000 + 1 + 2 + 3 + 4 + 5 + 6 + 7 * 6);
  EXPECT_LT(s.air, kFullAir);
  // Released: drag takes one off every ten frames.
  for (int f = 0; f < 10; ++f) {
    ++w.world.raceFrame;
    g_playerStates[0][0] = 0;
    s.Update();
  }
  EXPECT_EQ(s.vx, 6);
  // A power pill lifts the limit.
  g_players[0].powerPills = 1;
  g_playerStates[0][8] = 1;
  s.Update();
  EXPECT_EQ(s.pillTime, 200);
  EXPECT_EQ(g_players[0].powerPills, 0);
}

TEST(SwimActors, AirGoesSwimmingAndFloatingAndComesBackAtAPump) {
  // Swimming costs the air loss every second frame, floating three frames in
  // four, and nothing is lost near a pump. A person fills up there only once
  // he has let go of the keys for six frames, and up to 49000; the computer
  // stops at the pump at once and stays until its tank is full.
  {
    OpenWater w(true);
    Swimmer& s = *w.swimmer;
    auto frame = [&](bool right) {
      std::memset(g_playerStates[0], 0, kPlayerStateSize);
      if (right) g_playerStates[0][0] = 0x80;
      ++w.world.raceFrame;
      s.Update();
    };
    frame(true);
    int32_t before = s.air;
    for (int f = 0; f < 8; ++f) frame(true);  // race frames 2..9: four odd ones
    EXPECT_EQ(before - s.air, 4 * 100);
    for (int f = 0; f < 22; ++f) frame(false);  // 21 frames after the last key he floats
    ASSERT_EQ(s.state, kFloating);
    before = s.air;
    for (int f = 0; f < 8; ++f) frame(false);  // race frames 32..39: not 32 and 36
    EXPECT_EQ(before - s.air, 6 * 100);
    AirPump pump(&w.world, nullptr, s.x + 6, s.y + 16, 1);
    w.world.pumps.push_back(&pump);
    s.vx = s.vy = 0;
    s.air = 40000;
    s.framesSinceH = 0;  // as if he had just steered
    for (int f = 0; f < 7; ++f) {
      EXPECT_NE(s.state, kAtPump) << f;
      frame(false);
    }
    EXPECT_EQ(s.state, kAtPump);
    EXPECT_EQ(s.air, 40000);
    frame(false);
    EXPECT_EQ(s.air, 40000 + 140);
    while (s.state == kAtPump && w.world.raceFrame < 1000) frame(false);
    // He stays only while his tank is below 49000: the first fill past it
    // is his last.
    EXPECT_EQ(s.air, 40000 + 65 * 140);
    EXPECT_EQ(s.state, kFloating);
  }
  {
    OpenWater w(false);
    Swimmer& s = *w.swimmer;
    AirPump pump(&w.world, nullptr, s.x + 6, s.y + 16, 1);
    w.world.pumps.push_back(&pump);
    s.air = 49000;
    const int32_t x = s.x;
    for (int f = 0; f < 8; ++f) {
      ++w.world.raceFrame;
      s.Update();
    }
    EXPECT_EQ(s.state, kAtPump);
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.air, 49000 + 7 * 140);
    ++w.world.raceFrame;
    s.Update();
    EXPECT_EQ(s.air, 49000 + 8 * 140);
    EXPECT_NE(s.state, kAtPump);
  }
}

TEST(SwimActors, EnergyComesBackSlowerSwimmingAndATiredSwimmerCrawls) {
  // A point every 10 frames floating, every 20 swimming, up to the cap; with
  // less than 6 the swimmer crawls at 2 across and 1 up or down.
  OpenWater w(true);
  Swimmer& s = *w.swimmer;
  auto frames = [&](int n, std::initializer_list<int> keys) {
    for (int f = 0; f < n; ++f) {
      std::memset(g_playerStates[0], 0, kPlayerStateSize);
      for (int k : keys) g_playerStates[0][k] = 0x80;
      ++w.world.raceFrame;
      s.Update();
    }
  };
  s.framesSinceH = s.framesSinceV = 100;
  g_players[0].energy = 50;
  frames(30, {});
  EXPECT_EQ(g_players[0].energy, 53);
  frames(40, {0});
  EXPECT_EQ(g_players[0].energy, 55);
  g_players[0].energy = s.energyCap;
  frames(30, {});
  EXPECT_EQ(g_players[0].energy, s.energyCap);
  g_players[0].energy = 5;
  s.vx = s.vy = 0;
  frames(9, {0, 1});
  EXPECT_EQ(s.vx, 2);
  EXPECT_EQ(s.vy, 1);
}

TEST(SwimActors, WeaponsFlyStraightAndEndAtTheEdgeOrInACreature) {
  OpenWater w(true);
  // Diagonal 15 a frame on each axis, straight 21.
  auto* diag = new SwimWeapon(&w.world, 5000, 5000, 2, 0, 0);
  diag->Update();
  EXPECT_EQ(diag->x, 5015);
  EXPECT_EQ(diag->y, 5015);
  // It is seen in the frame of its throw where it was thrown, with the
  // first frame of its direction, and then one move behind.
  ASSERT_EQ(w.world.weaponSights.size(), 1u);
  EXPECT_EQ(w.world.weaponSights[0].x, 5000);
  EXPECT_EQ(w.world.weaponSights[0].y, 5000);
  EXPECT_EQ(w.world.weaponSights[0].frame, 11);
  w.world.weaponSights.clear();
  auto* up = new SwimWeapon(&w.world, 5000, 5000, 7, 0, 1);
  EXPECT_EQ(up->frame, 1);  // up and down show the frames of direction 0
  up->Update();
  EXPECT_EQ(up->y, 4979);
  // Out past the right edge of the grid: it ends there instead of reading
  // past the row.
  auto* out = new SwimWeapon(&w.world, 9990, 5000, 1, 0, 2);
  out->Update();
  EXPECT_EQ(w.world.weapons[2], nullptr);
  // Into a shark: the shark backs off and the weapon is gone.
  SeaCreature shark(kShark, &w.world, nullptr, 6000, 5050);
  w.world.sharks[0] = &shark;
  auto* hit = new SwimWeapon(&w.world, 6000 - 21, 5050, 1, 0, 3);
  w.world.weaponSights.clear();
  hit->Update();
  EXPECT_EQ(w.world.weapons[3], nullptr);
  // Gone, but seen once more short of the shark in the frame it hits.
  ASSERT_EQ(w.world.weaponSights.size(), 1u);
  EXPECT_EQ(w.world.weaponSights[0].x, 6000 - 21);
  EXPECT_EQ(shark.cooldown, 150);
  EXPECT_GE(shark.starFrame, 1);
  EXPECT_LE(shark.starFrame, 11);
  // Its stars fly out from the next frame on, steps 7 down to 0, then go.
  EXPECT_EQ(shark.StarStep(), -1);
  std::vector<int32_t> steps;
  for (int f = 0; f < 10; ++f) {
    shark.Animate();
    steps.push_back(shark.StarStep());
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0, -1, -1}));
  // Past the other edges and corners as well (the border rows opened, so
  // that only the edge ends the flight).
  for (int c = 0; c < kMazeSize; ++c) {
    w.maze.Set(0, c, kWater);
    w.maze.Set(kMazeSize - 1, c, kWater);
  }
  struct Edge { int32_t x, y; int d; };
  for (const Edge& e : {Edge{10, 5000, 4}, Edge{5000, 10, 7}, Edge{5000, 9990, 6}, Edge{10, 10, 5}, Edge{9990, 9990, 2},
                        Edge{10, 9990, 3}, Edge{9990, 10, 0}}) {
    new SwimWeapon(&w.world, e.x, e.y, e.d, 0, 4);
    w.world.weapons[4]->Update();
    EXPECT_EQ(w.world.weapons[4], nullptr) << e.x << "," << e.y << " direction " << e.d;
  }
  // With every slot taken a throw does nothing.
  for (int i = 0; i < kWeaponSlots; ++i)
    if (!w.world.weapons[i]) new SwimWeapon(&w.world, 5000, 5000, 1, 0, i);
  EXPECT_EQ(w.world.FreeWeaponSlot(), -1);
  w.world.sharks[0] = nullptr;
}

TEST(SwimActors, ABiteShowsItsWholeRunAndTakesTheShareOfTheEnergy) {
  // A shark heading left with its mouth on the swimmer bites: the swimmer
  // loses 80 - (10 + 0.5) cut to 69 and is stunned, and the shark shows
  // every frame of its bite to the left, the first included, before it
  // swims on.
  OpenWater w(true);
  g_players[0].energy = 80;
  g_players[0].endurance = 50;
  const int32_t hw = sa::kSharkW / 2;
  SeaCreature shark(kShark, &w.world, nullptr, 6000, 5050);
  w.world.sharks[0] = &shark;
  ASSERT_EQ(shark.heading, -1);
  w.swimmer->PlaceAt(6000 + 10 - hw + shark.hit[0], 5050);
  std::vector<int32_t> shown;
  for (int f = 0; f < 11; ++f) {
    ++w.world.raceFrame;
    shark.Update();
    shark.Animate();
    shown.push_back(shark.shownFrame);
    if (f == 0) {
      EXPECT_EQ(shark.heading, -3);
      EXPECT_EQ(g_players[0].energy, 69);
      EXPECT_EQ(w.swimmer->stun, 3);
    }
  }
  std::vector<int32_t> want;
  for (int i = 0; i < 10; ++i) want.push_back(91 + i);
  want.push_back(61);
  EXPECT_EQ(shown, want);
  EXPECT_EQ(shark.heading, -1);
  w.world.sharks[0] = nullptr;
}

TEST(SwimActors, AComputerSwimmerActsOnlyOnItsOwnChoice) {
  // What was in a computer player's record before (a throw and a pill held
  // over from a person who left, or from the frame before) is gone before
  // it chooses: in open water with no creature it neither throws nor takes
  // a pill.
  OpenWater w(false);
  Swimmer& s = *w.swimmer;
  g_players[0].powerPills = 2;
  g_players[0].weaponUnits = 5;
  std::memset(g_playerStates[0], 0x81, kPlayerStateSize);
  ++w.world.raceFrame;
  s.Update();
  EXPECT_EQ(g_players[0].powerPills, 2);
  EXPECT_EQ(g_players[0].weaponUnits, 5);
  EXPECT_EQ(s.pillTime, 0);
  EXPECT_EQ(w.world.FreeWeaponSlot(), 0);
  for (int b = 4; b < kPlayerStateSize; ++b) EXPECT_EQ(g_playerStates[0][b], 0) << b;
  // The same bytes in a person's record are his keys: he throws.
  OpenWater p(true);
  g_players[0].weaponUnits = 5;
  std::memset(g_playerStates[0], 0, kPlayerStateSize);
  g_playerStates[0][7] = 1;     // throw
  g_playerStates[0][0] = 0x81;  // right
  ++p.world.raceFrame;
  p.swimmer->Update();
  EXPECT_EQ(g_players[0].weaponUnits, 4);
}

TEST(SwimActors, SinkingStraightOnTheRouteOnlyTheFourthComputerKeepsToTheSigns) {
  // A computer swimmer with no sideways speed sinks (or rises) through a
  // route cell with open water beyond. The fourth presses down only where a
  // sign says the route goes on down; the other three press on in about a
  // third of the frames, so that they now and then dive off the route.
  struct Case {
    int player;
    uint8_t cell;
    int vy;
    int minPercent, maxPercent;  // of the frames with the way on pressed
  };
  for (const Case& c : {Case{3, kRouteCell, 3, 0, 0}, Case{3, kRouteCell, -3, 0, 0}, Case{3, kRouteDown, 3, 100, 100},
                        Case{0, kRouteCell, 3, 20, 40}, Case{1, kRouteCell, -3, 20, 40},
                        Case{2, kRouteCell, 3, 20, 40}, Case{2, kRouteDown, 3, 100, 100}}) {
    SCOPED_TRACE(testing::Message() << "player " << c.player << ", cell " << int(c.cell) << ", vy " << c.vy);
    OpenWater w(false, c.player);
    Swimmer& s = *w.swimmer;
    for (int col = 5; col < 90; ++col) w.maze.Set(50, col, kRouteCell);
    w.maze.Set(50, 10, c.cell);
    SeedRandom(4711);
    const int way = c.vy > 0 ? 1 : 3;  // down, up
    const int frames = 400;
    int pressed = 0;
    for (int f = 0; f < frames; ++f) {
      s.PlaceAt(1050, 5050);
      s.vx = 0;
      s.vy = c.vy;
      ++w.world.raceFrame;
      s.Update();
      const uint8_t* in = g_playerStates[c.player];
      pressed += (in[way] & 0x80) ? 1 : 0;
      EXPECT_EQ(in[4 - way] & 0x80, 0) << "never against the way it goes";
    }
    EXPECT_GE(pressed * 100, c.minPercent * frames);
    EXPECT_LE(pressed * 100, c.maxPercent * frames);
  }
}

TEST(SwimActors, ATurnPlaysFromTheWayTheSwimmerLastFacedAfterAStop) {
  // A person swims one way, lets go until he floats still, then swims off
  // another way: the turn (or none) is judged from where he last faced, not
  // from the stillness of the frame before.
  constexpr uint8_t kRightKey = 0, kDownKey = 1, kLeftKey = 2;
  struct Case {
    const char* what;
    std::vector<uint8_t> first, then;
    bool turn;
    int group;  // of the turn's first direction, or of the new swimming direction
    bool halved;
  };
  const Case cases[] = {
      {"right, then left", {kRightKey}, {kLeftKey}, true, 0, false},
      {"left, then right", {kLeftKey}, {kRightKey}, true, 3, false},
      {"down-left, then down-right", {kDownKey, kLeftKey}, {kDownKey, kRightKey}, true, 4, true},
      {"left, then left again", {kLeftKey}, {kLeftKey}, false, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWater w(true);
    Swimmer& s = *w.swimmer;
    s.PlaceAt(5000, 5050);
    auto frame = [&](const std::vector<uint8_t>& keys) {
      std::memset(g_playerStates[0], 0, kPlayerStateSize);
      for (uint8_t k : keys) g_playerStates[0][k] = 0x80;
      ++w.world.raceFrame;
      s.Update();
    };
    for (int f = 0; f < 12; ++f) frame(c.first);
    for (int f = 0; f < 100; ++f) frame({});
    ASSERT_EQ(s.vx, 0);
    ASSERT_EQ(s.vy, 0);
    ASSERT_EQ(s.state, kFloating);
    frame(c.then);
    ASSERT_EQ(s.state, kSwimming);
    EXPECT_EQ(s.turning, c.turn ? 1 : 0);
    if (c.turn) {
      EXPECT_EQ(s.animFirst, s.firstFrame[3] + s.count[3] * c.group);
      EXPECT_EQ(s.animLength, c.halved ? s.count[3] / 2 : s.count[3]);
    } else {
      EXPECT_EQ(s.animFirst, s.firstFrame[0] + s.count[0] * c.group);
    }
    EXPECT_EQ(s.frame, s.animFirst);
  }
}

TEST(SwimActors, AFloatingSwimmerTakesHisTwoSequencesInTurnWhereverTheyLie) {
  // Floating, a swimmer changes from sequence A to B and back each time one
  // ends, by the distance between their first frames. With B after A, as the
  // data set has it, he shows the two in turn. A file may put B before A (or
  // anywhere): each change then moves him on the same way, a frame no sheet
  // has, and a race long of changes must never run the frame numbers out.
  struct Case {
    const char* what;
    int32_t firstA, firstB, countA, countB;
    int32_t lowest, highest;  // of the frames he may show
  };
  const Case cases[] = {
      {"the data set's", 141, 157, 8, 8, 141, 172},
      {"B far before A, single frames", 9999999, -999999, 0, 0, -(1 << 30), (1 << 30) + 1},
      {"B far before A, counts below 0", 9999999, -999999, -999999, -999999, -(1 << 30), (1 << 30) + 1},
      {"A far before B", -999999, 9999999, 0, 0, -999999, 9999999 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWater w(true);
    SwimmerData data = DefaultSwimmerData();
    data.firstFrame[6] = c.firstA;
    data.firstFrame[7] = c.firstB;
    data.count[6] = c.countA;
    data.count[7] = c.countB;
    w.swimmer = std::make_unique<Swimmer>(0, &w.world, nullptr, data);
    w.world.swimmers[0] = w.swimmer.get();
    Swimmer& s = *w.swimmer;
    s.PlaceAt(5000, 5050);
    int32_t low = INT32_MAX, high = INT32_MIN;
    std::set<bool> sequences;
    for (int f = 0; f < 3000; ++f) {
      ++w.world.raceFrame;
      s.Update();
      if (f < 30) continue;  // still drifting to a stop
      ASSERT_EQ(s.state, kFloating) << f;
      low = std::min(low, s.frame);
      high = std::max(high, s.frame);
      sequences.insert(s.animFirst >= c.firstB);
    }
    EXPECT_GE(low, c.lowest);
    EXPECT_LE(high, c.highest);
    if (c.firstA < c.firstB) {
      EXPECT_EQ(sequences.size(), 2u) << "A and B in turn";
    }
  }
}

TEST(SwimActors, AComputerSwimmerStopsAtAWallAheadAndGoesRoundIt) {
  // Rock just ahead, open water above and below: the computer swimmer stops
  // its way into the rock, whichever side the wall is on, and turns up or
  // down instead of pushing on and bumping.
  struct Case {
    const char* what;
    int32_t vx;
    int rockColumn;
    int32_t x;
  };
  const int32_t hw = sa::kSwimmerW / 2;
  for (const Case& c : {Case{"wall to the right", 3, 51, 5099 - hw + 5}, Case{"wall to the left", -3, 49, 5000 + hw - 5}}) {
    SCOPED_TRACE(c.what);
    OpenWater w(false);
    Swimmer& s = *w.swimmer;
    for (int r = 1; r < 99; ++r) w.maze.Set(r, c.rockColumn, kRock);
    s.PlaceAt(c.x, 5050);
    s.vx = c.vx;
    ++w.world.raceFrame;
    s.Update();
    EXPECT_EQ(s.vx, 0);
    EXPECT_EQ(std::abs(s.vy), 1);
    EXPECT_EQ(s.x, c.x);
    EXPECT_NE(s.state, kBumped);
  }
}

TEST(SwimActors, ACreatureTurningOutOfSightStillSounds) {
  // The turn is heard wherever the creature turns (unless the turn sound
  // still plays), far from the local swimmer too.
  AudioSetBackend(AudioBackend::kNull);
  {
    SoundManager sm(nullptr);
    sm.SetPrimaryFormat(2, 22050, 16);
    sm.Enable(1);
    SoundManager* was = g_soundManager;
    g_soundManager = &sm;
    OpenWater w(true);
    const std::vector<uint8_t> wave = MakeWave(Pcm16(std::vector<int16_t>(22050 * 2, 1000)), 1, 22050, 16);
    w.world.sound[kSndTurn] = sm.AllocSlot();
    EXPECT_TRUE(sm.LoadWaveMemory(w.world.sound[kSndTurn], wave.data(), wave.size(), 0, 1, 0));
    w.swimmer->PlaceAt(9000, 5050);
    // At the left edge of the world, heading left: it turns round.
    SeaCreature shark(kShark, &w.world, nullptr, sa::kSharkW / 2, 5050);
    EXPECT_EQ(shark.heading, -1);
    ++w.world.raceFrame;
    shark.Update();
    EXPECT_EQ(shark.heading, -2);
    EXPECT_TRUE(sm.IsPlaying(w.world.sound[kSndTurn]));
    g_soundManager = was;
  }
  AudioSetBackend(AudioBackend::kAuto);
}
