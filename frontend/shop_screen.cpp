/*
 * Runs the screen shown after an event: the medal ceremony, the standings with their announcer and
 * record sounds, then the shop where each local human buys for his player in turn. Run advances
 * state_ at most once every 65 ms: 1 is the ceremony, 2 fades to the standings, 4 is the
 * standings, 5 sets up the shop, 7 is shopping, and above 7 ends a buyer's turn. Each state method
 * updates its part and draws into the back surface. The constructor snapshots and auto-saves the
 * game before awards, and loads sounds, sprites and palette. The destructor lets computer players
 * shop.
 */
#include "frontend/shop_screen.h"

#include <algorithm>
#include <cstdio>

#include "base/player_records.h"
#include "base/random.h"
#include "base/registry.h"
#include "base/stopwatch.h"
#include "base/string.h"
#include "frontend/hall_of_fame.h"
#include "frontend/screen_kit.h"
#include "graphics/bitmap_font.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/sprite.h"
#include "graphics/transition.h"
#include "input/input.h"
#include "net/net_session.h"
#include "platform/keyboard.h"
#include "screen/game_screen_services.h"
#include "sound/sound.h"

namespace {

struct Rect {
  int x, y, w, h;
};
// The first six boxes form a 3x2 grid of 208x178 tiles starting at (8,5); the seventh is the EXIT
// button, which SelectItemAt tests as this box inset by one pixel.
constexpr Rect kItemRects[kShopItems] = {{8, 5, 208, 178},   {216, 5, 208, 178}, {424, 5, 208, 178},
                                         {8, 183, 208, 178}, {216, 183, 208, 178},
                                         {424, 183, 208, 178}, {547, 424, 85, 51}};
// Indexed by podium slot p (0..2) as PodiumOrder fills podium_.
constexpr int kPodiumX[3] = {48, 256, 48};
constexpr int kPodiumY[3] = {100, 202, 308};
constexpr int kPodiumNameY[3] = {113, 253, 403};
// Indexed by standings row k below kMaxPlayers, 100 pixels apart, so these hold four rows.
constexpr int kStandFaceY[4] = {86, 187, 287, 387};
constexpr int kStandNameY[4] = {126, 226, 326, 426};

// A null string text becomes an empty string, so no std::string is built from null.
std::string Text(unsigned id) {
  const char* t = GetStringText(id);
  return t ? t : "";
}

// Clearing the key consumes the press, so one click is not counted again in the next frame.
bool MouseClicked(int button) {
  if (GetKeyPressCount(button) == 0) return false;
  ClearKey(button);
  return true;
}

// Moves shown one step towards real without passing it: shown 120, real 200, step 50 gives 170,
// then 200.
int Toward(int shown, int real, int step) {
  if (shown < real) return std::min(real, shown + step);
  if (shown > real) return std::max(real, shown - step);
  return shown;
}

bool Training() { return g_trainingEvent > 0; }

}  // namespace

