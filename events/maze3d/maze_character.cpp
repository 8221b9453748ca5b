/*
 * Builds one of the four maze characters from its championship record and then steps it once per
 * frame: its energy, weapon units, pills and stats come from g_players, and WriteBack puts units,
 * pills and energy back when it is deleted. The constructor allocates sound slots, loads the
 * sprite and weapon blocks and points the pose tables in g_mazePlayers into them, then shifts the
 * character's colours into its own palette band and sets up its runner record. Update reads the
 * character's row of g_playerStates (or lets the autopilot fill it), handles item selection, then
 * either TakeInput starts an action or RunAction advances the action in progress one frame.
 * Attacks probe one short step ahead and Hit changes the victim's records directly: energy, score,
 * action, heading and the hold flag.
 */
#include "events/maze3d/maze_character.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/debug.h"
#include "base/paths.h"
#include "base/player_records.h"
#include "events/maze3d/maze3d_data.h"
#include "events/maze3d/maze_autopilot.h"
#include "events/maze3d/rc_hud.h"
#include "events/maze3d/rc_loader.h"
#include "events/maze3d/rc_mover.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "screen/game_screen_services.h"
#include "sound/sound.h"

namespace ma = mazeassets;

// Sound slots shared by the whole event; of these, only the pill slot is played in this file, when
// a pill is taken.
MazeEventSounds g_mazeEventSounds;

namespace {

// By kind: 0 RADEROZI, 1 RIZAZ, 2 RAREZ VUDA, 3 ZARU, 4 RAZIRAZO, 5 ZOVI.
const MazeFamily kFamilies[6] = {
    {4, 28, 10, 7, 5, 2, 5, 1, 40, true, false, false, false, true, {"-AAAAA", "-AABBA"}, 0},
    {0, 22, 12, 9, 3, 3, 4, 1, 30, false, false, true, false, false, {"A-AAAA", "A-ABBA"}, 1},
    {1, 26, 10, 7, 5, 6, 6, 2, 30, false, true, false, false, false, {"AA-AAA", "AA-ABA"}, 0},
    {2, 31, 12, 9, 3, 3, 4, 1, 30, false, false, false, false, false, {"ABA-BA", "ABA-BA"}, 0},
    {3, 31, 12, 9, 4, 4, 4, 1, 30, false, false, false, false, false, {"ABAB-A", "AAAA-A"}, 2},
    {5, 31, 8, 5, 5, 4, 4, 1, 30, false, false, false, true, false, {"AAAAB-", "AAAAA-"}, 0},
};

// Energies are 16.16 fixed point: the record's 0..100 is shifted left by 16.
constexpr int32_t kEnergyFull = 0x640000;     // 100.0
constexpr int32_t kEnergyGone = 0x1AAF4;      // below this a hit leaves nothing
constexpr int32_t kEnergyGetUp = 0xA0000;     // 10.0
// A pill's speed bonus and double damage last this many counts of g_mazeFrameCount; Update ends
// them.
constexpr uint32_t kPillFrames = 160;
// Indexes into a player's row of g_playerStates; a non-zero byte means the key is down.
constexpr int kKeyRight = 0, kKeyBack = 1, kKeyLeft = 2, kKeyForward = 3, kKeyUse = 4, kKeySelect = 5;

// Corrects by at most one turn, so the input must lie within one kMazeTurn of the range
// 0..kMazeTurn-1.
int Wrap(int h) {
  if (h >= kMazeTurn) h -= kMazeTurn;
  if (h < 0) h += kMazeTurn;
  return h;
}

const ma::CharacterPoses& PosesOf(const MazeFamily& f) { return ma::kCharacterPoses[f.character]; }

}  // namespace

// A kind outside 0..5 falls back to family 0 instead of reading past the table.
const MazeFamily& MazeFamilyOfKind(int kind) { return kFamilies[(kind >= 0 && kind < 6) ? kind : 0]; }

// Out-of-range characters also fall back to entry 0.
int MazeKindOfCharacter(int character) { return ma::kKindOfCharacter[(character >= 0 && character < 6) ? character : 0]; }

// Both stats are clamped to 0..100 and the result is 16.16. Example: strength 50 against endurance
// 50 gives (50×0x50000/50)×50/50 = 0x50000, i.e. 5.0; strength 100 against endurance 0 gives
// 0xA0000×100/50 = 0x140000, i.e. 20.0, the largest possible hit.
int32_t MazeHitDamage(int32_t strength, int32_t endurance) {
  strength = std::clamp(strength, 0, 100);
  endurance = std::clamp(endurance, 0, 100);
  return ((strength * 0x50000) / 50) * (100 - endurance) / 50;
}

// Maps 16.16 energy to a bar of 0..60 pixels. Example: 100.0 (0x640000) gives 65536×60>>16 = 60;
// 50.0 gives 32768×60>>16 = 30. Dividing by 100 first keeps the product inside 32 bits.
int32_t MazeEnergyBar(int32_t energy) { return std::clamp(((energy / 100) * 60) >> 16, 0, 60); }

// A negative damage counts as zero; whatever remains below kEnergyGone is rounded down to nothing.
int32_t MazeEnergyAfterHit(int32_t energy, int32_t damage) {
  const int32_t left = energy - std::max(0, damage);
  return left < kEnergyGone ? 0 : left;
}

// A negative slot means the slot could not be allocated; both helpers then do nothing.
void MazePlaySlot(int32_t slot) {
  if (g_soundManager && slot >= 0) g_soundManager->Play(slot, 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, 0);
}

