// Fuzz target for the swimmer data reader: any bytes give values within what
// seven characters hold (every frame a swimmer can show is a sum that fits,
// drawn or not); a sheet check that fails says which animation; a file reads
// the same when its lines end in CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "events/troubled_waters/swim_data.h"

namespace {

bool InLine(int32_t v) { return v >= -999999 && v <= 9999999; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const swim::SwimmerData d = swim::ParseSwimmerData(data, size);
  for (int i = 0; i < swim::kAnimations; ++i)
    if (!InLine(d.firstFrame[i]) || !InLine(d.count[i])) std::abort();
  if (!InLine(d.airLoss) || !InLine(d.speedStep) || !InLine(d.refill) || !InLine(d.energyCap) ||
      !InLine(-d.moodYLimit))
    std::abort();
  std::string frameWhy;
  if (!swim::CheckSwimmerFrames(d, 188, &frameWhy) && frameWhy.empty()) std::abort();
  std::vector<uint8_t> crlf;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) crlf.push_back('\r');
    crlf.push_back(data[i]);
  }
  const swim::SwimmerData again = swim::ParseSwimmerData(crlf.data(), crlf.size());
  for (int i = 0; i < swim::kAnimations; ++i)
    if (again.firstFrame[i] != d.firstFrame[i] || again.count[i] != d.count[i]) std::abort();
  if (again.energyCap != d.energyCap || again.moodYLimit != d.moodYLimit) std::abort();
  return 0;
}
