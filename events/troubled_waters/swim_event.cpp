/*
 * Runs the swimming race as an event screen. The constructor loads sounds and pictures, lays out
 * the maze, pumps, decorations and creatures, waits for the players, builds the swimmers from the
 * agreed records, then draws a first picture and fades it in. EventFrame drives the title steps
 * until the state becomes the race; from then on RaceStep updates swimmers, finishers, creatures,
 * weapons and animations, posts a sync check and redraws, and a return of 1 ends the event. The
 * actors share world_ with this screen, which owns them, while the face-panel pointer and the
 * wobble's phase and step live in file globals.
 */
#include "events/troubled_waters/swim_event.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/debug.h"
#include "base/paths.h"
#include "base/player_records.h"
#include "base/random.h"
#include "base/stopwatch.h"
#include "base/string.h"
#include "events/troubled_waters/swim_actors.h"
#include "events/troubled_waters/swim_data.h"
#include "events/troubled_waters/swim_rules.h"
#include "events/troubled_waters/swimmer.h"
#include "events/troubled_waters/troubled_waters_data.h"
#include "graphics/bitmap_font.h"
#include "graphics/clipper.h"
#include "graphics/display.h"
#include "graphics/fade.h"
#include "graphics/palette.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "graphics/transition.h"
#include "screen/config.h"
#include "screen/event_assets.h"
#include "screen/event_records.h"
#include "screen/face_panel.h"
#include "screen/game_screen_services.h"
#include "screen/options_menu.h"
#include "shell/screen_factory.h"
#include "sound/sound.h"

namespace sa = swimassets;

