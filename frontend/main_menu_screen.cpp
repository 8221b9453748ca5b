/*
 * Runs the main menu as a state machine that is paced by frames: Run is called over and over and
 * returns 0 until a confirmed choice sets result_. The input handlers (HandleInput, HandlePicker,
 * AwaitKey, AwaitButton, EditAddress) only start a confirm or set pending_. Act runs the confirmed
 * row's action once the row has flashed for kConfirmFrames frames, and the next frame's
 * BuildPending turns pending_ into a new menu's rows. The menu shares state with the rest of the
 * program: the global player records, the key and joystick set-ups, the network session and the
 * registry's NETHOST entry. Draw repaints everything each frame from rows_ or from the training
 * picker.
 */
#include "frontend/main_menu_screen.h"

#include <algorithm>
#include <cstring>

#include "base/player_records.h"
#include "base/registry.h"
#include "base/stopwatch.h"
#include "base/string.h"
#include "frontend/screen_kit.h"
#include "graphics/display.h"
#include "graphics/text_fit.h"
#include "input/input.h"
#include "input/joystick.h"
#include "net/net_session.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "screen/config.h"
#include "screen/game_screen_services.h"
#include "shell/screen_factory.h"
#include "sound/sound.h"

namespace {

// Written only by the destructor, and only when the menu ends with result_ 1;
// LastMenuTrainingChoice reads it.
int g_lastTrainingChoice = 0;
// Frames the confirmed row flashes before Act runs; the highlight follows confirmFrames_ & 1, so
// eight frames give four on/off cycles.
constexpr uint32_t kConfirmFrames = 8;

// A missing string id gives "", so message boxes and text drawing never receive a null.
const char* Text(unsigned id) {
  const char* t = GetStringText(id);
  return t ? t : "";
}

// Callbacks handed to BuildMenu through Sources; without a session object they return nullptr.
const char* ProviderName(int i) { return g_netSession ? g_netSession->GetProviderName(i) : nullptr; }
const char* SessionName(int i) { return g_netSession ? g_netSession->GetSessionName(i) : nullptr; }

// The host address the session search asks besides the broadcast.
std::string HostAddress() {
  char buf[128] = {};
  if (!RegReadString(kRegConfig, "NETHOST", buf, sizeof buf)) return "";
  return buf;
}

// A key pressed since the wait for a key began, also one already let go: a
// tap shorter than a frame is a press like any other.
bool KeyPressed(int vk) { return GetKeyPressCount(vk) > 0; }

// A new press of a mouse button (index 1 left, 2 right), taken once.
bool MouseClicked(int button) {
  // Clearing the count means the same click is not seen again by a later call.
  if (GetKeyPressCount(button) == 0) return false;
  ClearKey(button);
  return true;
}

// An event that cannot be played yet: every other pixel of its picture
// in black, a veil that lets it still be seen.
void ShadeUnavailable(DDSurface* back, int x, int y, int w, int h) {
  uint8_t* bits = nullptr;
  int pitch = 0;
  // Only 8-bit indexed surfaces are shaded, with palette index 0; a failed Lock leaves the picture
  // as it is.
  if (!back || back->GetPixelFormat() != kFormatIndexed8 || back->Lock(&bits, &pitch) != kDDOk) return;
  // The loops are clamped to the surface, so a box partly off screen is shaded only where it
  // overlaps: with x = -3 and w = 10, i runs from 0 to 6.
  for (int j = std::max(0, y); j < std::min(back->GetHeight(), y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(back->GetWidth(), x + w); ++i) {
      // Pixels where i + j is even are blackened, giving a checkerboard: (0,0) and (1,1) go black,
      // (1,0) stays.
      if (((i + j) & 1) == 0) bits[j * pitch + i] = 0;
    }
  }
  back->Unlock();
}

}  // namespace

int LastMenuTrainingChoice() { return g_lastTrainingChoice; }

