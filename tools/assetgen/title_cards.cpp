/*
 * Lists every event's title card with its size, frame count and drawing function, and renders each
 * frame of each card into 8-bit layer masks for the asset tests. TitleCards builds its table once
 * and hands back the same vector on every call. WriteTitleLayers walks that table in order and
 * draws each frame three times, letting exactly one layer through each time. It ORs each layer's
 * bit into the pixels that layer covers and writes the result as a greyscale BMP named after the
 * card and the frame.
 */
#include "tools/assetgen/title_cards.h"

#include <filesystem>
#include <fstream>

#include "events/climbing/climbing_data.h"
#include "events/computer_throw/computer_throw_data.h"
#include "events/doggie_jump/doggie_jump_data.h"
#include "events/figure_skating/figure_skating_data.h"
#include "events/hippo_run/hippo_run_data.h"
#include "events/javelin_catch/javelin_catch_data.h"
#include "events/kickboxing/kickboxing_data.h"
#include "events/maze3d/maze3d_data.h"
#include "events/roller_derby/roller_derby_data.h"
#include "events/troubled_waters/troubled_waters_data.h"
#include "tools/assetgen/draw.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/writers.h"

namespace assetgen {

const std::vector<TitleCardDrawing>& TitleCards() {
  // A function-local static is built on the first call, and C++11 makes that build thread-safe. It
  // lives until exit, so callers may keep the returned reference.
  static const std::vector<TitleCardDrawing> kCards = {
      {"computer-throw", throwassets::kIconW, throwassets::kIconH, throwassets::kIconFrames, DrawThrowTitle},
      {"crazy-climbing", climbassets::kIntroW, climbassets::kIntroH, climbassets::kIntroSpriteFrames, DrawClimbTitle},
      {"hippo-run", hippoassets::kTitleW, hippoassets::kTitleH, hippoassets::kTitleFrames, DrawHippoTitle},
      {"nice-doggie-jump", doggieassets::kIconSize.w, doggieassets::kIconSize.h, doggieassets::kIconFrames,
       DrawDoggieTitle},
      {"troubled-waters", swimassets::kIntroW, swimassets::kIntroH, swimassets::kIntroFrames, DrawSwimTitle},
      {"figure-skating", skateassets::kIntroW, skateassets::kIntroH, skateassets::kIntroFrames, DrawSkatingTitle},
      {"3d-maze", mazeassets::kIntroSize, mazeassets::kIntroSize, mazeassets::kIntroPictureFrames, DrawMazeTitle},
      {"platform-kickboxing", kickassets::kTitleW, kickassets::kTitleH, kickassets::kTitleFrames, DrawKickboxingTitle},
      {"javelin-catch", javelinassets::kAnnouncerW, javelinassets::kAnnouncerH, javelinassets::kAnnouncerFrames,
       DrawJavelinTitle},
      {"roller-derby", derbyassets::kIntroSize, derbyassets::kIntroSize, derbyassets::kIntroFrames, DrawDerbyTitle},
  };
  return kCards;
}

int WriteTitleLayers(const std::string& dir) {
  std::filesystem::create_directories(dir);
  Palette grey{};
  // Gives eight grey levels from 0 to 252 in steps of 36, one for each pixel value 0..7, the OR of
  // the three layer bits. For example, name plus figure is 2|4 = 6 and shows as 216 grey.
  for (int i = 0; i < 8; ++i) grey[i] = Rgb{uint8_t(i * 36), uint8_t(i * 36), uint8_t(i * 36)};
  int written = 0;
  for (const TitleCardDrawing& card : TitleCards())
    for (int f = 0; f < card.frames; ++f) {
      Image8 img;
      img.w = card.w;
      img.h = card.h;
      // Pixels that no layer covers keep the value 0.
      img.px.assign(size_t(img.w) * img.h, 0);
      for (TitleLayer layer : {kTitleCard, kTitleName, kTitleFigure}) {
        // Each layer gets a fresh canvas, so one layer's drawing never counts toward the next
        // layer's coverage.
        Canvas c(card.w, card.h);
        Clear(c.cr());
        // Only one layer bit is passed as the mask, so the card's TitleLayerScope sends every
        // other layer into a group that is thrown away.
        card.draw(c.cr(), f, layer);
        c.Flush();
        Rgb unused;
        for (int y = 0; y < card.h; ++y)
          for (int x = 0; x < card.w; ++x)
            if (c.Pixel(x, y, &unused)) img.at(x, y) |= uint8_t(layer);
      }
      const Bytes bmp = EncodeBmp8(img, grey);
      // The file gets names such as hippo-run-0.bmp, one for each frame index.
      std::ofstream(dir + "/" + card.name + "-" + std::to_string(f) + ".bmp", std::ios::binary)
          .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
      ++written;
    }
  return written;
}

}  // namespace assetgen