ShopScreen::ShopScreen() : GameScreen(0) {
  // The save holds the game as it came in: before the awards and any purchase.
  snapshot_ = SnapshotGame();
  // A failed write is reported at the end of the constructor with message 10534.
  autoSaved_ = WriteSaveGame(kAutoSaveSlot, snapshot_);
  for (int i = 0; i < kShopItems; ++i) {
    names_[i] = Text(1025 + i);
    prices_[i] = Text(1032 + i);
  }
  labels_[0] = Text(1000);
  labels_[1] = Text(10106);
  labels_[2] = Text(10107);
  labels_[3] = Text(1039);
  // The screen stays black until palette_ is shown once the first ceremony frame is drawn.
  if (g_blackPalette) ShowPalette(g_blackPalette, 0);

  // Awards set each player's place; only places 0..2 get a medal sound.
  GiveAwards(g_players);
  for (int i = 0; i < kMaxPlayers; ++i) {
    int place = g_players[i].place;
    if (place < 0 || place > 2) continue;
    std::string name = MedalSoundName(place, g_players[i].character, RandomUnit());
    if (name.empty()) continue;
    // The first player on a step gets a new slot; a later one on the same step loads his wave into
    // that slot, so with a tie the last player's sound plays.
    if (medal_[place] < 0) medal_[place] = LoadSoundSlot(ShellDataPath(name.c_str()));
    else if (g_soundManager) g_soundManager->LoadWaveFile(medal_[place], ShellDataPath(name.c_str()).c_str(), 0, 1, 0);
  }
  music_ = LoadSoundSlot(ShellProgramPath("sounds\\menu\\theme.wav"), 1);
  // recordHolder_ is a player number counted from 1, with 0 for no new record.
  const EventRecordUpdate record = UpdateHallOfFame();
  recordHolder_ = record.holder;
  recordKept_ = record.kept;
  if (recordHolder_ > 0) {
    const char* sound = RecordSoundName(g_players[recordHolder_ - 1].character);
    if (sound) record_ = LoadSoundSlot(ShellProgramPath(sound));
  }
  if (const char* a = EventAnnouncementName(g_eventIndex)) announce_ = LoadSoundSlot(ShellDataPath(a));

  medals_ = LoadProgramSprite("Menu\\med8new.mbm");
  shop1_ = LoadProgramSprite("Menu\\shop1.mbm");
  shop2_ = LoadProgramSprite("Menu\\shop2.mbm");
  cursor_ = LoadProgramSprite("Menu\\cursor.mbm");
  font_ = LoadProgramFont("Menu\\font8s.mbm");
  // An out-of-range first local player falls back to player 0 as buyer.
  buyer_ = g_localPlayers[0] >= 0 && g_localPlayers[0] < kMaxPlayers ? g_localPlayers[0] : 0;
  sheets_[0] = LoadProgramSprite(TrainingSheetName(g_players[buyer_].character));
  if (g_playMode == 1 && g_localPlayers[1] >= 0 && g_localPlayers[1] < kMaxPlayers) {
    sheets_[1] = LoadProgramSprite(TrainingSheetName(g_players[g_localPlayers[1]].character));
  }
  sheet_ = sheets_[0].get();
  // The palette belongs to the medal sprite's frame 25; the AddRef pairs with the Release in the
  // destructor.
  if (medals_ && medals_->GetFramePalette(25)) {
    palette_ = medals_->GetFramePalette(25);
    palette_->AddRef();
    const PaletteEntry* e = palette_->Entries();
    // The bars' fill: a clear green of this palette.
    barColour_ = FindNearestColour(e, 0, 256, 40, 210, 60);
    outlineColour_ = FindNearestColour(e, 0, 256, 0x04, 0x68, 0x00);
  }
  // Tiled from shop1's frame 6 and scrolled diagonally by DrawItems.
  if (shop1_) background_ = MakeTiledBackground(shop1_->GetFrameSurface(6));
  frameTimer_ = StartScreenTimer();
  // Measures the ceremony: Medals waits 7.5 s on it, and Standings counts from mark_ on it.
  ceremonyTimer_ = StartScreenTimer();
  CreateOptionsMenu(palette_);
  if (!autoSaved_) AddMessage(Text(10534).c_str());
  // A record that could not be written is still this game's: it is
  // announced, and the player is told that it was not saved, where and why.
  if (recordHolder_ > 0 && !recordKept_) AddWrappedMessage(RegLastWriteFailure().Tell(Text(10571)));
  // 0 is the loudest volume RaiseMusic allows; LowerMusic goes down to -1000.
  if (music_ >= 0) {
    SetSoundVolume(music_, 0);
    PlaySoundSlot(music_, true);
  }
  // The ceremony is drawn into both buffers so the flip between them shows the same picture.
  PodiumOrder(g_players, podium_);
  DrawCeremony(25);
  ShellFlip();
  DrawCeremony(25);
  ShowPalette(palette_, 16);
  state_ = 1;
}

