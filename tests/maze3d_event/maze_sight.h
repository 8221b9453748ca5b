#pragma once
// What a person playing the 3D MAZE sees of it, read off the screen as it
// stands after a frame was drawn, and nothing else: the newcomer test
// decides on this alone.
//   - The map (F4): the cells he has explored, the walls the map draws for
//     them (a cell's north and west edges), a dot for each player who stands
//     in an explored cell (his own among them: where he is, to a cell) and
//     the green door once its cell is explored.
//   - The view: which way it looks (the walls' perspective shows it; read to
//     a sixty-fourth of a turn), how far the wall of each of its 320 columns
//     stands and whether it is the exit door, and the things it drew, each
//     as far as a wall in front of it left it showing: the key man, an
//     athlete (known by his looks: each has his own figure and colours),
//     or something else (a monster, a shot, a burst).
//   - The status band: who carries the key, his energy bar, the item his
//     panel shows (and the pill count it shows with the pill), whether his
//     face glows under a pill, and the four scores.
// The view's and the band's values are those the drawing used; the map's are
// restricted as the drawing restricts them.
#include <cstdint>
#include <vector>

#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"

enum MazeSeenKind { kSeenKeyMan = 4, kSeenOther = 5 };  // 0..3: that player

struct MazeSeenThing {
  int who;           // a player 0..3, kSeenKeyMan or kSeenOther
  int offset;        // how far right of the view's middle it stands, as an angle
  int32_t distance;  // its depth in the view (the camera's, in world units)
  int columns;       // screen columns of it in sight
};

class MazeSight {
 public:
  // Reads the screen of the maze's first view (his own).
  void Look();

  // --- The map ---
  bool Explored(int row, int col) const;
  // The way from a cell to its neighbour (0 north, 1 east, 2 south, 3 west)
  // as the map shows it: both explored and no wall drawn between them.
  bool Open(int row, int col, int dir) const;
  // Whether the map draws no wall on that edge of an explored cell whose
  // neighbour there is still blank on the map (the map goes on there).
  bool OpenToBlank(int row, int col, int dir) const;
  int row = 0, col = 0;  // his own dot
  bool dotShown[4] = {};
  int dotRow[4] = {}, dotCol[4] = {};
  bool doorShown = false;
  int doorIconRow = 0, doorIconCol = 0;  // the cell under the middle of the door's icon
  int exploredCells = 0;

  // --- The view ---
  int heading = 0;  // 0 east, 450 south, 900 west, 1350 north
  int32_t wallDistance[kRayColumnCount] = {};  // INT32_MAX where no wall
  bool doorColumn[kRayColumnCount] = {};
  int32_t ownDistance = 100;  // his own figure's depth in the view
  std::vector<MazeSeenThing> things;
  // The thing of `who` in sight the most, or null.
  const MazeSeenThing* Seen(int who) const;
  // How far right of the view's middle a view column looks, as an angle.
  static int ColumnOffset(int c) { return c - kRayColumnCount / 2; }

  // --- The status band ---
  bool key[4] = {};
  int32_t energy = 0;
  int item = 0;    // 0..3 the weapon, 4 pill, 5 fists
  int pills = -1;  // shown with the pill only, else -1
  bool glowing = false;
  int32_t score[4] = {};

 private:
  void ReadWays();
  const uint8_t* explored_ = nullptr;
  uint8_t ways_[kMazeMapEntries] = {};
};
