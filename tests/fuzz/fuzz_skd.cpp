// Fuzz target of the skater data reader: any bytes are either refused (only
// for an animation outside the tables) or give values that cannot break the
// game: animations within the tables, every value within what seven
// characters hold (so every frame a skater can show is a sum that fits,
// drawn or not), and the energy share of the results defined whatever the
// maximum energy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "events/figure_skating/skating_rules.h"
#include "events/figure_skating/skd_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SkaterData d;
  int line = -1;
  const uint32_t error = ParseSkd(data, size, &d, &line);
  if (error != kSkdOk) {
    if (error != kSkdErrAnimation || line < 1 || line > kSkdAnimations) std::abort();
    return 0;
  }
  for (int energy : {0, 1, 100}) (void)skaterules::EnergyPercent(energy, d.maxEnergy);
  int32_t values[kSkdValues];
  SkdToValues(d, values);
  for (int32_t v : values)
    if (v < -999999 || v > 9999999) std::abort();
  for (int action = 0; action < kSkdAnimations; ++action) {
    const int a = d.animationOfAction[action];
    if (a < 0 || a >= kSkdAnimations) std::abort();
    for (int facing = 0; facing < 8; ++facing) {
      const int64_t last = int64_t(d.firstFrame[a]) + int64_t(d.framesPerDirection[a]) * (facing + 1);
      if (last < INT32_MIN / 2 || last > INT32_MAX / 2) std::abort();
    }
  }
  SkaterData back = SkdFromValues(values);
  if (back.topSpeed != d.topSpeed || back.firstFrame[10] != d.firstFrame[10]) std::abort();
  return 0;
}