ShopScreen::~ShopScreen() {
  // The computers spend their money whatever ended the shop.
  for (int i = 0; i < kMaxPlayers; ++i) {
    // Each computer player shops with the next event's index.
    if (!g_players[i].human) ComputerShopping(&g_players[i], g_eventIndex + 1);
  }
  background_.reset();
  for (int& m : medal_) FreeSoundSlot(&m);
  FreeSoundSlot(&music_);
  FreeSoundSlot(&announce_);
  FreeSoundSlot(&record_);
  ReleaseScreenTimer(frameTimer_);
  ReleaseScreenTimer(ceremonyTimer_);
  // Releases the reference taken in the constructor.
  if (palette_) palette_->Release();
}

void ShopScreen::OnDeactivate() {
  musicPlaying_ = 0;
  StopSoundSlot(music_);
}

void ShopScreen::OnActivate() {
  musicPlaying_ = 1;
  PlaySoundSlot(music_, true);
}

// Writes snapshot_, the game as it arrived, so purchases made in this shop are not in the file;
// failure shows the same message as a failed auto-save.
bool ShopScreen::SaveGameFile(int slot) {
  bool ok = WriteSaveGame(slot, snapshot_);
  AddMessage(Text(ok ? 10560 : 10534).c_str());
  return ok;
}

uint32_t ShopScreen::CeremonyMs() const {
  // With no timer the ceremony counts as long over, so every wait on CeremonyMs passes at once.
  return g_timers && ceremonyTimer_ >= 0 ? g_timers->Elapsed(ceremonyTimer_) : 0x7FFFFFFF;
}

void ShopScreen::RaiseMusic() {
  // Steps of 100 towards 0: from -1000 the music is back at full after ten calls.
  int v = GetSoundVolume(music_);
  if (v < 0) SetSoundVolume(music_, std::min(0, v + 100));
}

void ShopScreen::LowerMusic() {
  int v = GetSoundVolume(music_);
  if (v > -1000) SetSoundVolume(music_, std::max(-1000, v - 100));
}

int ShopScreen::Run() {
  // Between ticks nothing is read, updated or drawn.
  if (!PeriodElapsed(frameTimer_, 65)) return 0;
  HandleChatInput();
  int slot = -1;
  // Loading is not done here: the command is cleared and message 10561 is shown.
  if (IsLoadGameCommand()) {
    ClearCommandText();
    AddMessage(Text(10561).c_str());
  } else if (IsSaveGameCommand(&slot)) {
    SaveGameFile(slot);
    ClearCommandText();
  }
  // The base returns -1 when the players leave the championship and 2 for a frame that is flipped
  // but not advanced.
  int r = GameScreen::Run();
  if (r == -1) return -1;
  // The frame drawn last time goes up with the base's message lines on it;
  // this frame's picture is drawn for the next call.
  ShellFlip();
  if (r == 2) return 0;
  // In network play every waiting message is handled each tick.
  if (g_playMode == 2 && g_netSession) {
    NetMessage msg;
    while (g_netSession->Receive(&msg)) HandleSystemMessage(msg);
  }
  if (g_soundManager) g_soundManager->FeedAllStreams();

  const int stateBefore = state_;
  const int buyerBefore = buyer_;
  // A press in the ceremony (1) jumps to its fade (2); one in the standings (4) jumps to the
  // shop's set-up (5), with sub_ reset.
  if ((state_ == 1 || state_ == 4) && !IsChatOpen() &&
      (IsFire1Active(0) || IsEnterActive(0) || IsAnyActionActive(2))) {
    PlayShared(g_selectSound);
    ClearTypedChars();
    ResetInput();
    ++state_;
    if (state_ == 5) sub_ = 0;
  }
  // After training or event 10 onwards the screen ends once the standings are over.
  if (state_ == 5 && (Training() || g_eventIndex >= 10)) return 1;
  // State 8 follows EXIT: in play mode 1 the second local human gets a turn with his own sheet;
  // the check on the first player lets this happen once, so his EXIT ends the screen.
  if (state_ > 7) {
    if (g_playMode == 1 && buyer_ == g_localPlayers[0] && g_localPlayers[1] >= 0 &&
        g_localPlayers[1] < kMaxPlayers && g_players[g_localPlayers[1]].human) {
      buyer_ = g_localPlayers[1];
      sheet_ = sheets_[1] ? sheets_[1].get() : sheets_[0].get();
      // State 5 runs SetUpShop again, whose DrawItems(1) loads the new buyer's values into the
      // panel's counters.
      state_ = 5;
    } else {
      return 1;
    }
  }
  switch (state_) {
    case 1:
      Medals();
      break;
    case 2:
      // The standings are drawn into both buffers while the palette is faded out, then faded in.
      FadeOutPalette(8);
      DrawStandings();
      ShellFlip();
      DrawStandings();
      ShowPalette(palette_, 8);
      sub_ = 0;
      state_ = 4;
      break;
    case 4:
      Standings();
      break;
    case 5:
      SetUpShop();
      if (state_ == 5) return 1;  // training or the last event: no shopping
      break;
    case 7:
      Shopping();
      break;
    default:
      break;
  }
  // The shop is redrawn every tick, with the pointer drawn last on top.
  if (state_ == 7) {
    DrawItems(0);
    if (cursor_) cursor_->DrawFrame(cursorLook_, ShellBackSurface(), g_mouseX, g_mouseY);
  }
  if (state_ != stateBefore || buyer_ != buyerBefore) {
    // A new state (or the next buyer) starts with no press: one made while
    // this frame changed it (the standings ending on their own as the
    // player pressed Enter to end them, a key pressed during the fades)
    // was meant for what he saw, and would buy the item the shop opens on.
    FlushAllInput();
  } else {
    ResetInput();
  }
  return 0;
}