namespace swim {

namespace {

// One frame lasts 66 ms, and sound lengths are turned into counts of such frames, so every machine
// waits the same number of frames.
constexpr EventFrameSpec kFrame{.periodMs = 66, .feedStreams = true};
// The constructor fades in over 8 steps, and the destructor fades out over 64.
constexpr int kFadeInSteps = 8;
constexpr int kFadeOutSteps = 64;
// Output record: byte 0 this machine is done with the title, byte 1 its
// title has faded out.
constexpr TitleBytes kTitle{.done = 0, .ready = 1};
// Passed to AgreeOnLeavers in play mode 2, so the leavers this machine has seen travel in its
// exchanged record.
constexpr int kOutGone = 2;       // output byte: the players this machine knows to have left
// introBox_ is made with this area's width and height, and the transition steps the box onto the
// back surface inside it.
constexpr ClipRect kIntroArea{170, 50, 300, 300};
// The views take the top 400 rows, and the status picture is blitted at row 400, 80 rows high.
constexpr int kViewHeight = 400;
// DrawView clamps its index into the wobble table to 0..499.
constexpr int kWobbleSize = 500;

// The running event, for the face panel's callback; cleared with the screen.
SwimEvent* g_swimEvent = nullptr;
// The background's wobble: its phase and step carry over from one race to
// the next; the amplitude is fixed.
int32_t g_wobblePhase = 0;
// Its sign flips at the ends of the phase range 0..100, so the phase bounces between them.
int32_t g_wobbleStep = 2;
// With an amplitude of 2, the table holds 0..4, and DrawView divides by 6 - 2 = 4 to pick an
// entry.
constexpr int32_t kWobbleAmplitude = 2;
// Filled by FillWobble in each constructor and read only by DrawView.
int32_t g_swimWobble[kWobbleSize];

// The wobble moves on once for every view drawn.
void StepWobble(int views) {
  // Two views move the phase twice per frame, so split screen wobbles twice as fast.
  for (int v = 0; v < views; ++v) {
    // The flip happens before the step. From phase 98 with step 2, the phase reaches 100; on the
    // next step the step becomes -2 and the phase goes back to 98.
    if ((g_wobblePhase >= 100 && g_wobbleStep > 0) || (g_wobblePhase <= 0 && g_wobbleStep < 0)) g_wobbleStep = -g_wobbleStep;
    g_wobblePhase += g_wobbleStep;
  }
}

// sin takes whole radians, so neighbouring entries jump about rather than form a smooth wave.
// Entry 0 gives (0+1)*2+0.5 = 2.5, truncated to 2; entry 1 gives (0.841+1)*2+0.5 ≈ 4.18, truncated
// to 4.
void FillWobble() {
  for (int i = 0; i < kWobbleSize; ++i)
    g_swimWobble[i] = static_cast<int32_t>((std::sin(static_cast<double>(i)) + 1.0) * kWobbleAmplitude + 0.5);
}

}  // namespace

// The face panel's callback, set once the swimmers exist. It answers 5 when no event is running or
// the player has no swimmer.
int SwimmerFaceMood(int player) {
  const SwimEvent* ev = g_swimEvent;
  const Swimmer* s = ev ? ev->GetSwimmer(player) : nullptr;
  return s ? s->Mood() : 5;
}

// ---------------------------------------------------------------------------
// Construction

Sprite* SwimEvent::LoadSprite(const char* relative, bool programDir, uint32_t flags) {
  // programDir chooses the program's folder over the data folder for the relative path.
  return LoadSpriteOrNull((programDir ? ShellProgramPath(relative) : ShellDataPath(relative)).c_str(), flags);
}

void SwimEvent::LoadSounds() {
  // Each event sound fills its own slot in world_.sound, indexed by the table's order.
  for (int i = 0; i < kEventSoundCount; ++i) {
    const sa::SwimFile& f = sa::kEventSoundFiles[i];
    const std::string path = EventFilePath(f);
    // The waits for the announcer and the cheer come from the files, so that
    // every machine waits as long, with or without a sound device.
    if (i == kSndAnnouncer) announcerLength_ = WaveFileFrames(path, kFrame.periodMs);
    if (i == kSndCheer) cheerLength_ = WaveFileFrames(path, kFrame.periodMs);
    // Loaded after the length is read, so a missing sound device still leaves the frame counts
    // set.
    world_.sound[i] = LoadEventSound(path, 1);
  }
}

// Counts the slots the sound manager reports as loaded, from the event's slots and each swimmer's;
// negative slots are skipped, and there is no count without a manager.
int SwimEvent::LoadedSoundCount() const {
  int n = 0;
  if (!g_soundManager) return 0;
  for (int s : world_.sound) n += (s >= 0 && g_soundManager->IsLoaded(s)) ? 1 : 0;
  for (const auto& sw : swimmers_)
    if (sw)
      for (int s : sw->sound) n += (s >= 0 && g_soundManager->IsLoaded(s)) ? 1 : 0;
  return n;
}

void SwimEvent::LoadPictures() {
  // A loaded picture always has a palette (its own, or the display's).
  statusPicture_ = LoadPictureOrNull(ShellDataPath(sa::kStatusPicture).c_str());
  // palette_ is set only here. Without a status picture that has a palette, it stays as it was,
  // and every later palette step checks it first.
  if (statusPicture_ && statusPicture_->GetPalette()) {
    palette_ = CreateDisplayPalette(kDisplayPaletteCaps, statusPicture_->GetPalette()->Entries());
    statusPicture_->SetPalette(palette_);
  } else {
    DeleteAndClear(statusPicture_);
  }
  pumpSprite_ = LoadSprite(sa::kPumpSprite);
  sharkSprite_ = LoadSprite(sa::kSharkSprite);
  jellySprite_ = LoadSprite(sa::kJellySprite);
  eelSprite_ = LoadSprite(sa::kEelSprite);
  fishes_ = LoadSprite(sa::kFishesSprite);
  decorationSprite_ = LoadSprite(sa::kDecorationSprite);
  weedSprite_ = LoadSprite(sa::kWeedSprite);
  flagSprite_ = LoadSprite(sa::kFlagSprite);
  tiles_ = LoadSprite(sa::kTileSprite);
  flagIcon_ = LoadPictureOrNull(ShellDataPath(sa::kFlagIcon).c_str());
  // The background strip is read row by row: it must be a whole raw frame.
  if (tiles_ && (tiles_->FrameCount() < sa::kTileBackgroundFrame || !tiles_->GetFrameSurface(sa::kTileBackgroundFrame))) {
    DebugPrintf("The tile picture %s has no background strip.\n", ShownPath(sa::kTileSprite).c_str());
  }
}

// Ordering matters here: the course is laid out before creatures are placed, and swimmers are made
// only after WaitForPlayers, from records every machine shares.
SwimEvent::SwimEvent() : EventScreen(kFrame) {
  g_swimEvent = this;
  world_.maze = &maze_;
  // Play mode 1 splits the screen into two 320-wide views; every other mode has one 640-wide view.
  world_.views = g_playMode == 1 ? 2 : 1;
  world_.viewWidth = g_playMode == 1 ? 320 : 640;
  world_.halfViewWidth = world_.viewWidth / 2;
  // The & 3 keeps each view's player index within the four swimmers.
  world_.localPlayer[0] = g_localPlayers[0] & 3;
  world_.localPlayer[1] = g_localPlayers[1] & 3;
  world_.target = ShellBackSurface();
  recordLabel_ = GetStringTextOr(1003, "WR:");
  timeLabel_ = GetStringTextOr(1004, "TIME:");
  ShowLoadingScreen(0, ShellVideoPath(sa::kLoadingPicture).c_str());
  LoadSounds();
  SetLoadingProgress(10, 0);
  LoadPictures();
  SetLoadingProgress(20, 0);

  // The maze, its objects and the route: every draw in the same order on
  // every machine.
  CourseSprites cs;
  // Kinds start at 1, matching the sprite's frame numbers. The table's width is kept unless the
  // sprite has that frame; the frame's width is taken as an absolute value.
  for (int k = 1; k <= kDecorationKinds; ++k) {
    cs.decorationWidth[k] = sa::kDecorationW[k];
    if (decorationSprite_ && k <= decorationSprite_->FrameCount())
      if (const BitmapInfoHeader* info = decorationSprite_->GetFrameInfo(k)) cs.decorationWidth[k] = std::abs(info->width);
  }
  // Zero pump frames when the pump sprite failed to load.
  cs.pumpFrames = pumpSprite_ ? pumpSprite_->FrameCount() : 0;
  course_ = LayOutCourse(maze_, cs);
  // pumps_ owns each pump, and world_.pumps holds the same pointers for the actors and the draw
  // loops.
  for (const PumpPlace& p : course_.pumps) {
    pumps_.push_back(std::make_unique<AirPump>(&world_, pumpSprite_, p.x, p.y, p.frame));
    world_.pumps.push_back(pumps_.back().get());
  }
  // Decorations are drawn last placed first.
  for (auto it = course_.decorations.rbegin(); it != course_.decorations.rend(); ++it)
    decorations_.push_back(std::make_unique<SwimMazeObject>(&world_, it->kind >= kWeedFirstKind ? weedSprite_ : decorationSprite_,
                                                            it->x, it->y, it->kind));
  // Creatures are placed after the course, since PlaceCreature reads maze_ as laid out.
  SetLoadingProgress(40, 0);
  MakeCreatures();

  stars_ = LoadSprite(sa::kStarSprite);
  icons_ = LoadSprite(sa::kIconsSprite);
  smallFaces_ = LoadSprite(sa::kSmallFaces, true, 0x28);
  for (Sprite* s : {stars_, icons_, smallFaces_})
    if (s && palette_) s->MatchPalette(palette_, 2, 250, 1, 0);
  // The world only borrows the star sprite; the destructor deletes it with the other sprites.
  world_.stars = stars_;
  // The map starts as a square of colour 1, keyed when drawn. DrawMap paints the cells a swimmer
  // has been near in 255 and never clears them, so the map keeps all it has seen.
  map_ = new (std::nothrow) DDSurface(kMapSize, kMapSize, 4);
  if (map_ && map_->HasSurface()) {
    map_->FillRect(0, 0, kMapSize, kMapSize, 1);
    if (palette_) map_->SetPalette(palette_);
    map_->SetColorKey(8, 1, 1);
  }
  SetLoadingProgress(90, 0);
  // The flag's start frame is random within its frame count. Its height comes from the exit row:
  // row 5 gives 100*5+120 = 620.
  flag_ = std::make_unique<SwimFlag>(&world_, flagSprite_, RandomStartFrame(flagSprite_ ? flagSprite_->FrameCount() : 0));
  flag_->y = 100 * course_.exitRow + 120;

  intro_ = LoadSprite(sa::kIntroSprite, false, 1);
  introBox_ = new (std::nothrow) DDSurface(kIntroArea.width, kIntroArea.height, 4);
  if (introBox_ && introBox_->HasSurface()) {
    if (palette_) introBox_->SetPalette(palette_);
    // The transition exists only if the box and the back surface do, and TitleStep steps it only
    // then.
    if (ShellBackSurface()) transition_ = new (std::nothrow) BitmapTransition(ShellBackSurface(), &kIntroArea, nullptr, introBox_, 1);
  }
  if (g_timers) {
    timer_ = g_timers->Allocate();
    g_timers->Restart(timer_);
  }
  FillWobble();
  strip_ = new (std::nothrow) DDSurface(sa::kBackgroundW, sa::kBackgroundH, 4);

  clockFont_ = new (std::nothrow) BitmapFont(32, 96, 20, 0, 700, 0, 0, 0, 1, nullptr);
  if (clockFont_) {
    clockFont_->SetInkColour(0, 255, 0);
    if (palette_ && clockFont_->IsValid()) clockFont_->GetSprite()->MatchPalette(palette_, 2, 253, 1, 0);
  }
  // The record text of event 5, the number this screen is registered under.
  recordText_ = GetEventRecordText(5);
  // Both labels are cut to kStatusLabelSize characters before being passed to the status bars.
  energyLabel_ = GetStringTextOr(1000, "ENERGY").substr(0, kStatusLabelSize);
  airLabel_ = GetStringTextOr(1040, "AIR").substr(0, kStatusLabelSize);
  SetLoadingProgress(100, 0);
  EndLoadingScreen();

  // If a player quits here, the constructor stops. started_ is then never set to 1, so the
  // destructor neither ranks players nor fades out.
  quit_ = WaitForPlayers();
  if (quit_) return;
  // The records are now the same on every machine: the swimmers are made
  // from them.
  world_.persons = 0;
  // Bit i of persons is set for each human player i; computer swimmers are players whose bit is
  // clear.
  for (int i = 0; i < 4; ++i)
    if (g_players[i].human) world_.persons |= static_cast<uint8_t>(1u << i);
  MakeSwimmers();
  CreateOptionsMenu(palette_);
  // Each player starts unplaced and not finished. The swimmer's air loss, refill and speed step
  // are set after it is made, from the player's endurance and speed, with a fixed refill of 140.
  for (int i = 0; i < 4; ++i) {
    PlayerRecord& p = g_players[i];
    p.place = -1;
    p.result = kNotFinished;
    if (Swimmer* s = world_.swimmers[i]) {
      s->airLoss = AirLossFor(p.endurance);
      s->refill = 140;
      s->speedStep = SpeedStepFor(p.speed);
    }
  }
  // Bar 0 is energy out of 100, and bar 1 is air out of kFullAir.
  const int maxima[2] = {100, kFullAir};
  const char* labels[2] = {energyLabel_.c_str(), airLabel_.c_str()};
  SetupStatusBars(statusPicture_, 2, maxima, labels, 120, 128);
  SetStatusItemsShown(true);
  if (g_facePanel) g_facePanel->SetMode(SwimmerFaceMood);
  started_ = 1;

  // The first picture, then the fade-in.
  DDSurface* back = ShellBackSurface();
  // The clipper covers the whole 640x480 screen; the world switches it between the views and the
  // screen while drawing.
  ClipRect screen{0, 0, 640, 480};
  clipper_ = CreateRectClipper(&screen);
  world_.clipper = clipper_;
  if (back && clipper_) back->SetClipper(clipper_);
  UpdateCameras();
  if (back) {
    // The top 40 rows are cleared to colour 0 before the first picture.
    back->FillRect(0, 0, 640, 40, 0);
    if (statusPicture_) back->Blt(0, 400, 640, 80, statusPicture_, 0, 0);
    DrawViews();
    flag_->Draw();
    world_.ClipToScreen();
    DrawStatus();
    DrawItems();
    // When the primary and back surfaces differ, the first picture is copied across so the fade-in
    // shows it.
    DDSurface* primary = ShellPrimarySurface();
    if (primary && primary != back) primary->Blt(0, 0, 640, 480, back, 0, 0);
  }
  if (palette_) FadePalette(palette_, kFadeInSteps, 1);
  // The first EventFrame then runs the title, starting with the announcer.
  state_ = kAnnounce;
}

// Makes kCreaturesPerKind sharks, then jellyfish, then eels, in that fixed order. creatures_ owns
// them, and each kind's world table holds the same pointers by index.
void SwimEvent::MakeCreatures() {
  struct Kind {
    int kind;
    Sprite* sprite;
    SeaCreature** table;
  };
  const Kind kinds[3] = {{kShark, sharkSprite_, world_.sharks}, {kJelly, jellySprite_, world_.jellies}, {kEel, eelSprite_, world_.eels}};
  for (const Kind& k : kinds)
    for (int i = 0; i < kCreaturesPerKind; ++i) {
      const CreaturePlace p = PlaceCreature(maze_);
      creatures_.push_back(std::make_unique<SeaCreature>(k.kind, &world_, k.sprite, p.x, p.y));
      k.table[i] = creatures_.back().get();
    }
}

void SwimEvent::MakeSwimmers() {
  for (int i = 0; i < 4; ++i) {
    // Clamping keeps any stored character inside the asset tables.
    const int ch = std::clamp(g_players[i].character, 0, sa::kCharacters - 1);
    swimmerSprites_[i] = LoadSprite(sa::kSwimmerSprite[ch]);
    weaponSprites_[i] = LoadSprite(sa::kWeaponSprite[ch]);
    world_.weaponSprite[i] = weaponSprites_[i];
    SwimmerData data;
    std::string why;
    const std::string dataPath = ShellDataPath(sa::kSwimmerData[ch]);
    // On failure, LoadSwimmerData has already put the default layout in data, so the swimmer is
    // still built.
    if (!LoadSwimmerData(dataPath.c_str(), &data, &why)) {
      DebugPrintf("Swimmer data %s: %s; the standard layout is used.\n", ShownPath(dataPath).c_str(), why.c_str());
    } else if (swimmerSprites_[i] && !CheckSwimmerFrames(data, swimmerSprites_[i]->FrameCount(), &why)) {
      // Played as it is: a frame the sheet lacks is simply not drawn.
      DebugPrintf("Swimmer data %s: %s; those frames show nothing.\n", ShownPath(dataPath).c_str(), why.c_str());
    }
    // The swimmer uses the data as loaded, even when the frame check above failed.
    swimmers_[i] = std::make_unique<Swimmer>(i, &world_, swimmerSprites_[i], data);
    Swimmer* s = swimmers_[i].get();
    world_.swimmers[i] = s;
    // Moves the swimmer down by the course's start offset, relative to where its constructor put
    // it.
    s->PlaceAt(s->x, s->y + course_.startOffset);
    // snprintf cuts any longer path to 63 characters and a terminator.
    char path[64];
    for (int k = 0; k < sa::kSwimmerSounds; ++k) {
      // Sounds before kFirstVoiceSound use the character's sound prefix; the rest use its voice
      // prefix.
      const char* prefix = k < sa::kFirstVoiceSound ? sa::kSoundPrefix[ch] : sa::kVoicePrefix[ch];
      std::snprintf(path, sizeof path, sa::kSwimmerSoundPattern[k], prefix);
      // The table's order: reaction, throw, breath, weapon, air 1..3, shark 1..2, finish.
      static const int kSlotOf[sa::kSwimmerSounds] = {kSndReaction, kSndThrow, kSndBreath, kSndWeapon, kVoiceAir1,
                                                      kVoiceAir2, kVoiceAir3, kVoiceShark1, kVoiceShark2, kVoiceFinish};
      const std::string full = ShellDataPath(path);
      // The finish voice's length in frames, used by RaceStep to hold the end until it has played.
      if (kSlotOf[k] == kVoiceFinish) finishVoiceLength_[i] = WaveFileFrames(full, kFrame.periodMs);
      s->sound[kSlotOf[k]] = LoadEventSound(full, 1);
    }
    if (palette_ && swimmerSprites_[i]) {
      // Each player gets its own run of kSwimmerColours entries; player 2 starts at
      // kSwimmerColoursFirst + 2*kSwimmerColours. The colours of the sprite's frame 1 are copied
      // there, and the sprite is mapped onto that run.
      const int first = sa::kSwimmerColoursFirst + sa::kSwimmerColours * i;
      if (DDPalette* own = swimmerSprites_[i]->GetFramePalette(1))
        palette_->CopyRange(first, sa::kSwimmerColours, sa::kSwimmerColoursFirst, own);
      swimmerSprites_[i]->MatchPalette(palette_, first, sa::kSwimmerColours, 1, 0);
    }
    if (palette_ && weaponSprites_[i]) weaponSprites_[i]->MatchPalette(palette_, 2, 250, 1, 0);
  }
}

// ---------------------------------------------------------------------------
// Destruction

SwimEvent::~SwimEvent() {
  // Runs only when the constructor finished, so the players' places reflect where the race stood.
  if (started_) RankPlayers();
  // Clears the face panel's callback and the global only when they still point at this event.
  if (g_facePanel && g_swimEvent == this) g_facePanel->SetMode(nullptr);
  if (g_swimEvent == this) g_swimEvent = nullptr;
  if (started_ && palette_) FadePalette(palette_, kFadeOutSteps, 0);
  // Weapons still flying, then the actors.
  for (SwimWeapon*& w : world_.weapons) {
    SwimWeapon* p = w;
    delete p;  // clears its slot
    w = nullptr;
  }
  // Unloads and frees a sound slot, then marks it -1 so it is not freed twice.
  auto freeSlot = [](int32_t& slot) {
    if (g_soundManager && slot >= 0) {
      g_soundManager->Unload(slot);
      g_soundManager->FreeSlot(slot);
    }
    slot = -1;
  };
  // The swimmers' sound slots are freed before the swimmers themselves are destroyed.
  for (auto& s : swimmers_)
    if (s)
      for (int32_t& slot : s->sound) freeSlot(slot);
  for (int32_t& slot : world_.sound) freeSlot(slot);
  for (auto& s : swimmers_) s.reset();
  creatures_.clear();
  pumps_.clear();
  decorations_.clear();
  flag_.reset();
  DDSurface* back = ShellBackSurface();
  // Detaches the clipper only if the back surface still uses it, then releases it.
  if (back && clipper_ && back->GetClipper() == clipper_) back->SetClipper(nullptr);
  if (clipper_) clipper_->Release();
  clipper_ = nullptr;
  DeleteAndClear(transition_);
  DeleteAndClear(clockFont_);
  // These sprites are owned as raw pointers by this screen; swimmer and weapon sprites are cleared
  // in the loop below.
  for (Sprite* s : {pumpSprite_, sharkSprite_, jellySprite_, eelSprite_, fishes_, decorationSprite_, weedSprite_,
                    flagSprite_, tiles_, stars_, icons_, smallFaces_, intro_})
    delete s;
  for (int i = 0; i < 4; ++i) {
    DeleteAndClear(swimmerSprites_[i]);
    DeleteAndClear(weaponSprites_[i]);
  }
  DeleteAndClear(flagIcon_);
  DeleteAndClear(map_);
  DeleteAndClear(introBox_);
  DeleteAndClear(strip_);
  DeleteAndClear(statusPicture_);
  if (palette_) ReleasePalette(palette_);
  palette_ = nullptr;
  if (g_timers && timer_ >= 0) g_timers->Release(timer_);
}

// A missing swimmer ranks with x and air of 0. RankSwimmers decides the order, and its places are
// copied into the player records.
void SwimEvent::RankPlayers() {
  int32_t x[4], air[4], place[4];
  for (int i = 0; i < 4; ++i) {
    const Swimmer* s = world_.swimmers[i];
    x[i] = s ? s->x : 0;
    air[i] = s ? s->air : 0;
  }
  RankSwimmers(x, air, place);
  for (int i = 0; i < 4; ++i) g_players[i].place = place[i];
}

// ---------------------------------------------------------------------------
// A frame

int SwimEvent::EventFrame() {
  // Machines hear of a player leaving at different frames: the computer
  // takes his swimmer over from the frame whose exchanged records first say
  // so, the same frame on every machine.
  if (g_playMode == 2) world_.persons = AgreeOnLeavers(kOutGone, world_.persons);
  // TitleFrame receives state_ and runs until the state becomes kRace; from then on each frame is
  // a race step.
  if (state_ != kRace) {
    TitleFrame(state_, kTitle, world_.localPlayer, world_.views);
  } else if (RaceStep()) {
    return EndEvent();
  }
  // Only a 1 from the local input is passed on; every other value becomes 0.
  return ReadLocalInput() == 1 ? 1 : 0;
}

void SwimEvent::TitleBegin() {
  // Keeps the announcer's slot for the title code, then plays it.
  titleAnnouncer_ = world_.sound[kSndAnnouncer];
  world_.PlayEvent(kSndAnnouncer);
  // Low memory or no intro sprite shows a single frame.
  introFrames_ = (g_lowMemory || !intro_) ? 1 : intro_->FrameCount();
}

void SwimEvent::TitleEnd() {
  DeleteAndClear(transition_);
  DeleteAndClear(introBox_);
  DeleteAndClear(intro_);
}

// The level moves by 8 per step within 0..64, so a full fade in or out takes 8 steps. The level is
// returned so the caller can tell when the fade has finished.
int SwimEvent::TitleStep(int direction) {
  ShellFlip();
  UpdateCameras();
  DrawViews();
  DrawStatus();
  if (introBox_ && transition_) {
    introBox_->FillRect(0, 0, kIntroArea.width, kIntroArea.height, 1);
    if (intro_) intro_->DrawFrame(introFrame_, introBox_, 0, 0);
    transition_->Step(static_cast<unsigned>(introLevel_));
  }
  // The sea behind the title wobbles as in the race.
  StepWobble(world_.views);
  introLevel_ = std::clamp(introLevel_ + 8 * direction, 0, 64);
  // Cycles the intro frame through 1..introFrames_.
  if (++introFrame_ > introFrames_) introFrame_ = 1;
  // Play starts at the race's first frame, however long the title ran.
  world_.raceFrame = 1;
  return introLevel_;
}

// The title leaves raceFrame at 1. The first race step makes it 2 and does not flip, so flipping
// starts at frame 3.
int SwimEvent::RaceStep() {
  ++world_.raceFrame;
  if (world_.raceFrame > 2) ShellFlip();
  for (Swimmer* s : world_.swimmers)
    if (s) s->Update();

  // Finishers, in player order: their time is the clock of the last frame.
  // Without a person in the race the computer swimmers race for the places
  // (it would otherwise end before anyone swam).
  bool humansDone = true, anyHuman = false;
  // Finishers are handled in player order, so two swimmers crossing in the same frame take places
  // by index.
  for (int i = 0; i < 4; ++i) {
    Swimmer* s = world_.swimmers[i];
    if (!s) continue;
    PlayerRecord& p = g_players[i];
    anyHuman = anyHuman || world_.IsPerson(i);
    if (world_.IsPerson(i) && s->x < kFinishX) humansDone = false;
    if (s->x >= kFinishX && p.place < 0) {
      // Timed from the previous frame and capped at kNotFinished.
      p.result = std::min(RaceSeconds(world_.raceFrame - 1), kNotFinished);
      world_.PlayEvent(kSndCheer);
      world_.Play(s->sound[kVoiceFinish]);
      p.place = placesGiven_++;
      // The race ends only once the cheer and the voice have had their time
      // (a count of frames, the same on every machine).
      endFrame_ = std::max(endFrame_, world_.raceFrame + std::max(cheerLength_, finishVoiceLength_[i]));
    }
  }
  // The race ends when every person has finished, three places are given or time is up, and the
  // finish sounds have run out. Time up ends it at once. Example: a person finishes at frame 500
  // with a 30-frame cheer and a 45-frame voice, so endFrame_ becomes 545 and the race ends there
  // if all persons are done.
  const bool timeUp = RaceSeconds(world_.raceFrame) >= kTimeLimitSeconds;
  if (((anyHuman && humansDone) || placesGiven_ >= 3 || timeUp) && (world_.raceFrame >= endFrame_ || timeUp)) return 1;

  // The creatures, the weapons, the flag and the animations.
  for (SeaCreature** table : {world_.sharks, world_.jellies, world_.eels})
    for (int i = 0; i < kCreaturesPerKind; ++i)
      if (table[i]) {
        // Update, then Animate, once per race frame, as SeaCreature requires.
        table[i]->Update();
        table[i]->Animate();
      }
  // Cleared before the weapons update, since each weapon adds its sight during Update for this
  // frame's drawing.
  world_.weaponSights.clear();
  // A weapon may delete itself and clear its slot during Update, so each slot is read afresh.
  for (int i = 0; i < kWeaponSlots; ++i)
    if (SwimWeapon* w = world_.weapons[i]) w->Update();
  for (AirPump* p : world_.pumps) p->Animate();
  if (flag_) flag_->Update();
  // The fish move on every other frame and wrap back to 1 past the last frame, or past 1 when
  // there is no sprite.
  if ((world_.raceFrame & 1) == 0 && ++fishFrame_ > (fishes_ ? fishes_->FrameCount() : 1)) fishFrame_ = 1;
  // The weed phase runs 1..12, moving every fourth frame.
  if (world_.raceFrame % 4 == 0 && ++weedPhase_ > 12) weedPhase_ = 1;
  // Each weed's frame is ((phase-1)+(first-1)+(first-1)/3)%12+1. With phase 1 and first frame 7,
  // that is (0+6+2)%12+1 = 9.
  for (auto& d : decorations_)
    if (d->IsWeed()) d->frame = ((weedPhase_ - 1) + (d->firstFrame - 1) + (d->firstFrame - 1) / 3) % 12 + 1;
  StepWobble(world_.views);

  // What every machine must agree on: the swimmers' places, air and energy,
  // the creatures and the generator.
  uint32_t check = static_cast<uint32_t>(LastRandomValue()) ^ (uint32_t(world_.persons) << 24);
  for (int i = 0; i < 4; ++i)
    if (const Swimmer* s = world_.swimmers[i])
      check ^= (uint32_t(s->x) * 31u + uint32_t(s->y)) ^ (uint32_t(s->air) << 3) ^ (uint32_t(g_players[i].energy) << 20);
  for (const auto& c : creatures_) check = check * 7u + (uint32_t(c->x) ^ (uint32_t(c->y) << 8));
  SetSyncCheck(static_cast<int32_t>(check));

  // Cameras follow the swimmers only after all movement, so the drawing matches the final
  // positions.
  UpdateCameras();
  DrawRace();
  return 0;
}

// Centres each view on its local swimmer: 200 rows down of the 400, and half the view across. With
// a 640-wide view, a swimmer at x 1000 gives a camera x of 680.
void SwimEvent::UpdateCameras() {
  for (int v = 0; v < world_.views; ++v) {
    const Swimmer* s = world_.swimmers[world_.localPlayer[v]];
    if (!s) continue;
    world_.cameraX[v] = s->x - world_.halfViewWidth;
    world_.cameraY[v] = s->y - 200;
  }
}

// ---------------------------------------------------------------------------
// Drawing: reads the state, never changes it

void SwimEvent::DrawRace() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  DrawViews();
  if (flag_) flag_->Draw();
  for (auto& d : decorations_)
    if (!d->IsWeed()) d->Draw();
  for (AirPump* p : world_.pumps) p->Draw();
  for (Swimmer* s : world_.swimmers)
    if (s) s->Draw();
  for (const auto& c : creatures_) c->Draw();
  world_.DrawWeapons();
  for (auto& d : decorations_)
    if (d->IsWeed()) d->Draw();
  // Back to whole-screen clipping before the divider bar and the panels, which lie outside the
  // views.
  world_.ClipToScreen();
  // The bar between two views, over whatever swam to a view's edge.
  if (world_.views > 1) back->FillRect(319, 0, 3, kViewHeight, 0);
  DrawStatus();
  DrawItems();
  DrawMap(world_.localPlayer[0]);
  if (world_.views > 1) DrawMap(world_.localPlayer[1]);
  DrawClock();
}