bool MazeSlotPlaying(int32_t slot) { return g_soundManager && slot >= 0 && g_soundManager->IsPlaying(slot); }

// Characters 0, 1, 2, 3 and 5 have their own classes; 4 and any other value get the RADEROZI
// class. Returns null when allocation fails.
MazeCharacter* MakeMazeCharacter(int character, int index) {
  switch (character) {
    case 0: return new (std::nothrow) RizazMazeCharacter(index);
    case 1: return new (std::nothrow) RarezVudaMazeCharacter(index);
    case 2: return new (std::nothrow) BuffMazeCharacter(index);
    case 3: return new (std::nothrow) RazirazoMazeCharacter(index);
    case 5: return new (std::nothrow) ZoviMazeCharacter(index);
    default: return new (std::nothrow) RaderoziMazeCharacter(index);
  }
}

// ---------------------------------------------------------------------------
// Construction and teardown

MazeCharacter::MazeCharacter(int index, int kind)
    : index_(index & 3),
      family_(&MazeFamilyOfKind(kind)),
      player_(&g_mazePlayers[index & 3]),
      runner_(&g_mazeRunners[index & 3]) {
  // The record is indexed by the masked index, so indexes above 3 wrap onto players 0..3.
  const PlayerRecord& rec = g_players[index_];
  MazeHud* hud = g_mazeHud;
  const int32_t units = std::max(0, rec.weaponUnits);
  const int32_t pills = std::clamp(rec.powerPills, 0, 0xFFFF);
  if (hud) {
    hud->weaponUnits[index_] = units;
    hud->powerPills[index_] = uint16_t(pills);
  }
  // The record's energy is clamped to 0..100 before the shift, so a stored energy can never
  // overflow the fixed-point value.
  player_->energy = std::clamp(rec.energy, 0, 100) << 16;
  if (hud) hud->energy[index_] = MazeEnergyBar(player_->energy);
  // damage_[j] is the hit this character deals to player j: its own strength against j's
  // endurance, fixed for the whole event.
  for (int j = 0; j < 4; ++j) damage_[j] = MazeHitDamage(rec.strength, g_players[j].endurance);
  endurance_ = std::clamp(rec.endurance, 0, 100);
  speedStat_ = std::clamp(rec.speed, 0, 100);
  player_->recovery = 0;
  // Computer players get an autopilot; with nothrow it may come back null, in which case Update
  // never calls Think.
  if (!rec.human) {
    autoPilot_.reset(new (std::nothrow) MazeAutoPilot(index_));
    runner_->human = 0;
  } else {
    runner_->human = 1;
  }
  // The weapon is chosen at the start only when there is something to throw.
  itemMode_ = units > 0 ? 1 : (pills > 0 ? 2 : 0);
  // Item modes: 0 fists, 1 weapon (whose icon is the player's own index), 2 pill.
  if (hud) hud->itemIcon[index_] = uint8_t(units > 0 ? index_ : (pills > 0 ? kHudIconPill : kHudIconFists));
  // Sounds load first; LoadColours runs only if both sprite blocks loaded, since it shifts colours
  // inside spriteBlock_.
  LoadSounds();
  const std::string dataDir = ShellDataPath("");
  loaded_ = LoadFaceAndWeapon(dataDir.c_str());
  if (loaded_) loaded_ = LoadColours(dataDir.c_str());
}

// WriteBack runs before anything is freed, so the HUD's units, pills and the energy are still
// valid.
MazeCharacter::~MazeCharacter() {
  WriteBack();
  for (int k = 0; k < ma::kCharacterSounds; ++k) {
    int32_t& slot = g_mazePlayerSounds[index_][k];
    if (g_soundManager && slot >= 0) {
      g_soundManager->Stop(slot);
      g_soundManager->FreeSlot(slot);
    }
    // A knock-out sound id that points at this slot would otherwise survive the slot being freed.
    if (g_mazeTkoSound == slot) g_mazeTkoSound = -1;
    slot = -1;
  }
  // The pose tables point into the blocks: clear them with the blocks.
  player_->spriteBlock = nullptr;
  std::memset(player_->poses, 0, sizeof player_->poses);
  runner_->pose = nullptr;
  RcFree(spriteBlock_);
  MazeSpriteSet& weapon = g_mazeSpriteSets[kSpriteSetFirstWeapon + index_];
  // The shared weapon sprite set is only wiped when it still holds this character's block.
  if (weapon.block == weaponBlock_) std::memset(&weapon, 0, sizeof weapon);
  RcFree(weaponBlock_);
  if (g_mazeHud) g_mazeHud->SetMapIcon(index_, nullptr);
}

// Units and pills come from the HUD only when one exists; energy is turned back from 16.16 into
// 0..100.
void MazeCharacter::WriteBack() const {
  PlayerRecord& rec = g_players[index_];
  if (g_mazeHud) {
    rec.weaponUnits = std::max(0, g_mazeHud->weaponUnits[index_]);
    rec.powerPills = int32_t(g_mazeHud->powerPills[index_]);
  }
  rec.energy = std::clamp(player_->energy >> 16, 0, 100);
}