void ShopScreen::Medals() {
  // After 7.5 s the medal sounds of steps 0, 1 and 2 play one after another, each waited out
  // before the next starts, while the music drops 100 per tick.
  if (CeremonyMs() >= 7500) {
    LowerMusic();
    while (medalCounter_ < 3) {
      int slot = medal_[medalCounter_];
      if (!medalStarted_) {
        if (!IsSoundSlotLoaded(slot)) {
          ++medalCounter_;  // nobody on this step, or no sound for it
          continue;
        }
        PlaySoundSlot(slot);
        medalStarted_ = true;
        break;
      }
      if (IsSoundSlotPlaying(slot)) break;
      medalStarted_ = false;
      ++medalCounter_;
    }
    if (medalCounter_ >= 3) {
      // mark_ is where the standings' times of 1, 10 and 15 s are counted from.
      mark_ = CeremonyMs();
      state_ = 2;
    }
  }
  DrawCeremony(25);
}

void ShopScreen::Standings() {
  uint32_t since = CeremonyMs() - mark_;
  switch (sub_) {
    case 0:
      for (int m : medal_) {
        if (IsSoundSlotPlaying(m)) {
          StopSoundSlot(m);
          break;
        }
      }
      sub_ = 1;
      break;
    case 1:
      // After 1 s the music is lowered per tick; the announcement starts once it reaches -1000 or
      // when there is no music.
      if (since >= 1000) {
        // Music that is not there has nothing to fade.
        if (!IsSoundSlotLoaded(music_) || GetSoundVolume(music_) < -999) {
          PlaySoundSlot(announce_);
          sub_ = 2;
        } else {
          LowerMusic();
        }
      }
      break;
    case 2:
      if (!IsSoundSlotPlaying(announce_)) {
        // With no record the music comes back and the shop opens 10 s after mark_; with one, the
        // record sound plays first and the shop waits until 15 s.
        if (recordHolder_ == 0) {
          RaiseMusic();
          if (since >= 10000) state_ = 5;
        } else {
          sub_ = 3;
        }
      }
      break;
    case 3:
      PlaySoundSlot(record_);
      sub_ = 4;
      break;
    case 4:
      if (!IsSoundSlotPlaying(record_)) {
        RaiseMusic();
        if (since >= 15000) state_ = 5;
      }
      break;
    default:
      break;
  }
  DrawStandings();
}