// In split screen, each view is clipped to its half, and the second is drawn from x = viewWidth.
// The 3-pixel bar at 319..321 covers their join.
void SwimEvent::DrawViews() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  if (world_.views > 1) world_.ClipToView(0);
  DrawView(0, world_.cameraX[0], world_.cameraY[0]);
  if (world_.views > 1) {
    world_.ClipToView(1);
    DrawView(world_.viewWidth, world_.cameraX[1], world_.cameraY[1]);
    world_.ClipToScreen();
    back->FillRect(319, 0, 3, kViewHeight, 0);
  }
}

// Draws one view's background, fish and maze tiles for the camera at (cx, cy), placing the view's
// left edge at ox.
void SwimEvent::DrawView(int ox, int32_t cx, int32_t cy) {
  DDSurface* back = ShellBackSurface();
  const int32_t w = world_.viewWidth;
  // The wobbling background strip: each row turned left by the wobble, the
  // rows taken from the 400-row picture around and around as the view sinks.
  DDSurface* bg = tiles_ ? tiles_->GetFrameSurface(sa::kTileBackgroundFrame) : nullptr;
  if (bg && strip_ && strip_->HasSurface() && bg->GetWidth() > 0 && bg->GetHeight() > 0) {
    uint8_t *src = nullptr, *dst = nullptr;
    int srcPitch = 0, dstPitch = 0;
    if (bg->Lock(&src, &srcPitch) == 0) {
      if (strip_->Lock(&dst, &dstPitch) == 0) {
        const int bw = std::min(bg->GetWidth(), sa::kBackgroundW), bh = bg->GetHeight();
        for (int j = 0; j < sa::kBackgroundH; ++j) {
          // Every four steps of phase plus row move one entry down the table. Phase 40 at row 20
          // reads entry (40+20)/4 = 15.
          const int shift = g_swimWobble[std::clamp((g_wobblePhase + j) / (6 - kWobbleAmplitude), 0, kWobbleSize - 1)];
          const int s = std::clamp(shift, 0, bw);
          const uint8_t* in = src + static_cast<ptrdiff_t>(BackgroundRow(cy, j, bh)) * srcPitch;
          uint8_t* out = dst + static_cast<ptrdiff_t>(j) * dstPitch;
          // The two copies turn each row left by s pixels, wrapping the cut-off part to the right
          // end.
          std::memcpy(out, in + s, static_cast<size_t>(bw - s));
          std::memcpy(out + (bw - s), in, static_cast<size_t>(s));
        }
        strip_->Unlock();
      }
      bg->Unlock();
    }
    // The strip scrolls at a tenth of the camera's speed and stays fixed when the camera is left
    // of 0. With cx 2350, xo is 235%100 = 35: the first piece is 65 columns from strip column 35,
    // then whole 100-column copies follow.
    const int xo = cx < 0 ? 0 : (cx / 10) % 100;
    back->Blt(ox, 0, 100 - xo, kViewHeight, strip_, xo, 0);
    for (int x = ox + 100 - xo; x < ox + w; x += 100) back->Blt(x, 0, 100, kViewHeight, strip_, 0, 0);
  } else {
    // With no strip to draw, the view is filled with colour 6.
    back->FillRect(ox, 0, w, kViewHeight, 6);
  }
  // The fish appear only from the second race frame; the title keeps raceFrame at 1.
  if (world_.raceFrame > 1 && fishes_) fishes_->DrawFrame(fishFrame_, back, ox, 0);
  if (!tiles_) return;
  // Rounds down for negative cameras: cx -50 gives column 0 - 1 = -1.
  const int firstCol = cx / 100 - (cx < 0 ? 1 : 0), firstRow = cy / 100 - (cy < 0 ? 1 : 0);
  const int lastCol = (cx + w) / 100, lastRow = (cy + kViewHeight) / 100;
  DDSurface* rock = tiles_->GetFrameSurface(1);
  for (int r = std::max(firstRow, 0); r <= std::min(lastRow, kMazeSize - 1); ++r)
    for (int c = firstCol; c <= std::min(lastCol, kMazeSize - 1); ++c) {
      const int sx = ox + 100 * c - cx, sy = 100 * r - cy;
      const uint8_t v = maze_.At(r, c);
      // Columns at or left of 0 are drawn as rock. Cell values 1..20 use tile frame v+1, and other
      // values draw nothing.
      if (c <= 0 || v == kRock) {
        if (rock) back->Blt(sx, sy, 100, 100, rock, 0, 0);
      } else if (v <= 20) {
        tiles_->DrawFrame(v + 1, back, sx, sy);
      }
    }
  // The start and foot tiles sit at world x 0, so they are drawn only while the camera is left of
  // 320.
  if (cx < 320) {
    tiles_->DrawFrame(sa::kTileStartFrame, back, ox - cx, course_.startOffset - cy);
    tiles_->DrawFrame(sa::kTileFootFrame, back, ox - cx, course_.startOffset - cy + 400);
  }
}