// A failed allocation leaves the slot at -1, and every play path skips -1; a failed load is only
// reported.
void MazeCharacter::LoadSounds() {
  const int c = family_->character;
  for (int k = 0; k < ma::kCharacterSounds; ++k) {
    int32_t& slot = g_mazePlayerSounds[index_][k];
    slot = g_soundManager ? g_soundManager->AllocSlot() : -1;
    if (slot < 0) continue;
    const char* name = ma::kCharacterSound[c][k];
    const std::string path = ma::SoundInProgramDir(name) ? ShellProgramPath(name) : ShellDataPath(name);
    if (!g_soundManager->LoadWaveFile(slot, path.c_str(), 0, 1, 0))
      DebugPrintf("Cannot load the sound %s.\n", ShownPath(path).c_str());
  }
}

// Returns false, leaving the pose tables partly filled, when either block is missing or holds too
// few poses.
bool MazeCharacter::LoadFaceAndWeapon(const char* dataDir) {
  const int c = family_->character;
  const ma::CharacterPoses& poses = PosesOf(*family_);
  const std::string dir(dataDir);
  RcLoader loader;
  spriteBlock_ = loader.LoadSpriteRle((dir + ma::kCharacterSprite[c]).c_str());
  weaponBlock_ = loader.LoadSpriteRle((dir + ma::kWeaponSprite[c]).c_str());
  if (!spriteBlock_ || !weaponBlock_) return false;
  // The pose tables in the file's order; every table must be there whole.
  const uint8_t** t = player_->poses;
  struct Table {
    int slot, count;
  };
  Table order[9] = {{kStandPoseSlot, poses.stand}, {kWalkPoseSlot, poses.walk},   {kDownPoseSlot, poses.down},
                    {kGetUpPoseSlot, poses.getUp}, {kHitPoseSlot, poses.hit},     {kHit2PoseSlot, poses.hit2},
                    {kThrowPoseSlot, poses.throwing}, {kAttack1PoseSlot, poses.attack1},
                    {kAttack2PoseSlot, poses.attack2}};
  // Some families store the attack-1 poses before the throw poses, so those two tables trade
  // places in the walk order.
  if (poses.attackBeforeThrow) std::swap(order[6], order[7]);
  int first = 0;
  for (const Table& table : order) {
    // A table with count 0 is skipped and takes up no poses. Each table occupies count ×
    // kDirections poses, so with a stand table of 2 poses the walk table starts at pose 2 ×
    // kDirections.
    if (table.count && !RcWalkPoses(spriteBlock_, first, table.count, ma::kDirections, t + table.slot)) {
      DebugPrintf("%s holds too few poses.\n", ShownPath(std::string(dataDir) + ma::kCharacterSprite[c]).c_str());
      return false;
    }
    first += table.count * ma::kDirections;
  }
  // The weapon set is zeroed first so a failure leaves no stale pointers; block is set only after
  // all its poses were found.
  MazeSpriteSet& weapon = g_mazeSpriteSets[kSpriteSetFirstWeapon + index_];
  std::memset(&weapon, 0, sizeof weapon);
  if (!RcWalkPoses(weaponBlock_, 0, ma::kWeaponPoses, ma::kDirections, weapon.poses)) {
    DebugPrintf("%s holds too few poses.\n", ShownPath(std::string(dataDir) + ma::kWeaponSprite[c]).c_str());
    return false;
  }
  weapon.block = weaponBlock_;
  player_->spriteBlock = spriteBlock_;
  return true;
}

// Each player owns kCharacterColours palette entries starting at band; player 2, for example,
// starts at kBandFirst + 2 × kCharacterColours.
bool MazeCharacter::LoadColours(const char* dataDir) {
  const int c = family_->character;
  const std::string dir(dataDir);
  const int band = ma::kBandFirst + ma::kCharacterColours * index_;
  RcLoader loader;
  uint8_t palette[1024] = {};
  bool ok;
  // Round state 1 takes the night palette, 2 the sunset palette; any other state reads the palette
  // stored in the sprite file.
  if (g_mazeRoundState == 1) {
    ok = loader.LoadBmpPalette((dir + ma::kNightPalette[c]).c_str(), palette);
  } else if (g_mazeRoundState == 2) {
    ok = loader.LoadBmpPalette((dir + ma::kSunsetPalette[c]).c_str(), palette);
  } else {
    ok = loader.LoadSecrPalette((dir + ma::kCharacterSprite[c]).c_str(), palette);
  }
  // Without its palette the band keeps a grey ramp: the character still shows.
  if (ok) RcLoader::CopyPaletteRange(palette, g_mazePalette, 1, uint8_t(band), ma::kCharacterColours);
  // The sprite colours are shifted into the band even when no palette loaded, so the character
  // draws with the grey ramp.
  RcLoader::ShiftSpriteColours(1, uint8_t(band), spriteBlock_, uint32_t(PosesOf(*family_).total() * ma::kDirections));
  uint8_t* face = loader.LoadPicture((dir + ma::kFaceFile[c]).c_str(), kHudFaceW, kHudFaceH);
  uint8_t* icon = loader.LoadPicture((dir + ma::kMapIcon[c]).c_str(), kHudMapIconSize, kHudMapIconSize);
  // Only the face and map icon are shifted into the band; the weapon icon keeps its own colours.
  uint8_t* weapon = loader.LoadPicture((dir + ma::kWeaponIcon[c]).c_str(), kHudIconW, kHudIconH);
  if (face) RcLoader::ShiftColours(1, uint8_t(band), face, kHudFaceBytes);
  if (icon) RcLoader::ShiftColours(1, uint8_t(band), icon, kHudMapIconBytes);
  // The HUD takes the three pictures; without a HUD they are freed here.
  if (g_mazeHud) {
    g_mazeHud->SetFace(index_, face);
    g_mazeHud->SetMapIcon(index_, icon);
    g_mazeHud->SetWeaponIcon(index_, weapon);
  } else {
    RcFree(face);
    RcFree(icon);
    RcFree(weapon);
  }
  player_->ready = 1;
  player_->frame = 0;
  player_->action = 0;
  // The family's position in kFamilies, which Hit later uses to pick the victim's reaction column.
  player_->kind = uint32_t(family_ - kFamilies);
  player_->hasKey = 0;
  player_->score = 200;
  runner_->pose = player_->poses[kStandPoseSlot];
  runner_->viewValue = g_floorRowTables[65];
  // Player 1 starts at x 322, every other player at 0.
  runner_->screenX = index_ == 1 ? 322 : 0;
  runner_->flags = kRunnerStartFlags;
  runner_->moveDistance = 0;
  runner_->player = uint16_t(index_);
  runner_->viewIndex = 65;
  runner_->level = 0;
  runner_->viewOffset = -10;
  runner_->colour = uint8_t(band + family_->colourOffset);
  // The collision radius depends on whether one wide view or two split views are drawn.
  runner_->radius = uint16_t(g_mazeSingleView ? family_->radiusSingle : family_->radiusSplit);
  return true;
}