// The ceremony's sounds stop even when no shopping follows; returning early leaves state_ at 5,
// which Run takes as the end.
void ShopScreen::SetUpShop() {
  FadeOutPalette(8);
  selected_ = 0;
  for (int m : medal_) StopSoundSlot(m);
  StopSoundSlot(announce_);
  StopSoundSlot(record_);
  if (Training() || g_eventIndex >= 10) return;
  info_ = 40;
  DrawItems(1);
  ShellFlip();
  DrawItems(0);
  ShowPalette(palette_, 8);
  state_ = 7;
  busy_ = 0;
  // -1 makes the first Shopping tick hit-test the pointer wherever it is.
  lastMouseX_ = -1;
  lastMouseY_ = -1;
}

int ShopScreen::SelectItemAt(int x, int y) const {
  // Checked before the grid; for example (300, 200) falls in the grid at column 292/208 = 1 and
  // row 195/178 = 1, item 4.
  if (x >= 548 && x <= 632 && y >= 425 && y <= 474) return kItemExit;
  if (x >= 9 && x <= 631 && y >= 6 && y <= 360) {
    int column = std::clamp((x - 8) / 208, 0, 2);
    int row = std::clamp((y - 5) / 178, 0, 1);
    return row * 3 + column;
  }
  return -1;
}

void ShopScreen::Shopping() {
  RaiseMusic();
  // A click is taken in the frame it came, wherever the pointer was: one on
  // no item, or during the busy frames, buys nothing later when the pointer
  // moves onto an item.
  const bool clicked = MouseClicked(kVkLButton);
  int before = selected_;
  // The pointer is hit-tested only when it moves, so a still pointer does not undo a selection
  // made by keys.
  if (g_mouseX != lastMouseX_ || g_mouseY != lastMouseY_) {
    lastMouseX_ = g_mouseX;
    lastMouseY_ = g_mouseY;
    int item = SelectItemAt(g_mouseX, g_mouseY);
    if (item >= 0) {
      selected_ = item;
      cursorLook_ = 2;
    } else {
      cursorLook_ = 1;
      info_ = 40;
    }
  }
  if (!busy_) {
    // One step per press, also for two taps within one frame.
    for (int n = RightPresses(0); n > 0; --n) {
      // Right cycles within a row, 0→1→2→0 and 3→4→5→3; left goes the other way; EXIT (6) stays
      // put.
      if (selected_ < 3) selected_ = (selected_ + 1) % 3;
      else if (selected_ < 6) selected_ = 3 + (selected_ - 2) % 3;
    }
    for (int n = LeftPresses(0); n > 0; --n) {
      if (selected_ < 3) selected_ = (selected_ + 2) % 3;
      else if (selected_ < 6) selected_ = 3 + (selected_ - 1) % 3;
    }
    // Down takes the top row to the bottom row, the bottom row to EXIT and EXIT to 2; up does the
    // reverse, EXIT going to 5.
    for (int n = DownPresses(0); n > 0; --n)
      selected_ = selected_ < 3 ? selected_ + 3 : (selected_ < 6 ? 6 : 2);
    for (int n = UpPresses(0); n > 0; --n)
      selected_ = selected_ < 3 ? 6 : (selected_ < 6 ? selected_ - 3 : 5);
  }
  if (selected_ != before) {
    PlayShared(g_naviSound);
    // info_ 0 makes DrawPanel show the new item's name and price for 40 ticks.
    info_ = 0;
  }
  if (!busy_) {
    bool mouse = cursorLook_ == 2 && clicked;
    if (mouse || IsFire1Active(0) || IsEnterActive(0)) Buy(mouse);
  } else if (++busyFrames_ >= 7) {
    busy_ = 0;
    if (busyMouse_) {
      cursorLook_ = 2;
      lastMouseX_ = -1;  // a new hit test
    }
    state_ = busyNext_;
  }
}

