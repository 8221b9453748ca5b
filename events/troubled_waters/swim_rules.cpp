/*
 * Turns the event's rules into stateless functions over plain integers. Fixed tables map facing or
 * velocity signs to animation and throw directions, and AimAtCreature tests a creature's offset
 * against a throw's line. The rest derive contact damage, speed and air limits, percentages,
 * moods, final places, clock text and screen positions from their arguments alone, so callers may
 * use them in any order.
 */
#include "events/troubled_waters/swim_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace swim {

// Facing components are clamped to -1..1, so any larger value counts as its sign. Facing right
// with no vertical part (1, 0) reads kGroups[2][1] = 0, and facing left and down (-1, 1) reads
// kGroups[0][2] = 4. The rows for fx = 0 and fx = 1 are equal, so straight up or down shares a
// group with rightward motion.
int DirectionGroup(int fx, int fy) {
  static const int kGroups[3][3] = {{2, 3, 4}, {1, 0, 5}, {1, 0, 5}};  // [fx + 1][fy + 1]
  return kGroups[std::clamp(fx, -1, 1) + 1][std::clamp(fy, -1, 1) + 1];
}

// The same clamped [fx + 1][fy + 1] lookup with its own table; (0, -1) and (0, 0) share entry 2.
int BumpDirection(int fx, int fy) {
  static const int kDirs[3][3] = {{3, 4, 5}, {2, 2, 6}, {1, 0, 7}};
  return kDirs[std::clamp(fx, -1, 1) + 1][std::clamp(fy, -1, 1) + 1];
}

// The sign of vx is tested first, so vy only picks among the three throws on that side: (3, -2)
// gives 0 and (-3, 0) gives 4. Purely vertical motion gives 6 or 7 except for ZOVI. No motion
// gives -1, which the swimmer's code treats as no throw.
int ThrowDirection(int vx, int vy, int character) {
  if (vx > 0) return vy < 0 ? 0 : (vy == 0 ? 1 : 2);
  if (vx < 0) return vy > 0 ? 3 : (vy == 0 ? 4 : 5);
  if (vy == 0) return -1;
  if (character == kZovi) return -1;
  return vy > 0 ? 6 : 7;
}

bool AimAtCreature(int d, int dx, int dy) {
  switch (d) {
    // A diagonal line needs the offset within 500 across and 300 up or down, with |dx| and |dy|
    // differing by less than a tenth of one of them. For d = 0, (200, -185) passes since |200 -
    // 185| = 15 < 20, while (200, -170) fails.
    case 0: return 0 < dx && dx < 500 && -300 < dy && dy < 0 && std::abs(dx + dy) < dx / 10;
    case 1: return 0 < dx && dx < 500 && std::abs(dy) < 40;
    case 2: return 0 < dx && dx < 500 && 0 < dy && dy < 300 && std::abs(dx - dy) < dx / 10;
    case 3: return -500 < dx && dx < 0 && 0 < dy && dy < 300 && std::abs(-dx - dy) < dy / 10;
    case 4: return -500 < dx && dx < 0 && std::abs(dy) < 40;
    case 5: return -500 < dx && dx < 0 && -300 < dy && dy < 0 && std::abs(dy - dx) < -dy / 10;
    // Vertical throws have no range limit, only a band of 40 pixels either side of the column.
    case 6: return dy > 40 && std::abs(dx) < 40;
    case 7: return dy < -40 && std::abs(dx) < 40;
    default: return false;
  }
}

// Endurance 50 against a shark costs 50 * 10 / 50 + 0.5 = 10.5, so energy 30 becomes 19.5 and is
// cut to 19. An endurance above 100 would make the cost negative; the upper clamp at the previous
// energy keeps the result from rising.
int32_t EnergyAfterContact(int kind, int32_t energy, int32_t endurance) {
  const int factor = kind == kShark ? 10 : (kind == kEel ? 7 : 5);
  const double left = energy - ((100.0 - endurance) * factor / 50.0 + 0.5);
  // std::trunc, then the clamp: the double is in range before the cast.
  return static_cast<int32_t>(std::clamp(std::trunc(left), 0.0, static_cast<double>(std::max(0, energy))));
}