// Turns per-second stats into per-frame steps; a rate of 0 counts as 1. Example at rate 16 with
// speed 80: maxSpeed_ = (320/16)<<16 = 20.0, speedStep_ = 1.25, fixedTurn_ = 25, maxTurnRate_ =
// 100.0 and turnStep_ = 6.25.
void MazeCharacter::SetFrameRate(uint16_t rate) {
  const uint32_t d = std::max<uint32_t>(rate, 1);
  maxSpeed_ = ((uint32_t(speedStat_) + 240) / d) << 16;
  speedStep_ = maxSpeed_ / d;
  fixedTurn_ = int16_t(400 / d);
  maxTurnRate_ = int32_t((1600 / d) << 16);
  turnStep_ = maxTurnRate_ / int32_t(d);
}

// Does nothing if the computer already drives; if no autopilot can be made, the character stays
// human.
void MazeCharacter::TakeOverByComputer() {
  if (runner_->human == 0 && autoPilot_) return;
  if (!autoPilot_) autoPilot_.reset(new (std::nothrow) MazeAutoPilot(index_));
  if (autoPilot_) runner_->human = 0;
}

// Packs item mode, combo count and the select latch into bits 0, 4 and 8, then folds in the speed,
// turn rate and pill start, multiplying by 31 at each step.
uint32_t MazeCharacter::SyncWord() const {
  uint32_t h = uint32_t(itemMode_) | uint32_t(comboCount_) << 4 | uint32_t(selectHeld_) << 8;
  h = h * 31u + speed_;
  h = h * 31u + uint32_t(turnRate_);
  h = h * 31u + pillStartFrame_;
  return h;
}

// ---------------------------------------------------------------------------
// Small steps

void MazeCharacter::PlaySound(int which, bool unlessPlaying) const {
  // The sound plays only when this player's bit is set in g_mazeAudibleMask.
  if (!(g_mazeAudibleMask & (1u << index_))) return;
  const int32_t slot = g_mazePlayerSounds[index_][which];
  if (unlessPlaying && MazeSlotPlaying(slot)) return;
  MazePlaySlot(slot);
}

void MazeCharacter::PlayVictimSound(int victim, int which, bool unlessPlaying) const {
  if (!(g_mazeAudibleMask & (1u << victim))) return;
  const int32_t slot = g_mazePlayerSounds[victim][which];
  if (unlessPlaying && MazeSlotPlaying(slot)) return;
  MazePlaySlot(slot);
}

uint32_t MazeCharacter::Move() {
  // In the single wide view the wide mover is used; both return the hit object in the low 16 bits.
  return g_mazeSingleView ? g_mazeMover.MoveCharacterWide(*runner_) : g_mazeMover.MoveCharacter(*runner_);
}

// Moves along the heading plus 900, wrapped, and then restores moveHeading, so the facing never
// changes.
uint32_t MazeCharacter::MoveBackwards() {
  const uint16_t saved = runner_->moveHeading;
  runner_->moveHeading = uint16_t(Wrap(saved + 900));
  const uint32_t r = Move();
  runner_->moveHeading = saved;
  return r;
}

// Right wins when both turn keys are down; moveHeading follows the new heading.
void MazeCharacter::FixedTurn() {
  const uint8_t* in = g_playerStates[index_];
  if (in[kKeyRight]) {
    runner_->heading = int16_t(Wrap(runner_->heading + fixedTurn_));
  } else if (in[kKeyLeft]) {
    runner_->heading = int16_t(Wrap(runner_->heading - fixedTurn_));
  } else {
    return;
  }
  runner_->moveHeading = uint16_t(runner_->heading);
}

// Reversing direction first drops the rate to zero, so a change of direction starts from a
// standstill. Example at rate 16: four frames of right give 6.25, 12.5, 18.75, 25.0, up to a limit
// of 100.0.
void MazeCharacter::AcceleratedTurn() {
  const uint8_t* in = g_playerStates[index_];
  if (in[kKeyRight]) {
    if (turnRate_ < 0) turnRate_ = 0;
    turnRate_ = std::min(turnRate_ + turnStep_, maxTurnRate_);
  } else if (in[kKeyLeft]) {
    if (turnRate_ > 0) turnRate_ = 0;
    turnRate_ = std::max(turnRate_ - turnStep_, -maxTurnRate_);
  } else {
    turnRate_ = 0;
    return;
  }
  runner_->heading = int16_t(Wrap(runner_->heading + (turnRate_ >> 16)));
  runner_->moveHeading = uint16_t(runner_->heading);
}