MainMenuScreen::MainMenuScreen() : GameScreen(0) {
  if (g_netSession) g_netSession->Close();
  // Every record starts with country -1 and no human, ready for the new game screen to fill.
  for (PlayerRecord& p : g_players) {
    p.country = -1;
    p.human = 0;
  }
  FlipToGDISurface();
  if (DDSurface* back = ShellBackSurface()) {
    back->FillRect(0, 0, 640, 480, 0);
    back->FillRect(0, 0, 640, 480, 0);
  }
  tile_ = LoadProgramPicture("Menu\\tile.bmp");
  logo_ = LoadProgramPicture("Menu\\logomain.bmp");
  font_ = LoadProgramFont("Menu\\font8.mbm");
  fontHighlight_ = LoadProgramFont("Menu\\font8_2.mbm");
  fontSmall_ = LoadProgramFont("Menu\\font8s.mbm");
  cursor_ = LoadProgramSprite("Menu\\cursor.mbm");
  events_ = LoadProgramSprite("Menu\\Events.mbm");
  // The palette is taken from the logo, or else from the tile; the one AddRef is balanced by the
  // Release in the destructor.
  DDSurface* withPalette = logo_ ? logo_.get() : tile_.get();
  if (withPalette && withPalette->GetPalette()) {
    palette_ = withPalette->GetPalette();
    palette_->AddRef();
  }
  timer_ = StartScreenTimer();
  background_ = MakeTiledBackground(tile_.get());
  Draw();
  ShellFlip();
  // The music is loaded only when its slot is not already playing, so it is not restarted when it
  // is already running. It starts at -1000, and Run raises it by 100 per frame, a fade-in of ten
  // frames.
  if (g_soundManager && g_musicSound >= 0 && !g_soundManager->IsPlaying(g_musicSound)) {
    std::string music = ShellProgramPath("sounds\\menu\\MAIN1.wav");
    g_soundManager->LoadWaveFile(g_musicSound, music.c_str(), 1, 1, 0);
    g_soundManager->SetVolume(g_musicSound, -1000);
    g_soundManager->Play(g_musicSound, 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, 1);
  }
  ShowPalette(palette_, 16);
  ResetInput();
  SetJoysticksEnabled(0);
}

// A championship leaves trainingEvent_ at 0 (main row 1 sets it), so the shell reads 0 for it.
MainMenuScreen::~MainMenuScreen() {
  background_.reset();
  ReleaseScreenTimer(timer_);
  if (palette_) palette_->Release();
  if (result_ == 1) g_lastTrainingChoice = trainingEvent_;
}

// musicOn_ is what IsMusicPlaying reports to the shell.
void MainMenuScreen::OnDeactivate() {
  musicOn_ = 0;
  StopSoundSlot(g_musicSound);
}

void MainMenuScreen::OnActivate() {
  musicOn_ = 1;
  PlaySoundSlot(g_musicSound, true);
}

int MainMenuScreen::Run() {
  // Nothing happens until the timer's period of 50 has passed, so frame_, the scrolling and the
  // confirm count all advance once per period.
  if (!PeriodElapsed(timer_, 50)) return 0;
  PollInput();
  if (g_soundManager) {
    g_soundManager->FeedAllStreams();
    int v = GetSoundVolume(g_musicSound);
    // The fade-in is clamped at 0: v = -1000 goes -900, -800 and so on, and v = -50 goes straight
    // to 0.
    if (v < 0) SetSoundVolume(g_musicSound, v + 100 > 0 ? 0 : v + 100);
  }
  ++frame_;
  if (tile_) {
    // The scroll wraps at the tile's size: with a tile 64 wide, 63 goes to 0.
    scrollX_ = (scrollX_ + 1) % tile_->GetWidth();
    scrollY_ = (scrollY_ + 1) % tile_->GetHeight();
  }

  // A pending menu is built before this frame's input, so the input is handled against the new
  // rows.
  if (pending_ != 0) BuildPending();
  // While the row flashes, all input is ignored; Act may set pending_, which is built in the next
  // frame.
  if (confirming_) {
    if (++confirmFrames_ >= kConfirmFrames) {
      confirming_ = false;
      Act();
    }
  } else if (currentMenu_ == kMenuTraining) {
    HandlePicker();
  } else if (awaitingKey_) {
    AwaitKey();
  } else if (awaitingButton_) {
    AwaitButton();
  } else if (editingAddress_) {
    EditAddress();
  } else {
    if (currentMenu_ == kMenuSessions && pending_ == 0) RefreshSessionRows();
    HandleInput();
  }
  Draw();
  ShellFlip();
  // Only Act sets result_, and only after confirming_ is cleared, so the screen returns in the
  // frame the flash ends, after that frame's picture is flipped.
  if (result_ != 0 && !confirming_) return result_;
  return 0;
}

