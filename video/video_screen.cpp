/*
 * Plays a cut-scene clip as a game screen, using one of two players chosen by useDrawPlayer: a
 * windowed AVI player, or a draw player that renders onto the primary surface over an optional
 * background picture. The constructor checks the file, clears both surfaces, silences game sound,
 * sets the video mode, loads the background and starts playback. Each Run call spends a tick
 * driving the player, polls input and returns 1 to end the screen once the clip is missing, an
 * action is pressed or playback stops. Deactivation pauses or stops the player and activation
 * resumes it, while RegisterVideoScreens hands the screen's factory to the shell.
 */
#include "video/video_screen.h"

#include <algorithm>

#include "base/clock.h"
#include "base/debug.h"
#include "base/paths.h"
#include "graphics/display.h"
#include "graphics/surface.h"
#include "input/input.h"
#include "screen/config.h"
#include "shell/screen_factory.h"
#include "sound/sound.h"

namespace {

// Each Run call spends this long in Tick, so input is polled about ten times a second.
constexpr int kTickMs = 100;

void FillPrimaryBlack() {
  if (g_primaryDDSurface) g_primaryDDSurface->FillRect(0, 0, kDisplayWidth, kDisplayHeight, 0);
}

// The game's own sound falls silent while a cut-scene plays; the clip's
// sound plays through a slot of its own.
void SilenceGameSound() {
  if (g_soundManager) g_soundManager->StopAll();
}

}  // namespace

VideoScreen::VideoScreen(const char* path, int x, int y, int width, int height,
                         int allowFullScreen, const char* backgroundPath, int useDrawPlayer)
    : GameScreen(0), useDrawPlayer_(useDrawPlayer) {
  ResetInput();
  // A null path is handled like a missing file; opened_ stays 0, so every later method skips the
  // players.
  if (!path || !FileExists(path)) {
    // The first Run ends the screen; display and sound stay as they are.
    DebugPrintf("Cut-scene %s is missing\n", ShownPath(path).c_str());
    return;
  }
  opened_ = 1;
  FillPrimaryBlack();
  if (g_backDDSurface) g_backDDSurface->FillRect(0, 0, kDisplayWidth, kDisplayHeight, 0);
  SilenceGameSound();
  const bool hasBackground = backgroundPath && backgroundPath[0];
  // Full screen needs both the clip's permission and the global setting.
  const bool fullScreen = allowFullScreen && g_fullScreenVideo;

  if (!useDrawPlayer_) {
    SetVideoMode(640, 480, 16, 1, 0);
    if (hasBackground) background_ = new DDSurface(backgroundPath, 0, kFormatRgb565);
    PaintBackground();
    windowPlayer_ = AviWindow::Create(g_primaryDDSurface, path, 0);
    if (fullScreen) {
      windowPlayer_->MoveWindow(0, 0, kDisplayWidth, kDisplayHeight);
    } else {
      windowPlayer_->MoveWindow(x, y, width, height);
    }
    windowPlayer_->Send(AviWindow::kPlay);
  } else {
    // The draw player uses 8-bit mode unless high colour is on, and the background is then loaded
    // as 8-bit to match.
    SetVideoMode(640, 480, g_highColorVideo ? 16 : 8, 1, 0);
    if (hasBackground) {
      background_ = g_highColorVideo ? new DDSurface(backgroundPath, 0, kFormatRgb565)
                                     : LoadBmpAs8Bit(backgroundPath);
    }
    drawPlayer_.Open(path, g_primaryDDSurface);
    drawPlayer_.SetBackground(background_);
    if (fullScreen) {
      // Full screen on this path doubles the picture from the top-left corner; scan lines apply
      // only in 8-bit mode with interlacing on.
      drawPlayer_.SetScale(2);
      drawPlayer_.SetPosition(0, 0);
      drawPlayer_.SetScanLines(!g_highColorVideo && g_interlacedVideo ? 1 : 0);
    } else {
      drawPlayer_.SetScale(1);
      drawPlayer_.SetPosition(x, y);
    }
    PaintBackground();
    drawPlayer_.Play(0);
  }
  SetJoysticksEnabled(0);
}

VideoScreen::~VideoScreen() {
  // The players first: they must not draw from the picture once it is gone.
  if (windowPlayer_) {
    windowPlayer_->Send(AviWindow::kStopClose);
    windowPlayer_->Send(AviWindow::kClose);
  }
  drawPlayer_.Stop();
  drawPlayer_.Close();
  delete background_;
  background_ = nullptr;
  if (opened_) FillPrimaryBlack();
  windowPlayer_.reset();
}

void VideoScreen::PaintBackground() {
  DDSurface* primary = g_primaryDDSurface;
  if (!primary || !primary->HasSurface()) return;
  // A missing background or a failed blit falls back to a black fill.
  if (!background_ || !background_->HasSurface() ||
      primary->Blt(0, 0, kDisplayWidth, kDisplayHeight, background_, 0, 0) != kDDOk) {
    primary->FillRect(0, 0, kDisplayWidth, kDisplayHeight, 0);
  }
}

void VideoScreen::Tick(int ms) {
  const uint32_t start = TimeGetTime();
  for (;;) {
    int wait = -1;
    // wait is the player's delay until its next update, or -1 when no player is open, in which
    // case the whole remainder is slept.
    if (opened_) wait = useDrawPlayer_ ? drawPlayer_.Update() : (windowPlayer_ ? windowPlayer_->Update() : -1);
    // Subtracting unsigned times keeps the elapsed count right across counter wrap; for example,
    // with ms 100, 30 ms elapsed and wait 40, it sleeps 40 and loops.
    int32_t left = ms - static_cast<int32_t>(TimeGetTime() - start);
    if (left <= 0) return;
    SleepMs(static_cast<uint32_t>(wait > 0 ? std::min<int32_t>(wait, left) : left));
  }
}

int VideoScreen::Run() {
  Tick(kTickMs);
  PollInput();
  if (!opened_) return 1;
  // Any active action skips the rest of the clip.
  if (IsAnyActionActive(0)) return 1;
  if (useDrawPlayer_) return drawPlayer_.IsPlaying() ? 0 : 1;
  // A nonzero mode answer from the window player counts as still playing.
  return (windowPlayer_ && windowPlayer_->Send(AviWindow::kQueryMode)) ? 0 : 1;
}

void VideoScreen::OnDeactivate() {
  if (!opened_) return;
  if (useDrawPlayer_) {
    drawPlayer_.Stop();
  } else if (windowPlayer_) {
    // Stopped, not closed, so that it can go on from there.
    windowPlayer_->Pause();
  }
}

void VideoScreen::OnActivate() {
  if (!opened_) return;
  // As in the constructor, game sound is silenced and the background repainted before playback
  // goes on.
  SilenceGameSound();
  PaintBackground();
  if (useDrawPlayer_) {
    drawPlayer_.Play(0);
  } else if (windowPlayer_) {
    windowPlayer_->Resume();
  }
}

void RegisterVideoScreens() {
  // Each clip request builds a new screen from the clip's fields.
  RegisterVideoScreen([](const VideoClip& clip) -> GameScreen* {
    return new VideoScreen(clip.path.c_str(), clip.x, clip.y, clip.width, clip.height,
                           clip.allowFullScreen, clip.background.c_str(), clip.useDrawPlayer);
  });
}
