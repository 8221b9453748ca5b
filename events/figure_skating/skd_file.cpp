#include "events/figure_skating/skd_file.h"

#include <vector>

#include "base/number_lines.h"
#include "base/pkc.h"

namespace {

// A real file is a few hundred bytes; anything far larger is not one, and
// the reader holds the whole file in memory.
constexpr size_t kMaxFileSize = 64 * 1024;

}  // namespace

void SkdToValues(const SkaterData& d, int32_t values[kSkdValues]) {
  for (int i = 0; i < kSkdAnimations; ++i) {
    values[i] = d.animationOfAction[i];
    values[11 + i] = d.firstFrame[i];
    values[22 + i] = d.framesPerDirection[i];
  }
  values[33] = d.anchorX;
  values[34] = d.anchorY;
  values[35] = d.maxEnergy;
  values[36] = d.topSpeed;
}

SkaterData SkdFromValues(const int32_t values[kSkdValues]) {
  SkaterData d;
  for (int i = 0; i < kSkdAnimations; ++i) {
    d.animationOfAction[i] = values[i];
    d.firstFrame[i] = values[11 + i];
    d.framesPerDirection[i] = values[22 + i];
  }
  d.anchorX = values[33];
  d.anchorY = values[34];
  d.maxEnergy = values[35];
  d.topSpeed = values[36];
  return d;
}

uint32_t ParseSkd(const uint8_t* data, size_t size, SkaterData* out, int* badLine) {
  if (badLine) *badLine = 0;
  if (!data && size) return kSkdErrOpen;
  int32_t values[kSkdValues] = {};
  ReadLeadingNumberLines(data, size, values, kSkdValues, kSkdLineChars);
  // Only the animation numbers are refused outside 0..10: they index tables
  // of eleven. Everything else is taken as it is. First frames and counts may
  // name frames below 1 or past the sheet (the skater then shows nothing
  // there: a frame its sprite lacks is not drawn), and a count, whatever its
  // sign, is only added to frames and compared with the animation's steps; a
  // line's seven characters keep every value within -999999..9999999, so the
  // frame sums never overflow. Anchors and the maximum energy (never a
  // divisor) are only compared, added and divided; the top speed is replaced
  // before play starts.
  for (int i = 0; i < kSkdAnimations; ++i)
    if (values[i] < 0 || values[i] >= kSkdAnimations) {
      if (badLine) *badLine = i + 1;
      return kSkdErrAnimation;
    }
  *out = SkdFromValues(values);
  return kSkdOk;
}

uint32_t LoadSkdFile(const char* path, SkaterData* out, int* badLine) {
  if (badLine) *badLine = 0;
  std::vector<uint8_t> bytes;
  if (PkcReadWhole(path, kMaxFileSize, &bytes) != PkcWhole::kOk) return kSkdErrOpen;
  return ParseSkd(bytes.data(), bytes.size(), out, badLine);
}

const char* SkdErrorText(uint32_t code) {
  switch (code) {
    case kSkdOk: return "no error";
    case kSkdErrOpen: return "the file cannot be read";
    case kSkdErrAnimation: return "an action names an animation other than 0 to 10";
    default: return "unknown error";
  }
}