void MainMenuScreen::BuildPending() {
  int p = pending_;
  pending_ = 0;
  // 70 and 71 are not menus: they rewrite only player 0's or player 1's control-mode row (rows 1
  // and 2), keeping the selection.
  if (p == 70 || p == 71) {
    int player = p - 70;
    // Label flags 6 are the ones DrawRows draws centred.
    rows_.Set(player + 1, ControlModeText(player + 1, g_controlModes[player]).c_str(), 6, 1);
    return;
  }
  if (p == kMenuTraining) {
    currentMenu_ = kMenuTraining;
    pickerEvent_ = 1;
    if (events_) ShowPalette(events_->GetFramePalette(1), 16);
    FlushAllInput();  // as below for the rows
    return;
  }
  if (currentMenu_ == kMenuTraining) ShowPalette(palette_, 16);
  // Each time the session list is entered, a new search starts.
  if (p == kMenuSessions && g_netSession) g_netSession->EnumSessions(0, 0);
  selected_ = BuildMenu(p, &rows_, Sources());
  // If the row BuildMenu chose cannot be selected, the selection moves down to the next one that
  // can.
  if (!rows_.items[selected_].selectable) selected_ = NextMenuRow(rows_, selected_, 1);
  currentMenu_ = p;
  // These fills need the new rows to be in place: the session copies that the rows' indices name,
  // and the current key or button names as row values.
  if (p == kMenuSessions) RememberShownSessions();
  if (p == kMenuKeys) ShowKeyRows();
  if (p == kMenuButtons) ShowButtonRows();
  // The new rows start with no press: one made while the chosen row
  // flashed, or before the rows were drawn, was meant for the menu before.
  FlushAllInput();
}

MenuSources MainMenuScreen::Sources() const {
  MenuSources sources;
  sources.providerName = ProviderName;
  sources.sessionName = SessionName;
  // The address is read from the registry on each build, so an address saved in FinishAddress
  // shows in the next list.
  sources.hostAddress = HostAddress();
  return sources;
}

// While the session list is shown it follows the search: a host that made
// its session after the list was opened comes in, one that has gone leaves.
// The selection stays on its session (or its row of the two below).
void MainMenuScreen::RefreshSessionRows() {
  // When RefreshSessions returns false, the rows stay as they are.
  if (!g_netSession || !g_netSession->RefreshSessions()) return;
  const int index = rows_.items[selected_].index;
  NetSessionInfo chosen;
  const NetSessionInfo* was = nullptr;
  if (index >= 0 && index < static_cast<int>(shownSessions_.size())) {
    chosen = shownSessions_[index];
    was = &chosen;
  }
  selected_ = BuildMenu(kMenuSessions, &rows_, Sources());
  RememberShownSessions();
  for (int r = 0; r < kMenuRows; ++r) {
    const int i = rows_.items[r].index;
    // With a remembered session, rows are matched by SameSession. Otherwise they are matched by
    // the old index value itself, such as the address row's or the back row's index.
    const bool same = was ? (i >= 0 && i < static_cast<int>(shownSessions_.size()) &&
                             SameSession(shownSessions_[i], *was))
                          : i == index;
    if (rows_.items[r].selectable && same) {
      selected_ = r;
      return;
    }
  }
  // When no row matches, BuildMenu's choice is kept, moved down to a selectable row if needed.
  if (!rows_.items[selected_].selectable) selected_ = NextMenuRow(rows_, selected_, 1);
}

void MainMenuScreen::RememberShownSessions() {
  shownSessions_.clear();
  // The copies run from 0 until FoundSession returns null; a row's index i names
  // shownSessions_[i].
  for (int i = 0; g_netSession && g_netSession->FoundSession(i); ++i)
    shownSessions_.push_back(*g_netSession->FoundSession(i));
}