// The speed can overshoot maxSpeed_ by less than one step; the pill bonus is added after the
// fraction is dropped.
void MazeCharacter::GrowSpeed() {
  if (speed_ < maxSpeed_) speed_ += speedStep_;
  runner_->moveDistance = int16_t((speed_ >> 16) + uint32_t(pillSpeedBonus_));
}

void MazeCharacter::GainEnergy(int32_t amount) {
  if (player_->energy > kEnergyFull) return;  // tested before the addition
  // Because the test comes first, energy can end above full by at most one amount.
  player_->energy += amount;
  if (g_mazeHud) g_mazeHud->energy[index_] = MazeEnergyBar(player_->energy);
}

// A finished action returns to standing and ready, and drops speed and turn rate.
void MazeCharacter::EndAction() {
  player_->action = 0;
  player_->frame = 0;
  player_->ready = 1;
  runner_->pose = player_->poses[kStandPoseSlot];
  runner_->moveDistance = 0;
  turnRate_ = 0;
}

void MazeCharacter::StartAction(int action, int poseSlot) {
  player_->action = uint16_t(action);
  player_->frame = 0;
  player_->ready = 0;
  runner_->moveDistance = 0;
  runner_->pose = player_->poses[poseSlot];
}

// Two attack-1 blows raise the combo count to 2 and the third press gives attack 2. TakeInput
// resets the count unless Use is pressed again on the first ready frame.
void MazeCharacter::StartAttack() {
  if (comboCount_ == 2) {
    StartAction(3, kAttack2PoseSlot);
    comboCount_ = 0;
  } else {
    StartAction(2, kAttack1PoseSlot);
    ++comboCount_;
  }
}

void MazeCharacter::StartThrow() { StartAction(4, kThrowPoseSlot); }

// After the last unit is thrown: the pill when there is one, else fists.
void MazeCharacter::SelectAfterEmpty() {
  // Without a HUD neither the mode nor the icon changes.
  if (!g_mazeHud) return;
  if (g_mazeHud->powerPills[index_]) {
    itemMode_ = 2;
    g_mazeHud->itemIcon[index_] = kHudIconPill;
  } else {
    itemMode_ = 0;
    g_mazeHud->itemIcon[index_] = kHudIconFists;
  }
}

// ---------------------------------------------------------------------------
// One update

void MazeCharacter::Update() {
  // A held or inactive character is not stepped at all, not even its pill timer.
  if (player_->hold || !(runner_->flags & kRunnerInPlay)) return;
  // The autopilot writes its key states only while the round state is 0.
  if (!runner_->human && autoPilot_ && g_mazeRoundState == 0) autoPilot_->Think();
  MazeHud* hud = g_mazeHud;
  // A pill start of 0 means no pill is running, which is why taking a pill stores at least 1.
  if (pillStartFrame_ && g_mazeFrameCount - pillStartFrame_ >= kPillFrames) {
    pillSpeedBonus_ = 0;
    pillStartFrame_ = 0;
    if (hud) hud->faceCounter[index_] = 255;
  }
  MazeSelectItem(uint16_t(index_), itemMode_);
  const uint8_t* in = g_playerStates[index_];
  // The mode changes when the select key is released after being held, not when it is pressed: 0
  // to weapon, or straight to pill or fists if no units remain; 1 to pill if any, else fists; 2
  // back to fists.
  if (!in[kKeySelect] && selectHeld_ == 1) {
    ++itemMode_;
    if (hud) {
      if (itemMode_ == 1) {
        if (hud->weaponUnits[index_] < 1) {
          itemMode_ = hud->powerPills[index_] ? 2 : 0;
          hud->itemIcon[index_] = uint8_t(itemMode_ == 2 ? kHudIconPill : kHudIconFists);
        } else {
          hud->itemIcon[index_] = uint8_t(index_);
        }
      } else if (itemMode_ == 2 && hud->powerPills[index_]) {
        hud->itemIcon[index_] = kHudIconPill;
      } else {
        itemMode_ = 0;
        hud->itemIcon[index_] = kHudIconFists;
      }
    }
    selectHeld_ = 0;
  }
  if (in[kKeySelect]) selectHeld_ = 1;
  if (player_->ready) {
    TakeInput();
  } else {
    RunAction();
  }
}

