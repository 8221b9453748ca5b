// The status band of every event, as a player reads it: each event runs
// headless on the generated data into its play, and the band it draws is
// looked at pixel by pixel.
//
// The texts of the band (names, bar labels, numbers) are found by drawing
// the same frame again without the band's font: every pixel that changes is
// a pixel of a text. They must stand out from the panel under them (the
// brightness of the drawn colour against the colour without the text), and a
// player's name of ten wide letters must stay in its box with nothing drawn
// over it. Each frame is written to <build>/status-band/ for a person to
// look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/player_records.h"
#include "graphics/bitmap_font.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/pixel_format.h"
#include "graphics/surface.h"
#include "graphics/text_fit.h"
#include "screen/face_panel.h"
#include "screen/game_screen.h"
#include "screen/game_screen_services.h"
#include "tests/support/event_harness.h"
#include "tests/support/every_event.h"

namespace {

// One drawn frame: its pixels and the colours the display showed them in.
struct Frame {
  std::vector<uint8_t> pixels;  // 640 x 480
  bool itemsShown = false;      // the names end before each player's item
  std::array<PaletteEntry, 256> palette{};
  bool Valid() const { return pixels.size() == 640u * 480u; }
  uint8_t At(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
  double Brightness(int x, int y) const {
    const PaletteEntry& c = palette[At(x, y)];
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
  }
};

// Runs the event with four players of these names to its frame in
// play and keeps that frame; with `withFont` false the band's font is taken
// away first, so that no text of it is drawn.
Frame RunToFrame(const EventInPlay& e, const char* name, bool withFont) {
  HarnessOptions o;
  o.make = e.make;
  o.instanceGlobals = e.globals();
  o.eventIndex = e.number;
  o.seed = 11;
  // A person who stands idle (some events end at once when nobody plays)
  // and three computer players.
  for (int i = 0; i < 4; ++i) o.players[i] = FixturePlayer(i, i == 0, name, i);
  o.maxFrames = e.frame + 1;
  o.drawEvery = e.frame;
  Frame out;
  o.onFrame = [&](int, int frame, GameScreen* screen) {
    if (frame != e.frame) return;
    out.itemsShown = screen->StatusItemsShown();
    DDPalette* palette = g_primaryDDSurface ? g_primaryDDSurface->GetPalette() : nullptr;
    if (!palette) return;
    out.pixels = BackSurfacePixels();
    std::copy(palette->Entries(), palette->Entries() + 256, out.palette.begin());
  };
  BitmapFont* font = g_screenText;
  if (!withFont) g_screenText = nullptr;
  RunEventHarness(o);
  g_screenText = font;
  return out;
}

void Keep(const Frame& f, const std::string& file) { KeepPicture("status-band", file, f.pixels, f.palette.data()); }

// Pixels of player p's name (what `shown` draws over `unnamed`) that have,
// within two pixels, an edge of the band's picture: the picture's colour
// changes there and no letter covers it. A name keeps its strip's ground
// round it.
int NamePixelsAgainstAnEdge(const Frame& shown, const Frame& unnamed, int p);

// The faces animate on their own; what changes there is no text.
bool InFaceBox(int x, int y) {
  if (y < kStatusBandTop || y >= kStatusBandTop + 62) return false;
  for (int p = 0; p < 4; ++p)
    if (x >= kFaceX[p] - 3 && x < kFaceX[p] + 73) return true;
  return false;
}

int NamePixelsAgainstAnEdge(const Frame& shown, const Frame& unnamed, int p) {
  int against = 0;
  for (int y = kStatusBandTop; y < 480; ++y)
    for (int x = 160 * p; x < 160 * (p + 1); ++x) {
      if (InFaceBox(x, y) || shown.At(x, y) == unnamed.At(x, y)) continue;
      bool edge = false;
      for (int dy = -2; dy <= 2 && !edge; ++dy)
        for (int dx = -2; dx <= 2 && !edge; ++dx) {
          const int nx = std::clamp(x + dx, 0, 639), ny = std::min(y + dy, 479);
          edge = unnamed.At(nx, ny) != unnamed.At(x, y) && shown.At(nx, ny) == unnamed.At(nx, ny);
        }
      against += edge;
    }
  return against;
}

class StatusBand : public GeneratedDataSuite, public ::testing::WithParamInterface<EventInPlay> {};

// A text pixel stands out when its brightness differs from the panel's
// under it by this much (of 255): white on the dark panels differs by well
// over 150, black on them by nearly nothing.
constexpr double kStandsOut = 90.0;

TEST_P(StatusBand, TextsStandOutAndNamesStayInTheirBoxes) {
  const EventInPlay& e = GetParam();
  ASSERT_NE(g_screenText, nullptr) << "the band's font under " << GeneratedDataDir();
  const char* wide = "WWWWWWWWWW";
  const Frame shown = RunToFrame(e, wide, true);
  const Frame bare = RunToFrame(e, wide, false);
  const Frame unnamed = RunToFrame(e, "", true);
  ASSERT_TRUE(shown.Valid() && bare.Valid() && unnamed.Valid()) << e.name << ": no frame " << e.frame;
  Keep(shown, std::string(e.name) + ".bmp");

  // Every pixel the band's font drew, against the panel without it.
  int drawn = 0, standing = 0;
  for (int y = kStatusBandTop; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (InFaceBox(x, y) || shown.At(x, y) == bare.At(x, y)) continue;
      ++drawn;
      if (std::fabs(shown.Brightness(x, y) - bare.Brightness(x, y)) >= kStandsOut) ++standing;
    }
  EXPECT_GT(drawn, 400) << e.name << ": the band's texts are drawn";
  EXPECT_GE(standing, drawn * 3 / 4) << e.name << ": of " << drawn << " text pixels only " << standing
                                     << " stand out from the panel";

  // Each name: its pixels in its box, as many as the name has alone on a
  // blank surface (none hidden under an item or a number), and standing out.
  for (int p = 0; p < 4; ++p) {
    const TextBox box = StatusNameBox(p, shown.itemsShown);
    int inside = 0, outside = 0, bright = 0;
    for (int y = kStatusBandTop; y < 480; ++y)
      for (int x = 160 * p; x < 160 * (p + 1); ++x) {
        if (InFaceBox(x, y) || shown.At(x, y) == unnamed.At(x, y)) continue;
        const bool in = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        (in ? inside : outside) += 1;
        if (std::fabs(shown.Brightness(x, y) - unnamed.Brightness(x, y)) >= kStandsOut) ++bright;
      }
    DDSurface alone(box.width, box.height, kFormatIndexed8);
    alone.FillRect(0, 0, box.width, box.height, 0);
    g_screenText->SetInkIndex(200);
    DrawTextInBox(g_screenText, &alone, TextBox{0, 0, box.width, box.height}, wide, 0, false);
    g_screenText->SetInkIndex(-1);
    int glyph = 0;
    uint8_t* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(alone.Lock(&bits, &pitch), 0);
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x) glyph += bits[y * pitch + x] != 0;
    alone.Unlock();
    EXPECT_EQ(NamePixelsAgainstAnEdge(shown, unnamed, p), 0)
        << e.name << ": player " << p << "'s name lies against the edge of its strip";
    EXPECT_EQ(outside, 0) << e.name << ": player " << p << "'s name leaves its box";
    EXPECT_GE(inside, glyph * 9 / 10) << e.name << ": player " << p << "'s name shows " << inside << " of its "
                                     << glyph << " pixels (something is drawn over it)";
    EXPECT_GE(bright, inside * 3 / 4) << e.name << ": player " << p << "'s name stands out in " << bright
                                      << " of " << inside << " pixels";
  }

