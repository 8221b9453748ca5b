#pragma once
// For the tests that look at what every event draws (the status band, the
// options overlay): the ten events, each with a frame in play to look at,
// the generated data and the program's services for a whole suite, and the
// drawn frame kept as a picture for a person to look at.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/palette.h"

class GameScreen;

struct EventInPlay {
  int number;
  std::string name;
  std::function<GameScreen*()> make;
  std::function<std::vector<std::pair<void*, size_t>>()> globals;
  int frame;  // a frame in play, past the title and its fade
};

// Events 1 to 10, in their order.
const std::vector<EventInPlay>& EveryEventInPlay();

// The build's generated data set.
std::string GeneratedDataDir();

// A suite that plays on the generated data with the program's services (its
// fonts and sprites) made once for the suite, unless the program's are up.
class GeneratedDataSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 private:
  static bool ownServices_;
};

// The 640 x 480 pixels of the shell's back surface; empty when there is none.
std::vector<uint8_t> BackSurfacePixels();

// Writes 640 x 480 pixels in `palette` as <build>/<dir>/<file> (an 8-bit BMP).
void KeepPicture(const std::string& dir, const std::string& file, const std::vector<uint8_t>& pixels,
                 const PaletteEntry* palette);
