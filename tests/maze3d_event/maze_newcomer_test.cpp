// A newcomer plays the 3D MAZE as its help tells him, with a person's
// timing, and knowing only what the screen shows him (maze_sight.h): his
// view, the map and the status band. He walks with the up arrow, stops and
// turns on the spot with the left and right ones, judging how long to hold
// them as the turn gathers speed, and puts his heading right with short
// taps. Nobody told him where the key man waits, only that it is in one of
// the big square halls: he goes where his map is still blank, and into each
// big hall his map shows him, till the key man comes into view; then he
// walks up to him. With the key he takes his power pill and makes for the
// green door once his map shows it (or his view), and walks straight into
// it. When someone else has the key and he sees him, he goes after him and
// hits him; a rival who stands right in his way he hits as well. His keys
// come a person's reaction later, and a corner he sees coming he meets give
// or take his aim.
//
// The test holds him to what he reaches on his own over the seeds: how much
// of the maze his map shows him, how often the key man comes into his view,
// how often he gets to him and whether he ever walks out with the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "base/clock.h"
#include "events/maze3d/maze3d_event.h"
#include "events/maze3d/rc_hud.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"
#include "input/input.h"
#include "tests/maze3d_event/maze_sight.h"
#include "tests/support/event_help.h"
#include "tests/support/event_harness.h"
#include "tests/support/newcomer.h"

namespace maze_newcomer {

constexpr int kPeriodMs = 63;
constexpr int kRow[4] = {-1, 0, 1, 0}, kCol[4] = {0, 1, 0, -1};
// Steer's corner for a target he means to stop on.
constexpr int kStepTo = -2;

struct Point {
  int32_t x, y;
};
Point Middle(int r, int c) { return {c * 32 + 16, r * 32 + 16}; }
int Cell(int r, int c) { return r * kMazeCells + c; }
// a - b as the shorter turn, in (-900, 900].
int TurnBetween(int a, int b) {
  int d = WrapAngle(a - b);
  return d > kMazeTurn / 2 ? d - kMazeTurn : d;
}
int Length(Point a, Point b) { return int(std::hypot(double(b.x - a.x), double(b.y - a.y))); }
// Where a thing stands that the view shows `offset` right of its middle at
// `depth`, with his own figure at `own` in the view's middle: the camera
// stands that far behind him.
Point WhereSeen(Point me, int heading, int offset, int32_t depth, int32_t own) {
  const double a = (heading + offset) * 2 * M_PI / kMazeTurn, h = heading * 2 * M_PI / kMazeTurn;
  const double along = depth / std::max(0.2, std::cos(offset * 2 * M_PI / kMazeTurn));
  return {int32_t(me.x - own * std::cos(h) + along * std::cos(a)),
          int32_t(me.y - own * std::sin(h) + along * std::sin(a))};
}

// His reading of the map: the ways from where his dot stands over the cells
// the map shows, and whether a straight walk between two points keeps to
// them and crosses no wall it draws. He keeps to the middle of a corridor
// where he can: a body brushing a wall's corner stops there.
class MapReading {
 public:
  explicit MapReading(const MazeSight& s) : s_(s), cost_(kMazeMapEntries, -1), from_(kMazeMapEntries, -1) {
    using Entry = std::pair<int, int>;  // cost, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    const int start = Cell(s.row, s.col);
    std::vector<int> best(kMazeMapEntries, INT_MAX);
    best[start] = 0;
    queue.push({0, start});
    while (!queue.empty()) {
      const auto [cost, i] = queue.top();
      queue.pop();
      if (cost != best[i]) continue;
      cost_[i] = cost;
      reached_.push_back(i);
      const int r = i / kMazeCells, c = i % kMazeCells;
      for (int d = 0; d < 4; ++d) {
        if (!s.Open(r, c, d)) continue;
        const int j = Cell(r + kRow[d], c + kCol[d]);
        const int next = cost + (Roomy(j) ? 1 : 5);
        if (next >= best[j]) continue;
        best[j] = next;
        from_[j] = i;
        queue.push({next, j});
      }
    }
  }
  // How far a cell is along his ways (-1: no way there on his map).
  int Steps(int r, int c) const { return MazeCellInMap(r, c) ? cost_[Cell(r, c)] : -1; }
  const std::vector<int>& Reached() const { return reached_; }
  // The cells of the way to a reached cell, his own first.
  std::vector<int> WayTo(int goal) const {
    std::vector<int> way;
    for (int i = goal; i >= 0; i = from_[i]) way.push_back(i);
    std::reverse(way.begin(), way.end());
    return way;
  }
  // A cell with no wall round it: the eight about it open to it and to
  // each other.
  bool Roomy(int i) const {
    int8_t& known = roomy_[i];
    if (known < 0) {
      const int r = i / kMazeCells, c = i % kMazeCells;
      known = 1;
      for (int k = -1; k <= 1 && known; ++k)
        if (!s_.Open(r + k, c - 1, 1) || !s_.Open(r + k, c, 1) || !s_.Open(r - 1, c + k, 2) || !s_.Open(r, c + k, 2))
          known = 0;
    }
    return known != 0;
  }
  // A straight walk from a to b, along cells with no wall round them once
  // he is on his way, and open for his body's breadth either side.
  bool Clear(Point a, Point b) const {
    const int n = std::max(1, Length(a, b) / 4);
    const double len = std::max(1, Length(a, b));
    const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;
    for (int side = -1; side <= 1; ++side) {
      int last = -1;
      for (int k = 0; k <= n; ++k) {
        const double x = a.x + (b.x - a.x) * double(k) / n + side * 12 * nx;
        const double y = a.y + (b.y - a.y) * double(k) / n + side * 12 * ny;
        const int r = int(y) >> 5, c = int(x) >> 5;
        if (!MazeCellInMap(r, c) || cost_[Cell(r, c)] < 0) return false;
        const int i = Cell(r, c);
        if (side == 0 && len * k / n > 40 && !Roomy(i)) return false;
        if (last >= 0 && i != last && !Neighbours(last, i)) return false;
        last = i;
      }
    }
    return true;
  }