void ShopScreen::Buy(bool byMouse) {
  busy_ = 1;
  busyFrames_ = 0;
  busyMouse_ = byMouse;
  // What was pressed decides: a pointer that strays onto EXIT (or off it)
  // during the busy frames neither ends the turn nor keeps it going.
  busyNext_ = selected_ == kItemExit ? 8 : 7;
  PlayShared(g_selectSound);
  if (byMouse) cursorLook_ = 3;
  if (selected_ >= 0 && selected_ < kItemExit) {
    info_ = 40;
    // A purchase that BuyItem refuses plays the warning sound; EXIT buys nothing.
    if (!BuyItem(&g_players[buyer_], selected_)) PlayShared(g_warningSound);
  }
}

// The medals and the standings have their titles at the top: the message
// lines go under them.
constexpr int kMessagesUnderTitle = 70;

void ShopScreen::DrawCeremony(int frame) {
  DDSurface* back = ShellBackSurface();
  // The message position is set even when there is no back surface to draw on.
  messageTop_ = kMessagesUnderTitle;
  if (!back) return;
  back->FillRect(0, 0, 640, 480, 0);
  if (medals_) medals_->DrawFrame(frame, back, 0, 0);
  for (int p = 0; p < 3; ++p) {
    int i = podium_[p];
    // Players placed 0 to 3 are drawn; frame 25 is the podium, character+1 the player's figure.
    if (i < 0 || g_players[i].place < 0 || g_players[i].place > 3) continue;
    if (medals_) medals_->DrawFrame(g_players[i].character + 1, back, kPodiumX[p], kPodiumY[p]);
    DrawFontText(font_.get(), back, 620, kPodiumNameY[p], g_players[i].name, kFontAlignRight);
  }
}

void ShopScreen::DrawStandings() {
  DDSurface* back = ShellBackSurface();
  messageTop_ = kMessagesUnderTitle;
  if (!back) return;
  back->FillRect(0, 0, 640, 480, 0);
  // Frame 26 is the standings' backdrop, character+19 each player's face.
  if (medals_) medals_->DrawFrame(26, back, 0, 0);
  int order[kMaxPlayers];
  StandingsOrder(g_players, order);
  for (int k = 0; k < kMaxPlayers; ++k) {
    const PlayerRecord& p = g_players[order[k]];
    if (medals_) medals_->DrawFrame(p.character + 19, back, 35, kStandFaceY[k]);
    DrawFontText(font_.get(), back, 207, kStandNameY[k], p.name, 0);
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%d", p.money);
    DrawFontText(font_.get(), back, 522, kStandNameY[k], buf, kFontAlignRight);
    std::snprintf(buf, sizeof buf, "%d", p.points);
    DrawFontText(font_.get(), back, 618, kStandNameY[k], buf, kFontAlignRight);
  }
}

void ShopScreen::DrawItems(int init) {
  DDSurface* back = ShellBackSurface();
  messageTop_ = kMessageTop;
  if (!back) return;
  const PlayerRecord& b = g_players[buyer_];
  // Init starts the counters at the real values, so a new buyer's panel does not count from the
  // last one's.
  if (init) {
    shownMoney_ = b.money;
    shownStats_[0] = b.energy;
    shownStats_[1] = b.strength;
    shownStats_[2] = b.speed;
    shownStats_[3] = b.endurance;
    shownWeapons_ = b.weaponUnits;
    shownPills_ = b.powerPills;
  }
  animFrame_ = (animFrame_ + 1) % 15;
  if (shop1_) {
    if (DDSurface* t = shop1_->GetFrameSurface(6)) {
      // The scroll wraps at the tile's width; max with 1 keeps the modulo off zero.
      scroll_ = (scroll_ + 1) % std::max(1, t->GetWidth());
    }
  }
  if (background_) {
    background_->Run(scroll_, scroll_);
  } else {
    back->FillRect(0, 0, 640, 480, 0);
  }
  for (int i = 0; i < kShopItems; ++i) {
    const Rect& r = kItemRects[i];
    bool hl = i == selected_;
    // Frames 1 and 2 are an item's tile plain and highlighted, 4 and 5 EXIT's.
    if (shop1_) shop1_->DrawFrame(i == kItemExit ? (hl ? 5 : 4) : (hl ? 2 : 1), back, r.x, r.y);
    if (i < kItemExit && sheet_)
      sheet_->DrawFrame(ShopItemFirstFrame(i, sheet_->FrameCount()) + animFrame_, back, r.x + 17, r.y + 15);
  }
  DrawPanel();
}

