/*
 * Lists the ten events, each with a factory, its instance globals and a frame to stop at, and
 * gives the tests that draw them a suite fixture and a way to capture frames. The fixture points
 * the game at the build's generated data, runs it headless and creates the shell's services for
 * the suite unless they already exist. BackSurfacePixels then reads a drawn frame, and KeepPicture
 * writes it out as a BMP in the build tree.
 */
#include "tests/support/every_event.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "events/climbing/climbing_event.h"
#include "events/computer_throw/computer_throw_event.h"
#include "events/doggie_jump/doggie_jump_event.h"
#include "events/figure_skating/figure_skating_event.h"
#include "events/hippo_run/hippo_run_event.h"
#include "events/javelin_catch/javelin_event.h"
#include "events/kickboxing/kickboxing_event.h"
#include "events/maze3d/maze3d_event.h"
#include "events/roller_derby/derby_event.h"
#include "events/troubled_waters/swim_event.h"
#include "graphics/bmp.h"
#include "graphics/surface.h"
#include "base/stopwatch.h"
#include "screen/game_screen_services.h"
#include "shell/shell.h"

const std::vector<EventInPlay>& EveryEventInPlay() {
  // The list is built once, on the first call, and returned by reference. Each make call returns a
  // newly allocated screen.
  static const std::vector<EventInPlay> events = {
      {1, "computer-throw", [] { return new ComputerThrowEvent(); }, ComputerThrowInstanceGlobals, 400},
      {2, "climbing", [] { return new ClimbingEvent(); }, ClimbingInstanceGlobals, 400},
      {3, "hippo-run", [] { return new HippoRunEvent(); }, HippoRunInstanceGlobals, 400},
      {4, "doggie-jump", [] { return new DoggieJumpEvent(); }, DoggieJumpInstanceGlobals, 400},
      {5, "troubled-waters", [] { return new swim::SwimEvent(); }, swim::SwimInstanceGlobals, 400},
      {6, "figure-skating", [] { return new FigureSkatingEvent(); }, FigureSkatingInstanceGlobals, 400},
      {7, "maze", [] { return new Maze3DEvent(); }, Maze3DInstanceGlobals, 400},
      {8, "kickboxing", [] { return new kick::KickboxingEvent(); }, kick::KickboxingInstanceGlobals, 200},
      {9, "javelin-catch", [] { return new jc::JavelinEvent(); }, jc::JavelinInstanceGlobals, 400},
      {10, "roller-derby", [] { return new derby::RollerDerbyEvent(); }, derby::DerbyInstanceGlobals, 400},
  };
  return events;
}

std::string GeneratedDataDir() { return std::string(KEL_BINARY_DIR) + "/gamedata"; }

bool GeneratedDataSuite::ownServices_ = false;

void GeneratedDataSuite::SetUpTestSuite() {
  // The data root is always overwritten, while setenv with 0 keeps any headless value already in
  // the environment.
  setenv("KELVANTHROP_DATA_ROOT", GeneratedDataDir().c_str(), 1);
  setenv("KELVANTHROP_HEADLESS", "1", 0);
  // Services are created only when no timers exist yet, and ownServices_ records that, so
  // TearDownTestSuite destroys only what this suite created.
  if (!g_timers) ownServices_ = ShellCreateServices();
}

void GeneratedDataSuite::TearDownTestSuite() {
  if (ownServices_) ShellDestroyServices();
  ownServices_ = false;
  unsetenv("KELVANTHROP_DATA_ROOT");
}

std::vector<uint8_t> BackSurfacePixels() {
  std::vector<uint8_t> pixels;
  DDSurface* back = ShellBackSurface();
  uint8_t* bits = nullptr;
  int pitch = 0;
  // With no back surface, or when Lock fails, the result is empty, and KeepPicture then writes
  // nothing for it.
  if (!back || back->Lock(&bits, &pitch) != 0) return pixels;
  pixels.resize(640u * 480u);
  for (int y = 0; y < 480; ++y)
    std::copy(bits + size_t(y) * pitch, bits + size_t(y) * pitch + 640, &pixels[size_t(y) * 640]);
  back->Unlock();
  return pixels;
}

void KeepPicture(const std::string& dir, const std::string& file, const std::vector<uint8_t>& pixels,
                 const PaletteEntry* palette) {
  // A buffer of any other size, such as the empty result of a failed capture, writes nothing.
  if (pixels.size() != 640u * 480u) return;
  const std::filesystem::path path = std::filesystem::path(KEL_BINARY_DIR) / dir;
  std::filesystem::create_directories(path);
  const std::vector<uint8_t> bmp = EncodeBmp8(pixels.data(), 640, 480, 640, palette);
  // A file that cannot be opened is passed over without a test failure.
  if (FILE* out = std::fopen((path / file).c_str(), "wb")) {
    std::fwrite(bmp.data(), 1, bmp.size(), out);
    std::fclose(out);
  }
}