 private:
  bool Neighbours(int i, int j) const {
    const int r = i / kMazeCells, c = i % kMazeCells, r2 = j / kMazeCells, c2 = j % kMazeCells;
    for (int d = 0; d < 4; ++d)
      if (r + kRow[d] == r2 && c + kCol[d] == c2) return s_.Open(r, c, d);
    // Across a corner: one of the two ways round it open.
    if (std::abs(r2 - r) == 1 && std::abs(c2 - c) == 1) {
      const int dr = r2 > r ? 2 : 0, dc = c2 > c ? 1 : 3;
      return (s_.Open(r, c, dr) && s_.Open(r + kRow[dr], c, dc)) || (s_.Open(r, c, dc) && s_.Open(r, c + kCol[dc], dr));
    }
    return false;
  }
  const MazeSight& s_;
  std::vector<int> cost_, from_, reached_;
  mutable std::vector<int8_t> roomy_ = std::vector<int8_t>(kMazeMapEntries, -1);
};

// The big square halls his map shows: a block of four by four cells he can
// reach with no wall in it. Their middles, a hall each.
std::vector<Point> HallsOnTheMap(const MazeSight& s, const MapReading& map) {
  std::vector<Point> halls;
  std::vector<int> count;
  for (int i : map.Reached()) {
    const int r = i / kMazeCells, c = i % kMazeCells;
    bool open = true;
    for (int dr = 0; dr < 4 && open; ++dr)
      for (int dc = 0; dc < 4 && open; ++dc) {
        if (map.Steps(r + dr, c + dc) < 0) open = false;
        else if (dc < 3 && !s.Open(r + dr, c + dc, 1)) open = false;
        else if (dr < 3 && !s.Open(r + dr, c + dc, 2)) open = false;
      }
    if (!open) continue;
    const Point m{c * 32 + 64, r * 32 + 64};
    size_t k = 0;
    while (k < halls.size() && Length(halls[k], m) > 4 * 32) ++k;
    if (k == halls.size()) {
      halls.push_back({0, 0});
      count.push_back(0);
    }
    // The middle of the blocks seen so far of that hall.
    halls[k].x = (halls[k].x * count[k] + m.x) / (count[k] + 1);
    halls[k].y = (halls[k].y * count[k] + m.y) / (count[k] + 1);
    ++count[k];
  }
  return halls;
}

// What he reached in one game.
struct Outcome {
  int points = 0, place = 0, explored = 0, halls = 0, seconds = 0;
  bool sawKeyMan = false, caughtKeyMan = false, scoredHit = false, carriedOut = false;
};

// The newcomer at the keys: each frame he looks at the screen and decides.
class MazeNewcomer {
 public:
  explicit MazeNewcomer(Newcomer& person) : person_(person) {}
  void Frame(const MazeSight& s, int rate, int64_t now, int frame);
  int hallsVisited() const { return int(visitedHalls_.size()); }

