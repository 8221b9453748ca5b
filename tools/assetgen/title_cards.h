#pragma once
// The events' title cards (the animation the announcer's words go with),
// each drawn in three layers that a check can take apart: the card (its
// ground, border and what stands still on it), the event's name, and the
// figure that moves over the card. The game's files hold all three at once;
// `assetgen --title-layers <dir>` writes the layers apart, for the asset
// tests to see that no figure covers a letter and every letter stands clear
// of the card's border.
#include <cairo.h>

#include <string>
#include <vector>

namespace assetgen {

enum TitleLayer : unsigned { kTitleCard = 1, kTitleName = 2, kTitleFigure = 4, kTitleWhole = 7 };

// Within its scope the drawing reaches the picture only when `layer` is one
// of `layers`; otherwise it goes into a group that is thrown away.
class TitleLayerScope {
 public:
  TitleLayerScope(cairo_t* cr, unsigned layers, TitleLayer layer) : hidden_((layers & layer) ? nullptr : cr) {
    if (hidden_) cairo_push_group(hidden_);
  }
  ~TitleLayerScope() {
    if (hidden_) cairo_pattern_destroy(cairo_pop_group(hidden_));
  }
  TitleLayerScope(const TitleLayerScope&) = delete;
  TitleLayerScope& operator=(const TitleLayerScope&) = delete;

 private:
  cairo_t* hidden_;
};

struct TitleCardDrawing {
  const char* name;  // the event's, in lower case with dashes: the layers' file name
  int w, h, frames;
  void (*draw)(cairo_t* cr, int frame, unsigned layers);
};

// Every event's title card, in event order.
const std::vector<TitleCardDrawing>& TitleCards();

// Writes <dir>/<name>-<frame>.bmp for each frame of each card: an 8-bit
// picture whose pixels are the bits of the layers that cover them (alpha of
// half or more). Returns the number of pictures written.
int WriteTitleLayers(const std::string& dir);

// The cards, drawn by each event's part of the generator.
void DrawThrowTitle(cairo_t* cr, int frame, unsigned layers);
void DrawClimbTitle(cairo_t* cr, int frame, unsigned layers);
void DrawHippoTitle(cairo_t* cr, int frame, unsigned layers);
void DrawDoggieTitle(cairo_t* cr, int frame, unsigned layers);
void DrawSwimTitle(cairo_t* cr, int frame, unsigned layers);
void DrawSkatingTitle(cairo_t* cr, int frame, unsigned layers);
void DrawMazeTitle(cairo_t* cr, int frame, unsigned layers);
void DrawKickboxingTitle(cairo_t* cr, int frame, unsigned layers);
void DrawJavelinTitle(cairo_t* cr, int frame, unsigned layers);
void DrawDerbyTitle(cairo_t* cr, int frame, unsigned layers);

}  // namespace assetgen
