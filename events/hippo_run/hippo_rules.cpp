/*
 * Pure functions of the race rules: the course projection, moves on eight directions, keys and
 * angles, rankings, the finish bookkeeping and the camera. They share no state beyond the
 * FinishState passed to them. CheckFinish is called once per frame and fills its places and finish
 * frames. FillFreePlaces gives any places still free at the end by hippo rank through RankByHippo,
 * and ResultSeconds turns the finish frames into times.
 */
#include "events/hippo_run/hippo_rules.h"

#include <algorithm>
#include <cmath>

#include "events/hippo_run/hippo_run_data.h"

namespace hipporules {

namespace ha = hippoassets;

Pixel Project(int worldX, int worldY) {
  // Truncates toward zero. World (100, 0) gives picture x 91.7 + 725 = 816 and y 39.87 + 1660 =
  // 1699.
  return {static_cast<int>((worldX + worldY) * ha::kProjectX + ha::kProjectOriginX),
          static_cast<int>((worldX - worldY) * ha::kProjectY + ha::kProjectOriginY)};
}

void Move(int direction, int distance, int* x, int* y) {
  // A diagonal moves h on each axis. Distance 5 gives h 2, so x and y each change by 2, while a
  // straight move changes one axis by the full 5.
  const int h = distance / 2;
  switch (direction) {
    case 0: *x -= h; *y += h; break;
    case 1: *y += distance; break;
    case 2: *x += h; *y += h; break;
    case 3: *x += distance; break;
    case 4: *x += h; *y -= h; break;
    case 5: *y -= distance; break;
    case 6: *x -= h; *y -= h; break;
    case 7: *x -= distance; break;
    default: break;
  }
}

int DirectionFromKeys(bool left, bool right, bool up, bool down) {
  // Keys form a bit mask, so opposite pairs such as left+right (3) or any three keys match no case
  // and give 8.
  const int keys = (left ? 1 : 0) | (right ? 2 : 0) | (up ? 4 : 0) | (down ? 8 : 0);
  switch (keys) {
    case 4: return 0;
    case 4 | 2: return 1;
    case 2: return 2;
    case 2 | 8: return 3;
    case 8: return 4;
    case 8 | 1: return 5;
    case 1: return 6;
    case 1 | 4: return 7;
    default: return 8;
  }
}

int Distance(int x1, int y1, int x2, int y2) {
  // Differences are taken in double so that subtracting two ints cannot overflow. The result
  // truncates: from (0,0) to (1,1) is 1.41, which gives 1.
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

int DirectionTo(int x1, int y1, int x2, int y2) {
  // The angle of point 2 seen from point 1, counter-clockwise from +x with
  // y growing up the course, in whole degrees 0..359.
  int a;
  if (y2 == y1) {
    a = x1 <= x2 ? 0 : 180;
  } else if (x2 == x1) {
    a = y2 > y1 ? 90 : 270;
  } else {
    // Single precision as the game always computed it, so that the sector
    // borders stay where they were.
    const float ratio = std::fabs(static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1));
    // 57.3 turns radians to degrees. A ratio of 1 gives about 45.
    a = static_cast<int>(static_cast<double>(std::atan(ratio)) * 57.3);
    // This folds the first-quadrant angle into the right quadrant. Points up and right keep a as
    // it is.
    if (y2 > y1 && x2 < x1) a = 180 - a;
    else if (y2 < y1 && x1 <= x2) a = 360 - a;
    else if (y2 < y1 && x2 < x1) a = a + 180;
  }
  // 360 - 0 can give 360 here.
  a %= 360;  // a full turn is the same as none
  // Sectors of 45 degrees centred on the eight directions: 0 degrees is +x
  // (direction 3), 90 is +y (direction 1) and so on.
  static const int kSector[8] = {3, 2, 1, 0, 7, 6, 5, 4};
  // Adding 22 rounds to the nearest sector. a = 45 gives 67 / 45 = 1, which is direction 2. a =
  // 340 gives 8 % 8 = 0, which is direction 3.
  const int sector = ((a + 22) / 45) % 8;
  return kSector[sector];
}

bool IsBehind(int direction, int x1, int y1, int x2, int y2) {
  switch (direction) {
    // Diagonal facings need both axes strictly behind. Straight facings test only one axis.
    case 0: return y2 < y1 && x2 > x1;
    case 1: return y2 < y1;
    case 2: return y2 < y1 && x2 < x1;
    case 3: return x2 < x1;
    case 4: return y2 > y1 && x2 < x1;
    case 5: return y2 > y1;
    case 6: return y2 > y1 && x2 > x1;
    case 7: return x2 > x1;
    default: return false;
  }
}

void TurnSequence(int d, int out[10]) {
  // Brings any d, even a negative one, into 0..7, so -1 becomes 7.
  d = ((d % 8) + 8) % 8;
  // For d = 0 the steps are 4,6,6,6,0,0,0,2,2,4: the turn starts and ends facing away from d.
  out[0] = (d + 4) % 8;
  out[1] = (out[0] + 2) % 8;
  out[2] = out[3] = out[1];
  out[4] = (out[3] + 2) % 8;
  out[5] = out[6] = out[4];
  out[7] = (out[6] + 2) % 8;
  out[8] = out[7];
  out[9] = (out[8] + 2) % 8;
}

int TopSpeedOf(int speed) {
  // Boundaries belong to the upper band: 35 gives 5 and 70 gives 7.
  if (speed < 35) return 4;
  if (speed < 55) return 5;
  if (speed < 70) return 6;
  return 7;
}

int HitDamage(int power, int endurance) {
  // Power 60 and endurance 50 give 300 / 50 x 50 / 50 = 6.
  const double d = power * 5 / 50.0 * (100 - endurance) / 50.0;
  return d > 0 ? static_cast<int>(d) : 0;
}

bool Overlap(const Box& a, const Box& b) {
  // Boxes that are empty or inverted never overlap. Boxes that only touch at an edge do not
  // either, since the comparison is strict.
  if (a.left >= a.right || a.top >= a.bottom || b.left >= b.right || b.top >= b.bottom) return false;
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

void RankByHippo(const int hippoY[4], int order[4]) {
  for (int i = 0; i < 4; ++i) order[i] = i;
  // Stable: equal hippos keep player order.
  std::stable_sort(order, order + 4, [&](int a, int b) { return hippoY[a] > hippoY[b]; });
}

bool DrawsBefore(const DepthKey& a, const DepthKey& b) {
  if (a.y != b.y) return a.y > b.y;
  if (a.x != b.x) return a.x < b.x;
  return a.slot < b.slot;
}

FinishStep CheckFinish(FinishState* s, const FinishInput& in) {
  FinishStep step;
  // The countdown runs before this frame's crossings, so a hold of n set at frame f reaches 0 at
  // frame f + n.
  if (s->lineHold > 0) --s->lineHold;
  // Takes the first free place and stamps the current race frame. It returns false once all four
  // places are taken.
  auto place = [&](int runner) {
    for (int p = 0; p < 4; ++p)
      if (s->order[p] < 0) {
        s->order[p] = runner;
        s->finished[runner] = 1;
        s->finishFrame[runner] = in.raceFrames;
        return true;
      }
    return false;
  };
  for (int i = 0; i < 4; ++i) {
    // place runs before the hold test, so a runner crossing during another commentary still gets
    // his place and loses only the commentary.
    if (in.hippoY[i] > ha::kFinishLineY && !s->finished[i] && place(i) && s->lineHold == 0) {
      step.commentary = i;
      s->lineHold = in.lineFrames[i] > 0 ? in.lineFrames[i] : 0;
    }
  }
  int placed = 0;
  bool anyHuman = false, humanRunning = false;
  for (int k = 0; k < 4; ++k) {
    if (s->order[k] >= 0) ++placed;
    if (in.human[k]) {
      anyHuman = true;
      if (!s->finished[k]) humanRunning = true;
    }
  }
  // This is checked after this frame's crossings have been placed.
  if (in.raceFrames >= kRaceFrameLimit) {
    step.over = true;
    return step;
  }
  if (placed > 2) {
    step.over = s->lineHold == 0;
    return step;
  }
  // The race goes on while any person runs, or always when there are no people.
  if (humanRunning || !anyHuman) return step;
  for (int i = 0; i < 4; ++i)
    if (!s->finished[i]) place(i);
  step.over = s->lineHold == 0;
  return step;
}

void FillFreePlaces(FinishState* s, const int hippoY[4]) {
  int order[4];
  RankByHippo(hippoY, order);
  for (int r = 0; r < 4; ++r) {
    const int runner = order[r];
    bool placed = false;
    for (int p = 0; p < 4; ++p) placed = placed || s->order[p] == runner;
    if (placed) continue;
    for (int p = 0; p < 4; ++p)
      if (s->order[p] < 0) {
        s->order[p] = runner;
        break;
      }
  }
}

int ResultSeconds(const FinishState& s, int runner) {
  // A runner index out of range yields 600 rather than being read.
  if (runner < 0 || runner > 3 || !s.finished[runner]) return kNotFinishedSeconds;
  // Truncates: frame 29 gives 1 second.
  return s.finishFrame[runner] / kFramesPerSecond;
}

// Hippo y 300 gives 140, and 2600 gives 40.
int MapFaceY(int hippoY) { return 140 - static_cast<int>((hippoY - 300) / 2300.0 * 100.0); }

Pixel CameraFor(Pixel follow, int offsetX, int offsetY, int viewW, int viewH, int pictureW,
                int pictureH) {
  Pixel c{follow.x - offsetX, follow.y - offsetY};
  // max(0, ...) keeps the upper bound at least 0 when the picture is narrower than the view, so
  // clamp pins the camera at 0.
  c.x = std::clamp(c.x, 0, std::max(0, pictureW - viewW));
  c.y = std::clamp(c.y, 0, std::max(0, pictureH - viewH));
  return c;
}

}  // namespace hipporules
