// The shell's services as the screens reach them: the start-up fonts,
// sprites and sounds, and null-safe calls into the display, input, sound and
// network session (the shell makes and destroys them: shell/shell_services.cpp).
#include "screen/game_screen_services.h"

#include <cstdio>

#include "base/clock.h"
#include "base/debug.h"
#include "base/paths.h"
#include "base/player_records.h"
#include "graphics/bitmap_font.h"
#include "graphics/display.h"
#include "graphics/fade.h"
#include "graphics/sprite.h"
#include "input/input.h"
#include "input/joystick.h"
#include "net/net_session.h"
#include "platform/cursor_set.h"
#include "screen/config.h"
#include "sound/sound.h"

BitmapFont* g_screenText = nullptr;
Sprite* g_dialogSprite = nullptr;
BitmapFont* g_menuFont = nullptr;
DDPalette* g_blackPalette = nullptr;
FacePanel* g_facePanel = nullptr;
// A sound slot of -1 means none was loaded; every sound call below checks for a slot of at least 0
// before it reaches the sound manager.
int g_musicSound = -1;
int g_naviSound = -1;
int g_selectSound = -1;
int g_warningSound = -1;

namespace {

// While this is null, ShellPumpEvents does nothing.
void (*g_eventPump)(bool) = nullptr;
// While this is null, both scripted calls return false, so the callers read the real keyboard and
// action maps.
ScriptedInput* g_scriptedInput = nullptr;
// The number of the last screenshot taken in this run; the next search starts one above it, so the
// first name tried is sshot1.bmp.
int g_lastScreenshot = 0;

// A null relative path is joined as an empty string.
std::string Under(const String& dir, const char* relative) {
  return JoinPath(dir.c_str(), relative ? relative : "");
}

}  // namespace

// --- Paths -----------------------------------------------------------------

std::string ShellVideoPath(const char* relative) { return Under(g_videoPath, relative); }
std::string ShellProgramPath(const char* relative) { return Under(g_exePath, relative); }
std::string ShellDataPath(const char* relative) { return Under(g_dataPath, relative); }
// Only a g_ddEmulation of exactly 0 gives 1; any other value gives 0.
int ShellUseDrawPlayer() { return g_ddEmulation == 0 ? 1 : 0; }


// --- Display -----------------------------------------------------------------

DDSurface* ShellBackSurface() { return g_backDDSurface; }
DDSurface* ShellPrimarySurface() { return g_primaryDDSurface; }

void ShellClearDisplay() {
  // The fixed 640x480 area of the game video mode, filled with palette index 0, back surface
  // first.
  if (g_backDDSurface) g_backDDSurface->FillRect(0, 0, 640, 480, 0);
  if (g_primaryDDSurface) g_primaryDDSurface->FillRect(0, 0, 640, 480, 0);
}

void ShellSetGameVideoMode() {
  if (IsDirectDrawReady()) SetVideoMode(640, 480, 8, 2, 0);
}

void ShellValidateWindow() {}

void ShellFlip() {
  if (IsDirectDrawReady()) FlipScreen();
}

// Worked example: with g_lastScreenshot 0, sshot1.bmp present and sshot2.bmp absent, the loop
// stops at n 2 and the next call starts its search at 3.
std::string ShellTakeScreenshot() {
  if (!IsDirectDrawReady()) return "";
  // Numbers already taken (in this run or an earlier one) are skipped, so
  // no screenshot ever replaces another.
  std::string path;
  int n = g_lastScreenshot;
  do {
    ++n;
    char name[32];
    std::snprintf(name, sizeof name, "sshot%d.bmp", n);
    path = ShellDataPath(name);
  } while (FileExists(path) && n < 1000000);
  // The number is kept even when the save then fails, so a failed name is not tried again in this
  // run.
  g_lastScreenshot = n;
  // Two flips around the save leave the surfaces in the order they had before the call.
  FlipScreen();
  uint16_t status = SaveScreenshot(path.c_str());
  FlipScreen();
  if (status != 0) {
    DebugPrintf("Cannot write the screenshot %s (%u).\n", ShownPath(path).c_str(), status);
    return "";
  }
  return path;
}

void ShellShowCreditsPicture() {
  if (!IsDirectDrawReady() || !g_primaryDDSurface) return;
  std::string path = ShellProgramPath("menu\\credits.mbm");
  Sprite credits(path.c_str(), kSpriteLoadAll, -1);
  DDPalette* palette = credits.GetFramePalette(1);
  // Nothing is shown unless the file has frames and frame 1 carries a palette; otherwise the call
  // returns at once.
  if (credits.FrameCount() > 0 && palette) {
    credits.DrawFrame(1, g_primaryDDSurface, 0, 0);
    FadePalette(palette, 16, 1);
    // The caller is blocked for the 4000 ms hold plus both 16-step fades.
    SleepMs(4000);
    FadePalette(palette, 16, 0);
  }
}

