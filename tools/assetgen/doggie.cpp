// NICE DOGGIE JUMP: the night course, the dogs and the cat, the stars, the
// pits, the judge, the title, the six jumper sheets and the event's sounds,
// to the layouts of doggie_jump_data.h. Every picture of the course shares
// entries 6..125 of dog\palette.bmp; each jumper sheet has 126..254 to
// itself, since the event puts the current jumper's colours there.
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/assetgen/audio.h"
#include "tools/assetgen/draw.h"
#include "tools/assetgen/gen.h"
#include "tools/assetgen/title_cards.h"

namespace assetgen {

using namespace doggieassets;

namespace {

// Draws every picture of the night dog-jump event with cairo, reduces it to 8-bit colour and
// writes the sprite sheets, the palette picture and the event's sounds through Output.
// GenerateDoggie gathers each course picture as a frame of a Sheet, then flushes them all into one
// ColourHistogram and median-cuts the course range of the palette. It reduces each sheet with a
// Quantizer held to that range and writes it as MBM. Only then does it call JumperSheet for each
// row, which fills the jumper range on its own copy of that palette. DoggieSounds runs last, and
// Wav skips any path already written.
const Rgb kInk{24, 18, 14};
// Passed to Speak as the voice of the welcome announcement; the jumpers' lines use their character
// number as the voice instead.
constexpr int kJudgeVoice = 6;

// Collects the frames of one output sprite file in the order they are drawn. Each Canvas is owned
// through a unique_ptr, so the contexts stay alive until GenerateDoggie reduces and writes them.
struct Sheet {
  std::string path;
  // GenerateDoggie passes !opaque to Quantizer::Reduce, and only the pit sheet is added with
  // opaque set.
  bool opaque = false;  // no transparent pixels (tiled or copied opaque)
  std::vector<std::unique_ptr<Canvas>> frames;
  // Appends a new w by h canvas and returns its context for immediate drawing; the order of calls
  // fixes the frame numbers in the sheet.
  cairo_t* Frame(int w, int h) {
    frames.push_back(std::make_unique<Canvas>(w, h));
    return frames.back()->cr();
  }
};

double Lerp(double a, double b, double t) { return a + (b - a) * t; }
// Smoothstep on 0..1, easing both ends: Smooth(0.25) = 0.0625 * 2.5 = 0.15625, and Smooth(0.5) =
// 0.5.
double Smooth(double t) { return t * t * (3 - 2 * t); }
// Holds a frame's progress through a phase at 0 before the phase and at 1 after it.
double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Sets the colour and consumes the current path, so each shape must be built just before its Fill.
void Fill(cairo_t* cr, Rgb c) {
  SetRgb(cr, c);
  cairo_fill(cr);
}

// ------------------------------------------------------------ the course

void Sky(cairo_t* cr, double w, double h) {
  // The gradient runs over a fixed 0..220 in user space whatever h is, and cairo pads a linear
  // gradient with its end colours. The horizon frame relies on this by translating up 220 before
  // calling Sky, which keeps its band at the sky's bottom colour.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 220);
  cairo_pattern_add_color_stop_rgb(g, 0, 8 / 255.0, 10 / 255.0, 40 / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 1, 46 / 255.0, 40 / 255.0, 96 / 255.0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void StarDots(cairo_t* cr, double w, double h, int seed) {
  // Forty stars placed by fmod of fixed multiples, so the same seed always gives the same sky.
  // Every fifth star is 2x2 px, and multiples of 3 get the warmer colour. With seed 1 and w = 100,
  // star 1 lands at x = floor(fmod(73.1 + 17, 100)) = 90.
  for (int i = 0; i < 40; ++i) {
    double x = std::fmod(i * 73.1 + seed * 17.0, w), y = std::fmod(i * 41.7 + seed * 5.0, h);
    cairo_rectangle(cr, std::floor(x), std::floor(y), (i % 5 == 0) ? 2 : 1, (i % 5 == 0) ? 2 : 1);
    SetRgb(cr, (i % 3) ? Rgb{230, 230, 250} : Rgb{250, 240, 180});
    cairo_fill(cr);
  }
}

void Cloud(cairo_t* cr, double w, double h, int variant) {
  // Each row is one variant, and each puff is {centre x as a fraction of w, centre y as a fraction
  // of h, radius as a fraction of w}. The variant must be 0 or 1.
  static const double kPuffs[2][5][3] = {
      {{0.22, 0.62, 0.18}, {0.42, 0.45, 0.26}, {0.62, 0.55, 0.22}, {0.8, 0.66, 0.14}, {0.45, 0.72, 0.2}},
      {{0.18, 0.66, 0.14}, {0.36, 0.5, 0.2}, {0.56, 0.42, 0.27}, {0.78, 0.58, 0.19}, {0.5, 0.72, 0.2}}};
  for (auto& p : kPuffs[variant]) {
    // The puffs are separate sub-paths, so FillStroke fills and outlines them together as one
    // cloud shape.
    cairo_new_sub_path(cr);
    cairo_arc(cr, p[0] * w, p[1] * h, p[2] * w * 0.55, 0, 2 * M_PI);
  }
  FillStroke(cr, {92, 98, 140}, 1.5, {60, 62, 104});
  for (auto& p : kPuffs[variant]) {  // moonlight on the top
    cairo_new_sub_path(cr);
    // The same puffs, 3 px higher and at 0.4 instead of 0.55 of the radius, are filled lighter to
    // light the tops.
    cairo_arc(cr, p[0] * w, p[1] * h - 3, p[2] * w * 0.4, 0, 2 * M_PI);
  }
  SetRgb(cr, {140, 146, 186});
  cairo_fill(cr);
}

void Bat(cairo_t* cr, double cx, double cy, double span, double flap) {
  // The wing tips rise by flap * span * 0.3, and a negative flap lowers them. With span 34 and
  // flap 0.6, wy = 6.12, so the tips sit at cy - 4.12.
  double wy = flap * span * 0.3;
  // The left wing: a curved top edge out to the tip, then three points back along a scalloped
  // trailing edge.
  cairo_move_to(cr, cx, cy);
  cairo_curve_to(cr, cx - span * 0.2, cy - wy - 6, cx - span * 0.35, cy - wy, cx - span / 2, cy - wy + 2);
  cairo_line_to(cr, cx - span * 0.36, cy + 2);
  cairo_line_to(cr, cx - span * 0.24, cy - 1);
  cairo_line_to(cr, cx - span * 0.12, cy + 3);
  cairo_close_path(cr);
  // The right wing mirrors the left about cx.
  cairo_move_to(cr, cx, cy);
  cairo_curve_to(cr, cx + span * 0.2, cy - wy - 6, cx + span * 0.35, cy - wy, cx + span / 2, cy - wy + 2);
  cairo_line_to(cr, cx + span * 0.36, cy + 2);
  cairo_line_to(cr, cx + span * 0.24, cy - 1);
  cairo_line_to(cr, cx + span * 0.12, cy + 3);
  cairo_close_path(cr);
  Fill(cr, {20, 16, 30});
  Ellipse(cr, cx, cy + 1, 3.5, 4.5);
  Fill(cr, {20, 16, 30});
}

void BareTree(cairo_t* cr, double w, double h, int variant) {
  // Each variant moves the trunk right by 5% of the frame width.
  const double baseX = w * (0.45 + 0.05 * variant);
  // The lambda takes itself as self so that it can recurse. Each call strokes one segment and then
  // spawns two shorter, thinner branches to either side.
  auto branch = [&](auto&& self, double x, double y, double angle, double len, double width, int depth) -> void {
    // Besides depth, the length test ends the recursion. Starting from 70 and shrinking by 0.72 or
    // 0.68 per level, lengths pass below 6 within a few levels.
    if (depth == 0 || len < 6) return;
    double ex = x + std::sin(angle) * len, ey = y - std::cos(angle) * len;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, ex, ey);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetRgb(cr, {34, 26, 34});
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    // The branch angle cycles through 0.45, 0.55 and 0.65 radians with (depth + variant) % 3, so
    // neighbouring trees fork differently.
    double spread = 0.45 + 0.1 * ((depth + variant) % 3);
    self(self, ex, ey, angle - spread, len * 0.72, width * 0.66, depth - 1);
    self(self, ex, ey, angle + spread * 0.8, len * 0.68, width * 0.62, depth - 1);
    // On alternate depths, depending on the variant's parity, a third short branch grows almost
    // straight on and skips a level.
    if ((depth + variant) % 2 == 0) self(self, ex, ey, angle + 0.1, len * 0.5, width * 0.5, depth - 2);
  };
  // Roots and trunk, then the crooked crown.
  cairo_move_to(cr, baseX - 22, h - 2);
  cairo_curve_to(cr, baseX - 8, h - 20, baseX - 10, h - 60, baseX - 6, h - 110);
  cairo_line_to(cr, baseX + 8, h - 110);
  cairo_curve_to(cr, baseX + 10, h - 60, baseX + 12, h - 20, baseX + 26, h - 2);
  cairo_close_path(cr);
  Fill(cr, {34, 26, 34});
  // The crown starts at h - 105, just below the trunk's flat top at h - 110, so the first branch
  // grows out of the trunk.
  branch(branch, baseX, h - 105, -0.15 + 0.1 * variant, 70, 12, 6);
  // Two glowing eyes in a hollow.
  Ellipse(cr, baseX, h - 70, 7, 10);
  Fill(cr, {10, 8, 12});
  // e = -1 and e = 1 place one eye on each side of the hollow's centre.
  for (int e = -1; e <= 1; e += 2) {
    Ellipse(cr, baseX + e * 3, h - 72, 1.6, 1.6);
    Fill(cr, {250, 220, 60});
  }
}

void Track(cairo_t* cr, double w, double h) {
  // The grass verge, then the track with its lane lines and the front edge.
  cairo_rectangle(cr, 0, 0, w, 12);
  Fill(cr, {30, 70, 40});
  cairo_rectangle(cr, 0, 12, w, h - 12);
  Fill(cr, {150, 70, 50});
  for (int i = 0; i < 30; ++i) {
    // The pebble y stays between 16 and h - 4, below the verge and above the front edge.
    double x = std::fmod(i * 37.3, w), y = 16 + std::fmod(i * 23.9, h - 20);
    Ellipse(cr, x, y, 2.5, 1.0);
    Fill(cr, (i % 2) ? Rgb{130, 58, 42} : Rgb{170, 86, 62});
  }
  // The two lane lines are at fixed heights, whatever the frame height.
  for (double y : {30.0, 52.0}) {
    cairo_rectangle(cr, 0, y, w, 2);
    Fill(cr, {232, 226, 214});
  }
  cairo_rectangle(cr, 0, h - 6, w, 6);
  Fill(cr, {90, 44, 34});
  // A tuft is drawn every 40 px as one triangle standing on the verge line at y = 12.
  for (int x = 0; x < int(w); x += 40) {  // grass tufts on the verge
    cairo_move_to(cr, x + 4, 12);
    cairo_line_to(cr, x + 7, 4);
    cairo_line_to(cr, x + 10, 12);
    Fill(cr, {46, 100, 54});
  }
}

void Hedge(cairo_t* cr, double w, double h) {
  for (int i = 0; i < 6; ++i) {
    // Six bushes are spread evenly from x = 14 to w - 14. Their radii come from (i * 7) % 3: i =
    // 0, 1, 2 give 18, 24, 30. Each centre sits at h - 0.8r, so bigger bushes stand taller.
    double cx = 14 + i * (w - 28) / 5.0, r = 18 + 6 * ((i * 7) % 3);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, h - r * 0.8, r, 0, 2 * M_PI);
  }
  // The base rectangle joins the bushes, and FillStroke fills and outlines all the sub-paths as a
  // single hedge.
  cairo_rectangle(cr, 0, h - 24, w, 24);
  FillStroke(cr, {24, 52, 44}, 1.2, {14, 30, 28});
}

void Houses(cairo_t* cr, double w, double h) {
  // A poplar, a house with a lit window, another poplar.
  auto poplar = [&](double x, double top) {
    // The crown is an ellipse from top down to 20 px above the ground, with a 4 px trunk below it.
    Ellipse(cr, x, (top + h) / 2 - 10, 14, (h - top) / 2);
    Fill(cr, {20, 40, 40});
    cairo_rectangle(cr, x - 2, h - 20, 4, 20);
    Fill(cr, {30, 24, 24});
  };
  poplar(20, 40);
  // The house outline: walls from y = 110 to the bottom and a gable peaking at (100, 70).
  cairo_move_to(cr, 50, h);
  cairo_line_to(cr, 50, 110);
  cairo_line_to(cr, 100, 70);
  cairo_line_to(cr, 150, 110);
  cairo_line_to(cr, 150, h);
  cairo_close_path(cr);
  Fill(cr, {36, 34, 62});
  // The chimney on the right slope.
  cairo_rectangle(cr, 124, 62, 10, 26);
  Fill(cr, {36, 34, 62});
  for (int i = 0; i < 4; ++i) {
    // A 2 x 2 grid of windows at x 62/112 and y 122/158. Indices 1 and 2, top right and bottom
    // left, are the lit ones.
    double x = 62 + (i % 2) * 50, y = 122 + (i / 2) * 36;
    cairo_rectangle(cr, x, y, 18, 16);
    Fill(cr, (i == 1 || i == 2) ? Rgb{250, 210, 90} : Rgb{22, 22, 40});
  }
  poplar(180, 60);
}

void Stand(cairo_t* cr, double w, double h, int seed) {
  // Bleachers with the neighbours watching in their dressing gowns.
  for (int r = 0; r < 3; ++r) {
    // Three planks, each 8 px further in on both sides and 16 px lower, stepping down towards the
    // viewer.
    cairo_rectangle(cr, 6 + r * 8, 30 + r * 16, w - 12 - r * 16, 6);
    Fill(cr, {110, 100, 90});
  }
  static const Rgb kGowns[] = {{180, 60, 70}, {70, 90, 170}, {200, 170, 80}, {90, 150, 90}, {160, 120, 200}};
  // Nine watchers spaced evenly across the width, rising in rows by i % 3. The seed rotates which
  // gown colour each one wears.
  for (int i = 0; i < 9; ++i) {
    double x = 20 + i * (w - 40) / 8.0, y = 28 + (i % 3) * 16;
    RoundRect(cr, x - 6, y - 14, 12, 14, 4);
    FillStroke(cr, kGowns[(i + seed) % 5], 1.0);
    Ellipse(cr, x, y - 19, 5, 5);
    FillStroke(cr, (i % 2) ? Rgb{230, 190, 150} : Rgb{150, 100, 70}, 1.0);
  }
  // A post at each end, from y = 20 to the bottom.
  for (double x : {10.0, w - 14}) {
    cairo_rectangle(cr, x, 20, 4, h - 20);
    Fill(cr, {70, 64, 60});
  }
}

void Signboard(cairo_t* cr, double w, double h, const char* text, Rgb board) {
  // The two posts take the lower 55% of the height, and the board covers the top 55%, so the board
  // hides the tops of the posts.
  cairo_rectangle(cr, 14, h * 0.45, 5, h * 0.55);
  cairo_rectangle(cr, w - 19, h * 0.45, 5, h * 0.55);
  Fill(cr, {80, 60, 40});
  RoundRect(cr, 4, 4, w - 8, h * 0.55, 5);
  FillStroke(cr, board, 2);
  Text(cr, text, w / 2, h * 0.36, 13, kInk, 1);
}

void Moon(cairo_t* cr, double w, double h) {
  // The disc is inset 3 px so its 2 px outline fits in the frame; the craters are placed by
  // fractions of the size.
  Ellipse(cr, w / 2, h / 2, w / 2 - 3, h / 2 - 3);
  FillStroke(cr, {250, 244, 200}, 2, {200, 190, 140});
  for (auto& c : {std::array<double, 3>{0.35, 0.4, 0.1}, {0.6, 0.6, 0.13}, {0.55, 0.3, 0.07}}) {
    Ellipse(cr, w * c[0], h * c[1], w * c[2], h * c[2]);
    Fill(cr, {220, 212, 170});
  }
}

// -------------------------------------------------------------- the dogs

struct DogLook {
  // Coat and patch colours; the body ellipse's width and height; leg length; head radius; and
  // earLong, which scales the ear's width and height.
  Rgb coat, patch;
  double bodyW, bodyH, legH, headR, earLong;
};
// Indexed by dog type from 0. Dog's check type == 3 draws the pom-poms, so that entry must keep
// its position.
const DogLook kDogLooks[kDogTypes] = {
    {{150, 100, 60}, {230, 210, 180}, 58, 30, 16, 15, 0.3},   // a bulldog
    {{120, 60, 30}, {90, 40, 20}, 62, 18, 8, 11, 1.0},        // a dachshund
    {{130, 130, 136}, {190, 190, 196}, 64, 34, 22, 16, 0.8},  // a shaggy sheepdog
    {{240, 240, 236}, {200, 200, 210}, 44, 26, 22, 12, 0.6},  // a poodle
    {{40, 36, 40}, {240, 240, 240}, 46, 24, 14, 12, 0.4},     // a terrier
};

// A dog seen from the side, facing left (towards the jumpers coming in),
// its paws at (x, floor) when not leaping; lift raises it, stretch opens
// its legs, snap opens its jaws.
void Dog(cairo_t* cr, int type, double x, double floor, double lift, double stretch, double snap, double tilt) {
  const DogLook& d = kDogLooks[type];
  // At zero stretch each leg runs from bodyH * 0.2 down to bodyH * 0.5 + legH below the body
  // centre, so this centre puts the paws on floor - lift. For the first dog: bodyY = floor - 16 -
  // 15 - lift.
  const double bodyY = floor - d.legH - d.bodyH / 2 - lift;
  // Everything below is drawn relative to the body centre and turned by the tilt, and the restore
  // at the end undoes both.
  cairo_save(cr);
  cairo_translate(cr, x, bodyY);
  cairo_rotate(cr, -tilt);
  // Legs.
  for (int i = 0; i < 4; ++i) {
    // Legs 0 and 1 sit at the head end and 2 and 3 at the tail end. Each odd leg is shifted 6 px
    // towards the tail and drawn in the coat colour, so each pair reads as near and far legs.
    double lx = (i < 2 ? -1 : 1) * d.bodyW * 0.32 + (i % 2) * 6;
    // Front and rear legs swing in opposite directions by 0.9 * stretch radians, which opens the
    // legs out during a leap.
    double swing = (i < 2 ? -1 : 1) * stretch * 0.9;
    cairo_move_to(cr, lx, d.bodyH * 0.2);
    cairo_line_to(cr, lx + std::sin(swing) * d.legH, d.bodyH * 0.2 + std::cos(swing) * d.legH + d.bodyH * 0.3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetRgb(cr, kInk);
    cairo_set_line_width(cr, 9);
    // A 9 px ink stroke is kept as a path and then overdrawn 6 px wide in colour, leaving a 1.5 px
    // outline on each side.
    cairo_stroke_preserve(cr);
    SetRgb(cr, i % 2 ? d.coat : d.patch);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
  }
  // Tail up and wagging.
  cairo_move_to(cr, d.bodyW * 0.45, -d.bodyH * 0.1);
  // The tail tip moves with sin(snap * 6), so the tail wags as the jaws open and close.
  cairo_curve_to(cr, d.bodyW * 0.6, -d.bodyH * 0.6, d.bodyW * 0.7, -d.bodyH * 0.8 - 6 * stretch,
                 d.bodyW * 0.62 + 6 * std::sin(snap * 6), -d.bodyH * 1.1);
  SetRgb(cr, kInk);
  cairo_set_line_width(cr, 7);
  cairo_stroke_preserve(cr);
  SetRgb(cr, d.coat);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // Body.
  Ellipse(cr, 0, 0, d.bodyW / 2, d.bodyH / 2);
  FillStroke(cr, d.coat, 2);
  Ellipse(cr, d.bodyW * 0.12, -d.bodyH * 0.05, d.bodyW * 0.18, d.bodyH * 0.28);
  Fill(cr, d.patch);
  if (type == 3) {  // the poodle's pom-poms
    for (double px : {-d.bodyW * 0.5, d.bodyW * 0.5}) {
      Ellipse(cr, px, -d.bodyH * 0.2, 9, 9);
      FillStroke(cr, d.coat, 1.5);
    }
  }
  // Head with ears, an eye and the jaws.
  const double hx = -d.bodyW * 0.5 - d.headR * 0.4, hy = -d.bodyH * 0.45;
  Ellipse(cr, hx + 6, hy + d.headR * 0.1, d.headR * 0.55 * (1 + d.earLong * 0.2), d.headR * 0.5 + d.earLong * 8);
  // The ear is the coat at 70%, truncated by uint8_t: a coat channel of 150 gives 105.
  FillStroke(cr, Rgb{uint8_t(d.coat.r * 0.7), uint8_t(d.coat.g * 0.7), uint8_t(d.coat.b * 0.7)}, 1.5);  // the ear
  Ellipse(cr, hx, hy, d.headR, d.headR * 0.9);
  FillStroke(cr, d.coat, 2);
  // Muzzle: the upper jaw, and the lower one opened by the snap.
  cairo_save(cr);
  cairo_translate(cr, hx - d.headR * 0.6, hy + d.headR * 0.15);
  cairo_rotate(cr, 0.15 * snap);
  RoundRect(cr, -d.headR * 0.9, -d.headR * 0.35, d.headR * 1.0, d.headR * 0.45, 4);
  FillStroke(cr, d.patch, 1.5);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, hx - d.headR * 0.6, hy + d.headR * 0.3);
  // The lower jaw turns four times as far as the upper one, so snap mainly drops the lower jaw.
  cairo_rotate(cr, -0.6 * snap);
  RoundRect(cr, -d.headR * 0.8, 0, d.headR * 0.9, d.headR * 0.3, 3);
  FillStroke(cr, {200, 60, 70}, 1.5);
  for (int t = 0; t < 3; ++t) {  // teeth
    cairo_move_to(cr, -d.headR * 0.7 + t * 5, 0);
    cairo_line_to(cr, -d.headR * 0.7 + t * 5 + 2, 4);
    cairo_line_to(cr, -d.headR * 0.7 + t * 5 + 4, 0);
    Fill(cr, {250, 250, 250});
  }
  cairo_restore(cr);
  // The nose sits at the muzzle tip, about 1.45 head radii in front of the head centre.
  Ellipse(cr, hx - d.headR * 1.45, hy + d.headR * 0.02, 3.5, 3);
  Fill(cr, kInk);
  Ellipse(cr, hx - d.headR * 0.25, hy - d.headR * 0.3, 3.2, 3.6);
  FillStroke(cr, {250, 250, 250}, 1);
  Ellipse(cr, hx - d.headR * 0.32, hy - d.headR * 0.28, 1.6, 2.0);
  Fill(cr, kInk);
  // Angry brow.
  cairo_move_to(cr, hx - d.headR * 0.6, hy - d.headR * 0.7);
  cairo_line_to(cr, hx + d.headR * 0.1, hy - d.headR * 0.45);
  SetRgb(cr, kInk);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A dog's 20-frame leap: a rest with a growl, a crouch, the leap with a
// snap at the top, the fall back.
void DogFrame(cairo_t* cr, int type, int f, double w, double h) {
  // This equals the frame height GenerateDoggie gives each type, so the resting paws sit on the
  // bottom edge.
  const double floor = kPitFloorY - kDogTopY[type];
  const double x = w * 0.5;
  // The room above a standing dog, counting the head as 1.6 radii tall, less a 4 px margin, so the
  // top of the leap stays inside the frame.
  const double maxLift = h - (kDogLooks[type].legH + kDogLooks[type].bodyH + kDogLooks[type].headR * 1.6) - 4;
  if (f < 4) {
    // Frames 0-3: standing, with the jaws alternating between 0 and 0.3 for the growl.
    Dog(cr, type, x, floor, 0, 0, (f % 2) * 0.3, 0);
  } else if (f < 7) {
    // Frames 4-6: the body sinks further each frame through a negative lift, and the legs tuck in.
    // At f = 4 the floor is 1.33 px lower and the lift is -3.
    Dog(cr, type, x, floor + 4 * (f - 3) / 3.0, -3.0 * (f - 3), -0.3, 0.2, -0.1);
  } else {
    double k = (f - 7) / 12.0;  // 0 .. 1 over the leap
    // At k = 0.5 the dog is at maxLift with its legs at 0.9 stretch, the jaws fully open at snap
    // 1, and no tilt. The tilt runs from 0.5 to -0.5 across the leap.
    double lift = std::sin(k * M_PI) * maxLift;
    // The snap is one half sine between k = 0.35 and 0.65; outside that window the jaws stay
    // slightly open at 0.1.
    double snap = (k > 0.35 && k < 0.65) ? std::sin((k - 0.35) / 0.3 * M_PI) : 0.1;
    Dog(cr, type, x - 20 * std::sin(k * M_PI), floor, lift, 0.9 * std::sin(k * M_PI), snap, 0.5 * std::cos(k * M_PI));
  }
}

void Cat(cairo_t* cr, int f, double w, double h) {
  // On a crate: the tail swishes, an ear twitches, then a miaow.
  cairo_rectangle(cr, 10, h - 14, w - 20, 14);
  FillStroke(cr, {110, 80, 50}, 1.5);
  const Rgb fur{60, 56, 70};
  Ellipse(cr, w / 2, h - 24, 12, 10);
  FillStroke(cr, fur, 1.5);
  // The tail tip sways up to 8 px each way with sin(f * 1.3).
  double swish = std::sin(f * 1.3) * 8;
  cairo_move_to(cr, w / 2 + 10, h - 18);
  cairo_curve_to(cr, w / 2 + 22, h - 22, w / 2 + 20 + swish, h - 36, w / 2 + 16 + swish, h - 42);
  SetRgb(cr, fur);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  Ellipse(cr, w / 2 - 6, h - 36, 8, 7);
  FillStroke(cr, fur, 1.5);
  for (int e = -1; e <= 1; e += 2) {
    cairo_move_to(cr, w / 2 - 6 + e * 6, h - 40);
    // On frame 2 only the left ear's tip moves 3 px out: the twitch.
    cairo_line_to(cr, w / 2 - 6 + e * 4 + (e < 0 && f == 2 ? -3 : 0), h - 48);
    cairo_line_to(cr, w / 2 - 6 + e * 2, h - 41);
    FillStroke(cr, fur, 1);
    // On frame 4 the eyes narrow to 0.5 px high.
    Ellipse(cr, w / 2 - 6 + e * 3, h - 37, 1.6, f == 4 ? 0.5 : 1.8);
    Fill(cr, {250, 220, 60});
  }
  // Frame 3 opens the red mouth for the miaow.
  if (f == 3) {
    Ellipse(cr, w / 2 - 8, h - 32, 2, 2);
    Fill(cr, {200, 60, 80});
  }
}

void Stars(cairo_t* cr, int f, double w, double h) {
  for (int i = 0; i < 4; ++i) {
    // Four stars a quarter turn apart circle an ellipse inset from the edges. Each frame moves
    // them on by 1/9 of a turn, so their positions repeat every 9 frames.
    double a = 2 * M_PI * (i / 4.0 + f / 9.0);
    double cx = w / 2 + std::cos(a) * (w / 2 - 9), cy = h / 2 + std::sin(a) * (h / 2 - 8);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, a);
    cairo_move_to(cr, 0, -7);
    // Ten points starting at the top alternate between radii 7 and 3 every pi/5, making a
    // five-pointed star that is turned to match its place on the circle.
    for (int k = 1; k < 10; ++k) {
      double r = (k % 2) ? 3 : 7, b = k * M_PI / 5;
      cairo_line_to(cr, std::sin(b) * r, -std::cos(b) * r);
    }
    cairo_close_path(cr);
    FillStroke(cr, {250, 226, 60}, 1.2);
    cairo_restore(cr);
  }
}

void Pit(cairo_t* cr, double w, double h) {
  cairo_rectangle(cr, 0, 0, w, h);
  Fill(cr, {60, 36, 26});
  cairo_rectangle(cr, 0, 0, w, 5);
  Fill(cr, {112, 60, 42});
  // The number of speckles grows with the width, one per 14 px; their offsets come from i % 3 and
  // i % 4.
  for (int i = 0; i < int(w / 14); ++i) {
    Ellipse(cr, 7 + i * 14 + (i % 3), 14 + (i % 4) * 4, 3, 1.5);
    Fill(cr, {82, 52, 36});
  }
  cairo_rectangle(cr, 0, h - 6, w, 6);
  Fill(cr, {40, 24, 18});
}

void PitEdge(cairo_t* cr, double w, double h) {
  cairo_rectangle(cr, 0, 0, w, h);
  Fill(cr, {96, 56, 38});
  // Grain lines every 6 px from y = 2, shifted by y % 4: the shift alternates between 2 and 0 px.
  for (int y = 2; y < int(h); y += 6) {
    cairo_rectangle(cr, 2 + (y % 4), y, w - 6, 2);
    Fill(cr, {70, 40, 28});
  }
  cairo_rectangle(cr, 0, 0, w, 4);
  Fill(cr, {150, 80, 56});
}

// ------------------------------------------------------ judge and title

Pose WalkPose(double k) {
  // k runs 0..1 over one stride. The legs and arms swing in opposition, and each knee bends only
  // while its leg swings back.
  Pose p;
  p.turn = 0.5;
  double s = std::sin(k * 2 * M_PI);
  p.leg[0] = 0.5 * s;
  p.leg[1] = -0.5 * s;
  p.knee[0] = std::max(0.0, -s) * 0.7;
  p.knee[1] = std::max(0.0, s) * 0.7;
  p.arm[0] = -0.45 * s;
  p.arm[1] = 0.45 * s;
  p.elbow[0] = p.elbow[1] = 0.5;
  p.lean = 0.08;
  return p;
}

void JudgeFrame(cairo_t* cr, int f, double w, double h) {
  const double height = 120, footX = w / 2;
  Pose p;
  p.turn = 0.5;
  bool mirrored = false;
  if (f <= kJudgeWalkLast) {  // walking in from the right: facing left
    // Walk frames start from k = 0 at f = 1; WalkPose's figure is flipped below to face left.
    p = WalkPose((f - 1) / double(kJudgeWalkLast));
    mirrored = true;
  } else if (f < 41) {  // down on one knee with the tape
    // The kneel plays over frames 18-24 and is then held. Frames before 18 that are not walking
    // clamp to k = 0 and stand. At f = 21, k = 0.5 gives knee 0.8 and the body 11 px lower.
    double k = Clamp01((f - 18) / 6.0);
    p.knee[0] = Lerp(0, 1.6, k);
    p.leg[0] = Lerp(0, 0.9, k);
    p.knee[1] = Lerp(0, 0.6, k);
    p.lean = Lerp(0, 0.5, k);
    p.arm[0] = 1.2;
    p.arm[1] = 0.9;
    p.bounce = -Lerp(0, 22, k);
    p.mouth = 0.2;
  } else if (f < 61) {  // up again, writing on the board
    // Over 5 frames the board arm rises from 1.2 to 1.7, while the pen arm jitters with sin(f *
    // 1.7).
    double k = Clamp01((f - 41) / 5.0);
    p.arm[0] = Lerp(1.2, 1.7, k);
    p.elbow[0] = 0.9;
    p.arm[1] = 1.3 + 0.1 * std::sin(f * 1.7);  // the pen
    p.elbow[1] = 0.8;
    p.mouth = 0.3;
  } else {  // the board goes up
    // Over frames 61-78, smoothed, both arms go up to 2.75 on either side, holding the board
    // overhead.
    double k = Smooth(Clamp01((f - 61) / 17.0));
    p.arm[0] = Lerp(1.7, 2.75, k);
    p.arm[1] = -Lerp(1.3, 2.75, k);
    p.elbow[0] = p.elbow[1] = 0.15;
    p.mouth = 0.5;
  }
  if (mirrored) {
    cairo_save(cr);
    // Flips about the frame's vertical centre line; because footX is w / 2, the judge stays in
    // place.
    cairo_translate(cr, w, 0);
    cairo_scale(cr, -1, 1);
  }
  DrawCharacter(cr, kJudgeBuild, p, footX, kJudgeFootY, height);
  if (f >= 18 && f < 41) {  // the tape along the ground
    cairo_rectangle(cr, 0, kJudgeFootY - 4, footX - 10, 3);
    Fill(cr, {250, 220, 40});
  }
  if (mirrored) cairo_restore(cr);
  // The board is drawn after the restore, so it is never flipped and keeps frame coordinates. k
  // stays 0 while writing, so the board is held at y = 110 until frame 61.
  if (f >= 41) {
    // The board: held in front while writing, over the head at the end.
    double k = f < 61 ? 0 : Smooth(Clamp01((f - 61) / 17.0));
    // The board rises from y = 110 to 6 px below kJudgeBoardTextY, centred on kJudgeBoardTextX.
    double cy = Lerp(110, kJudgeBoardTextY + 6, k);
    RoundRect(cr, kJudgeBoardTextX - 40, cy - 12, 80, 24, 3);
    FillStroke(cr, {250, 250, 250}, 2);
  }
}

void TitleFrame(cairo_t* cr, int f, double w, double h, unsigned layers) {
  // GenerateDoggie passes f % kIconFrames, so the extra low-memory frame is drawn as frame 0 with
  // k = 0.
  const double k = f / double(kIconFrames);
  {
    // Each block draws under its own TitleLayerScope, selected from the layers mask; the figure's
    // scope lasts to the end of the function.
    TitleLayerScope card(cr, layers, kTitleCard);
    RoundRect(cr, 3, 3, w - 6, h - 6, 16);
    FillStroke(cr, {30, 30, 80}, 3, {250, 220, 60});
    // Paw prints along the bottom, lit one by one as the dog goes.
    for (int i = 0; i < 6; ++i) {
      double x = 40 + i * 44, y = h - 24 - (i % 2) * 8;
      Ellipse(cr, x, y, 6, 5);
      // Paw i is lit when i <= int(k * 6), so the first paw is lit from frame 0. At k = 0.5, paws
      // 0 to 3 are lit.
      Fill(cr, i <= int(k * 6) ? Rgb{250, 250, 250} : Rgb{80, 80, 130});
      for (int t = -1; t <= 1; ++t) {
        Ellipse(cr, x + t * 5, y - 7, 2, 2);
        Fill(cr, i <= int(k * 6) ? Rgb{250, 250, 250} : Rgb{80, 80, 130});
      }
    }
  }
  {
    TitleLayerScope name(cr, layers, kTitleName);
    Text(cr, "NICE DOGGIE", w / 2, 44, 30, {250, 220, 60}, 1, true);
    Text(cr, "JUMP", w / 2, 78, 30, {250, 220, 60}, 1, true);
  }
  // A dog leaps across under the letters, snapping at the air, his ears
  // and tail a little below them at the top of the leap.
  TitleLayerScope figure(cr, layers, kTitleFigure);
  // The same leap curves as DogFrame, with the lift capped at 24 px. Dog type 0 crosses from w -
  // 70 to x = 80 as k goes from 0 to 1.
  const double lift = std::sin(k * M_PI) * 24;
  const double snap = (k > 0.35 && k < 0.65) ? std::sin((k - 0.35) / 0.3 * M_PI) : 0.1;
  Dog(cr, 0, Lerp(w - 70, 80, k), h - 40, lift, 0.9 * std::sin(k * M_PI), snap, 0.5 * std::cos(k * M_PI));
}

// --------------------------------------------------------------- jumpers

// The pose of a jumper at frame f of its row: the first state whose frames
// hold f decides, with k its progress through those frames.
Pose JumperPose(int row, int f, int* stateOut) {
  // If no range holds f, the state stays -1 and the switch falls to default, leaving the standing
  // pose with turn 0.55 and mouth 0.3.
  int state = -1;
  double k = 0;
  for (int s = 0; s < kFrameStates && state < 0; ++s) {
    const FrameRange& r = kJumperFrames[row][s];
    if (f >= r.first && f <= r.last) {
      state = s;
      // k is f's position within the range, and a one-frame range gives 0. For a range of 10..14,
      // f = 12 gives k = 0.5.
      k = r.last > r.first ? double(f - r.first) / (r.last - r.first) : 0.0;
    }
  }
  *stateOut = state;
  Pose p;
  p.turn = 0.55;
  p.mouth = 0.3;
  // One full running cycle per range. The legs swing by amp, each knee bends on its back swing
  // with 0.2 always kept, and the bounce |cos| * 4 peaks twice per cycle.
  auto run = [&](double amp, double lean) {
    double s = std::sin(k * 2 * M_PI);
    p.leg[0] = amp * s;
    p.leg[1] = -amp * s;
    p.knee[0] = std::max(0.0, -s) * 1.1 + 0.2;
    p.knee[1] = std::max(0.0, s) * 1.1 + 0.2;
    p.arm[0] = -0.9 * s;
    p.arm[1] = 0.9 * s;
    p.elbow[0] = p.elbow[1] = 1.2;
    p.lean = lean;
    p.bounce = std::fabs(std::cos(k * 2 * M_PI)) * 4;
    p.mouth = 0.45;
  };
  // State 1 runs with a longer stride and a deeper lean than state 0.
  switch (state) {
    case 0:
      run(0.6, 0.15);
      break;
    case 1:
      run(0.95, 0.32);
      break;
    case 2:
    case 5:
    case 8: {  // crouch on the take-off foot, then spring with the arms up
      // c rises from 0 to 1 at k = 0.5 and falls back, so the crouch and the 6 px dip are deepest
      // mid-range while the arms sweep up throughout.
      double c = k < 0.5 ? k * 2 : 1 - (k - 0.5) * 2;
      p.leg[0] = 0.2;
      p.leg[1] = -0.5 + 0.3 * k;
      p.knee[0] = 0.9 * c;
      p.knee[1] = 0.5;
      p.arm[0] = Lerp(-0.8, 2.4, k);
      p.arm[1] = Lerp(-0.6, 2.0, k);
      p.elbow[0] = p.elbow[1] = 0.3;
      p.lean = 0.3 - 0.1 * k;
      p.bounce = -6 * c;
      p.mouth = 0.7;
      break;
    }
    case 3:
    case 6:
    case 9: {  // hop: knee up; step: the splits; jump: both legs forward
      // a rises and falls over the range. The arms come down and the lean tips back as k goes from
      // 0 to 1.
      double a = std::sin(k * M_PI);
      if (state == 3) {
        p.leg[0] = 1.2 * a + 0.2;
        p.knee[0] = 1.6 * a;
        p.leg[1] = -0.6;
        p.knee[1] = 0.4;
      } else if (state == 6) {
        p.leg[0] = 0.4 + 0.9 * a;
        p.leg[1] = -0.4 - 0.9 * a;
        p.knee[0] = 0.2;
        p.knee[1] = 0.6;
      } else {
        // Both legs swing together from -0.3 to 1.5, smoothed, so the feet end up in front for the
        // landing.
        p.leg[0] = p.leg[1] = Lerp(-0.3, 1.5, Smooth(k));
        p.knee[0] = p.knee[1] = 0.7 * a;
      }
      p.arm[0] = 2.5 - 1.4 * k;
      p.arm[1] = 2.2 - 1.4 * k;
      p.elbow[0] = p.elbow[1] = 0.2;
      p.lean = 0.2 - 0.25 * k;
      p.mouth = 0.8;
      break;
    }
    case 4:
    case 7:
    case 10: {  // feet down, knees give, arms out for balance
      // c peaks at k = 1/3 and is back to 0 from k = 2/3 on, so the knees give and recover in the
      // first two thirds. At k = 1/3: knees 1.4, body 12 px lower.
      double c = std::sin(std::min(1.0, k * 1.5) * M_PI);
      p.leg[0] = 0.5;
      // Only state 10 lands with both legs forward; the other landings keep the back leg behind.
      p.leg[1] = state == 10 ? 0.5 : -0.3;
      p.knee[0] = p.knee[1] = 0.4 + 1.0 * c;
      p.arm[0] = 1.6;
      p.arm[1] = 1.3;
      p.elbow[0] = p.elbow[1] = 0.2;
      p.lean = 0.35 * c;
      p.bounce = -12 * c;
      p.mouth = 0.6;
      break;
    }
    case 11:  // disappointed: shoulders down, head hanging
      p.arm[0] = 0.1;
      p.arm[1] = -0.1;
      p.elbow[0] = p.elbow[1] = 0.1;
      p.lean = -0.12 - 0.06 * std::sin(k * 2 * M_PI);
      p.mouth = 0.0;
      p.bounce = -2;
      break;
    case 12:  // pleased: a wave
      p.arm[0] = 2.6 + 0.35 * std::sin(k * 6 * M_PI);
      p.elbow[0] = 0.5;
      p.arm[1] = -0.3;
      p.mouth = 0.5;
      break;
    case 13:  // delighted: arms up, jumping for joy
      p.cheer = true;
      // Three hops over the range: |sin(3 pi k)| reaches 14 px three times.
      p.bounce = std::fabs(std::sin(k * 3 * M_PI)) * 14;
      p.leg[0] = 0.2;
      p.leg[1] = -0.2;
      p.mouth = 0.9;
      break;
    case 14:  // standing, breathing, looking round
      p.turn = 0.55 + 0.2 * std::sin(k * 2 * M_PI);
      p.arm[0] = 0.2 + 0.05 * std::sin(k * 4 * M_PI);
      p.arm[1] = -0.2;
      p.mouth = 0.25;
      break;
    case 15:  // flailing into the pit
      p.arm[0] = 2.8;
      p.arm[1] = -2.4;
      p.leg[0] = 0.8;
      p.leg[1] = -0.9;
      p.lean = -0.7;
      p.mouth = 1.0;
      break;
    default:
      break;
  }
  return p;
}

void JumperSheet(Output& out, int row, const Palette& course) {
  const int ch = kCharacterOfRow[row];
  const int w = kJumperW[row], h = kJumperH;
  std::vector<std::unique_ptr<Canvas>> frames;
  // Frames are numbered from 1, matching the numbering of kJumperFrames.
  for (int f = 1; f <= kJumperSheetFrames[row]; ++f) {
    frames.push_back(std::make_unique<Canvas>(w, h));
    cairo_t* cr = frames.back()->cr();
    int state = -1;
    Pose p = JumperPose(row, f, &state);
    DrawCharacter(cr, ch, p, kRowOffset[row], kJumperFootY, 110);
    // The ball appears only after the first four frames of row 2's state 2.
    if (state == 2 && row == 2 && f > kJumperFrames[row][2].first + 3) {  // the alien bounces off a ball
      Ellipse(cr, kRowOffset[row], kJumperFootY - 6, 12, 8);
      FillStroke(cr, {230, 110, 30}, 1.5);
    }
    if (state == 10 && row == 2) {  // and lands with a bang
      const FrameRange& r = kJumperFrames[row][10];
      // The burst lasts for the first 60% of the landing range. Its ten spokes grow from 10 to 40
      // px in radius, flattened to 0.6 vertically, while the line width shrinks from 4 to 1.6.
      double k = double(f - r.first) / (r.last - r.first);
      if (k < 0.6) {
        double rad = 10 + 50 * k;
        for (int i = 0; i < 10; ++i) {
          double a = i * 2 * M_PI / 10;
          cairo_move_to(cr, kRowOffset[row], kJumperFootY - 10);
          cairo_line_to(cr, kRowOffset[row] + std::cos(a) * rad, kJumperFootY - 10 + std::sin(a) * rad * 0.6);
        }
        SetRgb(cr, {250, 180, 40});
        cairo_set_line_width(cr, 4 * (1 - k));
        cairo_stroke(cr);
      }
    }
    if (state == 9 && row == 2) {  // the rocket's flame under the alien
      Ellipse(cr, kRowOffset[row] - 20, kJumperFootY - 10, 14, 6);
      Fill(cr, {250, 120, 30});
    }
    if (state == 10 || state == 4 || state == 7) {  // sand kicked up
      const FrameRange& r = kJumperFrames[row][state];
      // A one-frame range counts as halfway. Five puffs rise by 10k and shrink from 5 px wide
      // until k reaches 0.7.
      double k = r.last > r.first ? double(f - r.first) / (r.last - r.first) : 0.5;
      if (k < 0.7) {
        for (int i = 0; i < 5; ++i) {
          Ellipse(cr, kRowOffset[row] - 24 + i * 12, kJumperFootY - 4 - 10 * k - (i % 2) * 5, 5 - 3 * k, 3);
          Fill(cr, {200, 170, 120});
        }
      }
    }
    // Each canvas is flushed before the histogram and the quantizer read its pixels.
    frames.back()->Flush();
  }
  // The row's own colours, then the sheet on the course palette with them.
  ColourHistogram hist;
  for (auto& f : frames) hist.Add(*f);
  // The copy keeps the course entries, and only the jumper range is filled from this row's median
  // cut, which has kPaletteJumperLast - kPaletteJumperFirst + 1 colours.
  Palette pal = course;
  FillPalette(&pal, kPaletteJumperFirst, hist.MedianCut(kPaletteJumperLast - kPaletteJumperFirst + 1));
  // The quantizer is held to the jumper range, so each row's sheet uses only the entries it fills
  // itself.
  Quantizer q(pal, kPaletteJumperFirst, kPaletteJumperLast);
  std::vector<MbmFrame> mbm;
  for (auto& f : frames) mbm.push_back({"", q.Reduce(*f)});
  out.Write(Root::Data, kJumperSheet[row], EncodePkc(EncodeMbm(mbm, pal)));
}

// --------------------------------------------------------------- sounds

void Wav(Output& out, Root root, const std::string& path, const Samples& s, int bits = 16) {
  // The first writer of a path wins, and later sounds for the same path are dropped.
  if (out.Has(root, path)) return;  // shared with another event
  out.Write(root, path, EncodeWav(ToPcm(s), kRate, bits));
}

Samples Bark(double pitch, double seconds, uint32_t seed) {
  // A sweep falling from 1.6 times the pitch down to the pitch, roughened with noise. It has a 5
  // ms attack and an envelope tail of 0.6 of its length.
  Samples s = Sweep(pitch * 1.6, pitch, seconds, 2, 0.5);
  Samples n = Noise(seconds, 0.35, seed, 0.3);
  MixInto(s, n, 0);
  Envelope(s, 0.005, seconds * 0.6);
  return s;
}

Samples Barking(int dogs, double seconds, uint32_t seed) {
  Samples s = Silence(seconds);
  // Three barks per dog. Start times are wrapped by fmod to below seconds - 0.2, and pitch varies
  // by dog and by i % 3. With 2 dogs over 1.4 s, bark 3 starts at fmod(0.87 + 0.11, 1.2) = 0.98 s
  // at 510 Hz. dogs must be at least 1, since i % dogs divides by it.
  for (int i = 0; i < dogs * 3; ++i) {
    double at = std::fmod(i * 0.29 + (i % dogs) * 0.11, seconds - 0.2);
    MixInto(s, Bark(420 + 90 * (i % dogs) + 30 * (i % 3), 0.13 + 0.03 * (i % 2), seed + i), at, 0.8);
  }
  return s;
}

Samples Night(double seconds) {
  Samples s = Noise(seconds, 0.04, 77, 0.9);  // wind in the grass
  // Six cricket chirps per second, with every odd one 50 ms late.
  for (int i = 0; i < int(seconds * 6); ++i) {  // crickets
    Samples c = Tone(4200 + 300 * (i % 3), 0.03, 3, 0.08);
    Envelope(c, 0.005, 0.02);
    MixInto(s, c, i / 6.0 + 0.05 * (i % 2));
  }
  Samples owl = Sweep(420, 380, 0.35, 0, 0.2);
  Envelope(owl, 0.05, 0.15);
  // Two owl hoots, 0.5 s apart, starting 40% of the way in.
  MixInto(s, owl, seconds * 0.4);
  MixInto(s, owl, seconds * 0.4 + 0.5);
  Envelope(s, 0.05, 0.05);
  return s;
}

void DoggieSounds(Output& out) {
  // The event's own sounds go under the data root. The generic ball, rocket and bang go under the
  // program root, where another event may already have written them.
  const Root P = Root::Program, D = Root::Data;
  Wav(out, D, "dog\\d_1dog.wav", Barking(1, 1.2, 11));
  Wav(out, D, "dog\\d_2dogs.wav", Barking(2, 1.4, 21));
  Wav(out, D, "dog\\d_5dogs.wav", Barking(5, 1.8, 51));
  {
    Samples m = Sweep(700, 900, 0.2, 3, 0.35);
    Append(m, Sweep(900, 520, 0.35, 3, 0.35));
    Envelope(m, 0.03, 0.15);
    Wav(out, D, "dog\\d_cat.wav", m);
  }
  {
    Samples p = Tone(1800, 0.08, 0, 0.3);
    Append(p, Tone(2400, 0.08, 0, 0.3));
    Append(p, Tone(1800, 0.08, 0, 0.3));
    Envelope(p, 0.005, 0.05);
    Wav(out, D, "dog\\d_punc.wav", p);
  }
  // The night loop is the only sound written at 8 bits.
  Wav(out, D, "dog\\d_night.wav", Night(4.0), 8);
  Wav(out, D, kAnnounceSound, Speak("Welcome to the nice doggie jump. Mind the dogs!", kJudgeVoice));
  {
    Samples b = Sweep(180, 520, 0.25, 0, 0.6);  // a ball's boing
    Envelope(b, 0.005, 0.15);
    Wav(out, P, "sounds\\bball.wav", b);
    Samples r = Noise(0.9, 0.5, 91, 0.5);  // a rocket
    MixInto(r, Sweep(120, 600, 0.9, 2, 0.3), 0);
    Envelope(r, 0.1, 0.3);
    Wav(out, P, "sounds\\rocket.wav", r);
    Samples e = Noise(0.8, 0.9, 93, 0.7);  // a bang
    MixInto(e, Sweep(90, 30, 0.6, 0, 0.8), 0);
    Envelope(e, 0.002, 0.6);
    Wav(out, P, "sounds\\n_exp.wav", e);
  }
  // Each table has one entry per row, in the same row order as kCharacterOfRow.
  static const char* const kPrefix[kRows] = {"mo", "ka", "al", "go", "st", "am"};
  static const char* const kIdle[kRows] = {"Ooh ooh, aah.", "G'day.", "Bleep bloop.", "Is it lunch yet?",
                                           "Look at these muscles.", "I am ready."};
  static const char* const kHup[kRows] = {"Hup!", "Boing!", "Zap!", "Hnngh!", "Hyah!", "Ha!"};
  static const char* const kFoul[kRows][3] = {
      {"Ook! Bad doggie!", "Grr, those dogs!", "Banana break!"},
      {"Crikey!", "Strewth, mate!", "Hop no more."},
      {"Earth dogs are fierce.", "Abort the mission!", "Beam me up."},
      {"My lunch!", "Those mutts!", "I need a nap."},
      {"Not my face!", "Ouch, my muscles!", "I slipped!"},
      {"The jungle is angry!", "Bad dog!", "Next time!"}};
  for (int row = 0; row < kRows; ++row) {
    const int voice = kCharacterOfRow[row];
    Wav(out, P, std::string("sounds\\") + kPrefix[row] + "_idle.wav", Speak(kIdle[row], voice));
    Samples hup = Speak(kHup[row], voice);
    Samples whoosh = Noise(0.25, 0.3, uint32_t(60 + row), 0.6);
    Envelope(whoosh, 0.05, 0.15);
    // The whoosh is mixed in from the start of the shout.
    MixInto(hup, whoosh, 0);
    Wav(out, P, std::string("sounds\\") + kPrefix[row] + "_att1.wav", hup);
    for (int a = 0; a < 3; ++a) {
      // The three foul lines of a row fill its three last-but-eight slots, in table order.
      const DoggieFile& f = DoggieSoundFile(row, kSoundSlots - 9 + a);  // entries 47..49
      Wav(out, D, f.path, Speak(kFoul[row][a], voice));
    }
  }
}

}  // namespace

// Draws one title frame at the icon size, with whichever layers the mask selects.
void DrawDoggieTitle(cairo_t* cr, int f, unsigned layers) { TitleFrame(cr, f, kIconSize.w, kIconSize.h, layers); }

void GenerateDoggie(Output& out) {
  std::vector<std::unique_ptr<Sheet>> sheets;
  // Sheets are held through unique_ptr so the references returned here stay valid as the vector
  // grows; the icon and low-memory sheets are both held at once.
  auto add = [&](const char* path, bool opaque = false) -> Sheet& {
    sheets.push_back(std::make_unique<Sheet>());
    sheets.back()->path = path;
    sheets.back()->opaque = opaque;
    return *sheets.back();
  };

  // The night course (back.mbm).
  {
    Sheet& s = add(kBackSprite);
    for (int i = 0; i < kBackFrames; ++i) {
      const double w = kBackSize[i].w, h = kBackSize[i].h;
      cairo_t* cr = s.Frame(int(w), int(h));
      // The layout's frame constants are numbered from 1; default catches the remaining frame, the
      // warning sign.
      switch (i + 1) {
        case kBackSky:
          Sky(cr, w, h);
          StarDots(cr, w, h, 1);
          break;
        case kBackHorizon: {
          // Draws the sky 220 px up so this band carries on from the bottom of the sky frame. The
          // matrix is then reset before the stars.
          cairo_translate(cr, 0, -220);
          Sky(cr, w, 320);
          cairo_identity_matrix(cr);
          StarDots(cr, w, 30, 7);
          cairo_move_to(cr, 0, h);
          // A skyline ridge built from two sine waves across the width, with a point every 20 px,
          // closed down to the bottom corners. At x = 0 it sits at y = 40.
          for (int x = 0; x <= int(w); x += 20)
            cairo_line_to(cr, x, 40 + 14 * std::sin(x * 2 * M_PI / w) + 6 * std::sin(x * 6 * M_PI / w));
          cairo_line_to(cr, w, h);
          cairo_close_path(cr);
          Fill(cr, {26, 36, 60});
          for (int k = 0; k < 8; ++k) {  // far windows
            cairo_rectangle(cr, 20 + k * 37, 70 + (k % 3) * 6, 2, 2);
            Fill(cr, {250, 220, 120});
          }
          break;
        }
        case kBackMoon:
          Moon(cr, w, h);
          break;
        case kBackGround:
          Track(cr, w, h);
          break;
        case kBackHedge:
          Hedge(cr, w, h);
          break;
        case kBackHouses:
          Houses(cr, w, h);
          break;
        case kBackBats:
          Bat(cr, 22, 28, 34, 0.6);
          Bat(cr, 62, 16, 28, -0.4);
          Bat(cr, 98, 32, 24, 0.2);
          break;
        case kBackCloud:
        case kBackCloud + 1:
          // The two cloud frames give variants 0 and 1.
          Cloud(cr, w, h, i + 1 - kBackCloud);
          break;
        case kBackStand:
          Stand(cr, w, h, 0);
          break;
        case kBackStand + 1:
          Signboard(cr, w, h, "NICE DOGGIE JUMP", {250, 220, 80});
          break;
        default:
          Signboard(cr, w, h, "BEWARE OF DOGS", {240, 240, 230});
          break;
      }
    }
  }
  {
    Sheet& s = add(kTreeSprite);
    for (int i = 0; i < kTreeFrames; ++i) BareTree(s.Frame(kTreeSize.w, kTreeSize.h), kTreeSize.w, kTreeSize.h, i);
  }
  {
    Sheet& s = add(kDogSprite);
    for (int t = 0; t < kDogTypes; ++t)
      for (int f = 0; f < kDogFramesEach; ++f) {
        // Frames are ordered by type, then by frame; the cat's frames follow, and the total must
        // match kDogSheetFrames or generation throws.
        const int w = kDogW[t], h = kPitFloorY - kDogTopY[t];
        DogFrame(s.Frame(w, h), t, f, w, h);
      }
    for (int f = 0; f <= kCatLast - kCatFirst; ++f) Cat(s.Frame(kCatSize.w, kCatSize.h), f, kCatSize.w, kCatSize.h);
    if (int(s.frames.size()) != kDogSheetFrames) throw std::runtime_error("dog frames");
  }
  {
    Sheet& s = add(kStarsSprite);
    for (int f = 0; f < kStarsFrames; ++f) Stars(s.Frame(kStarsSize.w, kStarsSize.h), f, kStarsSize.w, kStarsSize.h);
  }
  {
    Sheet& s = add(kPitSprite, true);
    for (int i = 0; i < kPitFrames; ++i) {
      cairo_t* cr = s.Frame(kPitSize[i].w, kPitSize[i].h);
      if (i + 1 == kPitEdgeFrame) {
        PitEdge(cr, kPitSize[i].w, kPitSize[i].h);
      } else {
        Pit(cr, kPitSize[i].w, kPitSize[i].h);
      }
    }
  }
  {
    Sheet& s = add(kJudgeSprite);
    for (int f = 1; f <= kJudgeFrames; ++f) JudgeFrame(s.Frame(kJudgeSize.w, kJudgeSize.h), f, kJudgeSize.w, kJudgeSize.h);
  }
  {
    Sheet& icon = add(kIconSprite);
    Sheet& low = add(kIconSpriteLowMemory);
    for (int f = 0; f <= kIconFrames; ++f) {
      // The first kIconFrames frames go to the icon sheet, and the one extra frame goes to the
      // low-memory sheet.
      cairo_t* cr = f < kIconFrames ? icon.Frame(kIconSize.w, kIconSize.h) : low.Frame(kIconSize.w, kIconSize.h);
      TitleFrame(cr, f % kIconFrames, kIconSize.w, kIconSize.h, kTitleWhole);
    }
  }

  // The course palette: 6..125 from every course picture; 126..254 of
  // dog\palette.bmp are the RADEROZI row's, as the event starts with that
  // row's sounds (each turn brings its own jumper's).
  Palette pal = BasePalette();
  ColourHistogram hist;
  for (auto& s : sheets)
    for (auto& f : s->frames) {
      f->Flush();
      // Frames over 40000 px count double in the histogram: a 320 by 200 frame has 64000 px and
      // gets weight 2.
      hist.Add(*f, f->w() * f->h() > 40000 ? 2 : 1);
    }
  // The weight 1 << 22 (4194304) makes the median cut keep white, the ink and the title yellow
  // close to exact.
  for (Rgb c : {Rgb{255, 255, 255}, kInk, Rgb{250, 220, 60}}) hist.AddColour(c, 1u << 22);
  FillPalette(&pal, kPaletteCourseFirst, hist.MedianCut(kPaletteCourseLast - kPaletteCourseFirst + 1));
  // The jumper range is blacked out in the course palette; the course sheets never use it, since
  // the quantizer is held to the course range.
  for (int i = kPaletteJumperFirst; i <= kPaletteJumperLast; ++i) pal[i] = Rgb{0, 0, 0};
  Quantizer q(pal, kPaletteCourseFirst, kPaletteCourseLast);
  for (auto& s : sheets) {
    std::vector<MbmFrame> frames;
    for (auto& f : s->frames) frames.push_back({"", q.Reduce(*f, !s->opaque)});
    out.Write(Root::Data, s->path, EncodeMbm(frames, pal));
  }
  // Frees every course canvas before the jumper sheets are drawn.
  sheets.clear();

  // The jumpers, one row at a time (their frames are many).
  for (int row = 0; row < kRows; ++row) JumperSheet(out, row, pal);

  // dog\palette.bmp: the course and, in the jumper's range, RADEROZI's sheet colours.
  {
    std::vector<uint8_t> bytes;
    Palette shown = pal;
    // The jumper range of the palette picture comes from row 1's character in its frame-1 pose,
    // drawn once on a probe canvas.
    Canvas probe(kJumperW[1], kJumperH);
    int state = 0;
    DrawCharacter(probe.cr(), kCharacterOfRow[1], JumperPose(1, 1, &state), kRowOffset[1], kJumperFootY, 110);
    probe.Flush();
    ColourHistogram jh;
    jh.Add(probe);
    FillPalette(&shown, kPaletteJumperFirst, jh.MedianCut(kPaletteJumperLast - kPaletteJumperFirst + 1));
    // A 16 by 16 swatch whose pixel i holds index i, so the BMP shows all 256 entries in order.
    Image8 swatch{16, 16, std::vector<uint8_t>(256)};
    for (int i = 0; i < 256; ++i) swatch.px[i] = uint8_t(i);
    out.Write(Root::Data, kPalettePicture, EncodeBmp8(swatch, shown));
  }

  // The sounds are written after every picture.
  DoggieSounds(out);
}

}  // namespace assetgen