void MazeCharacter::TakeInput() {
  const uint8_t* in = g_playerStates[index_];
  MazeHud* hud = g_mazeHud;
  // Use is handled before movement; only the fist attack and the throw return early, a pill still
  // lets the character walk this frame.
  if (in[kKeyUse]) {
    if (itemMode_ == 0) {
      StartAttack();
      return;
    }
    if (itemMode_ == 1) {
      // Nothing to throw: the fists instead (units never go below zero).
      if (hud && hud->weaponUnits[index_] < 1) {
        SelectAfterEmpty();
        if (itemMode_ == 0) StartAttack();
        return;
      }
      StartThrow();
      return;
    }
    // The pill adds the integer part of maxSpeed_ to every move, roughly doubling top speed, and
    // doubles damage until kPillFrames pass.
    if (itemMode_ == 2 && pillStartFrame_ == 0 && hud && hud->powerPills[index_] > 0) {
      MazePlaySlot(g_mazeEventSounds.pill);
      pillSpeedBonus_ = int16_t(maxSpeed_ >> 16);
      pillStartFrame_ = std::max<uint32_t>(g_mazeFrameCount, 1);
      hud->faceCounter[index_] = 0;
      if (--hud->powerPills[index_] == 0) {
        itemMode_ = 0;
        hud->itemIcon[index_] = kHudIconFists;
      }
    }
  }
  // Whether the accelerated turn comes before or after the move is chosen per family.
  if (family_->turnBeforeMove) AcceleratedTurn();
  // Walking forward starts action 1, which Walk continues while the key stays down.
  if (in[kKeyForward]) {
    if (player_->recovery > 0) --player_->recovery;
    player_->ready = 0;
    player_->action = 1;
    player_->frame = 0;
    GrowSpeed();
    runner_->pose = player_->poses[kWalkPoseSlot];
    runner_->wallMargin = 0;
    Move();
    FixedTurn();
  } else if (in[kKeyBack]) {
    if (player_->recovery > 0) --player_->recovery;
    const int start = PosesOf(*family_).walk - 1;
    player_->action = 10;
    player_->frame = uint16_t(start);
    player_->ready = 0;
    GrowSpeed();
    runner_->pose = player_->poses[kWalkPoseSlot + start];
    MoveBackwards();
    FixedTurn();
  } else {
    // A standing character regains 64 × endurance per frame: endurance 50 gives 3200, about 0.05
    // energy.
    GainEnergy(64 * endurance_);
    if (player_->recovery > 0) --player_->recovery;
    speed_ = 0;
    player_->action = 0;
    player_->frame = 0;
    runner_->pose = player_->poses[kStandPoseSlot];
    runner_->moveDistance = 0;
  }
  if (!family_->turnBeforeMove) AcceleratedTurn();
  // Any frame that reaches this point breaks the combo.
  comboCount_ = 0;
}

void MazeCharacter::Walk() {
  const uint8_t* in = g_playerStates[index_];
  // Frames 1..limit each move and regain energy; the step past limit shows the last pose (capped
  // at limit + 1) and sets ready, so TakeInput runs next frame.
  const int limit = PosesOf(*family_).walk - 2;
  if (player_->frame < limit) {
    GainEnergy(2 * endurance_);
    ++player_->frame;
    if (player_->frame == 1) PlaySound(ma::kSoundRun, true);
    GrowSpeed();
    runner_->pose = player_->poses[kWalkPoseSlot + player_->frame];
    Move();
  } else {
    ++player_->frame;
    GrowSpeed();
    // Later steps keep counting the frame, but the pose index is held at the last walk pose.
    runner_->pose = player_->poses[kWalkPoseSlot + std::min<int>(player_->frame, limit + 1)];
    player_->ready = 1;
    Move();
    turnRate_ = 0;
  }
  FixedTurn();
  if (!in[kKeyForward]) {
    speed_ = 0;
    player_->action = 0;
    player_->frame = 0;
    runner_->pose = player_->poses[kStandPoseSlot];
    runner_->moveDistance = 0;
    player_->ready = 1;
  }
  // A family that strikes out of its stride, also in the step it stops.
  if (family_->attacksOutOfWalking && in[kKeyUse]) {
    if (itemMode_ == 0) {
      StartAttack();
    } else if (itemMode_ == 1 && g_mazeHud && g_mazeHud->weaponUnits[index_] > 0) {
      StartThrow();
    }
  }
}

void MazeCharacter::WalkBackwards() {
  const uint8_t* in = g_playerStates[index_];
  const bool classic = family_->turnBeforeMove;  // RADEROZI counts down to 0 itself
  const int runAt = PosesOf(*family_).walk - 2;
  // RADEROZI stops at frame 0 and shows the stand pose; other families stop below frame 2 and show
  // the first walk pose.
  if (classic ? player_->frame == 0 : player_->frame < 2) {
    player_->frame = 0;
    GrowSpeed();
    runner_->pose = player_->poses[classic ? kStandPoseSlot : kWalkPoseSlot];
    player_->ready = 1;
    MoveBackwards();
    turnRate_ = 0;
  } else {
    GrowSpeed();
    --player_->frame;
    if (player_->frame == runAt) PlaySound(ma::kSoundRun, true);
    runner_->pose = player_->poses[kWalkPoseSlot + player_->frame];
    MoveBackwards();
  }
  FixedTurn();
  if (!in[kKeyBack]) {
    speed_ = 0;
    player_->action = 0;
    player_->frame = 0;
    runner_->pose = player_->poses[kStandPoseSlot];
    runner_->moveDistance = 0;
    player_->ready = 1;
  }
}

