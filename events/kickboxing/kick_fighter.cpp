/*
 * Runs one kickboxing fighter on the platform. The constructor takes the player's record
 * (character checked, energy clamped to 0..100), puts the fighter at its corner facing the middle
 * and loads its sounds; the destructor writes the energy back and frees them. Each frame Update
 * ticks power and energy, scores a fall, takes control from g_playerStates or from Steer, applies
 * any blow waiting in `pending`, then RunState advances the state machine before the frame and
 * projection are refreshed. MeleeHit lowers the victim's energy at once, but the victim's state,
 * facing and flight change only through its `pending` record, on the victim's own next Update.
 * Steer keeps plan, target and goal across frames and picks new ones only when plan is below 0.
 */
#include "events/kickboxing/kick_fighter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/debug.h"
#include "base/paths.h"
#include "base/player_records.h"
#include "base/random.h"
#include "events/kickboxing/kickboxing_data.h"
#include "screen/event_screen.h"
#include "screen/game_screen_services.h"
#include "sound/sound.h"

namespace ka = kickassets;

namespace kick {

namespace {

// The held bit of the action byte: standing starts an action only on it, while walking starts one
// on any nonzero action.
constexpr uint8_t kHeld = 0x80;
constexpr float kCorner = 18.927f, kFarCorner = 359.623f;

}  // namespace

// `p & 3` keeps both the player and the slot offset in 0..3.
KickboxingFighter::KickboxingFighter(KickboxingScene* e, int p) : KickboxingActor(e, kFighterSlot + (p & 3)), player(p & 3) {
  const PlayerRecord& rec = g_players[player];
  // A character from a record or a peer is checked before it picks a sheet.
  character = (rec.character >= 0 && rec.character < ka::kCharacters) ? rec.character : 0;
  kind = kKindFighter;
  radius = kFighterRadius;
  energy = static_cast<float>(std::clamp(rec.energy, 0, 100));
  sprite = e ? e->fighterSprite[player] : nullptr;
  hotX = ka::kHotSpotX[character];
  hotY = ka::kHotSpotY[character];
  // The four corners of the platform, each facing the middle.
  static const float kStart[4][2] = {{kCorner, kCorner}, {kCorner, kFarCorner}, {kFarCorner, kFarCorner}, {kFarCorner, kCorner}};
  static const uint8_t kFacing[4] = {1, 7, 5, 3};
  x = kStart[player][0];
  y = kStart[player][1];
  z = 0;
  facing = kFacing[player];
  state = kStanding;
  // The standing cell is the row (from y) times kGrid plus the column (from x).
  standingCell = GridIndex(y) * kGrid + GridIndex(x);
  if (g_soundManager) {
    char path[64];
    for (int k = 0; k < kFighterSoundCount; ++k) {
      std::snprintf(path, sizeof path, ka::kFighterSoundPattern[k], ka::kSoundPrefix[character]);
      // A negative slot skips the load; a failed load only prints, and the slot stays allocated.
      sounds[k] = g_soundManager->AllocSlot();
      const std::string full = ShellProgramPath(path);
      if (sounds[k] >= 0 && !g_soundManager->LoadWaveFile(sounds[k], full.c_str(), 0, 1, 0))
        DebugPrintf("Cannot load the sound %s.\n", ShownPath(full).c_str());
    }
  }
  frame = AnimFrameNow();
  Project();
}

KickboxingFighter::~KickboxingFighter() {
  // The energy is written back through EnergyToRecord, so the player's record carries the
  // fighter's energy when the event ends.
  g_players[player].energy = EnergyToRecord(energy);
  for (int32_t& s : sounds) FreeSound(s);
  FreeSound(fallVoice);
  for (int32_t& s : knockOutVoice) FreeSound(s);
}

bool KickboxingFighter::IsHuman() const { return g_players[player].human != 0; }

// A state past the animation table uses the table's last row.
int KickboxingFighter::Length() const { return ka::kAnimTable[character][std::min<int>(state, ka::kFighterStates - 1)].length; }

int KickboxingFighter::AnimFrameNow() const {
  return ka::AnimFrame(character, std::min<int>(state, ka::kFighterStates - 1), step, DirectionToSpriteRow(facing));
}

int KickboxingFighter::WalkStep() const { return kick::WalkStep(g_players[player].speed, powerLevel); }

// Takes the highest ground under the four corners of the fighter's square, 2*radius wide. A
// fighter above that ground falls 12 a frame, and lands in the same frame once it reaches it: from
// z 30 over ground 20, z becomes 18 and is then set to 20. Ground below the platform never stops
// the fall.
void KickboxingFighter::FollowGround(float px, float py) {
  const float r = radius;
  const float cx[4] = {px - r, px + r, px - r, px + r};
  const float cy[4] = {py - r, py - r, py + r, py + r};
  int best = 0;
  float top = event->GroundHeightAt(cx[0], cy[0]);
  for (int k = 1; k < 4; ++k) {
    const float h = event->GroundHeightAt(cx[k], cy[k]);
    if (h > top) {
      top = h;
      best = k;
    }
  }
  if (z > top) {
    z -= 12;
    standingCell = -1;
  }
  if (z <= top) {
    // The standing cell is kept only when the highest corner is on the platform.
    standingCell = OnPlatform(cx[best], cy[best]) ? GridIndex(py) * kGrid + GridIndex(px) : -1;
    z = top;
  }
}

// Looks at a 20 by 20 box centred 2*radius ahead. It returns the lowest fighter index whose body
// overlaps that box and stands 0 to 49 above the attacker; knocked fighters are skipped.
int KickboxingFighter::FindMeleeTarget() const {
  float sx = x, sy = y;
  MoveInDirection(&sx, &sy, facing, 2.0 * radius);
  const Rect4f strike(sx - 10, sy - 10, sx + 10, sy + 10);
  for (int i = 0; i < 4; ++i) {
    const KickboxingFighter* o = event->Fighter(i);
    if (!o || o == this || o->state == kKnocked) continue;
    const Rect4f body(o->x - o->radius, o->y - o->radius, o->x + o->radius, o->y + o->radius);
    const float dz = o->z - z;
    if (RectsOverlap(strike, body) && dz >= 0 && dz < 50) return i;
  }
  return -1;
}

void KickboxingFighter::StartAction() {
  PlayerRecord& rec = g_players[player];
  switch (item) {
    // A weapon unit is spent here, but the weapon itself appears only at the character's release
    // step in RunState.
    case kWeapon:
      if (rec.weaponUnits > 0) {
        state = kThrowing;
        step = 0;
        rec.weaponUnits = std::max(0, rec.weaponUnits - 1);
      }
      break;
    case kPill:
      // A pill works only while not already powered up: 240 frames at level 2.
      if (powerLevel == 1 && rec.powerPills > 0) {
        rec.powerPills = std::max(0, rec.powerPills - 1);
        powerTimer = 240;
        powerLevel = 2;
        event->PlayEvent(kSndPill);
      }
      break;
    default: {
      // The attack depends on the previous one and on how long ago it was.
      const int attack = AttackAfter(lastAttack, framesSinceAttack);
      if (attack == kSpecial) event->Play(sounds[kSndAttack]);
      state = static_cast<uint8_t>(attack);
      lastAttack = attack;
      framesSinceAttack = 0;
      step = 0;
      break;
    }
  }
}

void KickboxingFighter::MeleeHit(int t) {
  KickboxingFighter* v = event->Fighter(t);
  if (!v) return;
  const PlayerRecord& me = g_players[player];
  const bool special = state == kSpecial;
  // The damage comes from the attacker's strength, the victim's endurance and the victim's power
  // level.
  v->energy -= MeleeDamage(me.strength, g_players[v->player].endurance, v->powerLevel, special);
  auto knockOut = [&] {
    v->pending.state = kKnocked;
    // The knock-out voice is picked by x mod 3, made nonnegative: x -4 gives -1, then 2.
    const int n = ((static_cast<int>(v->x) % 3) + 3) % 3;
    event->PlayIfFightersQuiet(v->knockOutVoice[n], v->knockOutVoiceFrames[n]);
    event->Play(sounds[kSndHurtHard]);
    // The victim flies in the attacker's facing at speed 8, which RunState slows to 0 over 15
    // steps.
    v->pending.flightDirection = facing;
    v->pending.flightSpeed = 8;
  };
  // A special attack always knocks out. It scores knock-out points only if the energy reached 0,
  // and special points otherwise.
  if (v->energy > 0 && !special) {
    score += state == kPunch ? kPunchPoints : kKickPoints;
    v->pending.state = state == kPunch ? kHit : kHitHard;
    event->Play(sounds[kSndHurt]);
    v->pending.flightDirection = 0;
    v->pending.flightSpeed = 0;
  } else {
    const bool out = v->energy <= 0;
    if (out) v->energy = 0;
    score += out ? kKnockOutPoints : kSpecialPoints;
    knockOut();
  }
  v->lastHitter = slot;
  v->pending.step = 0;
  // The victim turns to face the attacker.
  v->pending.facing = static_cast<uint8_t>((facing + 4) & 7);
  v->pending.x = v->x;
  v->pending.y = v->y;
  v->pending.z = v->z;
  event->SpawnHitSparks(v->x, v->y, v->z + 50);
}

void KickboxingFighter::Update() {
  PlayerRecord& rec = g_players[player];
  // Power and energy.
  if (powerTimer == 0)
    powerLevel = 1;
  else
    --powerTimer;
  energy = std::min(100.0f, energy + EnergyGain(state));
  // The counter stops at 10000 so it cannot overflow.
  if (framesSinceAttack < 10000) ++framesSinceAttack;

  // Off the platform: once, the score of a fall.
  if (z < 0 && score >= 0) {
    int down = 0;
    // `down` counts the other fighters already at or below kBottom; FallScore turns it into this
    // fall's score.
    for (int i = 0; i < 4; ++i)
      if (const KickboxingFighter* o = event->Fighter(i); o && o != this && o->z <= kBottom) ++down;
    event->PlayIfFightersQuiet(fallVoice, fallVoiceFrames);
    event->BooFall();
    score = FallScore(down);
  }

  // Direction and buttons: the player's exchanged input, or the computer's.
  Control c;
  computerThisFrame_ = false;
  // At or below kBottom no input is read, and a fighter that is not knocked is set to idle.
  if (z > kBottom) {
    if (IsHuman()) {
      const uint8_t* in = g_playerStates[player];
      c.direction = HumanDirection(in);
      c.action = in[4];
      item = ChooseItem(item, in, rec.weaponUnits, rec.powerPills);
    } else {
      c = Steer();
      computerThisFrame_ = true;
    }
  } else if (state != kKnocked) {
    state = kIdle;
  }

  // A blow taken since the last update.
  if (pending.state >= 0) {
    x = pending.x;
    y = pending.y;
    z = pending.z;
    state = static_cast<uint8_t>(pending.state);
    facing = pending.facing;
    flightDirection = pending.flightDirection;
    flightSpeed = pending.flightSpeed;
    step = pending.step;
    pending.state = -1;
  }

  RunState(c);
  frame = AnimFrameNow();
  Project();
}

void KickboxingFighter::RunState(const Control& c) {
  const bool held = (c.action & kHeld) != 0;
  switch (state) {
    case kStanding:
    case kIdle: {
      // Idling plays its animation once and stands again; standing long
      // enough starts it.
      const bool idle = state == kIdle;
      ++step;
      if (idle && Ended()) Stand();
      if (c.direction >= 0) {
        facing = static_cast<uint8_t>(c.direction);
        state = kWalking;
        step = 0;
      }
      FollowGround(x, y);
      if (held) StartAction();
      // The idle threshold is drawn again on every standing frame.
      if (!idle && state == kStanding && step >= RandomInt(20) + 40) {
        state = kIdle;
        step = 0;
      }
      break;
    }
    case kWalking: {
      ++step;
      if (c.direction >= 0) facing = static_cast<uint8_t>(c.direction);
      if (Ended()) {
        step = 0;
        if (c.direction < 0) state = kStanding;
      }
      const float ox = x, oy = y, oz = z;
      // The step is multiplied by the power level, so a pill doubles the walking speed.
      Move(facing, double(powerLevel) * WalkStep());
      const int obstacle = event->Collide(slot, 3);
      // On a collision only x and y are restored.
      if (obstacle >= 0) {
        x = ox;
        y = oy;
        if (computerThisFrame_) OnObstacle(obstacle);
      }
      FollowGround(x, y);
      // A drop of more than 11 in one step (FollowGround's 12) means a ledge. Walking off a ledge
      // onto ground 20 lower takes z from 0 to -12, so z goes back to 0 and the fighter starts
      // dropping. A step 8 lower lands at once and the walk goes on.
      if (oz - z > 11) {
        z = oz;
        state = kDropping;
        step = 0;
      }
      if (c.action != 0 && state == kWalking) StartAction();
      break;
    }
    case kPunch:
    case kKick:
    case kSpecial: {
      ++step;
      const int attack = state;
      if (Ended()) Stand();
      // The hit is tested only at step 4, and only if Ended did not already make the fighter
      // stand.
      if (step == 4 && state == attack) {
        const int t = FindMeleeTarget();
        if (t >= 0) MeleeHit(t);
      }
      FollowGround(x, y);
      break;
    }
    case kHit:
    case kHitHard:
    case kGettingUp:
    case kLanding:
      ++step;
      if (Ended()) Stand();
      FollowGround(x, y);
      break;
    case kKnocked: {
      const float ox = x, oy = y, oz = z;
      ++step;
      // After 15 steps the fighter gets up once it is no longer sinking and has more than 10
      // energy. Otherwise step stays at 15, so the flight distance is 0 and the fighter lies where
      // it is, while the later FollowGround goes on with any fall.
      if (step > 15) {
        FollowGround(x, y);
        if (!(z < oz) && energy > 10) {
          state = kGettingUp;
          step = 0;
          break;
        }
        z = oz;
        step = 15;
      }
      // The flight slows in a straight line: at speed 8, step 1 moves 8*14/15, about 7.47, and
      // step 15 moves 0.
      const float distance = std::max(0.0f, static_cast<float>(flightSpeed * (15 - step)) / 15.0f);
      const float mx = x, my = y;
      MoveInDirection(&x, &y, flightDirection, distance);
      if (event->Collide(slot, 3) >= 0) {
        x = mx;
        y = my;
      }
      FollowGround(x, y);
      // Knocked off the edge: the blow's author scores for every frame of
      // the fall.
      if (z < oz)
        if (KickboxingFighter* h = event->Fighter(lastHitter - kFighterSlot)) h->score += kFallPushPoints;
      // Dust rises on odd steps, only while the fighter slides on level ground.
      if ((x != ox || y != oy) && z == oz && (step & 1)) {
        const int s = event->FindFreeActorSlot();
        if (s >= 0) {
          auto* dust = new KickboxingDustCloud(event, s);
          dust->x = x;
          dust->y = y;
          dust->z = z;
          dust->Project();
        }
      }
      break;
    }
    case kDropping: {
      // Dropping holds the last animation frame until the fighter lands.
      if (step < Length() - 1) ++step;
      const float oz = z;
      FollowGround(x, y);
      if (!(z < oz)) {
        state = kLanding;
        step = 0;
      }
      break;
    }
    case kThrowing:
      // The weapon appears before step advances. If no slot is free, the unit spent in StartAction
      // is lost.
      if (step == kReleaseStep[character]) {
        const int s = event->FindFreeActorSlot();
        if (s >= 0) {
          auto* w = new KickboxingWeapon(event, s, player, character);
          w->x = x;
          w->y = y;
          w->z = z + kWeaponStartHeight[character];
          w->facing = facing;
          w->Project();
          event->Play(sounds[kSndThrow]);
        }
      }
      ++step;
      if (Ended()) Stand();
      FollowGround(x, y);
      break;
    default:
      Stand();
      break;
  }
}

// ---------------------------------------------------------------------------
// Computer control

KickboxingFighter::Control KickboxingFighter::Steer() {
  Control c;
  const PlayerRecord& rec = g_players[player];
  if (plan < 0) {
    // The wander point is drawn each time, 10 to 350 on each axis.
    const float wx = static_cast<float>(RandomUnit() * 340.0 + 10.0);
    const float wy = static_cast<float>(RandomUnit() * 340.0 + 10.0);
    wander = Point2f(wx, wy);
    // The fighter wanders when its energy is below a quarter of the record's energy, or when
    // target is negative.
    if (energy < static_cast<float>(rec.energy / 4) || target < 0) {
      goal = wander;
      target = -1;
    } else {
      target = Rand15() % 4;
      const int k = Rand15() % 3 + 1;
      // k (1..3) moves the target off the fighter itself and off an exhausted rival. A rival below
      // the platform moves the target on by one.
      if (target == player) target = (player + k) % 4;
      if (const KickboxingFighter* t = event->Fighter(target); t && t->energy <= 0) target = (target + k) % 4;
      if (const KickboxingFighter* t = event->Fighter(target); t && t->z < 0) target = (target + 1) % 4;
      const KickboxingFighter* t = event->Fighter(target);
      goal = t ? Point2f(t->x, t->y) : wander;
      if (!t || t->state == kKnocked || t == this) {
        goal = wander;
        target = -1;
      }
    }
    plan = DirectionTo(goal.x, goal.y);
    c.direction = plan;
    return c;
  }

  if (const KickboxingFighter* t = event->Fighter(target)) goal = Point2f(t->x, t->y);
  int direction = DirectionTo(goal.x, goal.y);
  // Each walking rival straight ahead has a 2% chance to set off a throw. Otherwise the last
  // walking rival checked resets the item to fists and clears the action.
  for (int i = 0; i < 4; ++i) {
    const KickboxingFighter* o = event->Fighter(i);
    if (!o || o == this || o->state != kWalking) continue;
    if (DirectionTo(o->x, o->y) == direction && RandomUnit() < 0.02) {
      item = kWeapon;
      c.action = 1;
      break;
    }
    item = kFists;
    c.action = 0;
  }
  if (target < 0) {
    // Wandering: no dithering between two neighbouring directions.
    previousFacing = currentFacing;
    currentFacing = facing;
    const int diff = std::abs(currentFacing - direction);
    // A difference of 1 or 7 means neighbouring directions on the 8-way ring, so 7 and 0 count as
    // neighbours.
    if (currentFacing != direction && previousFacing == direction && (diff == 1 || diff == 7)) direction = currentFacing;
    // The goal counts as reached within 20 units (400 squared).
    if (DistanceSquared(goal, Point2f(x, y)) < 400) {
      plan = -1;
      direction = -1;
      wander = Point2f(-1, -1);
      // A target of 0 here means "choose a rival next plan", because only a negative target makes
      // Steer wander.
      target = 0;
    }
  } else if (const KickboxingFighter* t = event->Fighter(target); !t || t->state == kKnocked || t->z < 0) {
    plan = -1;
    target = 0;
    direction = -1;
  }
  c.direction = direction;
  return c;
}

// A pillar only forces a new plan. A fighter in the way is attacked when it is the melee target
// and within 30 in height, and a knocked one sends this fighter wandering next plan.
void KickboxingFighter::OnObstacle(int obstacle) {
  const KickboxingFighter* o = obstacle >= kFighterSlot ? event->Fighter(obstacle - kFighterSlot) : nullptr;
  if (!o) {  // a pillar in the way
    plan = -1;
    target = 0;
    return;
  }
  if (FindMeleeTarget() == o->player && std::fabs(o->z - z) < 30) StartAction();
  plan = -1;
  target = o->state == kKnocked ? -1 : 0;
}

}  // namespace kick
