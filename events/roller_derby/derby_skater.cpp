/*
 * Runs one skater's race frame and shows his decal. Each Update takes control flags from the
 * exchanged input bytes or from ComputerControl. Energy, the item in hand, slope speed and the
 * animation state then act on those flags. Move applies the step, with bumps against other skaters
 * and sliding along the inner wall, and the piece, lap and progress counters are refreshed last.
 * Attacks and throws write straight into other skaters' player records and into free slots of the
 * shared object table. UpdateObjects advances every skater's hit stars before any object updates.
 */
#include "events/roller_derby/derby_skater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/player_records.h"
#include "base/random.h"
#include "events/roller_derby/derby_rules.h"
#include "graphics/sprite.h"
#include "scene3d/texture.h"
#include "sound/sound.h"

namespace derby {

namespace da = derbyassets;

namespace {

// The top bit of an input byte is its held flag; the low seven bits count presses.
bool Held(uint8_t v) { return (v & 0x80) != 0; }

}  // namespace

// Every flag but cycle needs the held bit. Cycle reads the press count, so a press that was
// already released by this frame still cycles the item.
ControlFlags FlagsFromInput(const uint8_t s[10]) {
  ControlFlags f;
  f.accelerate = Held(s[3]);
  f.brake = Held(s[1]);
  f.left = Held(s[2]);
  f.right = Held(s[0]);
  f.use = Held(s[4]);
  f.cycle = (s[5] & 0x7F) != 0;
  f.selectAttack = Held(s[6]);
  f.selectWeapon = Held(s[7]);
  f.selectPill = Held(s[8]);
  f.spare = Held(s[9]);
  return f;
}

// The half sizes come from width and height as the base constructor left them. tired starts at 1
// until the first Update recomputes it from energy, and boost 1 means no pill is working.
DerbySkater::DerbySkater(DerbyWorld* w, float decalWidth, float decalHeight, int pictureSize, int pictureHeight,
                         const PaletteEntry* palette)
    : DerbyObject(w, decalWidth, decalHeight, pictureSize, pictureHeight, palette) {
  halfWidth = width / 2;
  halfHeight = height / 2;
  tired = 1;
  boost = 1;
}

// Only slots that were loaded (non-negative) are released, and each is reset to -1 so it is never
// freed twice.
DerbySkater::~DerbySkater() {
  if (!g_soundManager) return;
  for (int32_t* slot : {&voiceAttack1, &voiceAttack2, &voiceReact1, &voiceReact2, &voiceWeapon, &lineVoice,
                        &leadVoices[0], &leadVoices[1]}) {
    if (*slot < 0) continue;
    g_soundManager->Unload(*slot);
    g_soundManager->FreeSlot(*slot);
    *slot = -1;
  }
}

// Both the character and the state are clamped, so an out-of-range value shows the nearest row
// instead of reading outside the table.
const da::Animation& DerbySkater::AnimationOf(int s) const {
  const int ch = std::clamp(static_cast<int>(character), 0, da::kCharacters - 1);
  return da::kSkaterAnimations[ch][std::clamp(s, 0, da::kAnimationStates - 1)];
}

float DerbySkater::TurnRate() const { return derby::TurnRate(speed); }
float DerbySkater::TrackHeading() const { return TrackHeadingAt(SensePiece(), x, z); }
int DerbySkater::LaneCode() const { return LaneCodeAt(SensePiece(), x, z); }

// quarter keeps its last value while the skater is on no piece (pieceIndex at or above kPieces).
void DerbySkater::UpdateQuarter() {
  if (pieceIndex < kPieces) quarter = QuarterAt(pieceIndex, x, z);
}

// Only the five attack, reaction and weapon voices stop; lineVoice and leadVoices play on.
void DerbySkater::StopVoice() {
  if (!g_soundManager) return;
  for (int32_t slot : {voiceAttack1, voiceAttack2, voiceReact1, voiceReact2, voiceWeapon})
    if (slot >= 0) g_soundManager->Stop(slot);
}

// Only skater slots count, and an empty slot, his own slot or a fallen skater can never be hit.
bool DerbySkater::CanHit(int j) const {
  const DerbyObject* other = j >= kFirstSkaterSlot && j < kFirstSkaterSlot + 4 ? world->objects[j] : nullptr;
  if (!other || other == this || other->state == da::kFallen) return false;
  return PunchReaches(x, z, heading, other->x, other->z);
}

// A skater with no energy left always falls, whatever `fall` says. frameCounter restarts the new
// animation. starPicture 0 means no stars, so the random pick is offset by one.
void DerbySkater::React(int fall, int stars) {
  StopVoice();
  if (g_players[Player()].energy < 1 || fall) {
    PlaySoundAt(voiceReact2);
    state = da::kFallen;
  } else {
    PlaySoundAt(voiceReact1);
    state = da::kHit;
  }
  frameCounter = 0;
  if (stars) {
    starPicture = static_cast<uint8_t>(RandomInt(da::kStarPictures) + 1);
    starFrame = 0;
  }
}

// The energy before the hit is what a fallen skater must recover to before he gets up (see the
// kFallen case). Negative amounts count as 0, and energy stops at 0: energy 20 hit for 25 ends at
// 0.
void DerbySkater::LoseEnergy(int32_t amount) {
  PlayerRecord& rec = g_players[Player()];
  energyBeforeHit = rec.energy;
  rec.energy = std::max(0, rec.energy - std::max(0, amount));
}

// Item 0 (punch) picks one of the two attacks at even odds, each with its own voice. Item 1 only
// starts the throw; Update makes the weapon on frame 2. With no stock left, the item falls back to
// the punch and nothing happens this frame.
void DerbySkater::UseItem() {
  PlayerRecord& rec = g_players[Player()];
  switch (item) {
    case 0:
      frameCounter = 0;
      StopVoice();
      if (RandomUnit() < 0.5) {
        state = da::kAttack1;
        PlaySoundAt(voiceAttack1);
      } else {
        state = da::kAttack2;
        PlaySoundAt(voiceAttack2);
      }
      break;
    case 1:
      if (rec.weaponUnits <= 0) {
        item = 0;
      } else {
        frameCounter = 0;
        state = da::kThrowing;
      }
      break;
    default:
      // A pill is taken only while no boost is working. It gives 200 frames of boost 2, which
      // doubles each push and counts in punch damage.
      if (rec.powerPills <= 0) {
        item = 0;
      } else if (boost == 1) {
        rec.powerPills -= 1;
        boostCountdown = 200;
        boost = 2;
        if (g_soundManager && world->pillSound >= 0)
          g_soundManager->Play(world->pillSound, 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, 0);
      }
      break;
  }
}

// Candidates are the four skaters and slots 6..34 (mines and weapons) within 60 along both axes
// and more than 6.5 away. The 6.5 limit also keeps the asin argument below 1. Each candidate
// blocks a cone of half-angle asin(6.5/dist) around its bearing, and the nearest one whose cone
// contains the heading wins. Example: at dist 13, half = π/6; with rel 0.2, high = 0.72 and low =
// -0.32 for a mine or -0.72 for a skater.
void DerbySkater::FindObstacle(int* entry, float* low, float* high) const {
  *entry = -1;
  float best = 999999.0f;
  auto test = [&](int k, bool skater) {
    const DerbyObject* o = world->objects[k];
    if (!o || o == this || !(std::fabs(o->x - x) < 60.0f && std::fabs(o->z - z) < 60.0f)) return;
    const float dist = std::sqrt((x - o->x) * (x - o->x) + (z - o->z) * (z - o->z));
    if (!(dist > 6.5f && dist < best)) return;
    const float half = std::asin(6.5f / dist);
    const float rel = WrapPi(heading - std::atan2(o->z - z, o->x - x));
    if (!(std::fabs(rel) < half)) return;
    *entry = k;
    *low = skater ? -half - rel : rel - half;
    *high = rel + half;
    best = dist;
  };
  for (int k = kFirstSkaterSlot; k < kFirstSkaterSlot + 4; ++k) test(k, true);
  for (int k = kFirstMineSlot; k < kFirstExplosionSlot; ++k) test(k, false);
}

// A hit, fallen or getting-up skater gets no flags at all. Otherwise the error is his heading
// minus the track's, and it is nudged by π/8 towards the racing-line lane wanted for this piece
// and quarter.
void DerbySkater::ComputerControl(ControlFlags* f) {
  if (state == da::kHit || state == da::kFallen || state == da::kGettingUp) return;
  const int piece = SensePiece();
  const uint32_t type = LayoutRow(piece).type;
  const PlayerRecord& rec = g_players[Player()];
  const float trackHeading = TrackHeading();
  float err = heading - trackHeading;
  const int lane = LaneCode();
  const int want = g_racingLine[piece * 4 + std::clamp(static_cast<int>(quarter), 0, 3)];
  int obstacle = -1;
  float low = 0.0f, high = 0.0f;
  bool avoiding = false;
  if (avoidMode == 0) {
    FindObstacle(&obstacle, &low, &high);
    if (lane < want) err += kPi / 8;
    if (lane > want) err -= kPi / 8;
  } else {
    if (--avoidCountdown >= 0) avoidMode = 0;
    err = avoidHeading - heading;
    avoiding = true;
  }
  err = WrapPi(err);
  // When the chosen heading falls inside the obstacle's blocked window, he steers to the nearer
  // edge of that window and starts an avoid countdown.
  if (obstacle >= 0 && low < err && err < high) {
    err = std::fabs(low) <= std::fabs(high) ? low : high;
    avoidMode = 1;
    if (speed == 0.0f) {
      // Stopped behind something: turn aside towards the middle of the track.
      avoidCountdown = 8;
      avoidHeading = lane < 0 ? trackHeading - kPi / 2 : trackHeading + kPi / 2;
    } else {
      avoidCountdown = 2;
    }
    avoiding = true;
  }

  const bool straight = da::IsStraight(type);
  // Two or more lane codes off the line, or in an outer lane code (±2), he crawls between 2.5 and
  // 3.0. Otherwise he pushes only at the start of a stride with energy above 15, up to speed 12 on
  // straights or 7 in turns. He brakes in turns above 7 when more than π/12 off.
  if (std::abs(lane - want) >= 2 || lane == -2 || lane == 2) {
    if (speed < 2.5f) f->accelerate = true;
    if (speed > 3.0f) f->brake = true;
  } else {
    if (rec.energy > 15 && (state == da::kSkating || state == da::kStriding) && frameCounter == 0 &&
        ((straight && speed < 12.0f) || speed < 7.0f))
      f->accelerate = true;
    if (!straight && speed > 7.0f && std::fabs(err) > kPi / 12) f->brake = true;
  }
  // A dead zone of π/24 each way stops him weaving. A positive error steers right, because right
  // lowers the heading in Update.
  if (err < -kPi / 24) f->left = true;
  if (err > kPi / 24) f->right = true;
  // No attacks while avoiding.
  if (avoiding) return;

  // He punches anyone in reach. Failing that, he throws at a standing skater within 80 along both
  // axes, within 2 in height and within π/24 of his heading.
  bool punched = false;
  for (int j = kFirstSkaterSlot; j < kFirstSkaterSlot + 4; ++j)
    if (CanHit(j)) {
      f->selectAttack = f->use = true;
      punched = true;
    }
  if (!punched) {
    for (int j = kFirstSkaterSlot; j < kFirstSkaterSlot + 4; ++j) {
      const DerbyObject* o = world->objects[j];
      if (!o || o == this || o->state == da::kFallen) continue;
      if (std::fabs(o->x - x) < 80.0f && std::fabs(o->z - z) < 80.0f && std::fabs(o->y - y) < 2.0f &&
          std::fabs(heading - std::atan2(o->z - z, o->x - x)) < kPi / 24) {
        f->selectWeapon = f->use = true;
        break;
      }
    }
  }
  // A pill is taken only when nothing else is used, he is nearly stopped, no boost is working, and
  // he is on a straight other than piece 0.
  if (!f->use && speed < 2.0f && rec.powerPills > 0 && boost == 1 && straight && piece != 0)
    f->selectPill = f->use = true;
}

void DerbySkater::Update(DerbyObject** objects) {
  const int p = Player();
  PlayerRecord& rec = g_players[p];
  const float rate = TurnRate();
  // A computer in the first local player's place leaves no keys behind.
  if (p == g_localPlayers[0] && rec.human == 0) std::memset(g_playerStates[p], 0, kPlayerStateSize);
  lastX = x;
  lastZ = z;
  ControlFlags f;
  // A finished skater, one whose laps reached kRaceLaps, is driven by the computer like a computer
  // player.
  if (world->computer[p] || laps >= kRaceLaps)
    ComputerControl(&f);
  else
    f = FlagsFromInput(g_playerStates[p]);
  // boost drops back to 1 on the frame the countdown reaches 0.
  if (boostCountdown > 0) --boostCountdown;
  if (boostCountdown == 0) boost = 1;
  tired = rec.energy < 10 ? 1 : 0;
  // Energy regains a point each time energyTick reaches 80. The tick grows by 41 a frame when
  // fallen, 16 when not accelerating and 3 when pushing, so a point takes 2, 5 or 27 frames.
  energyTick = static_cast<uint8_t>(energyTick + 1 + (state == da::kFallen ? 40 : !f.accelerate ? 15 : 2));
  if (energyTick >= 80) {
    energyTick = 0;
    rec.energy = std::min(100, rec.energy + 1);
  }
  // Move falls back to this frame-start position on a bump or a wall.
  const Point2f start(x, z);

  // The item in hand.
  if (f.selectAttack) {
    item = 0;
  } else if (f.selectWeapon && rec.weaponUnits > 0) {
    item = 1;
  } else if (f.selectPill && rec.powerPills > 0) {
    item = 2;
  } else if (f.cycle) {
    if (item == 0) item = rec.weaponUnits > 0 ? 1 : rec.powerPills > 0 ? 2 : 0;
    else if (item == 1) item = rec.powerPills > 0 ? 2 : 0;
    else item = 0;
  }
  if ((item == 2 && rec.powerPills <= 0) || (item == 1 && rec.weaponUnits <= 0)) item = 0;

  // Friction takes 0.8% a frame. The slope adds 0.6 times the drop to a point one unit ahead, so y
  // 10 with 9.5 ahead adds 0.3 and rising track slows him. Off the track there is no slope pull.
  speed *= 0.992f;
  const Point2f ahead(x + std::cos(heading), z + std::sin(heading));
  const int aheadPiece = derby::FindPiece(*world->track, ahead);
  if (aheadPiece != kNoPiece) speed += (y - derby::TrackHeight(aheadPiece, ahead)) * 0.6f;

  // When an animation runs out, every state but kFallen returns to skating; the fallen one holds
  // its last picture (below).
  const int count = static_cast<int>(AnimationOf(state).frameCount);
  if (++frameCounter >= count && state != da::kFallen) {
    state = da::kSkating;
    frameCounter = 0;
  }

  const bool push = f.accelerate && !tired;
  // Steering, braking and item use are applied only in the skating and striding states. An
  // attacking, throwing, hit or getting-up skater keeps his heading.
  auto steer = [&] {
    if (f.brake) speed -= 0.5f;
    if (speed < 0.0f) speed = 0.0f;
    if (f.left) heading += rate;
    if (f.right) heading -= rate;
    if (f.use) UseItem();
  };
  switch (state) {
    case da::kSkating:
      if (push || f.left || f.right) {
        state = da::kStriding;
        frameCounter = 0;
      }
      if (push) {
        speed += static_cast<float>(boost) * acceleration;
        rec.energy = std::max(0, rec.energy - 3);
        // Pushing costs 3 energy and is multiplied by boost.
        f.brake = false;  // a push is never a brake in the same frame
      }
      steer();
      break;
    case da::kStriding: {
      const int stride = static_cast<int>(AnimationOf(da::kStriding).frameCount);
      // The blade sound marks two points of each stride, only for the local players. The second
      // local player's stride sounds only in two-player mode.
      const bool first = p == g_localPlayers[0] && (frameCounter == 1 || frameCounter == stride / 2);
      const bool second =
          g_playMode == 1 && p == g_localPlayers[1] && (frameCounter == 0 || frameCounter == stride / 2);
      if (first || second) PlaySoundAt(world->bladeSound);
      steer();
      break;
    }
    case da::kFallen: {
      speed = 0.0f;
      const int fall = static_cast<int>(AnimationOf(da::kFallen).frameCount);
      if (frameCounter >= fall) {
        frameCounter = fall - 1;
        // He gets up only once energy is back to at least its level before the hit and above 10.
        if (rec.energy >= energyBeforeHit && rec.energy > 10) {
          state = da::kGettingUp;
          frameCounter = 0;
        }
      }
      break;
    }
    case da::kAttack1:
    case da::kAttack2:
      // The punch lands once, on the middle frame of the attack, on every skater in reach at that
      // moment.
      if (frameCounter == count / 2) {
        for (int j = kFirstSkaterSlot; j < kFirstSkaterSlot + 4; ++j) {
          if (!CanHit(j)) continue;
          auto* victim = static_cast<DerbySkater*>(objects[j]);
          const PlayerRecord& v = g_players[victim->Player()];
          victim->LoseEnergy(PunchDamage(rec.strength, boost, victim->boost, v.endurance));
          victim->React(0, 1);
        }
      }
      break;
    case da::kThrowing:
      if (frameCounter == 2) {
        // The weapon takes the first free slot from 6 on. That slot is above every skater slot, so
        // it flies this same frame. With no slot, no stock or no palette, nothing is thrown and no
        // unit is spent.
        int e = kFirstWeaponSlot;
        while (e < kObjectSlots && objects[e]) ++e;
        Sprite* sheet = world->weaponSprites[p];
        DDPalette* pal = sheet ? sheet->GetFramePalette(1) : nullptr;
        if (e < kObjectSlots && rec.weaponUnits > 0 && pal) {
          const da::WeaponRow& row = da::kWeapons[std::clamp(static_cast<int>(character), 0, da::kCharacters - 1)];
          const int size = static_cast<int>(row.textureSize);
          auto* w = new DerbyWeapon(world, row.decalSize, row.decalSize, size, size, pal->Entries(), sheet,
                                    static_cast<int>(row.frames), objectIndex);
          objects[e] = w;
          PlaySoundAt(voiceWeapon);
          w->x = x;
          w->z = z;
          w->y = y + 8.0f;
          w->height = 0.0f;
          w->heading = heading;
          // The weapon starts 8 above the skater, with his heading and no life limit, and knows
          // its own slot.
          w->lifetime = -1;
          w->objectIndex = e;
          rec.weaponUnits -= 1;
        }
      }
      break;
    default:  // getting up, hit: they end with their pictures
      break;
  }

  heading = WrapTwoPi(heading);
  Move(objects, start, f.accelerate);

  // Crossing from the last piece onto piece 0 counts a lap, and crossing back takes it away.
  // Progress counts quarter pieces: laps 1, piece 3, quarter 2 gives 96 + 12 + 2 = 110.
  const int before = pieceIndex;
  FindPiece();
  if (pieceIndex < kPieces) lastPiece = pieceIndex;
  UpdateQuarter();
  if (before == kPieces - 1 && pieceIndex == 0) ++laps;
  if (before == 0 && pieceIndex == kPieces - 1) --laps;
  progress = laps * 96 + SensePiece() * 4 + quarter;
  if (laps >= kRaceLaps) ++finishedFrames;
  // After the move, y snaps to the surface of the piece he senses.
  y = derby::TrackHeight(SensePiece(), Point2f(x, z));
}

void UpdateObjects(DerbyWorld* world) {
  DerbyObject** objects = world->objects;
  // The hit stars that the last frame showed move on a step, every
  // skater's before anyone moves: a hit in this frame starts them again
  // from the first step, whoever gives it and in whatever slot order.
  for (int p = 0; p < 4; ++p)
    if (DerbySkater* s = world->Skater(p); s && s->starPicture && ++s->starFrame > 5) s->starPicture = 0;
  // Objects made during the loop in a later slot (a weapon, an explosion)
  // have their first update in the frame that made them.
  for (int k = 0; k < kObjectSlots; ++k)
    if (DerbyObject* o = objects[k]) o->Update(objects);
}

// The step is taken whole and then checked. Coming within 3 of another skater (squared distance 9)
// undoes it and costs 2 speed, and if he is still above 3 and not already hit, he staggers with
// stars.
void DerbySkater::Move(DerbyObject** objects, Point2f start, bool accelerating) {
  x += std::cos(heading) * speed;
  z += std::sin(heading) * speed;
  Point2f now(x, z);
  for (int j = kFirstSkaterSlot; j < kFirstSkaterSlot + 4; ++j) {
    const DerbyObject* o = objects[j];
    if (!o || o == this || DistanceSquared(now, Point2f(o->x, o->z)) >= 9.0f) continue;
    now = start;
    x = start.x;
    z = start.y;
    speed = std::max(0.0f, speed - 2.0f);
    if (state != da::kHit && speed > 3.0f) React(0, 1);
  }
  if (now == start) return;
  Point2f a = start, b = now, hit;
  // Only the inner edge is tested here. A crossing puts him back at the start; coasting into it
  // above speed 3 costs a point of energy and a stagger.
  if (!CrossesInnerEdge(&a, &b, &hit)) return;
  x = start.x;
  z = start.y;
  if (!accelerating) {
    if (speed > 3.0f) {
      LoseEnergy(1);
      React(0, 1);
    }
    speed = 0.0f;
    return;
  }
  // Slide along the wall: a and b are the crossed segment's ends, hit the
  // crossing. Where the move met the wall at an end of the segment, came
  // from the wall itself, or the segment has no length, there is no
  // direction to slide in: the skater stops.
  const float d1 = DistanceSquared(a, start), d2 = DistanceSquared(a, hit), d3 = DistanceSquared(hit, start);
  const float wall = std::sqrt(DistanceSquared(a, b));
  if (d2 + d3 == d1 || d2 == 0.0f || d3 == 0.0f || wall == 0.0f) {
    speed = 0.0f;
    return;
  }
  // By the law of cosines, t is the cosine of the angle at the hit point between the wall towards
  // a and the way back to the start. The slide therefore runs parallel to the wall for at most one
  // unit, whatever the speed. Example: start (0,0), wall y=1 from (-1,1) to (3,1), hit (0.5,1): t
  // is about 0.447, so he slides to (0.447,0).
  const float t = (d2 + d3 - d1) / (2.0f * std::sqrt(d2 * d3));
  const Point2f slide(start.x + t * (b.x - a.x) / wall, start.y + t * (b.y - a.y) / wall);
  Point2f from = start, to = slide;
  // A slide that would itself cross the inner wall stops him instead.
  if (!std::isfinite(slide.x) || !std::isfinite(slide.y) || CrossesInnerEdge(&from, &to, &hit)) {
    speed = 0.0f;
    return;
  }
  x = slide.x;
  z = slide.y;
}

void DerbySkater::Place(DerbyObject** objects, int viewer) {
  if (!frame) return;
  const int p = Player();
  Sprite* sheet = p >= 0 && p < 4 ? world->characterImages[p] : nullptr;
  const DerbyObject* v = objects[viewer];
  // Without his sheet there is nothing to show of him.
  if (!sheet || !v || !IsNearPiece(v->pieceIndex)) {
    ShowFrame(frame, false);
    return;
  }
  ShowFrame(frame, true);
  const da::Animation& anim = AnimationOf(state);
  const int shown = std::clamp(static_cast<int>(frameCounter), 0, static_cast<int>(anim.frameCount) - 1);
  // The picture is the view direction's first frame (from the camera's and the skater's headings)
  // plus the clamped animation step.
  const int picture = static_cast<int>(anim.firstFrame[ViewDirection(v->heading, heading)]) + shown;
  // The picture stands on its bottom middle: a frame of another size than
  // the image is placed so.
  int left = 0, top = 0;
  if (const BitmapInfoHeader* info = sheet->GetFrameInfo(picture)) {
    // Example: a 64 x 64 image and a 40 x 50 frame give left 12, top 14. The absolute value allows
    // for bitmap headers whose height is negative for top-down rows.
    left = (image ? image->width : 0) / 2 - info->width / 2;
    top = (image ? image->height : 0) - std::abs(info->height);
  }
  DrawPicture(sheet, picture, left, top, true);
  if (starPicture) {
    Sprite* stars = world->starsSprite;
    // The two star pictures drift up and outwards from (60,48) and (20,48) as starFrame grows. The
    // second picture cycles through 1..9 with his x position, and the double modulo keeps it
    // positive for negative x.
    DrawPicture(stars, starPicture, 60 + starFrame, 48 - starFrame, false);
    DrawPicture(stars, ((static_cast<int>(x) + starPicture) % 9 + 9) % 9 + 1, 20 - starFrame, 48 - starFrame, false);
  }
  // The texture is told once, after the skater and both stars are drawn.
  PictureChanged();
}

}  // namespace derby