void MainMenuScreen::ShowKeyRows() {
  // editedSet_ 1 or 2 maps to g_keySets[0] or g_keySets[1].
  int set = editedSet_ - 1;
  for (int i = 0; i < kKeySetSize; ++i) rows_.SetValue(i, KeyNameText(g_keySets[set][i]).c_str(), 0);
}

void MainMenuScreen::ShowButtonRows() {
  // Joystick 1 uses g_joystickConfig1; any other value of editedSet_ uses g_joystickConfig2.
  const int32_t* config = editedSet_ == 1 ? g_joystickConfig1 : g_joystickConfig2;
  for (int i = 0; i < kJoyConfigSize; ++i) rows_.SetValue(i, ButtonNameText(config[i]).c_str(), 0);
}

void MainMenuScreen::HandleInput() {
  // Clicks are taken in the frame they come: one that does nothing here (off
  // the rows, or a right click where there is no way back) does nothing
  // later either, when the pointer has come onto a row.
  const bool leftClick = MouseClicked(kVkLButton);
  const bool rightClick = MouseClicked(kVkRButton);
  // The main, keys and buttons menus have no way back by key: the keys and buttons menus are left
  // through their last row, which Act sends to the redefine menu.
  bool backAllowed = currentMenu_ != kMenuMain && currentMenu_ != kMenuKeys && currentMenu_ != kMenuButtons;
  if (backAllowed && (IsFire2Active(0) || IsEscapeActive(0) || rightClick)) {
    Back();
    return;
  }
  int before = selected_;
  // One row per press: two quick taps within a frame move two rows.
  for (int n = DownPresses(0); n > 0; --n) selected_ = NextMenuRow(rows_, selected_, 1);
  for (int n = UpPresses(0); n > 0; --n) selected_ = NextMenuRow(rows_, selected_, -1);
  // The pointer selects only when it has moved, so a resting pointer does not undo keyboard moves.
  // pointerFrame_ is 2 over a row, 1 elsewhere and 3 after a click; it is the cursor frame Draw
  // shows.
  bool moved = g_mouseX != lastMouseX_ || g_mouseY != lastMouseY_;
  lastMouseX_ = g_mouseX;
  lastMouseY_ = g_mouseY;
  if (moved) {
    int row = MenuRowAt(rows_, g_mouseX, g_mouseY);
    if (row >= 0) {
      selected_ = row;
      pointerFrame_ = 2;
    } else {
      pointerFrame_ = 1;
    }
  }
  // One navigation sound per frame, however many rows were passed.
  if (selected_ != before) PlayShared(g_naviSound);
  bool click = pointerFrame_ == 2 && leftClick;
  if (click) pointerFrame_ = 3;
  if (IsFire1Active(0) || IsFire3Active(0) || IsEnterActive(0) || click) Confirm();
}

void MainMenuScreen::Confirm() {
  PlayShared(g_selectSound);
  // Resetting input and disabling joysticks keeps the confirming press from being read again; Run
  // then counts confirmFrames_ up to kConfirmFrames.
  ResetInput();
  SetJoysticksEnabled(0);
  confirming_ = true;
  confirmFrames_ = 0;
}

void MainMenuScreen::Back() {
  PlayShared(g_selectSound);
  ResetInput();
  SetJoysticksEnabled(0);
  // The session list goes back to the player count, not to create/connect. Leaving create/connect
  // closes the session. Menus without a case here have no way back.
  switch (currentMenu_) {
    case kMenuPlayerCount:
      pending_ = kMenuMain;
      break;
    case kMenuConnections:
      pending_ = kMenuPlayerCount;
      break;
    case kMenuCreateConnect:
      pending_ = kMenuConnections;
      if (g_netSession) g_netSession->Close();
      break;
    case kMenuSessions:
      pending_ = kMenuPlayerCount;
      break;
    case kMenuControls:
      pending_ = kMenuMain;
      break;
    case kMenuRedefine:
      pending_ = kMenuControls;
      break;
    default:
      break;
  }
}

