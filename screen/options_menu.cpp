/*
 * A pause overlay drawn over a running screen, with a list of settings, a scrolling help page and
 * a leave confirmation. The constructor copies the dialog tile remapped into the screen's palette
 * range and builds a colour table for the menu font, so the overlay draws in the screen's own
 * colours. SetVisible opens it on the item page, and Run is then called once a frame. Run takes
 * one of player 0's inputs, routes it to Back, Choose, MoveSelection or ChangeValue, and draws
 * while the overlay stays open. The settings are global options toggled in place. Help text comes
 * from size-bounded files, with control names expanded and lines wrapped to the overlay's width.
 */
#include "screen/options_menu.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/player_records.h"
#include "base/string.h"
#include "graphics/bitmap_font.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/rle_codec.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "graphics/text_fit.h"
#include "input/control_names.h"
#include "input/input.h"
#include "screen/config.h"
#include "screen/game_screen.h"
#include "screen/game_screen_services.h"

namespace {

constexpr int kTileFrame = 3;   // the dialog sprite's background tile
constexpr int kBoxX = 120;
constexpr int kBoxY = 90;
constexpr int kBoxW = 400;
// Centred on the 640x480 screen: 120 + 400 + 120 = 640 across and 90 + 300 + 90 = 480 down.
constexpr int kBoxH = 300;
constexpr int kRowHeight = 24;
// 400 - 32 = 368 pixels, leaving the 16-pixel margin that HelpRowBox adds on each side.
constexpr int kHelpTextWidth = kBoxW - 32;  // pixels a help line holds
// Ten rows of 24 take 240 pixels; with the top margin and the scroll line, 16 + 240 + 4 + 24 =
// 284, which fits inside the 300-pixel box.
constexpr int kHelpRows = 10;
// Bounds of a help file: what is read of it, its lines and the rows they wrap to.
constexpr size_t kMaxHelpBytes = 64 * 1024;
constexpr int kMaxHelpLines = 400;
constexpr size_t kMaxHelpRows = 2000;

const char* OnOff(int v) { return v ? "ON" : "OFF"; }

// A font colour that the screen's palette holds at its own entry to within
// this much in each of red, green and blue keeps that entry.
constexpr int kNearEnough = 24;

// Each channel is compared on its own: (200,100,50) and (220,80,60) are near enough, while a red
// of 230 against 200 is not.
bool NearEnough(const PaletteEntry& a, const PaletteEntry& b) {
  return std::abs(a.red - b.red) <= kNearEnough && std::abs(a.green - b.green) <= kNearEnough &&
         std::abs(a.blue - b.blue) <= kNearEnough;
}

// The menu font in the overlay's colours for the drawing of one text or page.
class FontColours {
 public:
  // When no entry moved, no table is set; the destructor then sets the table to null, clearing it
  // rather than restoring any earlier table.
  FontColours(bool matched, const uint8_t* table) : font_(matched ? g_menuFont : nullptr) {
    if (font_) font_->SetColourTable(table);
  }
  ~FontColours() {
    if (font_) font_->SetColourTable(nullptr);
  }
  FontColours(const FontColours&) = delete;
  FontColours& operator=(const FontColours&) = delete;

 private:
  BitmapFont* font_;
};

}  // namespace

// The palette is held by reference for the menu's life and released in the destructor.
OptionsMenu::OptionsMenu(DDPalette* palette, int first, int count) : palette_(palette) {
  if (palette_) palette_->AddRef();
  // The dialog tile, copied and matched to the screen's palette so that the
  // overlay shows in this screen's colours.
  DDSurface* frame = g_dialogSprite ? g_dialogSprite->GetFrameSurface(kTileFrame) : nullptr;
  // Only a frame of pixel format 4 is copied; otherwise tile_ stays null and TileRect fills with
  // colour 0 instead.
  if (frame && frame->HasSurface() && frame->GetPixelFormat() == 4) {
    tile_ = new DDSurface(frame->GetWidth(), frame->GetHeight(), 4);
    if (tile_->HasSurface()) {
      if (frame->GetPalette()) tile_->SetPalette(frame->GetPalette());
      tile_->Blt(0, 0, frame->GetWidth(), frame->GetHeight(), frame, 0, 0);
      // Only entries in the first..count range of the screen's palette are used as remap targets.
      if (palette_ && frame->GetPalette()) tile_->RemapToPaletteRange(palette_, first, count);
    } else {
      delete tile_;
      tile_ = nullptr;
    }
  }
  // This must run after palette_ is set, because the matching reads it.
  MatchFontColours(first, count);
}

