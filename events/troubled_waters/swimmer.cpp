/*
 * Runs one swimmer for each race frame. Update reads the player's input record, which Steer fills
 * for a computer player. It then spends or refills air, fires pills and weapons, caps speed, stops
 * the swimmer at rock through HitWall, moves him and picks his picture with Animate. Swimmers
 * share the SwimWorld for the maze, pumps, creatures, weapon slots and sounds, and use the global
 * player records for energy, place, character and stocks. Air loss, drift and animation speed
 * count frames, so Update must run exactly once a race frame; finished and stunned swimmers take
 * their own shorter paths.
 */
#include "events/troubled_waters/swimmer.h"

#include <algorithm>
#include <cstdlib>

#include "base/player_records.h"
#include "base/random.h"
#include "events/troubled_waters/swim_actors.h"
#include "events/troubled_waters/swim_rules.h"
#include "events/troubled_waters/troubled_waters_data.h"
#include "graphics/sprite.h"

namespace swim {

namespace {

// Held tests the top bit and Pressed the low seven bits, so the computer's press(), which writes
// kHeld | 1, counts as both held and pressed.
constexpr int kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kAction4 = 4, kAction5 = 5, kAction7 = 7, kAction8 = 8;
constexpr uint8_t kHeld = 0x80;
int Sign(int32_t v) { return (v > 0) - (v < 0); }
// Negative pixels map to -1 rather than truncating to cell 0, so a position left of or above the
// maze lands outside it.
int Col(int32_t v) { return v < 0 ? -1 : v / kCellPixels; }
bool Held(const uint8_t* in, int b) { return (in[b] & kHeld) != 0; }
bool Pressed(const uint8_t* in, int b) { return (in[b] & 0x7F) != 0; }

// A data file's frames and counts are at most seven characters, so a frame
// made of a few of them fits easily. Only the floating swimmer's change
// between sequences A and B adds up: it moves the animation by the distance
// between their first frames each time one ends, and when B lies before A
// it moves on the same way all race long. It stops this far out, where no
// sheet has a frame (nothing is drawn) and the frames counted on from it
// still fit.
constexpr int64_t kFarthestFrame = int64_t(1) << 30;
// Used when a float sequence ends. With firstFrame[6] = 100, count 8 and firstFrame[7] = 120, a
// left-facing animFirst of 108 moves to 108 + 120 - 100 = 128, which keeps the left-facing offset
// in the other sequence.
int32_t MovedFrame(int32_t from, int32_t to, int32_t by) {
  return static_cast<int32_t>(std::clamp(int64_t(from) + int64_t(to) - int64_t(by), -kFarthestFrame, kFarthestFrame));
}

}  // namespace

// Copies the character's tables, then stacks the swimmers 72 pixels apart from y = 72, so player 3
// starts at y = 288. Width and height come from frame 1 of the sprite when there is one. The value
// is made absolute because a bitmap header's height is negative for a top-down picture.
Swimmer::Swimmer(int p, SwimWorld* w, Sprite* s, const SwimmerData& d) : world(w), sprite(s), player(p & 3) {
  for (int i = 0; i < 10; ++i) {
    firstFrame[i] = d.firstFrame[i];
    count[i] = d.count[i];
  }
  airLoss = d.airLoss;
  speedStep = d.speedStep;
  refill = d.refill;
  energyCap = d.energyCap;
  moodYLimit = d.moodYLimit;
  animFirst = frame = firstFrame[0];
  animLength = count[0];
  y = 72 * (player + 1);
  width = swimassets::kSwimmerW;
  height = swimassets::kSwimmerH;
  if (s && s->FrameCount() > 0)
    if (const BitmapInfoHeader* info = s->GetFrameInfo(1)) {
      width = std::abs(info->width);
      height = std::abs(info->height);
    }
  halfWidth = width >> 1;
  halfHeight = height >> 1;
  // A computer swimmer starts with vx 1, so Steer follows the route to the right from the first
  // frame.
  vx = IsHuman() ? 0 : 1;
  PlaceAt(x, y);
}

// Every trail entry is set, so the trail starts collapsed at the new position.
void Swimmer::PlaceAt(int32_t px, int32_t py) {
  x = px;
  y = py;
  for (auto& t : trail) {
    t[0] = x;
    t[1] = y;
  }
}

bool Swimmer::IsHuman() const { return world->IsPerson(player); }
uint8_t* Swimmer::Input() const { return g_playerStates[player]; }
bool Swimmer::Finished() const { return x + halfWidth >= kFinishX; }

int Swimmer::Mood() const {
  const PlayerRecord& p = g_players[player];
  return SwimmerMood({stun, state, y, moodYLimit, p.place, air, p.energy, energyCap});
}

// Measures against the point (pump x - 6, pump y - 16) and allows 30 pixels across and 20 down or
// up. The first pump in the world's list that qualifies is returned.
AirPump* Swimmer::NearPump() const {
  for (AirPump* p : world->pumps)
    if (std::abs(p->x - 6 - x) <= 30 && std::abs(p->y - 16 - y) <= 20) return p;
  return nullptr;
}

void Swimmer::Update() {
  uint8_t* in = Input();
  // A computer player's record holds only what it chooses this frame.
  if (!IsHuman()) std::fill(in, in + kPlayerStateSize, 0);
  // Cooldowns tick down and the chase counts clear before any early return, so finished and
  // stunned swimmers still count down.
  if (throwCooldown > 0) --throwCooldown;
  if (pillTime > 0) --pillTime;
  chasers[0] = chasers[1] = chasers[2] = 0;
  if (Finished()) {
    FinishedUpdate();
    return;
  }
  AirPump* pump = NearPump();
  const int32_t frameCounter = world->raceFrame;
  // Out of a pump's reach, a swimming or bumped swimmer loses airLoss on odd frames, and a
  // floating one on three frames in four. A pill or the pump state stops the loss. Since only air
  // > 0 is tested, the tank can end up to airLoss below zero.
  if (!pump) {
    if (air > 0 && state != kFloating && state != kAtPump && pillTime == 0 && (frameCounter & 1)) air -= airLoss;
    if (air > 0 && state == kFloating && pillTime == 0 && (frameCounter & 3)) air -= airLoss;
  }
  // Below a tenth of the tank while swimming, the gargle starts unless it is already playing. One
  // of three voice slots, chosen by the frame number, plays only if no swimmer's voice is playing.
  if (air > 0 && air < 5000 && state == kSwimming && !world->Playing(world->sound[kSndGargle])) {
    world->PlayEvent(kSndGargle);
    world->PlayIfQuiet(sound[kVoiceAir1 + frameCounter % 3]);
  }
  // Refills by refill each frame, so the tank can pass kFullAir by up to refill - 1 before the
  // swimmer turns to floating. The breath is heard only within 200 pixels of a local swimmer.
  if (state == kAtPump) {
    if (air < kFullAir) {
      if (world->NearLocalSwimmer(x, y, 200)) world->PlayUnlessPlaying(sound[kSndBreath]);
      air += refill;
    }
    if (air >= kFullAir) state = kFloating;
  } else if (world->Playing(sound[kSndBreath])) {
    world->Stop(sound[kSndBreath]);
  }
  // Stun is checked after the air step, so a stunned swimmer still breathes and refills but
  // neither steers nor moves.
  if (stun != 0) {
    StunnedUpdate();
    return;
  }
  if (!IsHuman()) {
    Steer();
  } else if (bumpAnimation) {
    std::fill(in, in + 4, 0);
  }

  // The facing and state before this frame's input are kept, because Animate compares against them
  // to decide between going on and restarting.
  previousFacingX = facingX;
  previousFacingY = facingY;
  if (facingX) lastFacingX = facingX;
  if (facingY) lastFacingY = facingY;
  previousState = state;
  // Each held direction changes speed by one a frame and resets that axis's idle counter. The caps
  // below bound the result.
  if (Held(in, kRight)) {
    ++vx;
    framesSinceH = 0;
  }
  if (Held(in, kLeft)) {
    --vx;
    framesSinceH = 0;
  }
  if (Held(in, kDown)) {
    ++vy;
    framesSinceV = 0;
  }
  if (Held(in, kUp)) {
    --vy;
    framesSinceV = 0;
  }
  if (Pressed(in, kAction5)) fireMode = 1 - fireMode;

  // A computer swimmer below a full tank stays docked at a nearby pump and skips moving until it
  // is full.
  if (air < kFullAir && pump && !IsHuman()) {
    state = kAtPump;
    facingX = Sign(vx);
    facingY = Sign(vy);
    Animate(lastFacingX, lastFacingY, previousState);
    return;
  }
  // Any input on either axis within 20 frames counts as swimming. A swimmer idle for more than
  // five frames on both axes, below 49000 air and next to a pump docks and stops.
  state = (framesSinceH < 21 || framesSinceV < 21) ? kSwimming : kFloating;
  if (framesSinceH > 5 && framesSinceV > 5 && air < 49000 && pump) {
    state = kAtPump;
    vx = vy = 0;
  }

  PlayerRecord& rec = g_players[player];
  const int character = std::clamp(rec.character, 0, 5);
  // On 40% of swimming frames the computer holds action 4 when any creature with no cooldown lies
  // in the throw's line. fireMode then decides whether that spends a pill or a weapon.
  if (!IsHuman() && state == kSwimming && RandomUnit() < 0.4) {
    const int d = ThrowDirection(vx, vy, character);
    if (d >= 0) {
      SeaCreature* const* tables[3] = {world->sharks, world->eels, world->jellies};
      for (SeaCreature* const* table : tables)
        for (int i = 0; i < 8; ++i)
          if (table[i] && table[i]->cooldown == 0 && AimAtCreature(d, table[i]->x - x, table[i]->y - y))
            in[kAction4] = kHeld;
    }
  }
  // A pill costs one, lasts 200 frames, stops air loss and lifts the speed caps below.
  if (((Held(in, kAction4) && fireMode == 1) || Pressed(in, kAction8)) && pillTime == 0 && rec.powerPills > 0) {
    rec.powerPills = std::max(0, rec.powerPills - 1);
    pillTime = 200;
    world->PlayEvent(kSndPill);
  }
  // Nothing is spent unless there is a direction and a free slot. A throw counts as swimming, and
  // its 15-frame cooldown is one second at 15 frames a second.
  if (((Held(in, kAction4) && fireMode == 0) || Pressed(in, kAction7)) && throwCooldown == 0 && rec.weaponUnits > 0) {
    const int d = ThrowDirection(vx, vy, character);
    const int slot = d >= 0 ? world->FreeWeaponSlot() : -1;
    if (slot >= 0) {
      rec.weaponUnits = std::max(0, rec.weaponUnits - 1);
      state = kSwimming;
      framesSinceH = framesSinceV = 0;
      throwCooldown = 15;
      new SwimWeapon(world, x, y, d, player, slot);  // the slot owns it
      world->PlayUnlessPlaying(sound[kSndThrow]);
    }
  }

  // Drift: on idle frames 9, 19, 29 and so on of an axis, that speed shrinks by one towards zero,
  // so a speed of 5 dies out after 50 idle frames.
  if (!bumpedThisFrame) {
    if (vy != 0 && framesSinceV % 10 == 9) vy -= Sign(vy);
    if (vx != 0 && framesSinceH % 10 == 9) vx -= Sign(vx);
  }
  // With speedStep 8 the vertical cap is 6. An empty tank caps both axes at 2, and energy below 6
  // tightens that to 2 and 1. A pill overrides every cap with 16 and 12.
  int32_t limitX = speedStep, limitY = speedStep > 7 ? 6 : 5;
  if (air < 1) limitX = limitY = 2;
  if (rec.energy < 6) {
    limitX = std::min(limitX, 2);
    limitY = std::min(limitY, 1);
  }
  if (pillTime != 0) {
    limitX = 16;
    limitY = 12;
  }
  if (std::abs(vx) > limitX) vx = Sign(vx) * limitX;
  if (std::abs(vy) > limitY) vy = Sign(vy) * limitY;
  bumpedThisFrame = 0;
  facingX = Sign(vx);
  facingY = Sign(vy);

  // Walls.
  const int c = Col(x), r = Col(y);
  // Straight wall tests use the cell under the centre and the neighbour in the facing direction.
  // Diagonal pieces skip them and get the half-cell test below instead.
  const uint8_t k = Maze().At(r, c);
  const bool diagonal = k == 9 || k == 13 || k == 16 || k == 20;
  if (vx != 0 && x < kFinishX && !IsWater(k) && !Water(r, c + facingX) && !diagonal) HitWall(k);
  if (vx < 0 && x < 50) HitWall(-1);
  if (vy != 0 && !IsWater(k) && !Water(r + facingY, c) && !diagonal) HitWall(k);
  const int mx = x % 100, my = y % 100;
  // In a diagonal piece the swimmer bumps only in the quarter past the middle while moving towards
  // it. In piece 9, for example, he bumps when beyond 50 on both axes and moving right or down.
  if ((k == 9 && mx > 50 && my > 50 && (vx > 0 || vy > 0)) || (k == 13 && mx < 50 && my > 50 && (vx < 0 || vy > 0)) ||
      (k == 16 && mx > 50 && my < 50 && (vx > 0 || vy < 0)) || (k == 20 && mx < 50 && my < 50 && (vx < 0 || vy < 0)))
    HitWall(-1);

  x += vx;
  // Held vertical input resets framesSinceV to 0, so a swimmer steering up or down moves every
  // frame, while one drifting vertically moves every other frame.
  if ((framesSinceV & 1) == 0) y += vy;
  // The trail keeps the last four positions, newest first.
  for (int i = 3; i > 0; --i) {
    trail[i][0] = trail[i - 1][0];
    trail[i][1] = trail[i - 1][1];
  }
  trail[0][0] = x;
  trail[0][1] = y;
  if (bumpAnimation) state = kBumped;
  facingX = Sign(vx);
  facingY = Sign(vy);
  Animate(lastFacingX, lastFacingY, previousState);

  // Energy rises by one every 10 frames floating or at a pump and every 20 swimming, up to
  // energyCap. In other states the counter runs on without a reset.
  ++energyCounter;
  if (((state == kFloating || state == kAtPump) && energyCounter > 9) || (state == kSwimming && energyCounter > 19)) {
    if (rec.energy < energyCap) ++rec.energy;
    energyCounter = 0;
  }
  bumpedThisFrame = 0;
  ++framesSinceH;
  ++framesSinceV;
}

// The swimmer is held floating with the floating sequence restarted, and drifts 10 pixels a frame
// past the line. A first-placed swimmer drifts until x passes kFinishX + 128, a second-placed one
// kFinishX + 64. Direction keys are cleared each frame.
void Swimmer::FinishedUpdate() {
  if (state != kFloating) {
    animFirst = frame = firstFrame[6];
    animLength = count[6];
  }
  previousState = state;
  state = kFloating;
  vx = vy = 0;
  previousFacingX = facingX;
  previousFacingY = facingY;
  if (x <= kFinishX + 64 * (2 - g_players[player].place)) x += 10;
  Animate(facingX, facingY, kFloating);
  lastFacingX = facingX;
  lastFacingY = facingY;
  std::fill(Input(), Input() + 4, 0);
}

void Swimmer::StunnedUpdate() {
  // A negative stun is a fresh hit: it becomes 20 frames, and passing 999 as the state makes
  // Animate pick a new sequence.
  if (stun < 0) {
    stun = 20;
    Animate(facingX, facingY, 999);
    previousFacingX = facingX;
    previousFacingY = facingY;
    return;
  }
  --stun;
  Animate(facingX, facingY, state);
  // When the stun runs out, speed drops to its sign, so the swimmer sets off again at 1 on each
  // axis he was moving along.
  if (stun == 0) {
    vx = Sign(vx);
    vy = Sign(vy);
  }
}

// ---------------------------------------------------------------------------
// The computer's steering

void Swimmer::Steer() {
  // Writes this frame's presses into the input record, which Update then reads. A pump search
  // below kSeekPumpBelowAir comes first, then a detour round rock ahead, then following the route
  // by the current speed.
  uint8_t* in = Input();
  const MazeGrid& m = Maze();
  const int c = Col(x), r = Col(y);
  const uint8_t k = m.At(r, c);
  auto press = [&](int b) { in[b] = kHeld | 1; };

  if (WantsPump(air)) {
    for (AirPump* p : world->pumps) {
      // A pump qualifies when its y + 30 lies 0..199 pixels below the swimmer, it is within 600
      // across, and every cell of his row up to its column is water. The first such pump is the
      // only one tried.
      if (!(0 <= p->y + 30 - y && p->y + 30 - y < 200 && std::abs(x - p->x) < 600)) continue;
      const int pc = Col(p->x), step = pc >= c ? 1 : -1;
      bool open = true;
      for (int cc = c;; cc += step) {
        if (!m.Water(r, cc)) {
          open = false;
          break;
        }
        if (cc == pc) break;
      }
      if (!open) continue;
      // Docks within 20 pixels of the pump's point; otherwise presses towards it, ignoring gaps of
      // 20 pixels or less on each axis.
      if (std::abs(p->x - 6 - x) < 21 && std::abs(p->y - 16 - y) < 21) {
        vx = vy = 0;
        state = kAtPump;
      } else {
        const int32_t dy = y - (p->y - 16), dx = x - (p->x - 6);
        if (dy < -20) press(kDown);
        if (dy > 20) press(kUp);
        if (dx < -20) press(kRight);
        if (dx > 20) press(kLeft);
      }
      return;
    }
  }
  const int d = ChooseDetour();
  if (d >= 0) {
    press(d);
    return;
  }
  // Keeps the current vertical direction, or from a standstill goes up when the cell above is on
  // the route and down otherwise.
  auto vertical = [&]() {
    if (vy == 0) {
      press(Route(r - 1, c) ? kUp : kDown);
    } else {
      press(vy < 0 ? kUp : kDown);
    }
  };
  if (vx > 0 && x + halfWidth < 10001) {
    // At a turn sign, pressing left as well as the turn takes one off the rightward speed.
    if (k == kRouteDown) {
      press(kDown);
      press(kLeft);
    } else if (k == kRouteUp) {
      press(kUp);
      press(kLeft);
    } else if (Route(r, Col(x + halfWidth))) {
      press(kRight);
    } else {
      vertical();
    }
  } else if (vx > 0) {
    press(kRight);
  } else if (vx < 0) {
    if (k == kRouteDown) {
      press(kDown);
      press(kRight);
    } else if (k == kRouteUp) {
      press(kUp);
      press(kRight);
    } else if (Route(r, Col(x - halfWidth))) {
      press(kLeft);
    } else {
      vertical();
    }
  } else if (vy != 0) {
    // Sinking or rising straight: the fourth swimmer presses only at the
    // route's turn signs; the other three, with water beyond, press on
    // through it in about a third of the frames, and so now and then leave
    // the route to look round the side water.
    const int next = vy < 0 ? r - 1 : r + 1;
    if (player > 2 || !m.Water(next, c) || RandomUnit() >= 0.3) {
      if (k == kRouteDown) press(kDown);
      if (k == kRouteUp) press(kUp);
    } else {
      press(vy < 0 ? kUp : kDown);
    }
  } else if (state != kAtPump) {
    if (k == kRouteDown) {
      press(kDown);
    } else if (k == kRouteUp) {
      press(kUp);
    } else if (k == kRouteCell) {
      const double u = RandomUnit();
      if (u < 0.6 && m.Water(r, Col(x + halfWidth)))
        press(kRight);
      else if (m.Water(r, Col(x - halfWidth)))
        press(kLeft);
    } else if (RandomUnit() < 0.6 && m.Water(Col(y + halfHeight), c)) {
      press(kDown);
    } else if (RandomUnit() < 0.6 && m.Water(Col(y - halfHeight), c)) {
      press(kUp);
    } else if (RandomUnit() < 0.4 && m.Water(r, Col(x - halfWidth))) {
      press(kLeft);
    } else {
      press(kRight);
    }
  }
  // Speed towards rock at the leading edge is zeroed, so the next move does not run into it.
  if (vx < 0 && !m.Water(r, Col(x - halfWidth))) vx = 0;
  if (vy > 0 && !m.Water(Col(y + halfHeight), c)) vy = 0;
  if (vy < 0 && !m.Water(Col(y - halfHeight), c)) vy = 0;
}

// Goes up when column c has water from row rt upwards before the side column turns to rock; -1
// otherwise.
int Swimmer::TryUp(int c, int side, int rt) {
  if (Water(rt, c) && Water(rt - 1, c)) return kUp;
  for (int k = rt; k >= 0; --k) {
    if (Water(k, c)) return kUp;
    if (!Water(k, side)) break;
  }
  return -1;
}

int Swimmer::TryDown(int c, int side, int rb) {
  if (Water(rb, c) && Water(rb + 1, c)) return kDown;
  for (int k = rb; k <= 99; ++k) {
    if (Water(k, c)) return kDown;
    if (!Water(k, side)) break;
  }
  return -1;
}

// Unlike TryUp and TryDown, any water cell in row r from cl leftwards is enough, with no side
// column checked.
int Swimmer::TryLeft(int r, int cl) {
  if (Water(r, cl) && Water(r, cl - 1)) return kLeft;
  for (int k = cl; k >= 0; --k)
    if (Water(r, k)) return kLeft;
  return -1;
}

int Swimmer::TryRight(int r, int cr) {
  if (Water(r, cr) && Water(r, cr + 1)) return kRight;
  for (int k = std::max(cr, 0); k <= 99; ++k)
    if (Water(r, k)) return kRight;
  return -1;
}

// When rock lies ahead on an axis, that speed is zeroed and a perpendicular way is chosen. Blocked
// horizontally, up is tried first half the time and then down; blocked vertically, left is tried
// first 30% of the time and then right. A result of -1 leaves the blocked axis stopped.
int Swimmer::ChooseDetour() {
  const int c = Col(x), cl = Col(x - halfWidth), cr = Col(x + halfWidth);
  const int r = Col(y), rt = Col(y - halfHeight), rb = Col(y + halfHeight);
  const MazeGrid& m = Maze();
  if (vx >= 1 && !Water(r, cr)) {
    vx = 0;
    if (RandomUnit() < 0.5) {
      const int d = TryUp(c, c - 1, rt);
      if (d >= 0) return d;
    }
    const int d = TryDown(c, c - 1, rb);
    if (d >= 0) return d;
  }
  if (vx < 0 && !Water(r, cl)) {
    // Stopped at the wall as on the way right: a swimmer going round it
    // with his speed left towards the rock would press on into it and bump.
    vx = 0;
    if (RandomUnit() < 0.5) {
      const int d = TryUp(c, c + 1, rt);
      if (d >= 0) return d;
    }
    const int d = TryDown(c, c + 1, rb);
    if (d >= 0) return d;
  }
  const uint8_t below = m.At(rb, c);
  // Diagonal pieces 9 and 13 below and 16 and 20 above do not count as blocking, since their own
  // half-cell test handles them.
  if (vy > 0 && !IsWater(below) && below != 9 && below != 13) {
    vy = 0;
    if (RandomUnit() < 0.3) {
      const int d = TryLeft(r, cl);
      if (d >= 0) return d;
    }
    const int d = TryRight(r, cr);
    if (d >= 0) return d;
  }
  if (vy >= 0) return -1;
  const uint8_t above = m.At(rt, c);
  if (IsWater(above) || above == 16 || above == 20) return -1;
  vy = 0;
  if (RandomUnit() < 0.3) {
    const int d = TryLeft(r, cl);
    if (d >= 0) return d;
  }
  return TryRight(r, cr);
}

void Swimmer::HitWall(int k) {
  // Each listed piece lets one straight motion pass. Any other piece, including the -1 of a forced
  // bump, first drops only the speed on an axis with rock ahead and water behind, and if any speed
  // is left the swimmer slides on.
  if (x + vx >= kFinishX || (vx == 0 && vy == 0)) return;
  if (((k == 11 || k == 14) && vx == 0 && vy < 0) || ((k == 10 || k == 17) && vx < 0 && vy == 0) ||
      ((k == 12 || k == 19) && vx > 0 && vy == 0) || ((k == 15 || k == 18) && vx == 0 && vy > 0))
    return;
  const bool slidePiece = !(k == 10 || k == 11 || k == 12 || k == 14 || k == 15 || k == 17 || k == 18 || k == 19);
  if (slidePiece) {
    const int c = Col(x), r = Col(y);
    if (!Water(r, c + facingX) && Water(r, c - facingX)) vx = 0;
    if (!Water(r + facingY, c) && Water(r - facingY, c)) vy = 0;
    if (vx != 0 || vy != 0) return;  // slides along the wall
  }
  // A bump stops the swimmer, restarts the bump sequence and resets both idle counters. The
  // reaction sound tests only horizontal distance, since maxDy is -1.
  bumpedThisFrame = 1;
  state = kBumped;
  bumpAnimation = 1;
  Animate(facingX, facingY, 999);
  framesSinceH = framesSinceV = 0;
  vx = vy = 0;
  if (world->NearLocalSwimmer(x, y, -1)) world->PlayUnlessPlaying(sound[kSndReaction]);
}

// ---------------------------------------------------------------------------
// Animation

void Swimmer::Animate(int fx, int fy, int s) {
  // With the same facing and state, the frame advances, only on odd race frames when floating, at
  // a pump or out of air. At the end of a sequence a bump ends, floating alternates between
  // sequences 6 and 7, and other states loop. Only a finished turn falls through to choose again.
  const bool slow = state == kFloating || state == kAtPump || air <= 0;
  if (facingX == previousFacingX && facingY == previousFacingY && state == s) {
    if (!slow || (world->raceFrame & 1)) ++frame;
    if (frame - animFirst < animLength) return;
    if (state == kBumped) bumpAnimation = 0;
    if (!turning) {
      if (state == kFloating) {
        if (animFirst >= firstFrame[7]) {
          animFirst = MovedFrame(animFirst, firstFrame[6], firstFrame[7]);
          animLength = count[6];
        } else {
          animFirst = MovedFrame(animFirst, firstFrame[7], firstFrame[6]);
          animLength = count[7];
        }
      }
      frame = animFirst;
      return;
    }
    turning = 0;
  }
  const int character = std::clamp(g_players[player].character, 0, 5);
  switch (state) {
    case kFloating:
      // Left-facing pictures follow the right-facing ones, count frames further on.
      animFirst = firstFrame[6] + (fx == 1 ? 0 : count[6]);
      animLength = count[6];
      break;
    case kShocked:
      animFirst = firstFrame[4] + (facingX == 1 ? 0 : count[4]);
      animLength = count[4];
      break;
    case kStung:
      animFirst = firstFrame[5] + (facingX == 1 ? 0 : count[5]);
      animLength = count[5];
      break;
    case kAtPump:
      animFirst = firstFrame[2] + (fx == -1 && character != kZovi ? count[2] : 0);
      animLength = count[2];
      break;
    case kBumped:
      animFirst = firstFrame[1] + count[1] * BumpDirection(fx, fy);
      animLength = count[1];
      break;
    case kSwimming: {
      // While a turn plays, swimming changes of facing do not restart it.
      if (turning) return;
      // A turn starts from the facing the caller passes (in a swimming
      // frame the last way he faced on each axis), not from the frame
      // before: a swimmer who came to a stop still turns round from where
      // he was looking, and swims off the same way without a turn.
      const int gOld = DirectionGroup(fx, fy);
      const int g = DirectionGroup(facingX, facingY);
      // Groups 0, 1 and 5 face right and 2, 3 and 4 face left. A facing x of the other sign starts
      // the turn sequence for the old group, and half of it is played between the neighbouring
      // groups 4 and 5 or 1 and 2.
      const bool turn = ((gOld == 0 || gOld == 1 || gOld == 5) && facingX < 0) ||
                        ((gOld == 2 || gOld == 3 || gOld == 4) && facingX > 0);
      if (!turn) {
        if (vx == 0 && vy < 0) {
          animFirst = firstFrame[8];
          animLength = count[8];
        } else if (vx == 0 && vy > 0) {
          animFirst = firstFrame[9];
          animLength = count[9];
        } else {
          animFirst = firstFrame[0] + count[0] * g;
          animLength = count[0];
        }
      } else {
        turning = 1;
        animFirst = firstFrame[3] + count[3] * gOld;
        animLength = count[3];
        if ((gOld == 5 && g == 4) || (gOld == 4 && g == 5) || (gOld == 1 && g == 2) || (gOld == 2 && g == 1))
          animLength /= 2;
      }
      break;
    }
    default:
      break;
  }
  frame = animFirst;
}

// Vertical visibility is not tested, so the swimmer is drawn in every view regardless of its
// height.
void Swimmer::Draw() { world->DrawInViews(sprite, frame, x, y, halfWidth, halfHeight, false); }

}  // namespace swim