// The confirmed row's action, once the row has flashed.
void MainMenuScreen::Act() {
  const int row = selected_;
  const MenuItem& item = rows_.items[row];
  switch (currentMenu_) {
    case kMenuMain:
      // Row numbers follow BuildMenu's layout. Results: 3 is the hall of fame, 2 the credits, -1
      // quit.
      switch (row) {
        case 1:
          trainingEvent_ = 0;
          pending_ = kMenuPlayerCount;
          break;
        case 2:
          pending_ = kMenuTraining;
          break;
        case 3:
          pending_ = kMenuControls;
          break;
        case 4:
          result_ = 3;
          break;
        case 5:
          result_ = 2;
          break;
        case 6:
          result_ = -1;
          break;
      }
      break;
    case kMenuPlayerCount:
      if (row == 1) {
        g_playMode = 0;
        result_ = 1;
      } else if (row == 2) {
        pending_ = kMenuConnections;
      } else if (row == 3) {
        pending_ = kMenuMain;
      }
      break;
    case kMenuConnections:
      // An index of 0 or more names a provider, -1 is the row for two at one machine, and any
      // other negative value is the way back.
      if (item.index >= 0) {
        // When the provider cannot be selected, the player stays on the list and a message is
        // shown.
        if (g_netSession && g_netSession->SelectProvider(1, item.index) == kNetOk) {
          g_playMode = 2;
          pending_ = kMenuCreateConnect;
        } else {
          ShowMessageBox(Text(10538), Text(10500), kMbOk);
        }
      } else if (item.index == -1) {
        g_playMode = 1;
        result_ = 1;
      } else {
        pending_ = kMenuPlayerCount;
      }
      break;
    case kMenuCreateConnect:
      if (row == 1) {
        result_ = 1;
      } else if (row == 2) {
        pending_ = kMenuSessions;
      } else if (row == 3) {
        pending_ = kMenuConnections;
        if (g_netSession) g_netSession->Close();
      }
      break;
    case kMenuSessions:
      if (item.index == kAddressRowIndex) {
        // The player types the address; Enter keeps it, Escape not.
        editingAddress_ = true;
        address_ = HostAddress();
        ClearTypedChars();
      } else if (item.index >= 0) {
        // Without a session object, the join counts as a connection error.
        const int error = g_netSession ? g_netSession->JoinSession(item.index) : kNetErrConnection;
        if (error == kNetOk) {
          result_ = 1;
        } else {
          // A copy of another version is told so; any other failure is a
          // lost or refused connection.
          ShowMessageBox(Text(static_cast<unsigned>(NetErrorTextId(error == kNetErrVersion ? error : kNetErrLost))),
                         Text(1010), kMbOk);
        }
      } else {
        pending_ = kMenuCreateConnect;
      }
      break;
    case kMenuControls:
      if (row == 1 || row == 2) {
        CycleControlMode(row - 1);
        // pending_ 70 or 71 redraws only that row; see BuildPending.
        pending_ = 70 + row - 1;
      } else if (row == 3) {
        pending_ = kMenuRedefine;
      } else if (row == 4) {
        pending_ = kMenuMain;
      }
      break;
    case kMenuRedefine:
      if (row == 1 || row == 2) {
        editedSet_ = row;
        pending_ = kMenuKeys;
      } else if (row == 3 || row == 4) {
        // Rows 3 and 4 stand for joysticks 1 and 2.
        int n = row - 2;
        Joystick* joy = GetJoystick(n);
        if (!joy || !joy->IsConnected()) {
          ShowMessageBox(Text(n == 1 ? 1016 : 1017), Text(1010), kMbIconExclamation);
        } else if (joy->IsConfigurable() < 7) {
          ShowMessageBox(Text(n == 1 ? 1018 : 1019), Text(1010), kMbIconExclamation);
        } else {
          editedSet_ = n;
          // Clearing the counts means a button pressed before this point is not taken at once by
          // AwaitButton.
          joy->ClearButtonPressCounts();
          pending_ = kMenuButtons;
        }
      } else if (row == 5) {
        pending_ = kMenuControls;
      }
      break;
    case kMenuKeys:
      if (row >= 0 && row < kKeySetSize) {
        awaitingKey_ = true;
        reservedWasDown_ = true;  // the confirming key is no reason to warn
        // Only presses made after the confirm are counted by AwaitKey.
        ClearKeyPressCounts();
      } else {
        pending_ = kMenuRedefine;
      }
      break;
    case kMenuButtons:
      if (row >= 0 && row < kJoyConfigSize) {
        awaitingButton_ = true;
        if (Joystick* joy = GetJoystick(editedSet_)) joy->ClearButtonPressCounts();
      } else {
        pending_ = kMenuRedefine;
      }
      break;
    case kMenuTraining:
      // The chosen event becomes trainingEvent_, which the destructor copies to
      // g_lastTrainingChoice.
      trainingEvent_ = pickerEvent_;
      g_playMode = 0;
      result_ = 1;
      break;
    default:
      break;
  }
}

