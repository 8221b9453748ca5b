// The options overlay as a player reads it in every event: each event runs
// headless on the generated data into its play, where the overlay is opened
// on its items and on its help page and drawn over the event's own palette.
//
// The letters are found by drawing the same page with an overlay made for
// the menu font's own palette (as the menus show it): the pixels the font
// changes there are the letters, the bright ones their bodies and the dark
// ones their outlines. In the event the bodies must stand out from the
// stripes under them and the outlines stay dark; and where the event's
// palette already holds the font's colours the letters keep the font's own
// colour numbers, pixel for pixel. Each page is written to
// <build>/options-overlay/ for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/player_records.h"
#include "events/doggie_jump/doggie_jump_data.h"
#include "events/maze3d/maze3d_event.h"
#include "graphics/bitmap_font.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "screen/game_screen.h"
#include "screen/game_screen_services.h"
#include "screen/options_menu.h"
#include "tests/support/event_harness.h"
#include "tests/support/every_event.h"

namespace {

// An event and how the overlay is looked at there.
struct OverlayCase : EventInPlay {
  uint32_t seed = 11;
  int playMode = 0;
  // The overlay is matched to the palette's entries below this (the others
  // change as the event goes on).
  int paletteCount = 256;
};

const std::vector<OverlayCase>& OverlayEvents() {
  static const std::vector<OverlayCase> events = [] {
    std::vector<OverlayCase> all;
    for (const EventInPlay& e : EveryEventInPlay()) all.push_back(OverlayCase{e});
    // Doggie's palette changes from the course's last entry on, with each
    // jumper's turn.
    all[3].paletteCount = doggieassets::kPaletteCourseLast + 1;
    return all;
  }();
  return events;
}

struct Shot {
  std::vector<uint8_t> pixels;  // 640 x 480
  bool Valid() const { return pixels.size() == 640u * 480u; }
  uint8_t At(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
};

Shot TakeShot() { return Shot{BackSurfacePixels()}; }

double Brightness(const PaletteEntry& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue; }

// One page of an overlay drawn twice over the same frame: without the font
// (the stripes alone) and with it.
struct PageShots {
  Shot bare, shown;
};

PageShots DrawPage(OptionsMenu* menu, OptionsMenu::Page page) {
  PageShots out;
  menu->SetVisible(1);
  if (page == OptionsMenu::kPageHelp) {
    menu->MoveSelection(OptionsMenu::kHelp);
    menu->Choose();
  }
  BitmapFont* font = g_menuFont;
  g_menuFont = nullptr;
  menu->Run();
  out.bare = TakeShot();
  g_menuFont = font;
  menu->Run();
  out.shown = TakeShot();
  menu->Back();
  menu->Back();
  return out;
}

// What the run keeps of its frame in play: each page in the event's overlay
// and in the menu palette's, and the colours the display showed.
struct OverlayRun {
  PageShots event[2], menu[2];
  std::array<PaletteEntry, 256> palette{};
  int sky = -1;
  bool Valid() const {
    for (int p = 0; p < 2; ++p)
      if (!event[p].bare.Valid() || !event[p].shown.Valid() || !menu[p].bare.Valid() || !menu[p].shown.Valid())
        return false;
    return true;
  }
};

const PaletteEntry* FontEntries() {
  DDPalette* p = g_menuFont ? g_menuFont->GetSprite()->GetFramePalette(1) : nullptr;
  return p ? p->Entries() : nullptr;
}

OverlayRun RunOverlay(const OverlayCase& e) {
  HarnessOptions o;
  o.make = e.make;
  o.instanceGlobals = e.globals();
  o.eventIndex = e.number;
  o.seed = e.seed;
  o.playMode = e.playMode;
  for (int i = 0; i < 4; ++i) o.players[i] = FixturePlayer(i, i == 0 || (e.playMode == 1 && i == 1), "ANNA", i);
  o.maxFrames = e.frame + 1;
  o.drawEvery = e.frame;
  OverlayRun out;
  o.onFrame = [&](int, int frame, GameScreen* screen) {
    if (frame != e.frame) return;
    if (auto* maze = dynamic_cast<MazeEventScreen*>(screen)) out.sky = maze->split() ? 4 : maze->sky();
    DDPalette* shown = g_primaryDDSurface ? g_primaryDDSurface->GetPalette() : nullptr;
    OptionsMenu* menu = screen->GetOptionsMenu();
    DDPalette* fontPalette = g_menuFont ? g_menuFont->GetSprite()->GetFramePalette(1) : nullptr;
    if (!shown || !menu || !fontPalette) return;
    std::copy(shown->Entries(), shown->Entries() + 256, out.palette.begin());
    OptionsMenu reference(fontPalette);
    const OptionsMenu::Page pages[2] = {OptionsMenu::kPageItems, OptionsMenu::kPageHelp};
    for (int p = 0; p < 2; ++p) {
      out.menu[p] = DrawPage(&reference, pages[p]);
      out.event[p] = DrawPage(menu, pages[p]);
    }
  };
  RunEventHarness(o);
  return out;
}

void KeepShot(const Shot& s, const std::array<PaletteEntry, 256>& palette, const std::string& file) {
  KeepPicture("options-overlay", file, s.pixels, palette.data());
}

// A letter's body stands out when it is this much brighter (of 255) than
// the stripes under it, as the status band's texts must; its outline is
// dark when no brighter than this.
constexpr double kBodyStandsOut = 90.0;
constexpr double kOutlineDark = 60.0;

void ExpectPagesReadable(const OverlayRun& run, const std::string& name, int paletteCount) {
  const PaletteEntry* font = FontEntries();
  ASSERT_NE(font, nullptr);
  // The font's colours the event's palette already holds (to a shade) at
  // the font's own entries, among those the overlay matches to.
  auto holds = [&](uint8_t c) {
    const PaletteEntry& a = font[c];
    const PaletteEntry& b = run.palette[c];
    return c < paletteCount && std::abs(a.red - b.red) <= 16 && std::abs(a.green - b.green) <= 16 &&
           std::abs(a.blue - b.blue) <= 16;
  };
  for (const char* page : {"items", "help"}) {
    SCOPED_TRACE(name + ", the " + page + " page");
    const int p = std::string(page) == "help";
    const PageShots& ev = run.event[p];
    const PageShots& ref = run.menu[p];
    KeepShot(ev.shown, run.palette, name + "-" + page + ".bmp");
    int body = 0, bodyStanding = 0, outline = 0, outlineDark = 0, held = 0, kept = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint8_t r = ref.shown.At(x, y);
        if (r == ref.bare.At(x, y)) continue;
        if (holds(r)) {
          ++held;
          kept += ev.shown.At(x, y) == r;
        }
        const double intended = Brightness(font[r]);
        const double drawn = Brightness(run.palette[ev.shown.At(x, y)]);
        const double under = Brightness(run.palette[ev.bare.At(x, y)]);
        if (intended >= 200) {
          ++body;
          bodyStanding += drawn - under >= kBodyStandsOut;
        } else if (intended <= 40) {
          ++outline;
          outlineDark += drawn <= kOutlineDark;
        }
      }
    ASSERT_GT(body, 500) << "the page's letters are drawn";
    EXPECT_GE(bodyStanding, body * 9 / 10)
        << "of " << body << " pixels of the letters' bodies only " << bodyStanding << " stand out from the stripes";
    EXPECT_GE(outlineDark, outline * 9 / 10)
        << "of " << outline << " pixels of the letters' outlines only " << outlineDark << " are dark";
    EXPECT_EQ(kept, held) << "letter pixels in colours the palette holds at their own entries keep those entries";
  }
}

class OptionsOverlay : public GeneratedDataSuite {};

class OptionsOverlayInEvent : public OptionsOverlay, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OptionsOverlayInEvent, LettersStandOutFromTheStripes) {
  ASSERT_NE(g_menuFont, nullptr) << "the menu font under " << GeneratedDataDir();
  const OverlayCase& e = GetParam();
  const OverlayRun run = RunOverlay(e);
  ASSERT_TRUE(run.Valid()) << e.name << ": no frame " << e.frame;
  ExpectPagesReadable(run, e.name, e.paletteCount);
}

