#pragma once
// The picture of a message for the game's own notice window, the stand-in
// for a message box the desktop cannot show: the text in the system's
// sans-serif font with a margin round it, ink 255 on paper 0.
//
// The text's own line breaks end its lines, as in the system's box. The
// window is never wider than the game's screen: a line that would make it
// wider (a long path in a message) is wrapped at its blanks, or where it
// reaches the edge when it has none.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kNoticeMaxWidth = 640;  // the game's screen
inline constexpr int kNoticeMargin = 24;

struct NoticePicture {
  std::vector<uint8_t> pixels;    // width x height, top row first; empty: no font to draw with
  int width = 0;
  int height = 0;
  std::vector<std::string> rows;  // the lines as drawn, top first
};

NoticePicture DrawNoticePicture(const char* text);
