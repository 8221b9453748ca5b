#include "events/troubled_waters/swim_data.h"

#include <algorithm>
#include <string>

#include "base/number_lines.h"
#include "base/pkc.h"
#include "events/troubled_waters/troubled_waters_data.h"

namespace swim {

namespace {

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

SwimmerData FromValues(const int32_t v[kSwdValues]) {
  SwimmerData d;
  for (int i = 0; i < kAnimations; ++i) {
    d.firstFrame[i] = v[i];
    d.count[i] = v[kAnimations + i];
  }
  d.airLoss = v[24];
  d.speedStep = v[25];
  d.refill = v[26];
  d.energyCap = v[27];
  d.moodYLimit = -v[28];
  return d;
}

// Of each of the file's first 29 lines, what the reader looks at: its first
// eight characters (seven, and a carriage return before the newline to drop)
// and its newline. A line may be as long as the file, so the file is read a
// piece at a time and never held whole. False when the data reader fails
// before the 29th line or the end.
bool ReadLeadingLines(PkcFile* f, std::string* out) {
  const int32_t size = PkcGetSize(f);
  if (size < 0) return false;
  int lines = 0;
  size_t inLine = 0;
  int64_t done = 0;
  char piece[4096];
  while (done < size && lines < kSwdValues) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(sizeof piece, size - done));
    const int32_t got = PkcRead(f, piece, want);
    if (got <= 0) return false;
    done += got;
    for (int32_t i = 0; i < got && lines < kSwdValues; ++i) {
      if (piece[i] == '\n') {
        out->push_back('\n');
        ++lines;
        inLine = 0;
      } else if (inLine < kSwdLineMax + 1) {
        out->push_back(piece[i]);
        ++inLine;
      }
    }
  }
  return true;
}

}  // namespace

SwimmerData ParseSwimmerData(const uint8_t* data, size_t size) {
  int32_t values[kSwdValues] = {};
  if (data) ReadLeadingNumberLines(data, size, values, kSwdValues, kSwdLineMax);
  return FromValues(values);
}

bool CheckSwimmerFrames(const SwimmerData& d, int frameCount, std::string* why) {
  for (int i = 0; i < kAnimations; ++i) {
    const int copies = swimassets::kAnimationCopies[i];
    const int64_t last = int64_t(d.firstFrame[i]) + int64_t(copies) * (d.count[i] > 0 ? d.count[i] : 1) - 1;
    if (d.firstFrame[i] < 0 || last > frameCount)
      return Fail(why, "animation " + std::to_string(i + 1) + " reaches frames the sheet's " +
                           std::to_string(frameCount) + " do not hold");
  }
  return true;
}

SwimmerData DefaultSwimmerData() { return FromValues(swimassets::kSwimmerLayout); }

bool LoadSwimmerData(const char* path, SwimmerData* out, std::string* why) {
  *out = DefaultSwimmerData();
  PkcFile* f = path ? PkcOpen(path) : nullptr;
  if (!f) return Fail(why, "cannot open the file");
  std::string lines;
  const bool read = ReadLeadingLines(f, &lines);
  PkcClose(f);
  if (!read) return Fail(why, "cannot read the file");
  *out = ParseSwimmerData(reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
  return true;
}

}  // namespace swim
