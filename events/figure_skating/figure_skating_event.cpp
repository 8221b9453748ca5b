/*
 * Runs the figure-skating event screen from loading to results. The constructor loads sounds, then
 * the status picture that supplies the palette, then each player's sprites in its own palette
 * band, and only then the four skaters, which take their sprites from the event. After every
 * machine is ready, EventFrame steps through announcer, title dissolving in, title dissolving out
 * and waiting for all machines, then runs play frames. Each play frame updates the actors, hashes
 * the shared state for the sync check, reads input and draws every view and panel. The destructor
 * ranks the skaters into the player records before freeing anything.
 */
#include "events/figure_skating/figure_skating_event.h"

#include <algorithm>
#include <new>
#include <string>

#include "base/debug.h"
#include "base/paths.h"
#include "base/player_records.h"
#include "base/random.h"
#include "base/stopwatch.h"
#include "base/string.h"
#include "events/figure_skating/figure_skating_data.h"
#include "events/figure_skating/skating_rules.h"
#include "graphics/bitmap_font.h"
#include "graphics/clipper.h"
#include "graphics/display.h"
#include "graphics/fade.h"
#include "graphics/palette.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "graphics/tile_picture.h"
#include "graphics/transition.h"
#include "graphics/transition_core.h"
#include "platform/keyboard.h"
#include "screen/config.h"
#include "screen/event_assets.h"
#include "screen/event_records.h"
#include "screen/face_panel.h"
#include "screen/game_screen_services.h"
#include "screen/options_menu.h"
#include "shell/screen_factory.h"
#include "sound/sound.h"

using namespace skaterules;
namespace sa = skateassets;

// Set first thing in the constructor; GetSkaterStatus, which the face panel calls, reaches the
// skaters only through this pointer.
FigureSkatingEvent* g_skatingEvent = nullptr;
// Seconds shown on the clock panel: reset to kEventSeconds on construction, then set from
// SecondsLeft(playFrame_) on each play frame.
int32_t g_skatingClock = kEventSeconds;
// Frames in the title animation, never below 1; introFrame_ cycles from 1 up to this value.
int32_t g_skatingIntroFrames = 1;