 private:
  // Turns by `turn` (his heading less the way he wants) and walks when it is
  // about right; `dist`: how far he means to go; `corner`: the cell where he
  // stops to turn on, -1 when he walks on through his target, kStepTo when
  // he means to stand on it.
  void Steer(int turn, int dist, int corner, int rate, int64_t now);
  // Makes for a point along the ways his map shows (straight at it where it
  // shows none).
  // `beyond`: where he goes on past it, when he walks straight at it.
  // `exact`: he means to stand on the goal's cell.
  void MakeFor(const MapReading& map, Point goal, int rate, int64_t now, Point beyond = {0, 0}, bool exact = false);
  // The blank edge of his map he makes for (-1: none left), and the way
  // into the blank there.
  int Explore(const MazeSight& s, const MapReading& map, Point* on);
  void WithTheKey(const MazeSight& s, const MapReading& map, int rate, int64_t now);
  void AtTheDoor(const MazeSight& s, int rate, int64_t now);
  void Hit(const MazeSight& s, const MazeSeenThing& foe, int64_t now);

  Newcomer& person_;
  Point me_{};
  int heading_ = 0;
  int frontier_ = -1;
  std::vector<Point> visitedHalls_;
  Point keyManSeen_{};
  int keyManFrame_ = -1000;
  int lastCell_ = -1, stillFrames_ = 0;
  int letGoFor_ = -1;
  int selects_ = 0;  // presses of the item key since he got the key
  std::vector<Point> halls_;
};

void MazeNewcomer::Steer(int turn, int dist, int corner, int rate, int64_t now) {
  const bool turning = person_.Busy(kActionLeft, now) || person_.Busy(kActionRight, now);
  const bool walking = person_.Down(kActionUp, now) || person_.Busy(kActionUp, now);
  if (person_.Busy(kActionDown, now)) return;  // stepping back
  if (corner == kStepTo && dist <= 56 && std::abs(turn) <= 100) {
    // A step or two onto the very cell: standing, he holds the arrow about
    // as long as the step takes from a standstill (he speeds up by about
    // two units a frame each frame); walking, he lets go.
    if (walking) {
      person_.Hold(kActionUp, false, now);
    } else if (!turning) {
      const int frames = int(std::sqrt(double(dist))) + 1;
      person_.HoldAbout(kActionUp, now, frames * kPeriodMs);
    }
    return;
  }
  // Walking, he puts a small error right with a tap and walks on; a wide
  // turn, or one from standing, he makes standing.
  if (!turning && std::abs(turn) > (walking ? 250 : 100) && dist > 16) {
    // Stop and turn on the spot, judging how long to hold the arrow as the
    // turn gathers speed (a sixteenth of its top rate a frame at sixteen
    // frames a second).
    person_.Hold(kActionUp, false, now);
    if (!walking) {
      const double top = 1600.0 / rate, step = top / rate;
      int frames = 0;
      for (double turned = 0, v = 0; turned < std::abs(turn) && frames < 64; ++frames) {
        v = std::min(v + step, top);
        turned += v;
      }
      person_.HoldAbout(turn > 0 ? kActionLeft : kActionRight, now, frames * kPeriodMs);
    }
  } else if (!turning && std::abs(turn) > 30 && dist > 48) {
    // Roughly the right way: a short tap of the arrow puts it right.
    person_.TapOnce(turn > 0 ? kActionLeft : kActionRight, now);
    if (std::abs(turn) <= 100) person_.Hold(kActionUp, true, now);
  } else if (std::abs(turn) <= 100 || walking) {
    person_.Hold(kActionUp, true, now);
    // A corner he sees coming: he lets go as he gets there (he knows his
    // walking pace: about sixteen units a frame).
    if (corner >= 0 && walking && dist < 120 && letGoFor_ != corner) {
      letGoFor_ = corner;
      person_.LetGoAt(kActionUp, now + int64_t(std::max(0, dist - 24)) * 1000 / (16 * rate));
    }
  }
}

void MazeNewcomer::MakeFor(const MapReading& map, Point goal, int rate, int64_t now, Point beyond, bool exact) {
  const int gr = goal.y >> 5, gc = goal.x >> 5;
  // Straight at the goal, on past it the way he means to go on.
  Point target{goal.x + beyond.x, goal.y + beyond.y};
  int corner = exact ? kStepTo : -1;
  if (map.Steps(gr, gc) > 0) {
    // The farthest cell of the way that he can walk to straight.
    const std::vector<int> way = map.WayTo(Cell(gr, gc));
    size_t k = std::min<size_t>(way.size() - 1, 24);
    for (; k > 1; --k)
      if (map.Clear(me_, Middle(way[k] / kMazeCells, way[k] % kMazeCells))) break;
    if (k + 1 < way.size()) {
      target = Middle(way[k] / kMazeCells, way[k] % kMazeCells);
      corner = -1;
      // He stops there when the way turns there.
      const Point on = Middle(way[std::min(k + 3, way.size() - 1)] / kMazeCells,
                              way[std::min(k + 3, way.size() - 1)] % kMazeCells);
      const int before = AngleOf(target.x - me_.x, target.y - me_.y), after = AngleOf(on.x - target.x, on.y - target.y);
      if (std::abs(TurnBetween(after, before)) > 150) corner = way[k];
    }
  }
  Steer(TurnBetween(heading_, AngleOf(target.x - me_.x, target.y - me_.y)), Length(me_, target), corner, rate, now);
}

int MazeNewcomer::Explore(const MazeSight& s, const MapReading& map, Point* on) {
  // The nearest place where his map goes on into blank, rather ahead of him
  // than behind; he keeps to the one he chose while the map is still blank
  // beyond it and it is not much farther than another.
  int best = -1, bestCost = INT_MAX, keptCost = INT_MAX;
  for (int i : map.Reached()) {
    const int r = i / kMazeCells, c = i % kMazeCells;
    bool blank = false;
    for (int d = 0; d < 4 && !blank; ++d) blank = s.OpenToBlank(r, c, d);
    if (!blank) continue;
    const Point m = Middle(r, c);
    int cost = map.Steps(r, c);
    if (std::abs(TurnBetween(heading_, AngleOf(m.x - me_.x, m.y - me_.y))) > 600) cost += 12;
    if (cost < bestCost) {
      bestCost = cost;
      best = i;
    }
    if (i == frontier_) keptCost = cost;
  }
  if (!(frontier_ >= 0 && keptCost != INT_MAX && keptCost <= bestCost + 8)) frontier_ = best;
  *on = {0, 0};
  if (frontier_ >= 0)
    for (int d = 0; d < 4; ++d)
      if (s.OpenToBlank(frontier_ / kMazeCells, frontier_ % kMazeCells, d)) {
        *on = {kCol[d] * 96, kRow[d] * 96};
        break;
      }
  return frontier_;
}

void MazeNewcomer::Hit(const MazeSight& s, const MazeSeenThing& foe, int64_t now) {
  // Up to him, facing him, and the action key again and again.
  const int32_t gap = foe.distance - s.ownDistance;
  const bool turning = person_.Busy(kActionLeft, now) || person_.Busy(kActionRight, now);
  person_.Hold(kActionUp, gap > 40 && std::abs(foe.offset) <= 100, now);
  if (!turning && std::abs(foe.offset) > 30) person_.TapOnce(foe.offset < 0 ? kActionLeft : kActionRight, now);
  if (gap <= 60 && std::abs(foe.offset) <= 100) person_.StartTapping(kActionFire1, now);
  else person_.StopTapping(kActionFire1, now);
}

void MazeNewcomer::AtTheDoor(const MazeSight& s, int rate, int64_t now) {
  // Facing the door (north on the map), square to it: the wall as far off
  // left and right of the middle of his view; then straight into it.
  const int turn = TurnBetween(heading_, 1350);
  const bool turning = person_.Busy(kActionLeft, now) || person_.Busy(kActionRight, now);
  if (std::abs(turn) > 60) {
    Steer(turn, 100, -1, rate, now);
    return;
  }
  if (turning) return;
  const int32_t left = s.wallDistance[kRayColumnCount / 2 - 50], right = s.wallDistance[kRayColumnCount / 2 + 50];
  if (right - left > 1 || left - right > 1) {
    person_.Hold(kActionUp, false, now);
    if (!person_.Busy(kActionUp, now)) person_.TapOnce(right > left ? kActionLeft : kActionRight, now);
  } else if (stillFrames_ > 5) {
    // Against it, and it does not open: he lets go and tries a touch aside.
    person_.Hold(kActionUp, false, now);
    person_.TapOnce(person_.Draw(0, 1) ? kActionLeft : kActionRight, now);
    stillFrames_ = 0;
  } else {
    person_.Hold(kActionUp, true, now);
  }
}

void MazeNewcomer::WithTheKey(const MazeSight& s, const MapReading& map, int rate, int64_t now) {
  int doorColumns = 0, doorMiddle = 0;
  for (int c = 0; c < kRayColumnCount; ++c)
    if (s.doorColumn[c]) {
      ++doorColumns;
      doorMiddle += c;
    }
  // On the way to the door, the power pill: the item key till the panel
  // shows the pill, then the action key.
  if ((s.doorShown || doorColumns) && !s.glowing && selects_ < 4) {
    if (s.item == kHudIconPill && s.pills > 0) {
      if (!person_.Busy(kActionFire1, now)) person_.TapOnce(kActionFire1, now);
    } else if (!person_.Busy(kActionFire2, now)) {
      person_.TapOnce(kActionFire2, now);
      ++selects_;
    }
  }
  if (s.doorShown) {
    // The door stands in the north wall of the hall under its icon, in the
    // icon's column: the northmost cell he can reach there.
    const int c = s.doorIconCol;
    int r = -1;
    for (int k = s.doorIconRow; k >= s.doorIconRow - 6 && r < 0; --k)
      if (map.Steps(k, c) >= 0) r = k;
    if (r >= 0) {
      while (s.Open(r, c, 0)) --r;
      if (s.row == r && s.col == c) AtTheDoor(s, rate, now);
      else MakeFor(map, Middle(r, c), rate, now, {0, 0}, true);
      return;
    }
  }
  if (doorColumns) {
    // The door in his view: straight at its middle.
    const int middle = doorMiddle / doorColumns;
    Steer(-MazeSight::ColumnOffset(middle), s.wallDistance[middle] - s.ownDistance, -1, rate, now);
    return;
  }
  Point on;
  const int blank = Explore(s, map, &on);
  if (blank >= 0) MakeFor(map, Middle(blank / kMazeCells, blank % kMazeCells), rate, now, on);
}

void MazeNewcomer::Frame(const MazeSight& s, int rate, int64_t now, int frame) {
  me_ = Middle(s.row, s.col);
  heading_ = s.heading;
  const MapReading map(s);
  // The halls on his map he takes in now and then.
  if (frame % 8 == 0 || halls_.empty()) halls_ = HallsOnTheMap(s, map);
  const std::vector<Point>& halls = halls_;
  for (const Point& h : halls) {
    if (Length(me_, h) > 48) continue;
    bool known = false;
    for (const Point& v : visitedHalls_) known = known || Length(v, h) < 4 * 32;
    if (!known) visitedHalls_.push_back(h);
  }
  // Standing still against something while he walks.
  const int cell = Cell(s.row, s.col);
  stillFrames_ = cell == lastCell_ && person_.Down(kActionUp, now) ? stillFrames_ + 1 : 0;
  lastCell_ = cell;

  int carrier = -1;
  for (int p = 0; p < 4; ++p)
    if (s.key[p]) carrier = p;
  if (carrier != 0) selects_ = 0;
  const MazeSeenThing* keyMan = s.Seen(kSeenKeyMan);
  if (keyMan) {
    keyManSeen_ = WhereSeen(me_, heading_, keyMan->offset, keyMan->distance, s.ownDistance);
    keyManFrame_ = frame;
  }
  // Whom he hits: the carrier he sees, or a rival right in his way.
  const MazeSeenThing* foe = carrier > 0 ? s.Seen(carrier) : nullptr;
  for (int p = 1; p < 4 && !foe && carrier != 0 && stillFrames_ > 2; ++p) {
    const MazeSeenThing* t = s.Seen(p);
    if (t && t->distance - s.ownDistance < 48 && std::abs(t->offset) < 100) foe = t;
  }
  if (foe && (carrier > 0 || stillFrames_ > 2)) {
    Hit(s, *foe, now);
    return;
  }
  person_.StopTapping(kActionFire1, now);

  if (carrier == 0) {
    WithTheKey(s, map, rate, now);
  } else if (carrier > 0 && s.dotShown[carrier]) {
    MakeFor(map, Middle(s.dotRow[carrier], s.dotCol[carrier]), rate, now);
  } else if (carrier < 0 && keyMan && keyMan->distance - s.ownDistance < 160) {
    // A few steps off: straight at him as the view shows him.
    Steer(-keyMan->offset, keyMan->distance - s.ownDistance, -1, rate, now);
  } else if (carrier < 0 && frame - keyManFrame_ < 5 * 16 && Length(me_, keyManSeen_) > 32) {
    MakeFor(map, keyManSeen_, rate, now);
  } else {
    // The nearest big hall he has not been into yet, else on where his map
    // is blank.
    const Point* hall = nullptr;
    int nearest = INT_MAX;
    for (const Point& h : halls) {
      bool been = false;
      for (const Point& v : visitedHalls_) been = been || Length(v, h) < 4 * 32;
      const int steps = map.Steps(h.y >> 5, h.x >> 5);
      if (!been && steps >= 0 && steps < nearest && carrier < 0) {
        nearest = steps;
        hall = &h;
      }
    }
    if (hall) {
      MakeFor(map, *hall, rate, now);
    } else {
      Point on;
      const int blank = Explore(s, map, &on);
      if (blank >= 0) MakeFor(map, Middle(blank / kMazeCells, blank % kMazeCells), rate, now, on);
    }
  }
  // Walking into a wall corner and not getting on: he lets go, steps back
  // and looks for his way again.
  if (stillFrames_ > 8 && !(carrier == 0 && s.doorShown)) {
    person_.Hold(kActionUp, false, now);
    person_.HoldFor(kActionDown, now, 300, 500);
    stillFrames_ = 0;
    frontier_ = -1;
  }
}

TEST(MazeNewcomer, FollowsTheHelpAboutTheMaze) {
  const EventHelp help = ReadEventHelp(7);
  ExpectHelpSays(help.page, "the help page",
                 {"Catch the key man and carry his key to the exit door", "He waits in one of the big square halls",
                  "Walk with {UP} and {DOWN}", "turn with {LEFT} and {RIGHT}", "stop at a corner to turn",
                  "a short tap turns a little", "a green door on the map once you have seen it",
                  "walk straight into it", "hit a carrier again and again till he falls",
                  "catch the key man where he lands", "take a power pill on the way",
                  "F4 shows or hides the map: white lines for the walls round where you have been, a dot for each "
                  "player there"});
  ExpectHelpSays(help.picker, "the training description",
                 {"CATCH THE KEY MAN AND CARRY HIS KEY TO THE EXIT", "HE WAITS IN A BIG HALL"});
  ExpectHelpSays(help.readme, "the README",
                 {"Catch the key man", "big square halls", "stop at a corner to turn", "with the key a power pill",
                  "a green door on the map once seen", "hit a carrier till he falls",
                  "F4 shows or hides the map (white lines for the walls round where you have been, a dot for each "
                  "player there)"});

  const GeneratedDataRoot data("data/maze/final1.rce");
  ASSERT_TRUE(data.present);

  std::vector<Outcome> games;
  for (uint32_t seed : {101u, 102u, 103u, 104u, 105u, 106u, 107u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Newcomer person(seed);
    MazeNewcomer newcomer(person);
    MazeSight sight;
    Outcome out;
    int playFrames = 0, catcher = -1, keyManCells = -1;
    int32_t lastScore = 0, scores[4] = {};
    HarnessOptions o = NewcomerOptions(person, 7, seed);
    o.make = [] { return static_cast<GameScreen*>(new Maze3DEvent()); };
    o.maxFrames = 12000;
    o.instanceGlobals = Maze3DInstanceGlobals();
    // He looks at the screen eight times a second: the other frames need
    // not be drawn.
    o.drawEvery = 2;
    o.onFrame = [&](int, int frame, GameScreen* screen) {
      auto* m = static_cast<MazeEventScreen*>(screen);
      const int64_t now = TimeGetTime();
      if (!m->playing()) {
        SleepMs(kPeriodMs);
        return;
      }
      ++playFrames;
      // The test's own record of the game (he never reads it).
      if (keyManCells < 0)
        keyManCells = (std::abs(g_mazeRunners[0].x - g_mazeObjects[0].x) +
                       std::abs(g_mazeRunners[0].y - g_mazeObjects[0].y)) / 32;
      for (int j = 0; j < 4 && catcher < 0; ++j)
        if (g_mazePlayers[j].hasKey) catcher = j;
      out.caughtKeyMan = out.caughtKeyMan || g_mazePlayers[0].hasKey;
      const int32_t gained = g_mazePlayers[0].score - lastScore;
      out.scoredHit = out.scoredHit || gained == 50 || gained == 20;
      lastScore = g_mazePlayers[0].score;
      for (int j = 0; j < 4; ++j) scores[j] = g_mazePlayers[j].score;
      if (g_mazeRoundState >= 1 && g_mazeWinner == 0) out.carriedOut = true;
      // He looks at the screen and decides on each frame drawn.
      if (frame % o.drawEvery == 0) {
        sight.Look();
        out.sawKeyMan = out.sawKeyMan || sight.Seen(kSeenKeyMan) != nullptr;
        out.explored = sight.exploredCells;
        if (g_mazeRoundState == 0) newcomer.Frame(sight, std::max<int>(1, m->frameRate()), now, playFrames);
      }
      SleepMs(kPeriodMs);
    };
    HarnessRun run = RunEventHarness(o);
    EXPECT_EQ(run.machines[0].result, 1);
    const auto& rec = run.machines[0].players;
    out.points = lastScore;
    out.place = rec[0].place + 1;
    out.halls = newcomer.hallsVisited();
    out.seconds = playFrames * kPeriodMs / 1000;
    games.push_back(out);
    std::printf(
        "newcomer seed %u: %d points, place %d, %d cells of the map explored, %d halls looked into, the key man %s "
        "(%d cells off at the start)%s%s; %d s; the key man caught first by player %d; computers %d %d %d points\n",
        seed, out.points, out.place, out.explored, out.halls,
        out.caughtKeyMan ? "caught" : out.sawKeyMan ? "seen, not caught" : "never seen", keyManCells,
        out.scoredHit ? ", scored a hit" : "", out.carriedOut ? ", carried the key out" : "", out.seconds, catcher + 1,
        scores[1], scores[2], scores[3]);
    EXPECT_GE(catcher, 0) << "nobody caught the key man";
    // He gets about the maze on his own: in every game his map shows a good
    // part of it (1302 to 4049 cells of 16384 on these seeds).
    EXPECT_GE(out.explored, 1000) << "he hardly got anywhere";
  }
  // What he reaches over the seven games, as measured on these seeds: the
  // key man comes into his view in two of them, in one he gets to him, finds
  // the green door on his map and walks out with the key.
  int seen = 0, caught = 0, carried = 0, cells = 0;
  for (const Outcome& g : games) {
    seen += g.sawKeyMan || g.caughtKeyMan;
    caught += g.caughtKeyMan;
    carried += g.carriedOut;
    cells += g.explored;
  }
  std::printf("newcomer over %zu games: the key man seen in %d, caught in %d, carried out in %d; %d cells explored\n",
              games.size(), seen, caught, carried, cells);
  EXPECT_GE(seen, 2) << "the key man hardly ever came into his view";
  EXPECT_GE(caught, 1) << "he never got to the key man";
  EXPECT_GE(carried, 1) << "with the key he never found the door and walked out";
  EXPECT_GE(cells, 12000) << "he saw little of the maze";
}

}  // namespace maze_newcomer