TextBox ShopBarLabelBox(int k) {
  static const int kBarY[4] = {386, 404, 422, 440};
  // The bar's outline spans x 307..410; its letters' cell is 19 rows high,
  // their ink in the middle of the bar.
  return TextBox{310, kBarY[std::clamp(k, 0, 3)], 98, 19};
}

void ShopScreen::DrawPanel() {
  DDSurface* back = ShellBackSurface();
  const PlayerRecord& b = g_players[buyer_];
  if (shop1_) shop1_->DrawFrame(3, back, 8, 366);
  // While info_ is below 40 the panel shows the selected item's name and price instead of the
  // stats, and the counters do not move.
  if (info_ < 40 && selected_ >= 0 && selected_ < kShopItems) {
    ++info_;
    DrawFontText(font_.get(), back, 278, 396, names_[selected_].c_str(), kFontAlignCentre);
    DrawFontText(font_.get(), back, 278, 426, prices_[selected_].c_str(), kFontAlignCentre);
    return;
  }
  // Each tick the counters close in: money by 50, energy and weapons by 2, the others by 1.
  shownMoney_ = Toward(shownMoney_, b.money, 50);
  shownStats_[0] = Toward(shownStats_[0], b.energy, 2);
  shownStats_[1] = Toward(shownStats_[1], b.strength, 1);
  shownStats_[2] = Toward(shownStats_[2], b.speed, 1);
  shownStats_[3] = Toward(shownStats_[3], b.endurance, 1);
  shownWeapons_ = Toward(shownWeapons_, b.weaponUnits, 2);
  shownPills_ = Toward(shownPills_, b.powerPills, 1);
  DrawFontText(font_.get(), back, 261, 396, b.name, kFontAlignRight);
  DrawFontText(font_.get(), back, 71, 426, "$", 0);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%d", shownMoney_);
  DrawFontText(font_.get(), back, 261, 426, buf, kFontAlignRight);
  for (int k = 0; k < 4; ++k) {
    const int y = ShopBarLabelBox(k).y;
    // A 104x14 outline at x 307 with a 2-pixel border; the fill inside is the value clamped to
    // 0..100 pixels, so strength 130 shows a full bar.
    back->FillRect(307, y, 104, 2, static_cast<uint32_t>(outlineColour_));
    back->FillRect(307, y + 12, 104, 2, static_cast<uint32_t>(outlineColour_));
    back->FillRect(307, y, 2, 14, static_cast<uint32_t>(outlineColour_));
    back->FillRect(409, y, 2, 14, static_cast<uint32_t>(outlineColour_));
    int w = std::clamp(shownStats_[k], 0, 100);
    back->FillRect(309, y + 2, w, 10, static_cast<uint32_t>(barColour_));
    if (font_) DrawTextInBox(font_.get(), back, ShopBarLabelBox(k), labels_[k], kFontAlignCentre, false);
  }
  if (shop2_) {
    // Icons for weapon units and power pills, with their counts beside them.
    shop2_->DrawFrame(61, back, 440, 396);
    shop2_->DrawFrame(31, back, 440, 426);
  }
  std::snprintf(buf, sizeof buf, "%d", shownWeapons_);
  DrawFontText(font_.get(), back, 500, 396, buf, kFontAlignRight);
  std::snprintf(buf, sizeof buf, "%d", shownPills_);
  DrawFontText(font_.get(), back, 500, 426, buf, kFontAlignRight);
}