// A speed of 30 gives 6; anything from 70 up gives 10.
int32_t SpeedStepFor(int32_t speed) {
  if (speed < 25) return 5;
  if (speed < 35) return 6;
  if (speed < 45) return 7;
  if (speed < 55) return 8;
  if (speed < 70) return 9;
  return 10;
}

// Endurance 50 loses 50000 / 350 = 142 a counted frame. An endurance of 0 or below is taken as 1
// (7142 a frame), which also keeps the divisor from being zero.
int32_t AirLossFor(int32_t endurance) { return kFullAir / (std::max<int32_t>(1, endurance) * 7); }

int32_t AirPercent(int32_t air) { return air * 100 / kFullAir; }

bool WantsPump(int32_t air) { return air < kSeekPumpBelowAir; }

// Integer division: frame 899 is still second 59.
int32_t RaceSeconds(int32_t raceFrameCounter) { return raceFrameCounter / kRaceFramesPerSecond; }

std::string ClockText(int32_t seconds) {
  char buf[32];
  const int32_t s = std::max(0, seconds);
  // A negative count shows as 0 : 00; seconds below ten get a leading zero, so 65 shows as "1 :
  // 05".
  std::snprintf(buf, sizeof buf, "%d : %s%d", s / 60, (s % 60) < 10 ? "0" : "", s % 60);
  return buf;
}

// The tests run in priority order. A placed swimmer (place 1) with 40 air gets 2, because the
// at-ease test comes before the air tests. With energyCap 100, energy 50 is fit (5) and 49 tired
// (4).
int SwimmerMood(const MoodInput& m) {
  if (m.stun != 0 || m.state == 5) return 3;
  if (m.y <= m.moodYLimit || m.state == 4 || m.place >= 0) return 2;
  if (m.air <= 0) return 0;
  if (m.air < 51) return 1;
  return m.energy >= (m.energyCap >> 1) ? 5 : 4;
}

// Selection over a copy of x: each pass takes the largest remaining x, with ties going to the
// larger air percent. A remaining tie goes to the lowest index, since only a strictly better
// candidate replaces the chosen one. The winner is then marked taken with INT32_MIN. For x = {500,
// 700, 500, 300} with equal air the places are {1, 0, 2, 3}.
void RankSwimmers(const int32_t x[4], const int32_t air[4], int32_t placeOf[4]) {
  int32_t xs[4];
  std::copy(x, x + 4, xs);
  for (int p = 0; p < 4; ++p) {
    int32_t bestX = INT32_MIN, bestAir = INT32_MIN;
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
      if (xs[i] == INT32_MIN) continue;
      const int32_t a = AirPercent(air[i]);
      if (chosen < 0 || xs[i] > bestX || (xs[i] == bestX && a > bestAir)) {
        bestX = xs[i];
        bestAir = a;
        chosen = i;
      }
    }
    placeOf[chosen] = p;
    xs[chosen] = INT32_MIN;
  }
}

int BackgroundRow(int32_t cameraY, int row, int pictureRows) {
  if (pictureRows <= 0) return 0;
  // The background scrolls at a sixteenth of the maze's speed.
  const int64_t y = static_cast<int64_t>(static_cast<int>(cameraY / 16.0)) + row;
  // The division truncates towards zero, and the double modulo lifts negative values into
  // 0..pictureRows - 1. With cameraY -40, row 0 and 100 rows, y = -2, which gives row 98. The
  // 64-bit sum keeps the addition of row from overflowing.
  return static_cast<int>((y % pictureRows + pictureRows) % pictureRows);
}

// Two views give x = 320 - 110 = 210, centred on the join. One view gives x = 420, flush with the
// right edge.
ScreenBox MapArea(int views) {
  if (views > 1) return {320 - kMapSize / 2, 0, kMapSize, kMapSize};
  return {640 - kMapSize, 0, kMapSize, kMapSize};
}

}  // namespace swim