void OptionsMenu::MatchFontColours(int first, int count) {
  // The menu font's glyphs are entries of the menus' palette: an event's
  // palette holds other colours at many of them (its athletes' bands, its
  // pictures'), which would draw the letters in those. Each colour keeps its
  // entry where the palette has it there, near enough, and takes the
  // nearest the palette has otherwise. Matched once, to the palette as it
  // stands unfaded, like the tile.
  fontMatched_ = false;
  DDPalette* own = g_menuFont ? g_menuFont->GetSprite()->GetFramePalette(1) : nullptr;
  if (!palette_ || !own) return;
  int lo = 0, hi = 0;
  // The requested range is clamped into the half-open range lo to hi inside the 256 entries.
  ClampPaletteRange(first, count, &lo, &hi);
  uint8_t usable[256] = {};
  // The transparent index is never a target, so no glyph colour is drawn as a hole.
  for (int i = lo; i < hi; ++i) usable[i] = i != kTransparentIndex;
  const PaletteEntry* from = own->Entries();
  const PaletteEntry* to = palette_->Entries();
  for (int c = 0; c < 256; ++c) {
    int match = c;
    // Worked example: for colour 40 inside the range, where the screen's entry 40 is near enough,
    // 40 stays; otherwise the nearest usable entry is taken, and if none is found (-1), 40 is
    // kept.
    if (!usable[c] || !NearEnough(from[c], to[c])) {
      match = FindNearestUsableColour(to, usable, from[c].red, from[c].green, from[c].blue);
      if (match < 0) match = c;
    }
    fontColours_[c] = static_cast<uint8_t>(match);
    // The flag becomes true only if some entry moved; with an identity table, FontColours leaves
    // the font untouched.
    fontMatched_ |= match != c;
  }
}

OptionsMenu::~OptionsMenu() {
  delete tile_;
  if (palette_) palette_->Release();
}

void OptionsMenu::SetVisible(int isEventScreen) {
  visible_ = true;
  // The game is shown as held unless this is an event screen with g_playMode 2.
  holdsGame_ = !(isEventScreen && g_playMode == 2);
  selected_ = 0;
  page_ = kPageItems;
  confirm_ = 0;
  helpTop_ = 0;
}

int OptionsMenu::Run() {
  if (!visible_) return 1;
  // While the overlay stays open, the result is OpenResult. Only one input is acted on per frame,
  // in this order: Escape, then fire 1 or Enter, then up, down, left and right.
  int r = OpenResult();
  if (IsEscapeActive(0)) {
    r = Back();
  } else if (IsFire1Active(0) || IsEnterActive(0)) {
    r = Choose();
  } else if (IsUpActive(0)) {
    MoveSelection(-1);
  } else if (IsDownActive(0)) {
    MoveSelection(1);
  } else if (IsLeftActive(0)) {
    ChangeValue(-1);
  } else if (IsRightActive(0)) {
    ChangeValue(1);
  }
  // A frame that closed the overlay draws nothing.
  if (visible_) Draw();
  return r;
}

void OptionsMenu::MoveSelection(int delta) {
  if (page_ == kPageHelp) {
    // With 25 help rows the top row may be 0 to 15; with 10 or fewer rows it stays 0.
    int maxTop = std::max(0, static_cast<int>(help_.size()) - kHelpRows);
    helpTop_ = std::clamp(helpTop_ + delta, 0, maxTop);
    return;
  }
  if (page_ == kPageConfirmLeave) {
    confirm_ = confirm_ ? 0 : 1;
    return;
  }
  // The double modulo wraps in both directions: from item 0 with a delta of -1 it gives kItemCount
  // - 1.
  selected_ = ((selected_ + delta) % kItemCount + kItemCount) % kItemCount;
  ShellPlayNaviSound();
}