void PrintTo(const OverlayCase& e, std::ostream* os) { *os << e.name; }

INSTANTIATE_TEST_SUITE_P(EveryEvent, OptionsOverlayInEvent, ::testing::ValuesIn(OverlayEvents()),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The maze takes its palette from its sky, one of four drawn at random (the
// split screen's night sky in place of the first): the overlay under each.
TEST_F(OptionsOverlay, TheMazeUnderEverySky) {
  ASSERT_NE(g_menuFont, nullptr) << "the menu font under " << GeneratedDataDir();
  OverlayCase e = OverlayEvents()[6];
  std::set<int> seen;
  // Seeds far apart: the sky is the first number the event draws.
  for (uint32_t seed = 1; seed <= 24 * 1000003u && seen.size() < 4; seed += 1000003u) {
    // The sky is drawn as the event loads: a frame tells which.
    OverlayCase probe = e;
    probe.seed = seed;
    int sky = -1;
    HarnessOptions o;
    o.make = probe.make;
    o.instanceGlobals = probe.globals();
    o.eventIndex = 7;
    o.seed = seed;
    o.maxFrames = 1;
    o.drawEvery = 1000;
    o.onFrame = [&](int, int, GameScreen* screen) {
      if (auto* maze = dynamic_cast<MazeEventScreen*>(screen)) sky = maze->sky();
    };
    RunEventHarness(o);
    if (sky < 0 || seen.count(sky)) continue;
    seen.insert(sky);
    probe.name = "maze-sky" + std::to_string(sky);
    const OverlayRun run = RunOverlay(probe);
    ASSERT_TRUE(run.Valid()) << probe.name;
    EXPECT_EQ(run.sky, sky);
    ExpectPagesReadable(run, probe.name, probe.paletteCount);
  }
  EXPECT_EQ(seen.size(), 4u) << "every sky came up";
  // Two on one keyboard: the split screen under its night sky.
  OverlayCase split = e;
  split.name = "maze-split";
  split.make = [] { return new Maze3DSplitEvent(); };
  split.playMode = 1;
  const OverlayRun run = RunOverlay(split);
  ASSERT_TRUE(run.Valid()) << split.name;
  EXPECT_EQ(run.sky, 4);
  ExpectPagesReadable(run, split.name, split.paletteCount);
}

}  // namespace
