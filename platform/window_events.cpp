/*
 * Turns SDL events into the game's input: key presses become virtual keys plus typed characters,
 * mouse positions are mapped from window pixels into the pointer area, and window happenings go to
 * the caller's activate, expose and close handlers. HandleWindowEvent is the entry point; it
 * returns false for events it leaves to others. WindowMayHaveLostPicture is shared with the window
 * presenter, so the events that trigger a redraw here are the ones that make it send the whole
 * picture.
 */
#include "platform/window_events.h"

#include <SDL.h>

#include <algorithm>

#include "base/string.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/message_box.h"
#include "platform/quit_request.h"

int32_t g_appActive = 1;

// A null or empty string-table entry falls back to the built-in text.
const char* TextOf(unsigned id, const char* fallback) {
  const char* t = GetStringText(id);
  return (t && *t) ? t : fallback;
}

namespace {
// The characters a key press types besides SDL's text input: the game's chat
// and command line read Backspace, Enter and Escape from the typed ring.
char ControlCharFor(int vk) {
  switch (vk) {
    case kVkBack:
      return 8;
    case kVkReturn:
      return 13;
    case kVkEscape:
      return 27;
    default:
      return 0;
  }
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

void WindowToDisplayFor(int windowW, int windowH, int logicalW, int logicalH, int wx, int wy,
                        int* dx, int* dy) {
  int x = 0;
  int y = 0;
  // A linear scale from the renderer's logical size to the pointer area, with no bars to subtract.
  if (logicalW > 0 && logicalH > 0) {
    // Already in the renderer's logical pixels.
    x = static_cast<int>(static_cast<long long>(wx) * kPointerAreaWidth / logicalW);
    y = static_cast<int>(static_cast<long long>(wy) * kPointerAreaHeight / logicalH);
  } else if (windowW > 0 && windowH > 0) {
    // The picture fills the window's width or height, whichever limits it.
    double scale = std::min(static_cast<double>(windowW) / kPointerAreaWidth,
                            static_cast<double>(windowH) / kPointerAreaHeight);
    double shownW = kPointerAreaWidth * scale;
    double shownH = kPointerAreaHeight * scale;
    double left = (windowW - shownW) / 2.0;
    double top = (windowH - shownH) / 2.0;
    x = static_cast<int>((wx - left) / scale);
    y = static_cast<int>((wy - top) / scale);
  }
  *dx = Clamp(x, 0, kPointerAreaWidth - 1);
  *dy = Clamp(y, 0, kPointerAreaHeight - 1);
}

void WindowToDisplay(SDL_Window* window, int wx, int wy, int* dx, int* dy) {
  int w = kPointerAreaWidth;
  int h = kPointerAreaHeight;
  int lw = 0;
  int lh = 0;
  // Without a window the logical size is the pointer area itself, so coordinates pass through
  // unchanged. A window without a renderer leaves the logical size at 0 and takes the letterbox
  // path.
  if (window) {
    SDL_GetWindowSize(window, &w, &h);
    if (SDL_Renderer* r = SDL_GetRenderer(window)) SDL_RenderGetLogicalSize(r, &lw, &lh);
  } else {
    lw = kPointerAreaWidth;
    lh = kPointerAreaHeight;
  }
  WindowToDisplayFor(w, h, lw, lh, wx, wy, dx, dy);
}

// Only code points 32 to 255 other than 127 reach the sink, as one byte each. Any other code
// point, or a sequence broken by a byte that is not a continuation, is dropped. The NUL ends a
// truncated sequence, so reading stops there.
void ForEachTypedChar(const char* utf8, const std::function<void(char)>& sink) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (p && *p) {
    unsigned cp;
    int extra;
    if (*p < 0x80) {
      cp = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      cp = *p & 0x07;
      extra = 3;
    } else {
      ++p;  // stray continuation byte
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    // For example, the bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, passed on as the char 0xE9.
    if (ok && cp >= 32 && cp <= 255 && cp != 127) sink(static_cast<char>(cp));
  }
}

bool HandleWindowEvent(const SDL_Event& e, const WindowEventHandlers& h) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      int vk = ScancodeToVirtualKey(e.key.keysym.scancode);
      if (vk == 0) return false;
      // SDL names no window when it knows of no focus.
      const bool ours = h.windowId == 0 || e.key.windowID == 0 || e.key.windowID == h.windowId;
      if (ours && e.key.repeat == 0 && h.activate) h.activate(true);
      KeyboardKeyDown(vk, e.key.repeat != 0);
      // The control character is typed in addition to the key press, because SDL sends no text
      // input for these keys.
      if (char c = ControlCharFor(vk)) KeyboardTypedChar(c);
      return true;
    }
    case SDL_KEYUP: {
      int vk = ScancodeToVirtualKey(e.key.keysym.scancode);
      if (vk == 0) return false;
      KeyboardKeyUp(vk);
      return true;
    }
    case SDL_TEXTINPUT:
      ForEachTypedChar(e.text.text, [](char c) { KeyboardTypedChar(c); });
      return true;
    case SDL_MOUSEMOTION: {
      int x, y;
      WindowToDisplay(SDL_GetWindowFromID(e.motion.windowID), e.motion.x, e.motion.y, &x, &y);
      MouseMoveTo(x, y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int index = e.button.button == SDL_BUTTON_LEFT    ? kVkLButton
                  : e.button.button == SDL_BUTTON_RIGHT ? kVkRButton
                                                        : 0;
      // Buttons other than left and right are left to other handlers.
      if (index == 0) return false;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        MouseButtonDown(index);
      else
        MouseButtonUp(index);
      return true;
    }
    case SDL_QUIT:
      if (h.close) h.close();
      return true;
    case SDL_WINDOWEVENT:
      if (h.windowId != 0 && e.window.windowID != h.windowId) return false;
      switch (e.window.event) {
        // Gaining focus also redraws, matching WindowMayHaveLostPicture.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (h.activate) h.activate(true);
          if (h.expose) h.expose();
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (h.activate) h.activate(false);
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          if (h.close) h.close();
          return true;
        default:
          if (!WindowMayHaveLostPicture(e.window.event)) return false;
          if (h.expose) h.expose();
          return true;
      }
    default:
      return false;
  }
}

// Window events after which the window system may have dropped the window's contents.
bool WindowMayHaveLostPicture(uint8_t windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return true;
    default:
      return false;
  }
}

void FatalExit() {
  // The quit is requested rather than done at once, so shutdown takes its usual path.
  ShowMessageBox(TextOf(1008, "DirectDraw init failed."), TextOf(1009, "ERROR"), kMbOk);
  RequestQuit();
}