namespace {

// The rink views fill rows 0 to 399; the status band and clock panel are drawn below and beside
// them.
constexpr int kViewHeight = 400;
// Output record: byte 0 asks every machine to end the intro, byte 1 says
// this machine's intro has gone.
constexpr int kOutEndIntro = 0;
constexpr int kOutIntroGone = 1;
// Where the title dissolves onto the back surface: left 170, top 50, 300 by 300; introBox_ is made
// the same size.
constexpr ClipRect kIntroArea{170, 50, 300, 300};

Sprite* LoadSprite(const std::string& path, uint32_t flags) { return LoadSpriteOrNull(path.c_str(), flags); }

// The face of player i in the status band.
int GetSkaterStatus(int player) {
  FigureSkatingEvent* ev = g_skatingEvent;
  Skater* s = ev ? ev->SkaterOf(player) : nullptr;
  // With no event or no skater in that slot the panel gets face 5, and the skater is not touched.
  if (!s) return 5;
  // The mood is worked out from a copy of the skater's score, speed, state and energy; only
  // shownScore is written back.
  MoodInput in;
  in.score = s->score;
  in.shownScore = s->shownScore;
  in.speedMultiplier = s->speedMultiplier;
  in.state = s->state;
  in.energy = s->Energy();
  in.maxEnergy = s->maxEnergy;
  // The face panel's own memory of the score it has smiled about.
  if (s->score > s->shownScore) s->shownScore = s->score;
  return SkaterMood(in);
}

// which & 1 picks the first or second local player entry, and the clamp keeps the slot a valid
// skater index: which 2 reads entry 0, and a stored 7 becomes 3.
int LocalSlot(int which) { return std::clamp(g_localPlayers[which & 1], 0, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

FigureSkatingEvent::FigureSkatingEvent() : EventScreen({.periodMs = kFramePeriodMs}) {
  // Assigned before any loading so that the face callback and anything else reading the global
  // finds this event.
  g_skatingEvent = this;
  g_skatingClock = kEventSeconds;
  // Throws away characters typed before the event so that none reaches its input.
  while (ReadTypedChar() != 0) {
  }
  // Labels come from the string table by number, with these texts when an entry is absent.
  pointsLabel_ = GetStringTextOr(1002, " POINTS");
  recordLabel_ = GetStringTextOr(1003, "WR:");
  bestLabel_ = GetStringTextOr(1001, "BEST:");
  energyLabel_ = GetStringTextOr(1000, "ENERGY");
  timeLabel_ = "Time:";
  ShowLoadingScreen(0, ShellVideoPath(sa::kLoadingPicture).c_str());
  musicPlaying_ = 0;

  // Order matters: LoadPictures creates palette_, which PrepareSkaterPictures matches sprites
  // against, and CreateSkaters needs those sprites loaded.
  LoadSounds();
  SetLoadingProgress(10, 0);
  LoadPictures();
  PrepareSkaterPictures();
  // Without the timer service timer_ keeps its initial value; the destructor releases it only when
  // it is not negative.
  if (g_timers) {
    timer_ = g_timers->Allocate();
    g_timers->Restart(timer_);
  }
  playFrame_ = 0;
  introFrame_ = 1;
  introLevel_ = 0;
  SetLoadingProgress(90, 0);

  // Each Skater constructor takes its sprite from this event, so the skaters come after
  // PrepareSkaterPictures.
  CreateSkaters();
  intro_ = LoadSprite(ShellDataPath(sa::kIntroSprite), 1);
  // backdrop_ keeps a copy of the first rink picture, which the title and wait states blit as
  // their background.
  backdrop_ = new (std::nothrow) DDSurface(640, 480, 0);
  font_ = new (std::nothrow) BitmapFont(32, 96, 20, 0, 700, 0, 0, 0, 1, nullptr);
  if (font_) {
    font_->SetInkColour(0, 248, 0);
    if (palette_) font_->GetSprite()->MatchPalette(palette_, 0, 256, 1, 0);
  }
  recordText_ = GetEventRecordText(6);
  // introBox_ receives each title frame and transition_ blends it onto the back surface inside
  // kIntroArea; the transition is made only when the box has a surface and a back surface exists,
  // and IntroFrame checks both.
  introBox_ = new (std::nothrow) DDSurface(kIntroArea.width, kIntroArea.height, 0);
  if (introBox_ && palette_) introBox_->SetPalette(palette_);
  if (introBox_ && introBox_->HasSurface() && ShellBackSurface())
    transition_ = new (std::nothrow)
        BitmapTransition(ShellBackSurface(), &kIntroArea, nullptr, introBox_, kTransitionSkipKeyed);
  ClipRect view{0, 0, 640, kViewHeight};
  // One clipper serves every view; DrawView sets its rectangle to the view being drawn before use.
  clipper_ = CreateRectClipper(&view);
  for (PlayerRecord& p : g_players) p.result = 0;
  SetLoadingProgress(100, 0);
  EndLoadingScreen();

  // When the wait for players fails, quit_ is set and the options menu, the fade in and the fade
  // out in the destructor are all skipped.
  quit_ = WaitForPlayers() != 0 ? 1 : 0;
  if (quit_) return;
  // The records are the same on every machine from here on; so are the
  // random numbers, and the skaters' first targets are drawn again from them.
  if (g_playMode == 2) SeedRandom(static_cast<uint32_t>(g_localPlayers[2]));
  for (int i = 0; i < 4; ++i)
    if (Skater* s = SkaterOf(i)) s->NewWanderTarget();

  CreateOptionsMenu(palette_);
  for (int i = 0; i < 4; ++i) {
    g_players[i].result = 0;
    // The player record's speed replaces the top speed read from the skater data file.
    if (Skater* s = SkaterOf(i)) s->topSpeed = TopSpeedFromPlayerSpeed(g_players[i].speed);
  }
  // Two rows of status bars: row 0 holds the energy bars with maximum 100 and the energy label,
  // row 1 the scores DrawStatus passes; each player's bars take that player's palette band.
  const int maxima[2] = {100, 0};
  const char* labels[2] = {energyLabel_.c_str(), ""};
  SetupStatusBars(statusPicture_, 2, maxima, labels, sa::kPlayerBandFirst, 4 * sa::kPlayerBandSize);
  SetStatusItemsShown(true);
  // The face panel asks GetSkaterStatus for each face from here until the destructor clears the
  // mode.
  if (g_facePanel) g_facePanel->SetMode(GetSkaterStatus);
  // Draws the opening picture and copies it into backdrop_ before the palette fades in.
  FirstPicture();
  PlayEventSound(kSkSndCrowd);
  if (palette_) FadePalette(palette_, kEventFadeSteps, 1);
  // EventFrame starts from the announcer state on its first call.
  eventState_ = kSkEvAnnouncer;
}

void FigureSkatingEvent::LoadSounds() {
  // The table order must match the kSkSnd numbers, since sounds_[i] is loaded from files[i].
  const sa::SkateFile* files[kSkSndCount] = {&sa::kSkatingSound, &sa::kCheerSound, &sa::kBooSound,
                                             &sa::kCrowdSound,   &sa::kBeepSound,  &sa::kAnnouncerSound,
                                             &sa::kPillSound};
  // The announcer's length in play frames, from its file: every machine
  // counts the same frames, whether or not it can load or play the sound.
  announcerFrames_ = WaveFileFrames(EventFilePath(sa::kAnnouncerSound), kFramePeriodMs);
  // With no sound manager nothing is allocated; every later use of sounds_ first checks
  // g_soundManager.
  if (!g_soundManager) return;
  for (int i = 0; i < kSkSndCount; ++i) {
    sounds_[i] = g_soundManager->AllocSlot();
    // A slot that cannot be allocated stays negative, and PlayEventSound and the destructor skip
    // negative slots.
    if (sounds_[i] < 0) continue;
    const std::string path = EventFilePath(*files[i]);
    // A file that fails to load is only reported; its slot stays allocated and is freed in the
    // destructor.
    if (!g_soundManager->LoadWaveFile(sounds_[i], path.c_str(), 0, 1, 0))
      DebugPrintf("Cannot load the sound %s.\n", ShownPath(path).c_str());
  }
}

void FigureSkatingEvent::LoadPictures() {
  // The status picture's own colours become the display palette shared by the rink, sprites and
  // font.
  statusPicture_ = new (std::nothrow) DDSurface(ShellDataPath(sa::kStatusPicture).c_str());
  if (statusPicture_ && statusPicture_->HasSurface() && statusPicture_->GetPalette()) {
    palette_ = CreateDisplayPalette(kDisplayPaletteCaps, statusPicture_->GetPalette()->Entries());
  } else {
    DebugPrintf("Cannot load the picture %s.\n", ShownPath(sa::kStatusPicture).c_str());
    // The event still plays on a plain grey ramp.
    PaletteEntry ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    palette_ = CreateDisplayPalette(kDisplayPaletteCaps, ramp);
  }
  if (palette_) {
    // One palette entry is set to pure green after the picture's colours have been copied.
    PaletteEntry green{0, 250, 0, 0};
    palette_->SetEntries(sa::kTextGreen, 1, &green);
    if (statusPicture_ && statusPicture_->HasSurface()) statusPicture_->SetPalette(palette_);
  }
  SetLoadingProgress(20, 0);
  rink_ = new (std::nothrow) TileMapPicture(ShellDataPath(sa::kRinkPicture).c_str());
  if (rink_ && !rink_->IsLoaded()) DebugPrintf("Cannot load the rink %s (%u).\n", ShownPath(sa::kRinkPicture).c_str(), rink_->GetError());
  if (rink_ && palette_) {
    RgbQuad quads[256];
    PaletteEntriesToRgbQuads(palette_->Entries(), quads, 256);
    // The rink's colours are remapped against the finished display palette so that it draws with
    // the same indices as everything else.
    rink_->RemapColours(quads, 2, sa::kTextGreen - 1);
  }
  SetLoadingProgress(30, 0);
}

void FigureSkatingEvent::PrepareSkaterPictures() {
  for (int i = 0; i < 4; ++i) {
    // An out-of-range character is clamped into the asset tables rather than rejected.
    const int c = std::clamp(g_players[i].character, 0, sa::kCharacters - 1);
    // Each player owns kPlayerBandSize palette entries: player 2's band starts at kPlayerBandFirst
    // plus twice the band size.
    const int band = sa::kPlayerBandFirst + sa::kPlayerBandSize * i;
    sprites_[i] = LoadSprite(ShellDataPath(sa::kSkaterSprite[c]), kSpriteLoadAll);
    sprites_[4 + i] = LoadSprite(ShellDataPath(sa::kWeaponSprite[c]), kSpriteLoadAll);
    if (palette_ && sprites_[i]) {
      // The skater sprite's own palette from frame 1 is copied into the player's band first, then
      // the skater and weapon sprites are both matched to that band so they share its colours.
      if (DDPalette* own = sprites_[i]->GetFramePalette(1)) palette_->CopyRange(band, sa::kPlayerBandSize, 2, own);
      sprites_[i]->MatchPalette(palette_, band, sa::kPlayerBandSize, 1, 0);
    }
    if (palette_ && sprites_[4 + i]) sprites_[4 + i]->MatchPalette(palette_, band, sa::kPlayerBandSize, 1, 0);
    // Progress moves 40, 50, 60, 70 over the four players.
    SetLoadingProgress(40 + 10 * i, 0);
  }
  fence_ = LoadSprite(ShellDataPath(sa::kFenceSprite), kSpriteLoadAll);
  if (fence_ && palette_) fence_->MatchPalette(palette_, 2, 254, 0, 0);
  warning_ = LoadSprite(ShellDataPath(sa::kWarningSprite), kSpriteLoadAll);
  star_ = LoadSprite(ShellDataPath(sa::kStarSprite), kSpriteLoadAll);
  if (warning_ && palette_) warning_->MatchPalette(palette_, 2, 250, 1, 0);
  if (star_ && palette_) star_->MatchPalette(palette_, 2, 250, 1, 0);
  SetLoadingProgress(80, 0);
  icons_ = LoadSprite(ShellDataPath(sa::kIconsSprite), kSpriteLoadAll);
  if (icons_ && palette_) icons_->MatchPalette(palette_, 2, 32, 1, 0);
}

void FigureSkatingEvent::CreateSkaters() {
  // Always the four contestants, one per player record, whatever the
  // session holds.
  for (int i = 0; i < 4; ++i) actors_[i] = new (std::nothrow) Skater(this, i);
}

Skater* FigureSkatingEvent::SkaterOf(int player) const {
  // Only slots 0 to 3 can hold skaters; later table slots hold weapons.
  if (player < 0 || player > 3) return nullptr;
  SkatingActor* a = actors_[player];
  // A slot holding anything but a skater gives null, as does an empty one.
  return (a && a->IsSkater()) ? static_cast<Skater*>(a) : nullptr;
}

void FigureSkatingEvent::FirstPicture() {
  DDSurface* back = ShellBackSurface();
  // Where the skaters stand before anything moves; no skater takes input
  // before the first exchange.
  for (int i = 0; i < 4; ++i)
    if (Skater* s = SkaterOf(i)) s->UpdateScreenPosition();
  const Skater* own = SkaterOf(LocalSlot(0));
  for (auto& c : camera_) {
    // Both cameras centre the first local skater: 320 is half the screen width and 200 half the
    // view height, so a skater at screen 500, 300 puts the camera at 180, 100.
    c[0] = own ? own->screenX - 320 : 0;
    c[1] = own ? own->screenY - 200 : 0;
  }
  if (!back) return;
  if (clipper_) back->SetClipper(clipper_);
  // The rink is drawn 40 rows above the camera position, as DrawView does, so the first picture
  // matches the first play frame.
  if (rink_) rink_->Draw(back, 0, 0, 640, kViewHeight, camera_[0][0], camera_[0][1] - 40);
  if (fence_) fence_->DrawFrame(1, back, 358 - camera_[0][0], 345 - camera_[0][1]);
  back->SetClipper(nullptr);
  if (statusPicture_) back->Blt(0, kStatusBandTop, 640, 480 - kStatusBandTop, statusPicture_, 0, 0);
  int energy[4];
  for (int i = 0; i < 4; ++i) energy[i] = g_players[i].energy;
  DrawStatusBars(statusPicture_, 0, energy, nullptr);
  // The finished back surface is saved as the title's background.
  if (backdrop_ && backdrop_->HasSurface()) backdrop_->Blt(0, 0, 640, 480, back, 0, 0);
  DDSurface* primary = ShellPrimarySurface();
  // The picture is copied to the primary surface only when it is a separate surface.
  if (primary && primary != back) primary->Blt(0, 0, 640, 480, back, 0, 0);
}

// ---------------------------------------------------------------------------
// Destruction: the places and points first, then everything loaded.

FigureSkatingEvent::~FigureSkatingEvent() {
  // Ranking reads the skaters and the player records, so it must run before the actors are deleted
  // below.
  RankSkaters();
  if (g_facePanel) g_facePanel->SetMode(nullptr);
  DeleteAndClear(font_);
  if (g_soundManager) {
    for (int i = 0; i < kSkSndCount; ++i)
      if (sounds_[i] >= 0) g_soundManager->Stop(sounds_[i]);
    for (int32_t& s : sounds_) {
      if (s >= 0) g_soundManager->FreeSlot(s);
      s = -1;
    }
  }
  // The fade out runs only after a game that actually started.
  if (!quit_ && palette_) FadePalette(palette_, kEventFadeSteps, 0);
  DDSurface* back = ShellBackSurface();
  // The clipper is taken off the back surface before it is released, and only when it is still the
  // one attached.
  if (back && clipper_ && back->GetClipper() == clipper_) back->SetClipper(nullptr);
  if (clipper_) clipper_->Release();
  clipper_ = nullptr;
  FreeIntro();
  DeleteAndClear(statusPicture_);
  DeleteAndClear(rink_);
  DeleteAndClear(warning_);
  DeleteAndClear(star_);
  DeleteAndClear(fence_);
  DeleteAndClear(icons_);
  // Deletes the skaters and any weapons still in their slots.
  for (SkatingActor*& a : actors_) DeleteAndClear(a);
  for (Sprite*& s : sprites_) DeleteAndClear(s);
  if (palette_) ReleasePalette(palette_);
  palette_ = nullptr;
  if (g_timers && timer_ >= 0) g_timers->Release(timer_);
}

void FigureSkatingEvent::FreeIntro() {
  DeleteAndClear(transition_);
  DeleteAndClear(intro_);
  DeleteAndClear(introBox_);
  DeleteAndClear(backdrop_);
}

void FigureSkatingEvent::RankSkaters() {
  // place starts as the identity; RankByScore fills it from the scores and the energy percentages.
  int score[4] = {}, percent[4] = {}, place[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    const Skater* s = SkaterOf(i);
    score[i] = s ? s->score : 0;
    percent[i] = s ? EnergyPercent(g_players[i].energy, s->maxEnergy) : 0;
    // The raw score is stored as each player's result.
    g_players[i].result = score[i];
  }
  RankByScore(score, percent, place);
  for (int i = 0; i < 4; ++i) g_players[i].place = place[i];
}

// ---------------------------------------------------------------------------
// Sounds

void FigureSkatingEvent::PlayEventSound(int sound) const {
  // Out-of-range sound numbers, a missing manager and unallocated slots are all ignored.
  if (sound < 0 || sound >= kSkSndCount || !g_soundManager || sounds_[sound] < 0) return;
  // Only the crowd sound passes the final flag set.
  g_soundManager->Play(sounds_[sound], 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, sound == kSkSndCrowd);
}

void FigureSkatingEvent::PlaySoundIfSkatersQuiet(int slot) const {
  if (!g_soundManager || slot < 0) return;
  // Nothing is played while any skater's special sound is still playing, so a landing sound never
  // overlaps one.
  for (int i = 0; i < 4; ++i)
    if (const Skater* s = SkaterOf(i))
      for (int k = 0; k < sa::kSpecialSounds; ++k)
        if (s->SpecialSlot(k) >= 0 && g_soundManager->IsPlaying(s->SpecialSlot(k))) return;
  g_soundManager->Play(slot, 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, 0);
}

// The crowd sound starts again whenever the screen becomes active.
void FigureSkatingEvent::OnActivate() { PlayEventSound(kSkSndCrowd); }

int FigureSkatingEvent::LoadedSoundCount() const {
  int n = 0;
  for (int s : sounds_)
    if (g_soundManager && s >= 0 && g_soundManager->IsLoaded(s)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// A frame

int FigureSkatingEvent::EventFrame() {
  switch (eventState_) {
    case kSkEvAnnouncer:
      PlayEventSound(kSkSndAnnouncer);
      // Low memory or a missing title sprite reduces the title to a single frame.
      g_skatingIntroFrames = (g_lowMemory || !intro_) ? 1 : std::max<int>(1, intro_->FrameCount());
      introFramesRun_ = 0;
      eventState_ = kSkEvIntroIn;
      // The first title frame is drawn in the same call that starts the announcer.
      [[fallthrough]];
    case kSkEvIntroIn:
      IntroFrame();
      // The dissolve level rises 8 a frame up to kEventFadeSteps: 0, 8, 16, 24 after three frames.
      introLevel_ = std::min(kEventFadeSteps, introLevel_ + 8);
      if (++introFrame_ > g_skatingIntroFrames) introFrame_ = 1;
      playFrame_ = 1;
      ++introFramesRun_;
      // Byte 0 set by any machine ends the title everywhere, so all machines leave this state on
      // the same exchange.
      if (AnyPlayerByteIs(kOutEndIntro, 1)) {
        if (g_soundManager && sounds_[kSkSndAnnouncer] >= 0) g_soundManager->Stop(sounds_[kSkSndAnnouncer]);
        eventState_ = kSkEvIntroOut;
      } else if (AnyLocalAction() || introFramesRun_ >= announcerFrames_) {
        // The announcer's words are over (or there were none): the title
        // goes, however far it has dissolved in.
        PutOutByte(kOutEndIntro, 1);
        // Input is reset so that the key that ended the title does not carry into play.
        ShellResetInput();
      }
      ReadLocalInput();
      return 0;
    case kSkEvIntroOut:
      IntroFrame();
      // The title dissolves back out 8 levels a frame; byte 1 is sent only once it reaches 0.
      introLevel_ = std::max(0, introLevel_ - 8);
      if (++introFrame_ > g_skatingIntroFrames) introFrame_ = 1;
      playFrame_ = 1;
      if (introLevel_ == 0) {
        PutOutByte(kOutIntroGone, 1);
        eventState_ = kSkEvWait;
      }
      ReadLocalInput();
      return 0;
    case kSkEvWait: {
      ShellFlip();
      DDSurface* back = ShellBackSurface();
      if (back && backdrop_) back->Blt(0, 0, 640, 480, backdrop_, 0, 0);
      // The title is freed and the announcer unloaded only after every machine reports its title
      // gone.
      if (AllPlayersByteAre(kOutIntroGone, 1)) {
        FreeIntro();
        if (g_soundManager && sounds_[kSkSndAnnouncer] >= 0) g_soundManager->Unload(sounds_[kSkSndAnnouncer]);
        eventState_ = kSkEvPlay;
      }
      ReadLocalInput();
      return 0;
    }
    default:
      return PlayFrameStep();
  }
}

bool FigureSkatingEvent::AnyLocalAction() const {
  // In play mode 1 two local players share this machine, so a press by either counts.
  return AnyLocalPlayerPressed(g_playMode == 1 ? 2 : 1);
}

void FigureSkatingEvent::IntroFrame() {
  ShellFlip();
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  if (backdrop_) back->Blt(0, 0, 640, 480, backdrop_, 0, 0);
  if (!introBox_ || !transition_) return;
  // The box is cleared with colour 1 before each title frame is drawn into it, and the transition
  // blends it in at the current level.
  introBox_->FillRect(0, 0, kIntroArea.width, kIntroArea.height, 1);
  if (intro_) intro_->DrawFrame(introFrame_, introBox_, 0, 0);
  transition_->Step(static_cast<unsigned>(introLevel_));
}

int FigureSkatingEvent::PlayFrameStep() {
  ++playFrame_;
  // The first play frame (playFrame_ 2) does not flip; every later one does.
  if (playFrame_ > 2) ShellFlip();
  // Past kPlayFrames the event ends instead of drawing.
  if (playFrame_ > kPlayFrames) return EndEvent();
  g_skatingClock = SecondsLeft(playFrame_);
  // Sounds of this machine's view only: they decide nothing.
  if (g_soundManager) {
    auto skating = [&](int which) {
      const Skater* s = SkaterOf(LocalSlot(which));
      return s && (s->state == kSkGlide || s->state == kSkJump);
    };
    const int slot = sounds_[kSkSndSkating];
    // The skating loop plays while a local skater glides or jumps; in split screen the second
    // local skater also counts.
    if ((skating(0) || (g_playMode == 1 && skating(1))) && slot >= 0 && !g_soundManager->IsPlaying(slot))
      PlayEventSound(kSkSndSkating);
    if (BeepAt(playFrame_) && sounds_[kSkSndBeep] >= 0 && !g_soundManager->IsPlaying(sounds_[kSkSndBeep]))
      PlayEventSound(kSkSndBeep);
  }
  UpdateActors();
  // The sync value is taken after all actors have moved and before new input is read, so every
  // machine hashes the same moment.
  SetSyncCheck(SyncValue());
  ReadLocalInput();
  SortActorsForDrawing();
  DrawViews();
  DrawStatus();
  DrawClockPanel();
  return 0;
}

void FigureSkatingEvent::UpdateActors() {
  // Weapons made during a pass are run in it when their slot lies further
  // on; a weapon that is done empties its slot and is deleted here.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kSkatingActorSlots; ++i) {
      SkatingActor* a = actors_[i];
      if (!a) continue;
      if (pass == 0) {
        // Every actor gets its pre-update before any gets its update.
        a->PreUpdate(actors_);
      } else {
        a->Update(actors_);
      }
      // A weapon that removes itself empties its slot during its own call; it is deleted only
      // after that call has returned.
      if (actors_[i] != a) delete a;
    }
}

int32_t FigureSkatingEvent::SyncValue() const {
  // Folds the last random value and each skater's position, energy, score and state into one
  // number: starting at 0 and folding 1 then 2 gives 1, then 33. Unsigned arithmetic lets it wrap.
  uint32_t v = static_cast<uint32_t>(LastRandomValue());
  for (int i = 0; i < 4; ++i) {
    const Skater* s = SkaterOf(i);
    if (!s) continue;
    for (int32_t f : {s->x, s->y, g_players[i].energy, s->score, s->state})
      v = v * 31u + static_cast<uint32_t>(f);
  }
  return static_cast<int32_t>(v);
}

void FigureSkatingEvent::SortActorsForDrawing() {
  drawList_.clear();
  std::vector<DrawKey> keys;
  for (int i = 0; i < kSkatingActorSlots; ++i) {
    const SkatingActor* a = actors_[i];
    // Actors not yet positioned are left out of the drawing order.
    if (!a || !a->positioned) continue;
    DrawKey k;
    k.lying = (a->IsSkater() && static_cast<const Skater*>(a)->IsLying()) ? 1 : 0;
    k.x = a->x;
    k.y = a->y;
    k.index = i;
    keys.push_back(k);
  }
  // DrawsBefore orders the keys using lying, position and slot, and drawList_ keeps the slot
  // numbers in that order.
  std::sort(keys.begin(), keys.end(), DrawsBefore);
  for (const DrawKey& k : keys) drawList_.push_back(k.index);
}

// ---------------------------------------------------------------------------
// Drawing: reads the state, changes nothing of the game.

bool FigureSkatingEvent::FrozenCamera(int skater) const {
  const Skater* s = SkaterOf(skater);
  // The camera holds still while RADEROZI's kind-10 leap is past its first step, during which
  // JumpStep moves him by a leap offset from his take-off point.
  return s && s->Character() == kCharRaderozi && s->jumpKind == 10 && s->step > 1;
}

void FigureSkatingEvent::DrawViews() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  // Play mode 1 draws two 320-wide views, one per local player, divided by a 3-pixel bar at 319
  // drawn with no clipper.
  if (g_playMode == 1) {
    DrawView(0, LocalSlot(0), 0, 320);
    DrawView(1, LocalSlot(1), 320, 320);
    back->SetClipper(nullptr);
    back->FillRect(319, 0, 3, kViewHeight, 0);
  } else {
    DrawView(0, LocalSlot(0), 0, 640);
    back->SetClipper(nullptr);
  }
}

void FigureSkatingEvent::DrawView(int view, int skater, int left, int width) {
  DDSurface* back = ShellBackSurface();
  if (clipper_) {
    ClipRect r{left, 0, width, kViewHeight};
    clipper_->SetClipRect(r);
    // Clipping to this view's strip keeps the rink and actors of one view out of the other.
    back->SetClipper(clipper_);
  }
  const Skater* s = SkaterOf(skater);
  // With no skater, or while the camera is frozen, the view keeps its last camera position.
  if (s && !FrozenCamera(skater)) {
    // A skater at screen x 400 in a 320-wide view gives a camera x of 240.
    camera_[view][0] = s->screenX - width / 2;
    camera_[view][1] = s->screenY - 200;
  }
  const int cx = camera_[view][0], cy = camera_[view][1];
  if (rink_) rink_->Draw(back, left, 0, width, kViewHeight, cx, cy - 40);
  for (int i : drawList_)
    if (const SkatingActor* a = actors_[i]) a->Draw(back, cx, cy, left, 0);
  if (fence_) {
    // The fence post and fence are drawn after the actors, so they always cover them.
    if (DDSurface* post = fence_->GetFrameSurface(2))
      back->Blt(340 - cx + left, 353 - cy, sa::kFencePostW, sa::kFencePostH, post, 0, 0);
    fence_->DrawFrame(1, back, 358 - cx + left, 345 - cy);
  }
}

void FigureSkatingEvent::DrawStatus() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  int energy[4], stars[4], score[4];
  for (int i = 0; i < 4; ++i) {
    const Skater* s = SkaterOf(i);
    energy[i] = g_players[i].energy;
    // Stars show speedMultiplier minus 1: one during a pill, otherwise none.
    stars[i] = s ? s->speedMultiplier - 1 : 0;
    score[i] = s ? s->score : 0;
  }
  DrawStatusBars(statusPicture_, 0, energy, stars);
  DrawStatusBars(statusPicture_, 1, score, nullptr);
  for (int i = 0; i < 4; ++i) {
    const Skater* s = SkaterOf(i);
    if (!s) continue;
    // Each player's icon sits in a 160-pixel column: player 3 at x 570.
    const int x = 160 * i + 90, y = 456;
    std::string number;
    // The icon follows the selection; only the throw and the pill show a count beside it, and the
    // others leave the number empty.
    if (s->selected == kSelThrow) {
      if (Sprite* w = WeaponSprite(i)) w->DrawFrame(sa::kWeaponIconFrame, back, x, y);
      number = std::to_string(g_players[i].weaponUnits);
    } else if (s->pillSelected) {
      if (icons_) icons_->DrawFrame(1, back, x, y);
      number = std::to_string(g_players[i].powerPills);
    } else if (s->selected == kSelJump) {
      if (icons_) icons_->DrawFrame(3, back, x, y);
    } else {
      if (icons_) icons_->DrawFrame(2, back, x, y);
    }
    DrawStatusText(x + 25, y, number);
  }
}

void FigureSkatingEvent::DrawClockPanel() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  if (OptionsMenu* menu = GetOptionsMenu()) {
    // The options menu's tiling forms the panel background when there is a menu, otherwise a black
    // fill.
    menu->TileRect(back, 445, 335, 180, 60);
  } else {
    back->FillRect(445, 335, 180, 60, 0);
  }
  if (!font_) return;
  const std::string clock = ClockText(g_skatingClock);
  // An empty clock text leaves out the time line.
  if (!clock.empty()) {
    font_->SetFlags(0);
    font_->DrawText(back, 450, 335, timeLabel_.c_str());
    font_->SetFlags(kFontAlignRight);
    font_->DrawText(back, 620, 335, clock.c_str());
  }
  font_->SetFlags(0);
  font_->DrawText(back, 450, 355, recordLabel_.c_str());
  font_->SetFlags(kFontAlignRight);
  font_->DrawText(back, 620, 355, recordText_.c_str());
  // The best score: the own skater's unless another is strictly higher.
  const Skater* own = SkaterOf(LocalSlot(0));
  int best = own ? own->score : 0;
  for (int i = 0; i < 4; ++i)
    if (const Skater* s = SkaterOf(i); s && s->score > best) best = s->score;
  font_->SetFlags(0);
  font_->DrawText(back, 450, 375, bestLabel_.c_str());
  font_->SetFlags(kFontAlignRight);
  font_->DrawText(back, 620, 375, (std::to_string(best) + pointsLabel_).c_str());
  font_->SetFlags(0);
}

// ---------------------------------------------------------------------------

void RegisterFigureSkatingEvent() {
  // Registered under the same number, 6, that the constructor passes to GetEventRecordText.
  RegisterEventScreen(6, [] { return static_cast<GameScreen*>(new FigureSkatingEvent()); });
}

// Lists the address and size of each file-level global of this event.
std::vector<std::pair<void*, size_t>> FigureSkatingInstanceGlobals() {
  return {
      {&g_skatingEvent, sizeof g_skatingEvent},
      {&g_skatingClock, sizeof g_skatingClock},
      {&g_skatingIntroFrames, sizeof g_skatingIntroFrames},
  };
}