// Negative air shows as 0, and a star marks a swimmer whose pill time is still running.
void SwimEvent::DrawStatus() {
  int energy[4], air[4], stars[4];
  for (int i = 0; i < 4; ++i) {
    const Swimmer* s = world_.swimmers[i];
    energy[i] = g_players[i].energy;
    air[i] = s ? std::max(0, s->air) : 0;
    stars[i] = (s && s->pillTime > 0) ? 1 : 0;
  }
  DrawStatusBars(statusPicture_, 0, energy, stars);
  DrawStatusBars(statusPicture_, 1, air, nullptr);
}

// Each player has a 160-pixel slot. Fire mode 0 shows the weapon icon and its units; any other
// mode shows the pill icon and the pill count.
void SwimEvent::DrawItems() {
  DDSurface* back = ShellBackSurface();
  for (int i = 0; i < 4; ++i) {
    const Swimmer* s = world_.swimmers[i];
    if (!s || !back) continue;
    char n[16];
    if (s->fireMode == 0) {
      if (weaponSprites_[i]) weaponSprites_[i]->DrawFrame(sa::kWeaponIconFrame, back, 90 + 160 * i, 456);
      std::snprintf(n, sizeof n, "%d", g_players[i].weaponUnits);
      DrawStatusText(115 + 160 * i, 461, n);
    } else {
      if (icons_) icons_->DrawFrame(1, back, 90 + 160 * i, 456);
      std::snprintf(n, sizeof n, "%d", g_players[i].powerPills);
      DrawStatusText(115 + 160 * i, 456, n);
    }
  }
}