void MainMenuScreen::AwaitKey() {
  bool reserved = false;
  int vk = FirstAssignableKeyDown(KeyPressed, &reserved);
  // The warning sounds only on the frame a reserved key comes down, not on every frame it is held.
  if (reserved && !reservedWasDown_) PlayShared(g_warningSound);
  reservedWasDown_ = reserved;
  if (vk < 0) {
    // This frame's presses are answered (a reserved key's warning): the
    // next press of the same key warns again.
    ClearKeyPressCounts();
    // frame_ % 3 picks one of the texts 10184, 10185 and 10186, a new one each frame, while the
    // key is awaited.
    rows_.SetValue(selected_, Text(10184 + frame_ % 3), 0);
    return;
  }
  // Clearing the key keeps the assigned key from also acting on the menu.
  ClearKey(vk);
  int set = editedSet_ - 1;
  KeyAssign r = AssignKey(g_keySets, set, selected_, vk);
  // A key that belongs to the other set, or a reserved key, is refused; awaitingKey_ stays set, so
  // the player can press another key.
  if (r == KeyAssign::kOtherSet || r == KeyAssign::kReserved) {
    PlayShared(g_warningSound);
    return;
  }
  ShowKeyRows();
  BindDefaultActions();
  awaitingKey_ = false;
  PlayShared(g_naviSound);
  // The selection moves on to the next action, and the last action wraps to row 0, never to the
  // back row.
  selected_ = (selected_ + 1) % kKeySetSize;
  ResetInput();
}

void MainMenuScreen::EditAddress() {
  // All of the frame's typed characters are read: 8 deletes a character, 13 (Enter) keeps the
  // address and 27 (Escape) drops it. Other characters are added if IsAddressCharacter accepts
  // them and the length is below kAddressField + 5.
  for (char c = ReadTypedChar(); c != 0; c = ReadTypedChar()) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 8) {
      if (!address_.empty()) address_.pop_back();
    } else if (u == 13 || u == 27) {
      FinishAddress(u == 13);
      return;
    } else if (IsAddressCharacter(c) && address_.size() < static_cast<size_t>(netwire::kAddressField + 5)) {
      address_.push_back(c);
    }
  }
  // The address as typed so far, the cursor blinking after it.
  std::string text = Text(10590);
  // The cursor shows as "_" for four frames and as a space for four: (frame_ / 4) % 2.
  text += " " + address_ + ((frame_ / 4) % 2 ? "_" : " ");
  rows_.Set(selected_, text.c_str(), rows_.items[selected_].labelFlags, 1);
}

void MainMenuScreen::FinishAddress(bool keep) {
  // Enter with an empty address is accepted and stored empty; an address that is not empty must
  // parse. Escape never checks what was typed.
  if (keep && !address_.empty() && !ParseHostAddress(address_, nullptr, nullptr)) {
    PlayShared(g_warningSound);  // not an address: the player types on
    return;
  }
  editingAddress_ = false;
  PlayShared(g_selectSound);
  // The Enter or Escape that ended the typing is no menu key.
  ResetInput();
  SetJoysticksEnabled(0);
  // A failed write is reported, but the list is still rebuilt; Sources then reads whatever the
  // registry holds.
  if (keep && !RegWriteString(kRegConfig, "NETHOST", address_.c_str())) TellSettingsNotSaved();
  // The list again, with what the address answers.
  pending_ = kMenuSessions;
}

