/*
 * Runs the swimming event's moving and still things against one shared SwimWorld, which plays
 * sounds through the global sound manager, picks the views a sprite overlaps and draws it clipped
 * to each. Sea creatures chase the nearest swimmer within 300 and bite on contact, which lowers
 * the player's energy and stuns the swimmer; with no target they probe the maze for water to turn
 * into. Each creature's heading also selects its animation run: Update changes it, Animate
 * advances the frame and ends turn and bite runs, and Draw shows the frame Animate stored. Weapons
 * register themselves in world->weapons, queue their picture in weaponSights for DrawWeapons and
 * delete themselves on a hit or on leaving water.
 */
#include "events/troubled_waters/swim_actors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/player_records.h"
#include "base/random.h"
#include "events/troubled_waters/swimmer.h"
#include "events/troubled_waters/troubled_waters_data.h"
#include "graphics/clipper.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "sound/sound.h"

namespace swim {

namespace sa = swimassets;

// ---------------------------------------------------------------------------
// The world's services

void SwimWorld::Play(int slot) const {
  // A negative slot is ignored, so a sound that has no slot stays silent instead of reaching the
  // manager.
  if (g_soundManager && slot >= 0) g_soundManager->Play(slot, 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, 0);
}

bool SwimWorld::Playing(int slot) const { return g_soundManager && slot >= 0 && g_soundManager->IsPlaying(slot); }

void SwimWorld::Stop(int slot) const {
  if (g_soundManager && slot >= 0) g_soundManager->Stop(slot);
}

// Keeps the swimmers' voices from overlapping: if any swimmer's voice from kVoiceShark1 to
// kVoiceFinish is still sounding, the new one is dropped, not queued.
void SwimWorld::PlayIfQuiet(int slot) const {
  for (const Swimmer* s : swimmers)
    if (s)
      for (int v = kVoiceShark1; v <= kVoiceFinish; ++v)
        if (Playing(s->sound[v])) return;
  Play(slot);
}

// localPlayer is masked with & 3 because there are four swimmer slots. A negative maxDy turns off
// the vertical test, so only the half view width is checked.
bool SwimWorld::NearLocalSwimmer(int32_t x, int32_t y, int32_t maxDy) const {
  for (int v = 0; v < views; ++v) {
    const Swimmer* s = swimmers[localPlayer[v] & 3];
    if (!s) continue;
    if (std::abs(s->x - x) <= halfViewWidth && (maxDy < 0 || std::abs(s->y - y) <= maxDy)) return true;
  }
  return false;
}

int SwimWorld::FreeWeaponSlot() const {
  for (int i = 0; i < kWeaponSlots; ++i)
    if (!weapons[i]) return i;
  return -1;
}

void SwimWorld::ClipToView(int view) const {
  if (!clipper || !target) return;
  // Each split view is a strip viewWidth wide and 400 high, laid side by side from x 0.
  const ClipRect r{view * viewWidth, 0, viewWidth, 400};
  clipper->SetClipRect(r);
  target->SetClipper(clipper);
}

void SwimWorld::ClipToScreen() const {
  if (!clipper || !target) return;
  const ClipRect r{0, 0, 640, 480};
  clipper->SetClipRect(r);
  target->SetClipper(clipper);
}

void SwimWorld::DrawInViews(Sprite* s, int frame, int32_t x, int32_t y, int32_t hw, int32_t hh,
                            bool testVertical) const {
  // Frames are numbered from 1, so frame 0 or a frame past the sheet draws nothing.
  if (!s || !target || frame < 1 || frame > s->FrameCount()) return;
  for (int v = 0; v < views; ++v) {
    const int32_t cx = cameraX[v], cy = cameraY[v];
    // Overlap of [x - hw, x + hw] with [cx, cx + viewWidth]. Example: cx 1000, viewWidth 320, x
    // 990, hw 20 gives 1000 < 1010 and 970 < 1320, so the sprite is drawn at screen x -30 + 320 v,
    // partly off the view's left edge.
    if (!(cx < x + hw && x - hw < cx + viewWidth)) continue;
    if (testVertical && !(cy < y + hh && y - hh < cy + 400)) continue;
    // Only the split layout sets a clip per view; one view draws under whatever clipper is already
    // set.
    if (views > 1) ClipToView(v);
    s->DrawFrame(frame, target, x - cx - hw + v * viewWidth, y - cy - hh);
  }
}

void SwimWorld::DrawWeapons() const {
  // Only the horizontal extent is tested: a weapon is drawn in every view
  // it crosses.
  for (const WeaponSight& w : weaponSights) DrawInViews(w.sprite, w.frame, w.x, w.y, w.halfWidth, w.halfHeight, false);
}

namespace {

// Falls back to the table size when there is no sprite, the frame is out of range or it has no
// header. abs is needed because a bitmap header's height is negative for a top-down picture.
void FrameSize(Sprite* s, int frame, int32_t fallbackW, int32_t fallbackH, int32_t* w, int32_t* h) {
  *w = fallbackW;
  *h = fallbackH;
  if (!s || frame < 1 || frame > s->FrameCount()) return;
  if (const BitmapInfoHeader* info = s->GetFrameInfo(frame)) {
    *w = std::abs(info->width);
    *h = std::abs(info->height);
  }
}

// C++ division truncates toward zero, so -5 / kCellPixels would be cell 0; returning -1 keeps
// points left of or above the grid out of it.
int Col(int32_t v) { return v < 0 ? -1 : v / kCellPixels; }

// first and count are indexed by the run enum below; speed is the starting dx; hit is {left, top,
// right, bottom} inside the picture; a bite needs a row gap under contactDy and a distance under
// contactRange; w and h are fallback sizes.
struct KindTable {
  int32_t first[6], count[6], speed, hit[4], contactDy, contactRange, w, h;
  EventSound sound;
};
// Sharks, eels, jellyfish. A hit rectangle's left and right of -1 stand for
// the creature's half width.
const KindTable kKinds[3] = {
    {{1, 61, 41, 101, 31, 91}, {30, 30, 20, 20, 10, 10}, 6, {20, 40, 220, 105}, 15, 35, sa::kSharkW, sa::kSharkH, kSndBite},
    {{1, 61, 41, 101, 21, 81}, {20, 20, 20, 20, 20, 20}, 4, {-1, 35, -1, 65}, 10, 50, sa::kEelW, sa::kEelH, kSndShock},
    {{61, 1, 101, 41, 81, 21}, {20, 20, 20, 20, 20, 20}, 2, {-1, 0, -1, 40}, 30, 30, sa::kJellyW, sa::kJellyH, kSndSting},
};
// Column order of first and count in kKinds.
enum { kRunRight, kRunLeft, kRunTurnLeft, kRunTurnRight, kRunBiteRight, kRunBiteLeft };

int Sign(int32_t v) { return (v > 0) - (v < 0); }

// The frames the stars of a weapon hit fly out for.
constexpr int32_t kStarFrames = 8;

}  // namespace

// ---------------------------------------------------------------------------
// Sea creatures

SeaCreature::SeaCreature(int k, SwimWorld* w, Sprite* s, int32_t px, int32_t py)
    : world(w), kind(k), x(px), y(py), sprite(s) {
  // The kind is clamped only to pick a table row.
  const KindTable& t = kKinds[std::clamp(k, 1, 3) - 1];
  FrameSize(s, 1, t.w, t.h, &width, &height);
  halfWidth = width / 2;
  halfHeight = height / 2;
  for (int i = 0; i < 6; ++i) {
    first[i] = t.first[i];
    count[i] = t.count[i];
  }
  // A -1 hit edge becomes the half width, so eels and jellyfish are hit across their middle half.
  for (int i = 0; i < 4; ++i) hit[i] = t.hit[i] < 0 ? halfWidth : t.hit[i];
  // An odd start x faces right and an even one left. The shark's starting dx is then ±6.
  heading = (x & 1) ? 1 : -1;
  frame = heading > 0 ? first[kRunRight] : first[kRunLeft];
  shownFrame = frame;
  dx = heading * t.speed;
}

int32_t SeaCreature::MouthX(int reach) const {
  // reach pulls the point inward from the hit rectangle's leading edge. Example heading right, x
  // 500, halfWidth 120, hit[2] 220, reach 10: 500 - 10 - 120 + 220 = 590.
  return heading < 0 ? x + reach - halfWidth + hit[0] : x - reach - halfWidth + hit[2];
}

// Returns i when the bite lands, otherwise -1. Both sounds play only when a local view can see the
// victim.
int SeaCreature::TryBite(int i) {
  const KindTable& t = kKinds[kind - 1];
  Swimmer* s = world->swimmers[i & 3];
  if (!s) return -1;
  if (!(std::abs(s->y - y) < t.contactDy && std::abs(heading) == 1 && s->stun == 0 && distance[i] < t.contactRange))
    return -1;
  if (world->NearLocalSwimmer(s->x, s->y, -1)) {
    world->PlayUnlessPlaying(world->sound[t.sound]);
    if (kind == kShark) world->PlayIfQuiet(s->sound[(world->raceFrame & 1) ? kVoiceShark2 : kVoiceShark1]);
  }
  // While cooldown is at least 1, Update chases no one and the creature moves two steps per frame.
  cooldown = 100;
  PlayerRecord& p = g_players[i & 3];
  p.energy = EnergyAfterContact(kind, p.energy, p.endurance);
  s->framesSinceH = s->framesSinceV = 25;
  if (kind == kShark) {
    s->stun = 3;
  } else {
    // The stun is 3 for a shark, -1 with kShocked for an eel and -2 with kStung for a jellyfish.
    s->stun = kind == kEel ? -1 : -2;
    s->state = kind == kEel ? kShocked : kStung;
  }
  // Headings 2 and -3 mark a bite run: Update does nothing while heading is not ±1, and Animate
  // sets it back to ±1 when the run ends.
  if (heading == 1) {
    heading = 2;
    frame = first[kRunBiteRight];
  } else {
    heading = -3;
    frame = first[kRunBiteLeft];
  }
  dx = dy = 0;
  return i;
}

// Called when the way ahead may be blocked. Returns 0 right, 1 down, 2 left, 3 up or -1 for no
// detour. The grid is scanned at most to row and column 99.
int SeaCreature::ProbeWalls() {
  const MazeGrid& m = *world->maze;
  const int c = Col(x), cl = Col(x - halfWidth), cr = Col(x + halfWidth);
  const int r = Col(y), rt = Col(y - halfHeight), rb = Col(y + halfHeight);
  // Walks up (half the time) and then down from the creature's edge row, looking for a row where
  // the centre column is water, and gives up as soon as the column behind it stops being water.
  auto vertical = [&](int side) {
    if (RandomUnit() < 0.5) {
      for (int k = rt; k >= 0; --k) {
        if (m.Water(k, c)) return 3;
        if (!m.Water(k, side)) break;
      }
    }
    for (int k = rb; k <= 99; ++k) {
      if (m.Water(k, c)) return 1;
      if (!m.Water(k, side)) break;
    }
    return -1;
  };
  // Looks along the centre row for any water cell: leftward 30% of the time, otherwise rightward.
  auto horizontal = [&]() {
    if (RandomUnit() < 0.3) {
      for (int k = cl; k >= 0; --k)
        if (m.Water(r, k)) return 2;
    }
    for (int k = std::max(cr, 0); k <= 99; ++k)
      if (m.Water(r, k)) return 0;
    return -1;
  };
  if (dx > 0 && !m.Water(r, cr)) {
    const int p = vertical(c - 1);
    if (p >= 0) return p;
  }
  if (dx < 0 && !m.Water(r, cl)) {
    const int p = vertical(c + 1);
    if (p >= 0) return p;
  }
  if (dy > 0 && !m.Water(rb + 1, c)) {
    const int p = horizontal();
    if (p >= 0) return p;
  }
  if (dy < 0 && !m.Water(rt - 1, c)) {
    const int p = horizontal();
    if (p >= 0) return p;
  }
  return -1;
}

void SeaCreature::Update() {
  const MazeGrid& m = *world->maze;
  if (cooldown > 0) --cooldown;
  if (heading != 1 && heading != -1) return;
  int wanted = heading;
  int drift = Sign(dy);

  // The nearest swimmer within reach.
  target = -1;
  // 10100 means out of reach. Only swimmers under 300 count, and n below counts those under 10000.
  int32_t best = 10100;
  for (int i = 0; i < 4; ++i) {
    distance[i] = 10100;
    const Swimmer* s = world->swimmers[i];
    if (!s || cooldown >= 1 || s->state == kAtPump) continue;
    const int64_t ddx = s->BodyX() - MouthX(10), ddy = s->BodyY() - y;
    const int32_t d = static_cast<int32_t>(std::sqrt(static_cast<double>(ddx * ddx + ddy * ddy)));
    if (d < 300) {
      distance[i] = d;
      if (d < best) {
        best = d;
        target = i;
      }
    }
  }
  // Crowding: a swimmer already chased by others may be left for the next.
  int n = 0;
  for (int32_t d : distance) n += d < 10000 ? 1 : 0;
  // sum / 5 is integer division, so the random test stays 0 until five chasers in all. A refused
  // swimmer is struck off and the next nearest taken; n limits the retries.
  while (n > 0 && target >= 0) {
    const Swimmer* s = world->swimmers[target];
    const int sum = s->chasers[0] + s->chasers[1] + s->chasers[2];
    if (RandomUnit() > sum / 5 && s->chasers[kind - 1] < 2) break;
    distance[target] = 10100;
    target = -1;
    int32_t nearest = 10100;
    for (int i = 0; i < 4; ++i)
      if (distance[i] < nearest) {
        nearest = distance[i];
        target = i;
      }
    --n;
  }
  targetDistance = target >= 0 ? distance[target] : 0;

  if (target >= 0) {
    Swimmer* s = world->swimmers[target];
    ++s->chasers[kind - 1];
    // dy moves one unit per frame toward the swimmer's body row; it is clamped to ±5 later.
    dy += y < s->BodyY() ? 1 : -1;
    const int32_t mx = s->BodyX() - MouthX(30);
    // If one step would reach or pass the mouth gap, horizontal motion stops so the creature does
    // not overshoot.
    if (std::abs(dx) >= std::abs(mx)) dx = 0;
    if (-300 < mx && mx < -100 && heading > 0) {
      dx = -1;
      wanted = -1;
    }
    if (100 < mx && mx < 300 && heading < 0) {
      dx = 1;
      wanted = 1;
    }
    // A bite ends this frame's movement.
    if (TryBite(target) == target) return;
  }

  // Zeroes each velocity part that would carry an edge into a non-water cell. The rightward check
  // runs only when asked and before kFinishX.
  auto wallStops = [&](bool right) {
    if (right && dx > 0 && x + halfWidth < kFinishX && !m.Water(Col(y), Col(x + halfWidth))) dx = 0;
    if (dx < 0 && !m.Water(Col(y), Col(x - halfWidth))) dx = 0;
    if (dy > 0 && !m.Water(Col(y + halfHeight), Col(x))) dy = 0;
    if (dy < 0 && !m.Water(Col(y - halfHeight), Col(x))) dy = 0;
  };

  const int p = ProbeWalls();
  // With no detour, vertical drift cancels the horizontal wish. At the right limit 10001 or the
  // left edge 0 the creature turns back; a wall ahead picks a random up or down drift.
  if (p == -1) {
    if (drift == 1 || drift == -1) wanted = 0;
    if (wanted == 1) {
      if (x + halfWidth < 10001) {
        if (!m.Water(Col(y), Col(x + halfWidth))) {
          drift = RandomUnit() >= 0.5 ? 1 : -1;
          wanted = 0;
        }
      } else {
        wanted = -1;
      }
    }
    if (wanted == -1) {
      if (x - halfWidth <= 0) {
        wanted = 1;
      } else if (!m.Water(Col(y), Col(x - halfWidth))) {
        drift = RandomUnit() <= 0.5 ? 1 : -1;
        wanted = 0;
      }
    }
    wallStops(false);
  } else if (target < 0) {
    switch (p) {
      case 0: wanted = 1; break;
      case 1: dx = 0; wanted = 0; dy = 2; break;
      case 2: wanted = -1; break;
      default: dx = 0; wanted = 0; dy = -2; break;
    }
  }

  // Same way or no wish: dx grows by 2 per frame. Otherwise a turn starts: heading - 1 maps 1 to 0
  // (turn-left run) and -1 to -2 (turn-right run), and Animate ends each run with the new heading.
  if (wanted == heading || wanted == 0) {
    dx += 2 * wanted;
  } else {
    dx = dy = 0;
    drift = 0;
    heading -= 1;
    // Heard wherever the creature is: the sea's own noise (only the bites
    // and the swimmers' sounds are kept to what is in sight).
    world->PlayUnlessPlaying(world->sound[kSndTurn]);
    frame = heading == 0 ? first[kRunTurnLeft] : first[kRunTurnRight];
  }
  if (target < 0) dy += drift;

  wallStops(true);
  dy = std::clamp(dy, -5, 5);
  // Horizontal speed is capped at 6 in the heading's direction.
  if (std::abs(dx) > 6) dx = Sign(heading) * 6;
  for (int k = 0; k < (cooldown > 0 ? 2 : 1); ++k) {
    x += dx;
    y += dy;
  }
  // The counter cycles through -5..4: five frames of +2 and then five of -2, a bob of 10 pixels
  // that returns to its start.
  if (++bobCounter > 4) bobCounter = -5;
  y += bobStep;
  bobStep = bobCounter >= 0 ? 2 : -2;
}

// starCountdown runs from kStarFrames down to 0 and StarStep shows nothing at kStarFrames, so the
// stars show steps 7 to 0 on the frames after the hit.
void SeaCreature::Animate() {
  if (starFrame > 0) {
    // Step 0 was shown in the last frame: the stars are gone.
    if (starCountdown <= 0)
      starFrame = 0;
    else
      --starCountdown;
  }
  // The frame from before the step is the one drawn.
  shownFrame = frame;
  ++frame;
  auto past = [&](int run) { return frame >= first[run] + count[run]; };
  // Runs for 1 and -1 loop. Turn runs 0 and -2 end facing the new way, and bite runs -3 and 2 end
  // facing the same way.
  switch (heading) {
    case 1:
      if (past(kRunRight)) frame = first[kRunRight];
      break;
    case -1:
      if (past(kRunLeft)) frame = first[kRunLeft];
      break;
    case 0:
      if (past(kRunTurnLeft)) {
        frame = first[kRunLeft];
        heading = -1;
      }
      break;
    case -2:
      if (past(kRunTurnRight)) {
        frame = first[kRunRight];
        heading = 1;
      }
      break;
    case -3:
      if (past(kRunBiteLeft)) {
        frame = first[kRunLeft];
        heading = -1;
      }
      break;
    case 2:
      if (past(kRunBiteRight)) {
        frame = first[kRunRight];
        heading = 1;
      }
      break;
    default:
      break;
  }
}

int32_t SeaCreature::StarStep() const {
  return (starFrame > 0 && starCountdown >= 0 && starCountdown < kStarFrames) ? starCountdown : -1;
}

void SeaCreature::Draw() {
  world->DrawInViews(sprite, shownFrame, x, y, halfWidth, halfHeight);
  // The stars of a weapon hit, in the one-view layout only.
  const int32_t t = StarStep();
  if (world->views != 1 || t < 0 || !world->stars || !world->target) return;
  const int32_t left = x - halfWidth - world->cameraX[0], top = y - halfHeight - world->cameraY[0];
  // Two stars, frames starFrame and 12 - starFrame, fly out as mirror images: at step 7 they sit 4
  // across and 3 up, and at step 0 they sit 32 across and 24 up.
  world->stars->DrawFrame(starFrame, world->target, left + (8 - t) * 4, top + (8 - t) * -3);
  world->stars->DrawFrame(12 - starFrame, world->target, left + (8 - t) * -4, top + (8 - t) * -3);
}

// ---------------------------------------------------------------------------
// Still objects

AirPump::AirPump(SwimWorld* w, Sprite* s, int32_t px, int32_t py, int32_t f)
    : world(w), x(px), y(py), frame(f), sprite(s) {
  FrameSize(s, 1, sa::kPumpW, sa::kPumpH, &width, &height);
  halfWidth = width / 2;
  halfHeight = height / 2;
}

void AirPump::Animate() {
  // The pump advances on every second race frame and cycles 1..frames - 1, so with 8 frames it
  // shows 1 to 7.
  if (!(world->raceFrame & 1)) return;
  const int frames = sprite ? sprite->FrameCount() : sa::kPumpFrames;
  if (++frame > frames - 1) frame = 1;
}

void AirPump::Draw() { world->DrawInViews(sprite, frame, x, y, halfWidth, halfHeight); }

SwimMazeObject::SwimMazeObject(SwimWorld* w, Sprite* s, int32_t px, int32_t py, int32_t k)
    : world(w), kind(k), x(px), y(py), sprite(s) {
  // Each weed kind from 14 up has a 12-frame run: kind 14 starts at frame 1 and kind 15 at frame
  // 13. Other kinds use one frame, equal to the kind.
  if (IsWeed()) {
    frameCount = 12;
    firstFrame = 1 + 12 * (k - 14);
  } else {
    frameCount = 1;
    firstFrame = k;
  }
  frame = firstFrame;
  FrameSize(s, firstFrame, IsWeed() ? sa::kWeedW : sa::kDecorationW[std::clamp(k, 1, 13)],
            IsWeed() ? sa::kWeedH : sa::kDecorationH[std::clamp(k, 1, 13)], &width, &height);
  halfWidth = width / 2;
  halfHeight = height / 2;
}

void SwimMazeObject::Draw() { world->DrawInViews(sprite, frame, x, y, halfWidth, halfHeight); }

SwimFlag::SwimFlag(SwimWorld* w, Sprite* s, int32_t f) : world(w), frame(f), sprite(s) {
  FrameSize(s, 1, sa::kFlagW, sa::kFlagH, &width, &height);
  halfWidth = width / 2;
  halfHeight = height / 2;
}

void SwimFlag::Update() {
  const int frames = sprite ? sprite->FrameCount() : sa::kFlagFrames;
  // Same frame cycle and bob as the pump and the creatures.
  if (++frame > frames - 1) frame = 1;
  if (++bobCounter > 4) bobCounter = -5;
  y += bobStep;
  bobStep = bobCounter >= 0 ? 2 : -2;
}

void SwimFlag::Draw() {
  if (!sprite || !world->target) return;
  for (int v = 0; v < world->views; ++v) {
    const int32_t cx = world->cameraX[v], cy = world->cameraY[v];
    if (!(cx < kX + halfWidth && kX - halfWidth < cx + world->viewWidth && cy < y + halfHeight &&
          y - halfHeight < cy + 400))
      continue;
    // One view hangs the flag by its whole height, the split views by half.
    const int32_t top = world->views == 1 ? y - cy - height : y - cy - halfHeight;
    if (world->views > 1) world->ClipToView(v);
    sprite->DrawFrame(frame, world->target, kX - cx - halfWidth + v * world->viewWidth, top);
  }
}

// ---------------------------------------------------------------------------
// Thrown weapons

namespace {
struct Throw {
  int32_t dx, dy;
};
// The diagonals use 15 on each axis, close to 21 in length, so every throw moves about 21 per
// frame. Entries 6 and 7 go straight down and up.
const Throw kThrows[8] = {{15, -15}, {21, 0}, {15, 15}, {-15, 15}, {-21, 0}, {-15, -15}, {0, 21}, {0, -21}};
}  // namespace

SwimWeapon::SwimWeapon(SwimWorld* w, int32_t px, int32_t py, int d, int o, int s)
    : world(w), owner(o & 3), slot(s), x(px), y(py), direction(std::clamp(d, 0, 7)) {
  dx = kThrows[direction].dx;
  dy = kThrows[direction].dy;
  sprite = world->weaponSprite[owner];
  FrameSize(sprite, 1, sa::kWeaponW, sa::kWeaponH, &width, &height);
  halfWidth = width / 2;
  halfHeight = height / 2;
  // Each direction has a run of five frames; 6 and 7 reuse direction 0's. Example: direction 2
  // uses frames 11..15 with endFrame 16.
  frame = (direction < 6 ? direction : 0) * 5 + 1;
  endFrame = frame + 5;
  // The destructor clears the slot only while it still points here, so a reused slot is not wiped.
  if (slot >= 0 && slot < kWeaponSlots) world->weapons[slot] = this;
}

SwimWeapon::~SwimWeapon() {
  if (slot >= 0 && slot < kWeaponSlots && world->weapons[slot] == this) world->weapons[slot] = nullptr;
}

void SwimWeapon::Update() {
  // The sight is queued before the move, so DrawWeapons shows the position this update started
  // from.
  world->weaponSights.push_back({sprite, frame, x, y, halfWidth, halfHeight});
  x += dx;
  y += dy;
  SeaCreature* const* tables[3] = {world->sharks, world->eels, world->jellies};
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 8; ++i) {
      SeaCreature* c = tables[t][i];
      if (!c) continue;
      int32_t left = c->hit[0], right = c->hit[2];
      // With no usable hit width, the picture inset by 5 for a shark or 10 otherwise is used
      // instead.
      if (right <= left) {
        const int32_t inset = c->kind == kShark ? 5 : 10;
        left = inset;
        right = c->width - inset;
      }
      const int32_t ox = c->x - c->halfWidth, oy = c->y - c->halfHeight;
      if (x >= ox + left && x < ox + right && y >= oy + c->hit[1] && y < oy + c->hit[3]) {
        c->cooldown = c->kind == kShark ? 150 : 100;
        c->dx = c->dy = 0;
        // The rounded value is 0..10, so starFrame is 1..11 and the second star's frame 12 -
        // starFrame is also 1..11.
        c->starFrame = std::min(11, static_cast<int32_t>(RandomUnit() * 10 + 0.5) + 1);
        c->starCountdown = kStarFrames;
        world->PlayEvent(c->kind == kShark ? kSndHitShark : (c->kind == kEel ? kSndHitEel : kSndHitJelly));
        // The weapon owns its lifetime: after Update it may be gone, so it is reached only through
        // world->weapons, which the destructor clears.
        delete this;
        return;
      }
    }
  // The flight frames loop over the direction's five pictures.
  if (++frame >= endFrame) frame = endFrame - 5;
  // Rock, a wall piece or the world's edge ends the flight.
  if (!world->maze || !IsWater(world->maze->AtPoint(x, y))) delete this;
}

}  // namespace swim