void ShellDrawScreenText(int x, int y, const char* text) {
  if (!g_screenText || !g_backDDSurface || !text) return;
  // The font's flags are shared state that other drawing changes (centred text, for one), so they
  // are reset before each draw.
  g_screenText->SetFlags(0);
  g_screenText->DrawText(g_backDDSurface, x, y, text);
}

void ReleasePalette(DDPalette* palette) {
  if (palette) palette->Release();
}

// --- Input -------------------------------------------------------------------

void ShellPollInput() { PollInput(); }
// Only player 0's controls are read.
bool ShellMenuKeyPressed() { return IsFire3Active(0) || IsEscapeActive(0); }
void ShellResetInput() { ResetInput(); }
void ShellResetPlayerInput() { ResetPlayerInput(); }
void ShellFlushAllInput() { FlushAllInput(); }

void ShellBindPlayerKeys() {
  if (g_player1Map) BindPlayerDefaultKeys(g_player1Map, 0);
  if (g_player2Map) BindPlayerDefaultKeys(g_player2Map, 1);
}

void ShellResumeInput() {
  // Joysticks are enabled even when neither joystick object exists; ShellSuspendInput stops
  // polling but does not disable them.
  SetJoysticksEnabled(1);
  if (g_joystick1) g_joystick1->StartPolling();
  if (g_joystick2) g_joystick2->StartPolling();
}

void ShellSuspendInput() {
  if (g_joystick1) g_joystick1->StopPolling();
  if (g_joystick2) g_joystick2->StopPolling();
}

void ShellShowCursor(bool shown) {
  if (!g_cursorSet) return;
  if (shown) {
    g_cursorSet->Show();
  } else {
    g_cursorSet->Hide();
  }
}

// The previous pump is returned, so a caller can put it back when it is done.
ShellEventPump ShellSetEventPump(ShellEventPump pump) {
  ShellEventPump old = g_eventPump;
  g_eventPump = pump;
  return old;
}

ShellEventPump ShellGetEventPump() { return g_eventPump; }

void ShellPumpEvents(bool deferActivation) {
  if (g_eventPump) g_eventPump(deferActivation);
}

void ShellSetScriptedInput(ScriptedInput* script) { g_scriptedInput = script; }
ScriptedInput* ShellGetScriptedInput() { return g_scriptedInput; }
bool ShellScriptedInput(int which, unsigned char actions[10]) {
  // False when no script is installed or the script has nothing for this player, and the caller
  // then polls the real map.
  return g_scriptedInput && g_scriptedInput->ActionMap(which, actions);
}
bool ShellScriptedKeyPress(char key) { return g_scriptedInput && g_scriptedInput->KeyPress(key); }

// --- Sound -------------------------------------------------------------------

void ShellEnableSound(bool on) {
  if (g_soundManager) g_soundManager->Enable(on ? 1 : 0);
}

void ShellPlayNaviSound() {
  if (g_soundManager && g_naviSound >= 0) {
    g_soundManager->Play(g_naviSound, 0, kSoundUnchanged, kSoundUnchanged, kSoundUnchanged, 0);
  }
}

void ShellStopMusic() {
  if (g_soundManager && g_musicSound >= 0) g_soundManager->Stop(g_musicSound);
}

void ShellUnloadMusic() {
  if (g_soundManager && g_musicSound >= 0) {
    g_soundManager->Stop(g_musicSound);
    g_soundManager->Unload(g_musicSound);
  }
}

// --- Network session ---------------------------------------------------------

void ShellCloseSession() {
  if (g_netSession) g_netSession->Close();
}

void ShellSendChat(const char* text) {
  // The sender is the first local player, and the line goes to every machine but this one.
  if (g_netSession) g_netSession->SendChat(g_localPlayers[0], kNetToAllButSelf, text);
}

bool ShellPopChat(std::string* from, std::string* text) {
  if (!g_netSession) return false;
  // The slot is set to -1 before the call; a sender with no name gives an empty from string.
  int slot = -1;
  if (!g_netSession->PopChat(&slot, text)) return false;
  const char* name = g_netSession->GetPlayerName(slot);
  *from = name ? name : "";
  return true;
}