void MazeCharacter::RunAction() {
  const ma::CharacterPoses& poses = PosesOf(*family_);
  MazeHud* hud = g_mazeHud;
  uint16_t& frame = player_->frame;
  // Actions: 1 walk, 10 walk back, 2 and 3 attacks, 4 throw, 5 and 8 hit reactions, 6 down, 7
  // getting up.
  switch (player_->action) {
    case 1:
      Walk();
      break;
    case 10:
      WalkBackwards();
      break;
    case 2:
      if (frame < poses.attack1 - 1) {
        ++frame;
        runner_->pose = player_->poses[kAttack1PoseSlot + frame];
        if (frame == family_->attack1At) {
          PlaySound(ma::kSoundAttack1);
          // Each attack strikes exactly once, on the family's chosen frame.
          HitProbe(0);
        }
      } else {
        EndAction();
      }
      break;
    case 3:
      if (frame < poses.attack2 - 1) {
        ++frame;
        runner_->pose = player_->poses[kAttack2PoseSlot + frame];
        if (frame == family_->attack2At) {
          PlaySound(ma::kSoundAttack2);
          HitProbe(1);
        }
      } else {
        EndAction();
      }
      break;
    case 4:
      if (frame < poses.throwing - 1) {
        ++frame;
        // The weapon sound marks the throw's last frame; the throw sound and the shot come on the
        // family's throwAt frame.
        if (frame == poses.throwing - 1) PlaySound(ma::kSoundWeapon);
        runner_->pose = player_->poses[kThrowPoseSlot + frame];
        // A throw started with units left uses one; reaching zero switches to the pill or the
        // fists.
        if (frame == family_->throwAt) {
          PlaySound(ma::kSoundThrow);
          if (hud && hud->weaponUnits[index_] > 0) {
            LaunchShot();
            if (--hud->weaponUnits[index_] == 0) SelectAfterEmpty();
          }
        }
      } else {
        EndAction();
      }
      break;
    case 5:
      if (frame < poses.hit - 1) {
        ++frame;
        runner_->pose = player_->poses[kHitPoseSlot + frame];
        if (frame == 1) PlaySound(ma::kSoundReaction1);
        // Some families gather 3 recovery per hit frame, others 20 at the end; recovery reaching
        // 25 lets the next hit knock down.
        if (family_->recoversWhileHit) player_->recovery += 3;
      } else {
        if (!family_->recoversWhileHit) player_->recovery += 20;
        EndAction();
      }
      break;
    case 8:
      if (poses.hit2 && frame < poses.hit2 - 1) {
        ++frame;
        runner_->pose = player_->poses[kHit2PoseSlot + frame];
        if (frame == 1) PlaySound(ma::kSoundReaction2);
      } else {
        player_->recovery += 20;
        EndAction();
      }
      break;
    case 6: {
      const int last = poses.down - 1;
      if (frame < last) {
        ++frame;
        if (frame == family_->downSoundAt) PlaySound(ma::kSoundDown);
        if (frame == last) {
          // The last knock-out is the one a catch of the key silences,
          // whether or not this one could be heard here.
          if ((g_mazeAudibleMask & (1u << index_)) && !MazeSlotPlaying(g_mazeTkoSound))
            MazePlaySlot(g_mazePlayerSounds[index_][ma::kSoundKnockOut]);
          g_mazeTkoSound = g_mazePlayerSounds[index_][ma::kSoundKnockOut];
        }
        runner_->pose = player_->poses[kDownPoseSlot + frame];
        break;
      }
      runner_->wallMargin = 0;
      // Lying down, recovery counts down first; only at 0 does energy return at endurance/100 per
      // frame, e.g. endurance 50 gives 32768, i.e. 0.5.
      if (player_->recovery == 0) {
        GainEnergy((endurance_ << 16) / 100);
      } else if (player_->recovery > 0) {
        --player_->recovery;
      } else {
        player_->recovery = 0;
      }
      // Getting up needs 10.0 energy and no recovery left.
      if (player_->energy >= kEnergyGetUp && player_->recovery == 0) {
        player_->action = 7;
        frame = 0;
        runner_->pose = player_->poses[kGetUpPoseSlot];
      }
      break;
    }
    case 7: {
      const int last = poses.getUp - 1;
      if (frame < last) {
        // RIZAZ steps two frames at a time and shows the odd poses 1, 3,
        // 5, 7: his frame runs one ahead of the pose it shows.
        if (family_->getUpByTwo) {
          // Two frames at a time from 0 reach the odd values, and the pose shown is frame − 1,
          // capped at the last.
          frame = uint16_t(frame + 2);
          runner_->pose = player_->poses[kGetUpPoseSlot + std::min(frame - 1, last)];
        } else {
          ++frame;
          runner_->pose = player_->poses[kGetUpPoseSlot + frame];
        }
      } else {
        EndAction();
      }
      break;
    }
    default:
      break;  // an action without a handler does nothing
  }
}

// ---------------------------------------------------------------------------
// Attacks and shots

void MazeCharacter::HitProbe(int attack) {
  // A short step forward finds what the blow lands on; the blow lands with
  // the attacker at the end of that step (a monster's burst shows there),
  // and then he is back where he stood.
  const int32_t x = runner_->x, y = runner_->y;
  // A fixed step of 6 is used for the probe whatever the character's speed.
  runner_->moveDistance = 6;
  // Targets 0..3 are players and kMazeFirstMonster..kMazeLastMonster are monsters; anything else
  // is ignored.
  const uint32_t target = Move() & 0xFFFF;
  if (target < 4 || (target >= uint32_t(kMazeFirstMonster) && target <= uint32_t(kMazeLastMonster)))
    Hit(int(target), attack);
  // The position is restored but the mover's other side effects are kept.
  runner_->x = x;
  runner_->y = y;
  runner_->moveDistance = 0;
}

