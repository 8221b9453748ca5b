/*
 * Renders a message into an 8-bit picture for the notice window. It rasterizes the installed font
 * 20 pixels high, wraps the text to the width left inside the margins, and draws each line
 * centred. The glyph advances serve both for wrapping and for placing characters. If no font can
 * be rasterized, the result has no pixels and no rows.
 */
#include "graphics/notice_picture.h"

#include <algorithm>

#include "graphics/font_raster.h"
#include "graphics/text_fit.h"

NoticePicture DrawNoticePicture(const char* text) {
  NoticePicture out;
  FontRequest request;
  request.height = 20;
  request.pitchAndFamily = 0x22;  // variable pitch, swiss
  RasterFont font;
  constexpr int kFirst = 0x20;
  if (!RasterizeSystemFont(request, kFirst, 0xE0, &font) || font.height <= 0 || font.glyphs.empty())
    return out;
  // Characters below 0x20 draw as '?', and any index past the rendered glyphs falls back to glyph
  // 0, the space.
  auto glyph = [&font](unsigned char c) -> const RasterGlyph& {
    size_t i = c >= kFirst ? c - kFirst : '?' - kFirst;
    return font.glyphs[i < font.glyphs.size() ? i : 0];
  };
  auto lineWidth = [&glyph](std::string_view line) {
    int w = 0;
    for (char c : line) w += glyph(static_cast<unsigned char>(c)).advance;
    return w;
  };
  std::string plain;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '\r') plain += *p;
  // The box's texts end lines with '\n' ("Synchronization lost.\nGame
  // terminated.\n"); blank lines at the end are no part of the picture.
  out.rows = WrapText(plain, kNoticeMaxWidth - 2 * kNoticeMargin, lineWidth);
  while (out.rows.size() > 1 && out.rows.back().empty()) out.rows.pop_back();
  // An empty message still gives one blank row, so the height is font.height + 48.
  if (out.rows.empty()) out.rows.emplace_back();
  int textW = 0;
  for (const std::string& row : out.rows) textW = std::max(textW, lineWidth(row));
  out.width = std::max(textW + 2 * kNoticeMargin, 240);
  out.height = font.height * static_cast<int>(out.rows.size()) + 2 * kNoticeMargin;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (size_t n = 0; n < out.rows.size(); ++n) {
    // A 100-pixel line in a 240-pixel picture starts at x = (240 - 100) / 2 = 70.
    int x = (out.width - lineWidth(out.rows[n])) / 2;
    const int top = kNoticeMargin + font.height * static_cast<int>(n);
    for (char c : out.rows[n]) {
      const RasterGlyph& g = glyph(static_cast<unsigned char>(c));
      for (int gy = 0; gy < font.height; ++gy)
        for (int gx = 0; gx < g.advance; ++gx)
          if (g.pixels[static_cast<size_t>(gy) * g.advance + gx])
            out.pixels[static_cast<size_t>(top + gy) * out.width + x + gx] = 255;
      x += g.advance;
    }
  }
  return out;
}