  // The longest of the athletes' own names (the computer's players go by
  // them), at their own width, keep their strips' ground round them too.
  for (const char* name : {"RAREZ VUDA", "RAZIRAZO", "RADEROZI"}) {
    const Frame named = RunToFrame(e, name, true);
    ASSERT_TRUE(named.Valid()) << e.name;
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(NamePixelsAgainstAnEdge(named, unnamed, p), 0)
          << e.name << ": player " << p << "'s name " << name << " lies against the edge of its strip";
  }

  // The attempts panels: the label and the three results inside the box
  // under the energy bar's trough (rows 421..460 inside its border).
  if (e.number == 1 || e.number == 4) {
    for (int p = 0; p < 4; ++p) {
      const TextBox label = StatusAttemptLabelBox(p);
      int inside = 0, outside = 0;
      for (int y = 419; y < 462; ++y)
        for (int x = label.x; x < label.x + label.width; ++x) {
          if (shown.At(x, y) == bare.At(x, y)) continue;
          (y >= 421 && y <= 460 ? inside : outside) += 1;
        }
      EXPECT_GT(inside, 100) << e.name << ": player " << p << "'s attempts are shown";
      EXPECT_EQ(outside, 0) << e.name << ": player " << p << "'s attempts leave their box";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEvent, StatusBand, ::testing::ValuesIn(EveryEventInPlay()),
                         [](const ::testing::TestParamInfo<EventInPlay>& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