void SwimEvent::DrawMap(int player) {
  DDSurface* back = ShellBackSurface();
  const Swimmer* me = world_.swimmers[player & 3];
  if (!back || !me || !map_ || !map_->HasSurface()) return;
  const ScreenBox box = MapArea(world_.views);
  if (OptionsMenu* menu = GetOptionsMenu()) menu->TileRect(back, box.x, box.y, box.width, box.height);
  // The cells around the swimmer join the map, which keeps all it has seen.
  const int c0 = std::max(0, (me->x - 320) / 100), r0 = std::max(0, (me->y - 200) / 100);
  for (int c = c0; c < std::min(c0 + 7, 99); ++c)
    for (int r = r0; r < std::min(r0 + 5, 99); ++r) {
      const int x = 2 * c, y = 2 * r;
      auto f = [&](int rx, int ry, int rw, int rh) { map_->FillRect(rx, ry, rw, rh, 255); };
      // Only these cell values leave marks on the map, as the short lines each case fills; every
      // other value leaves the map as it is.
      switch (maze_.At(r, c)) {
        case 1: f(x, y + 1, 2, 1); break;
        case 2: f(x - 2, y + 1, 2, 1); f(x - 1, y + 1, 1, 2); break;
        case 3: f(x - 1, y, 1, 2); break;
        case 4: f(x - 1, y - 2, 1, 2); f(x - 2, y - 1, 2, 1); break;
        case 5: f(x, y - 1, 2, 1); break;
        case 6: f(x + 1, y - 2, 1, 2); f(x + 1, y - 1, 2, 1); break;
        case 7: f(x + 1, y, 1, 2); break;
        case 8: f(x + 1, y + 1, 2, 1); f(x + 1, y + 1, 1, 2); break;
        case 9: f(x, y + 3, 3, 1); f(x + 3, y - 1, 1, 5); break;
        case 13: f(x - 3, y + 3, 5, 1); f(x - 3, y - 1, 1, 5); break;
        case 16: f(x - 1, y - 3, 5, 1); f(x + 3, y - 3, 1, 5); break;
        case 20: f(x - 3, y - 3, 5, 1); f(x - 3, y - 3, 1, 5); break;
        default: break;
      }
    }
  back->BltKeyed(box.x, box.y, box.width, box.height, map_, 0, 0);
  if (smallFaces_)
    for (int i = 0; i < 4; ++i)
      if (const Swimmer* s = world_.swimmers[i])
        smallFaces_->DrawFrame(std::clamp(g_players[i].character, 0, 5) + 1, back, (s->x + 25) / 50 + box.x - 10,
                               (s->y + 25) / 50 + box.y - 10);
  // The flag's fixed x of 9900 maps to (9900+25)/50 - 10 = 188.
  if (flagIcon_ && flag_) back->BltKeyed(box.x + 188, (flag_->y + 25) / 50 + box.y - 10, 20, 15, flagIcon_, 0, 0);
}