void MazeCharacter::LaunchShot() {
  // The shot takes the first free record in kMazeFirstShot up to kMazeLastShot, not including
  // kMazeLastShot; with none free the unit is still used up.
  for (int k = kMazeFirstShot; k < kMazeLastShot; ++k) {
    MazeObjectRecord& o = g_mazeObjects[k];
    if (o.active) continue;
    o.active = 1;
    o.x = runner_->x;
    o.y = runner_->y;
    o.heading = uint16_t(runner_->heading);
    o.range = 800;
    o.step = uint16_t(family_->shotStep);
    o.poseIndex = 0;
    o.state = uint32_t(index_ + kSpriteSetFirstWeapon);
    o.pose = g_mazeSpriteSets[o.state].poses[0];
    o.weapon = player_->kind;
    o.shooter = uint32_t(index_);
    return;
  }
}

void MazeCharacter::HitWithAttack1(int target) { Hit(target, 0); }
void MazeCharacter::HitWithAttack2(int target) { Hit(target, 1); }

namespace {

// The first free explosion record becomes one of `kind` at (x, y).
void Explode(int kind, int32_t x, int32_t y) {
  // Unlike shots, the explosion range includes its last record; with none free nothing shows.
  for (int k = kMazeFirstExplosion; k <= kMazeLastExplosion; ++k) {
    MazeObjectRecord& e = g_mazeObjects[k];
    if (e.active) continue;
    e.active = 1;
    e.x = x;
    e.y = y;
    e.state = uint32_t(kind);
    e.poseIndex = 0;
    e.pose = g_mazeSpriteSets[kind].poses[0];
    return;
  }
}

}  // namespace

void MazeThrowOutKeyMan(int victim);

void MazeCharacter::Hit(int target, int attack) {
  MazeHud* hud = g_mazeHud;
  // For a monster, range counts the hits it has taken: the third turns it to state 2 with pose 9,
  // giving 20 points and 2 weapon units, while earlier hits give 10.
  if (target >= kMazeFirstMonster) {
    MazeObjectRecord& m = g_mazeObjects[target];
    if (m.state != 2) {
      if (++m.range >= 3) {
        m.state = 2;
        m.poseIndex = 9;
        m.pose = g_mazeSpriteSets[kSpriteSetMonster].poses[9];
        player_->score += 20;
        if (hud) hud->weaponUnits[index_] += 2;
      } else {
        player_->score += 10;
      }
    }
    // A monster's burst shows at the attacker's position, which is the probe step, even when the
    // monster is already in state 2.
    Explode(kSpriteSetFirstExplosion + 3, runner_->x, runner_->y);
    return;
  }
  MazePlayerRecord& v = g_mazePlayers[target];
  MazeRunnerRecord& vr = g_mazeRunners[target];
  // A victim who is already down takes nothing: no damage, no points and no explosion.
  if (v.action == 6) return;
  // 50 points move to the attacker; the victim's score stops at 0.
  v.score = std::max(0, v.score - 50);
  player_->score += 50;
  // The reaction comes from this family's table for this attack and the victim's kind, capped at
  // 5.
  const char reaction = family_->victims[attack][std::min<uint32_t>(v.kind, 5)];
  if (reaction != kVictimUntouched) {
    // During a pill the damage is doubled.
    const int32_t damage = pillStartFrame_ ? 2 * damage_[target] : damage_[target];
    v.energy = MazeEnergyAfterHit(v.energy, damage);
    if (hud) hud->energy[target] = MazeEnergyBar(v.energy);
    // For families that need both, attack 1 knocks down only at zero energy and 25 or more
    // recovery; otherwise either condition is enough.
    const bool down = (family_->bothForKnockDown && attack == 0) ? (v.energy == 0 && v.recovery >= 25)
                                                                 : (v.energy == 0 || v.recovery >= 25);
    if (down) {
      // A key carrier who goes down loses the key man before the down action starts.
      if (v.hasKey) MazeThrowOutKeyMan(target);
      v.ready = 0;
      v.action = 6;
      v.frame = 0;
      vr.moveDistance = 0;
      vr.pose = v.poses[kDownPoseSlot];
      PlayVictimSound(target, ma::kSoundDown, false);
    } else {
      // The second reaction needs both the table's choice and a hit-2 pose table for the victim.
      const bool second = reaction == kVictimReacts2 && v.poses[kHit2PoseSlot];
      v.ready = 0;
      v.action = uint16_t(second ? 8 : 5);
      v.frame = 0;
      vr.moveDistance = 0;
      vr.pose = v.poses[second ? kHit2PoseSlot : kHitPoseSlot];
      switch (family_->reactionSoundRule) {
        case 1:
          if (attack == 1 && second) PlayVictimSound(target, ma::kSoundReaction2, false);
          else PlayVictimSound(target, ma::kSoundReaction1, true);
          break;
        case 2:
          if (attack == 0) PlayVictimSound(target, ma::kSoundReaction1, true);
          else PlayVictimSound(target, ma::kSoundReaction2, false);
          break;
        default:
          PlayVictimSound(target, attack == 0 ? ma::kSoundReaction1 : ma::kSoundReaction2, false);
          break;
      }
    }
    // The victim is held and turned to the attacker's move heading plus 900, wrapped, so it faces
    // back along the blow.
    v.hold = 1;
    vr.heading = int16_t(Wrap(runner_->moveHeading + 900));
    vr.moveHeading = uint16_t(vr.heading);
  }
  // The explosion kind follows the attack and appears at the victim, even when the reaction was
  // untouched.
  Explode(kSpriteSetFirstExplosion + attack, vr.x, vr.y);
}