void MainMenuScreen::AwaitButton() {
  Joystick* joy = GetJoystick(editedSet_);
  // The prompt is written into the row every frame. When the joystick is gone, the wait ends and
  // the rows show the set-up again.
  rows_.SetValue(selected_, Text(10187), 0);
  if (!joy) {
    awaitingButton_ = false;
    ShowButtonRows();
    return;
  }
  // The first button with a press count wins, so when several are pressed in one frame the
  // lowest-numbered one is assigned.
  for (int b = Joystick::kFirstRealButton; b < Joystick::kButtonCount; ++b) {
    if (joy->GetButtonPressCount(b) > 0) {
      AssignButton(editedSet_ == 1 ? g_joystickConfig1 : g_joystickConfig2, selected_, b);
      ShowButtonRows();
      BindDefaultActions();
      awaitingButton_ = false;
      PlayShared(g_naviSound);
      selected_ = (selected_ + 1) % kJoyConfigSize;
      ResetInput();
      return;
    }
  }
}

void MainMenuScreen::HandlePicker() {
  const bool leftClick = MouseClicked(kVkLButton);  // taken in their frame, as in the menus
  const bool rightClick = MouseClicked(kVkRButton);
  // The way back leads to the main menu; BuildPending then restores the menu palette.
  if (IsFire2Active(0) || IsEscapeActive(0) || rightClick) {
    PlayShared(g_selectSound);
    ResetInput();
    pending_ = kMenuMain;
    return;
  }
  int before = pickerEvent_;
  // Right moves are applied first, then left, then up and down together as one kUpDown move each.
  for (int n = RightPresses(0); n > 0; --n) pickerEvent_ = TrainingPickerMove(pickerEvent_, PickerMove::kRight);
  for (int n = LeftPresses(0); n > 0; --n) pickerEvent_ = TrainingPickerMove(pickerEvent_, PickerMove::kLeft);
  for (int n = UpPresses(0) + DownPresses(0); n > 0; --n)
    pickerEvent_ = TrainingPickerMove(pickerEvent_, PickerMove::kUpDown);
  bool moved = g_mouseX != lastMouseX_ || g_mouseY != lastMouseY_;
  lastMouseX_ = g_mouseX;
  lastMouseY_ = g_mouseY;
  // Cells default to 124 x 116. Otherwise frame 2's size is split into five columns and two rows,
  // and a negative (top-down) height counts as its absolute value: 620 x 232 gives 124 x 116.
  int cellW = 124, cellH = 116;
  if (events_ && events_->GetFrameInfo(2)) {
    const BitmapInfoHeader* info = events_->GetFrameInfo(2);
    cellW = info->width / 5;
    cellH = (info->height < 0 ? -info->height : info->height) / 2;
  }
  int under = TrainingPickerCellAt(g_mouseX, g_mouseY, cellW, cellH);
  // The pointer selects only when it has moved onto a cell, which is numbered from 1.
  if (moved && under > 0) pickerEvent_ = under;
  if (pickerEvent_ != before) {
    PlayShared(g_naviSound);
    pointerFrame_ = 1;
  }
  // A click counts only over a cell, and the cell has just been selected by the pointer's
  // position.
  bool click = under > 0 && leftClick;
  if (IsFire1Active(0) || IsFire3Active(0) || IsEnterActive(0) || click) {
    // An event that has no screen yet cannot be trained.
    if (!IsEventAvailable(pickerEvent_)) {
      PlayShared(g_warningSound);
      return;
    }
    Confirm();
  }
}

