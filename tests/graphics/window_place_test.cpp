// Where the game's first window goes on screens of every size, and where a
// small window goes over it: always wholly on the screen.
#include <gtest/gtest.h>

#include "platform/window_place.h"

namespace {

struct PlaceCase {
  const char* what;
  ScreenRect display, usable;
  FrameExtents frame;
  WindowPlace want;
};

// Each row is checked for its exact placement and also for properties any placement must keep, so
// a wrong expected value in the table is less likely to hide a real fault; for example "wide"
// fills the height (720), takes width 720*4/3 = 960 and centres it at x = (1280-960)/2 = 160.
TEST(FirstWindowPlace, FitsTheScreenWithItsFrame) {
  const FrameExtents none{}, thin{1, 1, 20, 5}, thick{4, 4, 28, 4};
  const PlaceCase cases[] = {
      {"the picture's own screen", {0, 0, 640, 480}, {0, 0, 640, 480}, none, {0, 0, 640, 480, true}},
      {"the picture's own screen, framed: no room for a frame",
       {0, 0, 640, 480}, {0, 0, 640, 480}, thin, {0, 0, 640, 480, false}},
      {"the picture's own screen with a panel", {0, 0, 640, 480}, {0, 0, 640, 450}, thin, {0, 0, 640, 480, false}},
      {"a smaller screen still gets the whole picture", {0, 0, 320, 240}, {0, 0, 320, 240}, none,
       {0, 0, 640, 480, false}},
      {"a little larger than the picture, without a frame's room", {0, 0, 700, 500}, {0, 0, 700, 500}, thick,
       {30, 10, 640, 480, false}},
      {"wide", {0, 0, 1280, 720}, {0, 0, 1280, 720}, none, {160, 0, 960, 720, true}},
      {"wide and framed", {0, 0, 1280, 720}, {0, 0, 1280, 720}, thin, {177, 1, 924, 693, true}},
      {"a laptop with its panel", {0, 0, 1366, 768}, {0, 0, 1366, 738}, thin, {208, 1, 948, 711, true}},
      {"a panel at the top", {0, 0, 1366, 768}, {0, 32, 1366, 736}, thin, {208, 32, 948, 711, true}},
      {"tall", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, none, {0, 32, 1280, 960, true}},
      {"a second screen to the right", {1920, 0, 1024, 768}, {1920, 0, 1024, 768}, none,
       {1920, 0, 1024, 768, true}},
      {"usable bounds outside the screen count as the whole screen", {0, 0, 800, 600}, {900, 0, 100, 100}, none,
       {0, 0, 800, 600, true}},
      {"no screen known", {}, {}, none, {0, 0, 640, 480, true}},
  };
  for (const PlaceCase& c : cases) {
    const WindowPlace got = PlaceFirstWindow(c.display, c.usable, c.frame);
    EXPECT_EQ(got.x, c.want.x) << c.what;
    EXPECT_EQ(got.y, c.want.y) << c.what;
    EXPECT_EQ(got.w, c.want.w) << c.what;
    EXPECT_EQ(got.h, c.want.h) << c.what;
    EXPECT_EQ(got.framed, c.want.framed) << c.what;
    // Integer cross-multiplication checks 4:3 without division, e.g. 960*3 == 720*4 == 2880.
    EXPECT_EQ(got.w * 3, got.h * 4) << c.what << ": 4:3";
    // Whatever the screen, the window keeps the picture's size at least and,
    // with its frame, stays on the screen where the screen can hold it.
    EXPECT_GE(got.w, 640) << c.what;
    // Frame extents only add to the window's footprint when the result says it is framed.
    const FrameExtents f = got.framed ? c.frame : FrameExtents{};
    // An unknown screen has zero width, and is then checked as if it were exactly the 640x480
    // picture.
    const ScreenRect s = c.display.w > 0 ? c.display : ScreenRect{0, 0, 640, 480};
    // A screen smaller than the picture cannot hold a window of at least 640 wide, so the bounds
    // checks are skipped there (the 320x240 case).
    if (s.w >= 640 && s.h >= 480) {
      EXPECT_GE(got.x, s.x) << c.what;
      EXPECT_GE(got.y, s.y) << c.what;
      EXPECT_LE(got.x + f.left + got.w + f.right, s.x + s.w) << c.what;
      EXPECT_LE(got.y + f.top + got.h + f.bottom, s.y + s.h) << c.what;
    }
  }
}

// Small windows are centred on the given rectangle, then clamped into the usable area: "a window
// partly off to the right" centres at 1000+(800-400)/2 = 1200, but 1200+400 passes 1280, so x
// becomes 1280-400 = 880.
TEST(FirstWindowPlace, SmallWindowsGoOverTheGameWindowAndStayOnTheScreen) {
  struct Case {
    const char* what;
    ScreenRect over, usable;
    int w, h, x, y;
  } const cases[] = {
      {"centred over the window", {160, 0, 960, 720}, {0, 0, 1280, 720}, 400, 100, 440, 310},
      {"a window partly off the screen to the left", {-192, -144, 1024, 768}, {0, 0, 640, 480}, 400, 100, 120, 190},
      {"a window partly off to the right", {1000, 0, 800, 600}, {0, 0, 1280, 720}, 400, 100, 880, 250},
      {"larger than the screen: its top left corner on it", {0, 0, 640, 480}, {0, 0, 640, 480}, 700, 500, 0, 0},
      {"a panel at the top", {0, 0, 640, 480}, {0, 40, 640, 440}, 600, 440, 20, 40},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    // The position comes back through the two out-pointers.
    PlaceOver(c.over, c.usable, c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}

}  // namespace
