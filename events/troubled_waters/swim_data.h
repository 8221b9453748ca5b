#pragma once
// The swimmer data file (.swd), one per character: 29 lines of one decimal
// integer each. Lines 1..10 are the first sprite frames of the swimmer's ten
// animations, 11..20 their frame counts, 21..24 unused, then the air loss,
// the speed step, the refill, the energy cap and the mood limit (stored
// negated). The files are read as they always have been: each line's number
// as atoi reads its first seven characters ("5x" is 5, an empty line 0),
// lines past the 29th not read, values a short file does not reach 0 (a
// file of zeros gives a swimmer with no pictures), whatever the file's
// length. Every value is taken as it stands: a frame below 1 or past the
// sheet is one the swimmer does not draw, a count of 0 or below ends its
// animation at once, and seven characters keep every value within
// -999999..9999999, so no sum of a few of them overflows. Only a file that
// is missing or cannot be read is not used: the event then says why and
// uses the layout the data set is drawn to.
#include <cstddef>
#include <cstdint>
#include <string>

namespace swim {

inline constexpr int kSwdValues = 29;
inline constexpr size_t kSwdLineMax = 7;  // characters of a line that are read
inline constexpr int kAnimations = 10;

struct SwimmerData {
  int32_t firstFrame[kAnimations] = {};
  int32_t count[kAnimations] = {};
  int32_t airLoss = 0;
  int32_t speedStep = 0;
  int32_t refill = 0;
  int32_t energyCap = 0;
  int32_t moodYLimit = 0;  // the file's value negated
};

// The values of the text of a .swd file (no text: 29 zeros).
SwimmerData ParseSwimmerData(const uint8_t* data, size_t size);
// Whether every animation (with its left / direction copies) lies within
// frames 0..frameCount (0 is the file's way of saying "no picture"); false
// with the first that does not. Frames outside a sheet show nothing: the
// data set's files are checked with it, and the event notes such a file in
// the debug output but plays it as it is.
bool CheckSwimmerFrames(const SwimmerData& d, int frameCount, std::string* why);
// The layout the generated sheets are drawn to.
SwimmerData DefaultSwimmerData();
// Reads a file through the data reader, a line at a time (a file of any
// length); false with the reason when it is missing or cannot be read (out
// is then the default layout).
bool LoadSwimmerData(const char* path, SwimmerData* out, std::string* why);

}  // namespace swim