// Draws the record row and the time row in a 180x40 panel: labels left at 450, values
// right-aligned to 620. The font's flags are left at 0.
void SwimEvent::DrawClock() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  if (OptionsMenu* menu = GetOptionsMenu()) menu->TileRect(back, 445, 355, 180, 40);
  else back->FillRect(445, 355, 180, 40, 0);
  // Falls back to the shared screen font when the clock font failed.
  BitmapFont* font = clockFont_ && clockFont_->IsValid() ? clockFont_ : g_screenText;
  if (!font) return;
  const std::string time = ClockText(RaceSeconds(world_.raceFrame));
  font->SetFlags(0);
  font->DrawText(back, 450, 355, recordLabel_.c_str());
  font->SetFlags(kFontAlignRight);
  font->DrawText(back, 620, 355, recordText_.c_str());
  font->SetFlags(0);
  font->DrawText(back, 450, 375, timeLabel_.c_str());
  font->SetFlags(kFontAlignRight);
  font->DrawText(back, 620, 375, time.c_str());
  font->SetFlags(0);
}

int32_t SwimWobblePhase() { return g_wobblePhase; }

// The addresses and sizes of the event pointer and the wobble's phase and step. The wobble table
// is not listed, since each constructor refills it.
std::vector<std::pair<void*, size_t>> SwimInstanceGlobals() {
  return {
      {&g_swimEvent, sizeof g_swimEvent},
      {&g_wobblePhase, sizeof g_wobblePhase},
      {&g_wobbleStep, sizeof g_wobbleStep},
  };
}

}  // namespace swim

void RegisterTroubledWatersEvent() {
  // Event 5 creates a new SwimEvent each time it is started.
  RegisterEventScreen(5, [] { return static_cast<GameScreen*>(new swim::SwimEvent()); });
}
