/*
 * Keeps a fixed row of SDL cursor slots, filled from BMP files or system shapes, and switches the
 * shown cursor among them; slot 0 starts as the stock arrow. Select remembers the cursor SDL had
 * before the first switch, and the destructor puts it back before freeing every slot. With no
 * video subsystem, loads fail and no SDL call is made.
 */
#include "platform/cursor_set.h"

#include <SDL.h>

#include "base/debug.h"
#include "base/paths.h"

CursorSet* g_cursorSet = nullptr;

namespace {
bool HaveVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Any id without its own shape, kCursorArrow included, gets the arrow.
SDL_SystemCursor StockShape(int id) {
  switch (id) {
    case kCursorIBeam:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case kCursorWait:
      return SDL_SYSTEM_CURSOR_WAIT;
    case kCursorCross:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case kCursorHand:
      return SDL_SYSTEM_CURSOR_HAND;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}
}  // namespace

CursorSet::CursorSet() { LoadStock(0, kCursorArrow); }

CursorSet::~CursorSet() {
  // The earlier cursor goes back first, so the cursor shown is not one of the slots about to be
  // freed.
  if (HaveVideo() && savedTaken_ && saved_) SDL_SetCursor(saved_);
  for (SDL_Cursor*& c : slots_) {
    if (c && HaveVideo()) SDL_FreeCursor(c);
    c = nullptr;
  }
}

bool CursorSet::LoadFromFile(int slot, const char* path) {
  if (slot < 0 || slot >= kSlots || !path) return false;
  if (!HaveVideo()) return false;
  SDL_Surface* s = SDL_LoadBMP(ResolvePath(path).c_str());
  if (!s) {
    DebugPrintf("cursor %s not loaded: %s\n", ShownPath(path).c_str(), SDL_GetError());
    return false;
  }
  SDL_Cursor* c = SDL_CreateColorCursor(s, 0, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  // The old cursor is freed only once the new one exists, so a failed load leaves the slot as it
  // was.
  if (slots_[slot]) SDL_FreeCursor(slots_[slot]);
  slots_[slot] = c;
  return true;
}

bool CursorSet::LoadStock(int slot, int id) {
  if (slot < 0 || slot >= kSlots) return false;
  if (!HaveVideo()) return false;
  SDL_Cursor* c = SDL_CreateSystemCursor(StockShape(id));
  if (!c) return false;
  if (slots_[slot]) SDL_FreeCursor(slots_[slot]);
  slots_[slot] = c;
  return true;
}

void CursorSet::Select(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  current_ = slot;
  if (!HaveVideo() || !slots_[slot]) return;
  if (!savedTaken_) {
    saved_ = SDL_GetCursor();
    savedTaken_ = true;
  }
  SDL_SetCursor(slots_[slot]);
}

void CursorSet::Show() {
  while (counter_ < 1) ++counter_;
  Apply();
}

void CursorSet::Hide() {
  while (counter_ >= 1) --counter_;
  Apply();
}

void CursorSet::Apply() const {
  if (HaveVideo()) SDL_ShowCursor(counter_ > 0 ? SDL_ENABLE : SDL_DISABLE);
}
