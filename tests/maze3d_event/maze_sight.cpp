#include "tests/maze3d_event/maze_sight.h"

#include <algorithm>
#include <climits>

#include "events/maze3d/rc_hud.h"
#include "events/maze3d/rc_loader.h"
#include "events/maze3d/rc_raycaster.h"

namespace {

// The frames a set of poses can show (each pose the first of `directions`
// records), as the span of the block they lie in.
struct FrameSpan {
  const uint8_t* lo = nullptr;
  const uint8_t* hi = nullptr;
  void Add(const uint8_t* pose, int directions) {
    if (!pose) return;
    const uint8_t* last = RcRecordAt(pose, directions - 1);
    if (!lo || pose < lo) lo = pose;
    if (!hi || last > hi) hi = last;
  }
  bool Holds(const uint8_t* f) const { return lo && f >= lo && f <= hi; }
};

// Whom a drawn frame shows: the key man's figure, an athlete's (each
// athlete's figure and colours are his own), or something else.
int WhoseFrame(const uint8_t* frame) {
  FrameSpan keyMan;
  for (const uint8_t* pose : g_mazeSpriteSets[kSpriteSetKeyMan].poses) keyMan.Add(pose, 8);
  if (keyMan.Holds(frame)) return kSeenKeyMan;
  for (int p = 0; p < 4; ++p) {
    FrameSpan athlete;
    for (const uint8_t* pose : g_mazePlayers[p].poses) athlete.Add(pose, 8);
    if (athlete.Holds(frame)) return p;
  }
  return kSeenOther;
}

}  // namespace

void MazeSight::Look() {
  const MazeHud& hud = *g_mazeHud;
  // The map. Its dots and door icon stand where the drawing puts them, and
  // only in explored cells.
  explored_ = hud.explored[0];
  exploredCells = int(std::count(explored_, explored_ + kMazeMapEntries, uint8_t(1)));
  ReadWays();
  for (int p = 0; p < 4; ++p) {
    const MazeRunnerRecord& r = g_mazeRunners[p];
    const int rr = r.y >> 5, cc = r.x >> 5;
    dotShown[p] = (r.flags & kRunnerInPlay) && Explored(rr, cc);
    dotRow[p] = dotShown[p] ? rr : 0;
    dotCol[p] = dotShown[p] ? cc : 0;
  }
  // His own dot is there as long as he is in play.
  row = g_mazeRunners[0].y >> 5;
  col = g_mazeRunners[0].x >> 5;
  const int door = hud.doorCell;
  doorShown = door != kHudDoorStartCell && door < kMazeMapEntries && explored_[door];
  // The icon is drawn from 8 pixels above the point two cells below the
  // door's row, and its door fills the middle of its 20 pixels: its middle
  // lies three cells below the door's row.
  doorIconRow = doorShown ? door / kMazeCells + 3 : 0;
  doorIconCol = doorShown ? door % kMazeCells : 0;

  // The view.
  const MazeViewRecord& view = g_mazeViews[0];
  heading = WrapAngle(((WrapAngle(view.heading) * 64 + kMazeTurn / 2) / kMazeTurn) * kMazeTurn / 64);
  for (int c = 0; c < kRayColumnCount; ++c) {
    const RayColumn& ray = g_rayColumns[c];
    wallDistance[c] = ray.hit ? ray.distance : INT32_MAX;
    doorColumn[c] = ray.hit && ray.texture < uint32_t(kMazeDoorTextures);
  }
  things.clear();
  for (const RaySprite& s : g_raySprites) {
    if (!s.shown || !s.frame) continue;
    const int who = WhoseFrame(s.frame);
    if (who == 0 && s.position == 200) {
      ownDistance = s.distance;  // his own figure, in the middle of his view
      continue;
    }
    things.push_back({who, int(s.position) - 200, s.distance, int(s.shown)});
  }

  // The status band.
  for (int p = 0; p < 4; ++p) {
    key[p] = g_mazePlayers[p].hasKey != 0;
    score[p] = g_mazePlayers[p].score;
  }
  energy = hud.energy[0];
  item = hud.itemIcon[0];
  pills = item == kHudIconPill ? hud.powerPills[0] : -1;
  glowing = hud.faceCounter[0] != 255;
}

bool MazeSight::Explored(int r, int c) const {
  return explored_ && MazeCellInMap(r, c) && explored_[r * kMazeCells + c];
}


bool MazeSight::Open(int r, int c, int dir) const {
  return MazeCellInMap(r, c) && (ways_[r * kMazeCells + c] >> dir & 1);
}

bool MazeSight::OpenToBlank(int r, int c, int dir) const {
  return MazeCellInMap(r, c) && (ways_[r * kMazeCells + c] >> (4 + dir) & 1);
}

void MazeSight::ReadWays() {
  // Per explored cell and side: bit d open to the explored neighbour there,
  // bit 4 + d no wall drawn towards a blank neighbour there.
  constexpr int kStepRow[4] = {-1, 0, 1, 0}, kStepCol[4] = {0, 1, 0, -1};
  for (int r = 0; r < kMazeCells; ++r)
    for (int c = 0; c < kMazeCells; ++c) {
      const int i = r * kMazeCells + c;
      uint8_t bits = 0;
      if (explored_[i])
        for (int d = 0; d < 4; ++d) {
          const int nr = r + kStepRow[d], nc = c + kStepCol[d];
          if (!MazeCellInMap(nr, nc)) continue;
          // The wall between the two lies on the north or west edge of
          // whichever owns it, and the map draws it with that cell.
          const int owner = d == 1 || d == 2 ? nr * kMazeCells + nc : i;
          const bool ownerSeen = explored_[owner] != 0;
          const bool wall = ownerSeen && (d == 0 || d == 2 ? g_mazeYWalls[owner] : g_mazeXWalls[owner]) != 0;
          if (explored_[nr * kMazeCells + nc]) {
            if (!wall) bits |= uint8_t(1 << d);
          } else if (!wall) {
            bits |= uint8_t(1 << (4 + d));
          }
        }
      ways_[i] = bits;
    }
}

const MazeSeenThing* MazeSight::Seen(int who) const {
  const MazeSeenThing* best = nullptr;
  for (const MazeSeenThing& t : things)
    if (t.who == who && (!best || t.columns > best->columns)) best = &t;
  return best;
}