void OptionsMenu::ChangeValue(int delta) {
  if (page_ == kPageConfirmLeave) {
    confirm_ = confirm_ ? 0 : 1;
    return;
  }
  if (page_ != kPageItems) return;
  switch (selected_) {
    case kVolume:
      // Left and right step the volume by one, held between 0 and kVolumeSteps.
      SetVolumeOption(std::clamp(g_volume + delta, 0, kVolumeSteps));
      break;
    case kHighDetail:
    case kBigViewport:
    case kMazeFloor:
    case kHighColourVideo:
    case kFullScreenVideo:
    case kInterlacedVideo:
      // Either direction flips the toggle.
      WriteOption(selected_);
      break;
    default:
      // Continue, Help and Leave have no value to change, so no sound plays for them.
      return;
  }
  ShellPlayNaviSound();
}

void OptionsMenu::WriteOption(int item) {
  switch (item) {
    case kHighDetail:
      g_highDetail = !g_highDetail;
      break;
    case kBigViewport:
      g_bigViewport = !g_bigViewport;
      break;
    case kMazeFloor:
      g_mazeFloor = !g_mazeFloor;
      g_mazeFloorPending = 1;
      break;
    case kHighColourVideo:
      g_highColorVideo = !g_highColorVideo;
      break;
    case kFullScreenVideo:
      g_fullScreenVideo = !g_fullScreenVideo;
      break;
    case kInterlacedVideo:
      g_interlacedVideo = !g_interlacedVideo;
      break;
    default:
      break;
  }
}

int OptionsMenu::Choose() {
  switch (page_) {
    case kPageHelp:
      page_ = kPageItems;
      return OpenResult();
    case kPageConfirmLeave:
      if (confirm_) {
        visible_ = false;
        // Only a confirmed leave returns -1; answering no goes back to the item list.
        return -1;
      }
      page_ = kPageItems;
      return OpenResult();
    case kPageItems:
      break;
  }
  switch (selected_) {
    case kContinue:
      visible_ = false;
      return 1;
    case kHelp:
      LoadHelp();
      page_ = kPageHelp;
      helpTop_ = 0;
      return OpenResult();
    case kLeave:
      page_ = kPageConfirmLeave;
      confirm_ = 0;
      return OpenResult();
    default:
      // Choosing a value item acts like pressing right: the volume goes up one and a toggle flips.
      ChangeValue(1);
      return OpenResult();
  }
}

int OptionsMenu::Back() {
  // On the help or confirm page, Escape returns to the items and the overlay stays open.
  if (page_ != kPageItems) {
    page_ = kPageItems;
    return OpenResult();
  }
  visible_ = false;
  return 1;
}

std::string OptionsMenu::ItemText(int item) const {
  char buf[64];
  switch (item) {
    case kContinue:
      return "CONTINUE";
    case kVolume:
      std::snprintf(buf, sizeof buf, "VOLUME: %d", static_cast<int>(g_volume));
      return buf;
    case kHighDetail:
      return std::string("HIGH DETAIL: ") + OnOff(g_highDetail);
    case kBigViewport:
      return std::string("BIG VIEW: ") + OnOff(g_bigViewport);
    case kMazeFloor:
      return std::string("MAZE FLOOR: ") + (g_mazeFloor ? "FLAT" : "TEXTURED");
    case kHighColourVideo:
      return std::string("HIGH COLOUR VIDEO: ") + OnOff(g_highColorVideo);
    case kFullScreenVideo:
      return std::string("FULL SCREEN VIDEO: ") + OnOff(g_fullScreenVideo);
    case kInterlacedVideo:
      return std::string("INTERLACED VIDEO: ") + OnOff(g_interlacedVideo);
    case kHelp:
      return "HELP";
    case kLeave:
      return "LEAVE GAME";
    default:
      return "";
  }
}