void MainMenuScreen::Draw() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  if (background_) {
    // The background scrolls by the offsets Run advances; without it the screen is filled black.
    background_->Run(scrollX_, scrollY_);
  } else {
    back->FillRect(0, 0, 640, 480, 0);
  }
  if (currentMenu_ == kMenuTraining) {
    DrawPicker();
  } else {
    if (logo_) {
      // The logo is drawn from its row lift downward, so its top is cut off by lift pixels when
      // the rows need more room.
      const int lift = MenuLogoLift(rows_);
      back->Blt(0, 0, 640, kMenuLogoHeight - lift, logo_.get(), 0, lift);
    }
    DrawRows();
  }
  // The cursor is drawn last, so it is on top of everything.
  if (cursor_) cursor_->DrawFrame(pointerFrame_, back, g_mouseX, g_mouseY);
}

void MainMenuScreen::DrawRows() {
  DDSurface* back = ShellBackSurface();
  // All labels share one left edge, taken from MenuBlockLeft.
  const int blockLeft = MenuBlockLeft(rows_, FontMeasure(font_.get()));
  for (int i = 0; i < kMenuRows; ++i) {
    const MenuItem& it = rows_.items[i];
    if (it.label[0] == 0) continue;
    bool highlighted = i == selected_ && it.selectable;
    // During the flash the selected row is highlighted on odd counts: frame 0 plain, frame 1
    // highlighted and so on.
    if (highlighted && confirming_) highlighted = (confirmFrames_ & 1) != 0;
    BitmapFont* font = highlighted && fontHighlight_ ? fontHighlight_.get() : font_.get();
    DrawTextInBox(font, back, MenuLabelBox(it, i, blockLeft), it.label, it.labelFlags == 6 ? kFontAlignCentre : 0,
                  false);
    if (it.valueOn) DrawTextInBox(font, back, MenuValueBox(i), it.value, 0, false);
  }
}

void MainMenuScreen::DrawPicker() {
  DDSurface* back = ShellBackSurface();
  if (!events_) return;
  events_->DrawFrame(1, back, 5, 10);
  events_->DrawFrame(3, back, 50, 270);
  int cellW = 124, cellH = 116;
  if (const BitmapInfoHeader* info = events_->GetFrameInfo(2)) {
    cellW = info->width / 5;
    cellH = (info->height < 0 ? -info->height : info->height) / 2;
  }
  for (int e = 1; e <= 10; ++e) {
    int column = (e - 1) % 5, row = (e - 1) / 5;
    // The selected event plays sixteen frames from 16*(e-1)+4, and the others show 16*e+3 still.
    // For e = 2 that is frames 20 to 35 when selected and frame 35 when not.
    int frame = e == pickerEvent_ ? 16 * (e - 1) + 4 + static_cast<int>(frame_ % 16)
                                  : 16 * e + 3;
    // The flash hides the selected cell on even counts, in step with DrawRows' odd-count
    // highlight.
    if (confirming_ && e == pickerEvent_ && (confirmFrames_ & 1) == 0) continue;  // the flash
    int x = 16 + column * cellW, y = 21 + row * cellH;
    events_->DrawFrame(frame, back, x, y);
    if (!IsEventAvailable(e)) ShadeUnavailable(back, x, y, 100, 100);
  }
  int column = (pickerEvent_ - 1) % 5, row = (pickerEvent_ - 1) / 5;
  // The highlight frame covers the whole grid; only its cell is cut out.
  if (DDSurface* hl = events_->GetFrameSurface(2)) {
    // The highlight surface gets source colour key 1 to 1, which is applied by the keyed copy
    // below.
    hl->SetColorKey(kColorKeySrcBlt, 1, 1);
    back->BltKeyed(5 + column * cellW, 10 + row * cellH, cellW, cellH, hl, 0, 0);
  }
  // The title, then the description as one paragraph with the player's own
  // keys named, wrapped (or made smaller) to stay inside the text panel.
  const unsigned first = 10300 + 4 * (static_cast<unsigned>(pickerEvent_) - 1);
  DrawTextInBox(fontHighlight_ ? fontHighlight_.get() : font_.get(), back, kPickerTitleBox,
                Text(first), kFontAlignCentre, false);
  // The description is wrapped (true), with kMenuTextRowStep between lines.
  DrawTextInBox(font_.get(), back, kPickerDescriptionBox, TrainingDescription(pickerEvent_),
                kFontAlignCentre, true, kMenuTextRowStep);
}