bool OptionsMenu::LoadHelpFile(const std::string& path, int width, std::vector<std::string>* lines) {
  // Here the measure counts characters, so width is a count of characters and never less than 8.
  if (width < 8) width = 8;
  return LoadHelpFile(path, width, [](const std::string& t) { return static_cast<int>(t.size()); },
                      lines);
}

bool OptionsMenu::ReadHelpFile(const std::string& path, std::string* text) {
  if (!text) return false;
  int fd = OpenRegularFile(ResolvePath(path));
  // When the file cannot be opened, false is returned and text is left as it was.
  if (fd < 0) return false;
  // A help text is a few kilobytes; whatever lies past the bound is not help
  // and is never read.
  text->assign(kMaxHelpBytes, '\0');
  size_t got = 0;
  while (got < text->size()) {
    // A read interrupted by a signal is retried; end of file or an error ends the loop, and the
    // text is then cut to the bytes read.
    ssize_t r = ::read(fd, &(*text)[got], text->size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  text->resize(got);
  return true;
}

bool OptionsMenu::LoadHelpFile(const std::string& path, int width,
                               const std::function<int(const std::string&)>& measure,
                               std::vector<std::string>* lines) {
  // A null output or an empty measure gives false before any file is opened.
  if (!lines || !measure) return false;
  std::string text;
  if (!ReadHelpFile(path, &text)) return false;
  WrapHelpText(text, width, measure, lines);
  return true;
}

void OptionsMenu::WrapHelpText(const std::string& text, int width,
                               const std::function<int(const std::string&)>& measure,
                               std::vector<std::string>* lines) {
  if (!lines || !measure) return;
  // Each line of a help file is a paragraph, wrapped here once to the
  // overlay's width; a blank line stays a blank row.
  const TextMeasure byView = [&measure](std::string_view t) { return measure(std::string(t)); };
  // The limit counts from the rows already held, so a second file appended to help_ may still add
  // up to 2000 rows.
  const size_t rowLimit = lines->size() + kMaxHelpRows;
  size_t pos = 0;
  std::string line;
  // Three bounds stop the loop: 400 source lines, the end of the text, or the row limit.
  for (int count = 0; count < kMaxHelpLines && pos < text.size() && lines->size() < rowLimit; ++count) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    line.clear();
    for (size_t i = pos; i < eol; ++i) {
      unsigned char u = static_cast<unsigned char>(text[i]);
      // Carriage returns are dropped so CRLF files wrap the same way; tabs and other control bytes
      // become spaces.
      if (u == '\r') continue;
      line.push_back((u == '\t' || u < 32) ? ' ' : static_cast<char>(u));
    }
    // On the last line, eol equals the text size, so pos moves past the end and the loop ends.
    pos = eol + 1;
    WrapLine(line, width, byView, lines, rowLimit);
  }
}

void OptionsMenu::LoadHelp() {
  help_.clear();
  auto measure = [this](const std::string& t) { return TextWidth(t.c_str()); };
  // The keys are named as this machine's players have them now: both of
  // them when two share the keyboard.
  const int players = g_playMode == 1 ? 2 : 1;
  std::string text;
  // The event's own help comes first, only in an event with index 1 to 10 (event 3 reads
  // help3.txt), followed by a blank row and then the general help.
  if (g_shellState == kShellEvent && g_eventIndex >= 1 && g_eventIndex <= 10) {
    char name[40];
    std::snprintf(name, sizeof name, "menu\\txt\\help%d.txt", static_cast<int>(g_eventIndex));
    if (ReadHelpFile(ShellProgramPath(name), &text)) {
      WrapHelpText(ExpandControlNames(text, players), kHelpTextWidth, measure, &help_);
      help_.push_back("");
    }
  }
  if (ReadHelpFile(ShellProgramPath("menu\\txt\\genHelp.txt"), &text))
    WrapHelpText(ExpandControlNames(text, players), kHelpTextWidth, measure, &help_);
  // When neither file gives a row, the page still shows this one line.
  if (help_.empty()) help_.push_back("NO HELP AVAILABLE");
}

TextBox OptionsMenu::HelpRowBox(int row) {
  // The row is held between 0 and 9: row 0 sits at y 106 and row 9 at y 322.
  return TextBox{kBoxX + 16, kBoxY + 16 + kRowHeight * std::clamp(row, 0, kHelpRows - 1), kHelpTextWidth,
                 kRowHeight};
}

int OptionsMenu::HelpTextWidth() { return kHelpTextWidth; }

TextBox OptionsMenu::HelpScrollBox() {
  // At y 90 + 16 + 240 + 4 = 350, just under the tenth row.
  return TextBox{kBoxX + 16, kBoxY + 16 + kRowHeight * kHelpRows + 4, kHelpTextWidth, kRowHeight};
}

void OptionsMenu::TileRect(DDSurface* surface, int x, int y, int width, int height) {
  if (!surface || !surface->HasSurface() || width <= 0 || height <= 0) return;
  if (!tile_) {
    surface->FillRect(x, y, width, height, 0);
    return;
  }
  int tw = tile_->GetWidth();
  int th = tile_->GetHeight();
  if (tw <= 0 || th <= 0) return;
  for (int ty = 0; ty < height; ty += th) {
    int h = std::min(th, height - ty);
    for (int tx = 0; tx < width; tx += tw) {
      int w = std::min(tw, width - tx);
      surface->Blt(x + tx, y + ty, w, h, tile_, 0, 0);
    }
  }
}

int OptionsMenu::CharHeight() const { return g_menuFont ? g_menuFont->GetHeight() : 8; }

int OptionsMenu::TextWidth(const char* text) const {
  if (!text) return 0;
  // Without a font, each character counts as 8 pixels, matching the 8-pixel height fallback of
  // CharHeight.
  return g_menuFont ? g_menuFont->GetTextWidth(text) : static_cast<int>(std::strlen(text)) * 8;
}

void OptionsMenu::DrawText(DDSurface* surface, int x, int y, const char* text) {
  if (!g_menuFont || !surface || !text) return;
  const FontColours colours(fontMatched_, fontColours_);
  g_menuFont->SetFlags(0);
  g_menuFont->DrawText(surface, x, y, text);
}

void OptionsMenu::Draw() {
  DDSurface* back = ShellBackSurface();
  if (!back) return;
  TileRect(back, kBoxX, kBoxY, kBoxW, kBoxH);
  int x = kBoxX + 30;
  int y = kBoxY + 16;
  if (page_ == kPageHelp) {
    // One colour table is set for the whole page and cleared when the page is drawn.
    const FontColours colours(fontMatched_, fontColours_);
    int end = std::min(static_cast<int>(help_.size()), helpTop_ + kHelpRows);
    for (int i = helpTop_; i < end; ++i)
      if (g_menuFont) DrawTextInBox(g_menuFont, back, HelpRowBox(i - helpTop_), help_[i], 0, false);
    // A page longer than the box says how to see the rest.
    if (g_menuFont && static_cast<int>(help_.size()) > kHelpRows) {
      // The scroll hint uses string 10605 when it exists; otherwise the built-in line is used,
      // with its control names expanded in either case.
      const char* text = GetStringText(10605);
      DrawTextInBox(g_menuFont, back, HelpScrollBox(),
                    ExpandControlNames(text ? text : "{UP} and {DOWN} scroll the page"), kFontAlignCentre,
                    false);
    }
    return;
  }
  if (page_ == kPageConfirmLeave) {
    DrawText(back, x, y + 60, "LEAVE THE GAME?");
    DrawText(back, x + 30, y + 110, confirm_ ? "> YES" : "  YES");
    DrawText(back, x + 150, y + 110, confirm_ ? "  NO" : "> NO");
    return;
  }
  // Each item row is 27 pixels below the last, starting at y 106; the selected one is marked with
  // "> ".
  for (int i = 0; i < kItemCount; ++i, y += kRowHeight + 3) {
    std::string text = (i == selected_ ? "> " : "  ") + ItemText(i);
    DrawText(back, x, y, text.c_str());
  }
}
