// Fuzz target of the maze's engine tables and of its own picture reader:
// whatever the bytes, a picture either is refused or comes back whole, and
// any engine file the reader accepts lets the renderer, the headings and the
// movers work on a walled level without leaving their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "events/maze3d/rc_loader.h"
#include "events/maze3d/rc_mover.h"
#include "events/maze3d/rc_raycaster.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"
#include "events/maze3d/rc_writer.h"

namespace {

// A level of one room (cells 1..126) walled all round, with a few posts,
// one wall and one floor texture, and a thing of one pose to draw.
struct World {
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kFrameWidth) * kFrameHeight);
  uint8_t* thing = nullptr;
  World() {
    MazeResetWorld();
    MazeBuildTables();
    for (int i = 1; i < 127; ++i) {
      g_mazeLevel.xWalls[i * 128 + 1] = g_mazeLevel.xWalls[i * 128 + 127] = 1;
      g_mazeLevel.yWalls[1 * 128 + i] = g_mazeLevel.yWalls[127 * 128 + i] = 1;
    }
    for (int i = 10; i < 120; i += 9) g_mazeLevel.xWalls[i * 128 + i] = g_mazeLevel.yWalls[i * 128 + 130 - i] = 1;
    for (int i = 0; i < kMazeMapEntries; ++i) g_mazeLevel.floorMap[i] = 1;
    g_mazeLevel.wallTextures = static_cast<uint8_t*>(RcAlloc(4096));
    g_mazeLevel.floorTextures = static_cast<uint8_t*>(RcAlloc(1024));
    g_mazeLevel.wallTextureCount = g_mazeLevel.floorTextureCount = 1;
    std::vector<uint8_t> texels(128 * 128, 0);
    for (int y = 8; y < 128; ++y)
      for (int x = 30; x < 98; ++x) texels[size_t(y) * 128 + x] = uint8_t(96 + x % 5);
    uint8_t palette[1024] = {};
    const RcBytes file = RcWriteSpriteFile(palette, std::vector<RcBytes>(8, RcEncodeSpriteFrame(texels.data())));
    thing = RcLoader(file.data(), file.size()).LoadSpriteRle("thing.mbm");
    g_mazeFrame = frame.data();
    g_mazePitch = kFrameWidth;
  }
};

void UseTables(World& w) {
  RayCaster caster;
  const int32_t spots[][3] = {{2048, 2048, 0}, {40, 40, 450}, {4050, 4050, 1350}, {700, 3000, 900},
                              {1333, 1777, 449}, {3100, 900, 1351}, {2000, 64, 1799}};
  for (int s = 0; s < int(sizeof spots / sizeof spots[0]); ++s) {
    MazeViewRecord v{};
    v.flags = s % 2 ? kRunnerStartFlags : kRunnerInPlay;
    v.player = uint16_t(s & 3);
    v.viewIndex = uint16_t(1 + 21 * s);
    v.viewValue = g_floorRowTables[v.viewIndex];
    v.viewOffset = int16_t(-200 + 61 * s);
    v.x = spots[s][0];
    v.y = spots[s][1];
    v.heading = int16_t(spots[s][2]);
    v.moveHeading = uint16_t(spots[s][2]);
    v.screenX = s % 3 == 0 ? 322 : 0;
    for (int k = 0; k < 4; ++k) {
      MazeObjectRecord& o = g_mazeObjects[kMazeFirstMonster + k];
      o.active = 1;
      o.pose = w.thing;
      o.x = v.x + 37 * k - 60;
      o.y = v.y + 53 * k - 90;
      o.heading = uint16_t(450 * k + s);
    }
    g_mazeRunners[v.player] = v;
    g_mazeRunners[v.player].pose = w.thing;
    caster.SetCamera(v);
    caster.CastColumns();
    caster.CollectSprites();
    if (s % 2) caster.RenderSingleView();
    else caster.RenderSplitView();
    for (int c = 0; c < kRayColumnCount; ++c)
      if (g_wallTopSpan[c] != kNoSpan || g_wallBottomSpan[c] != kNoSpan) std::abort();
    // Headings and moves of every kind from the same place.
    for (int dx = -3; dx <= 3; ++dx)
      if (uint32_t(AngleOf(dx * 777, (dx * 1234) % 4096)) > uint32_t(kMazeTurn)) std::abort();
    MazeRunnerRecord r = v;
    r.radius = 7;
    r.moveDistance = int16_t(90 - 30 * s);
    g_mazeMover.MoveCharacter(r);
    g_mazeMover.MoveCharacterWide(r);
    MazeViewRecord camera = v;
    camera.moveDistance = 150;
    g_mazeMover.MoveSlide(camera);
    g_mazeMover.MoveShort(camera);
    MazeObjectRecord shot{};
    shot.x = v.x;
    shot.y = v.y;
    shot.heading = uint16_t(v.heading);
    shot.step = 40;
    shot.shooter = 100;
    g_mazeMover.MoveShot(shot);
    for (int32_t p : {r.x, r.y, camera.x, camera.y, shot.x, shot.y})
      if (p < 0 || p >= kMazeWorldSize) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  RcLoader loader(data, size);

  int32_t width = 0, height = 0;
  if (uint8_t* pixels = loader.LoadBmpPixels("fuzz.bmp", &width, &height)) {
    if (width <= 0 || height <= 0) std::abort();
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size_t(width) * size_t(height); i += 13) sum = uint8_t(sum + pixels[i]);
    sum = uint8_t(sum + pixels[size_t(width) * size_t(height) - 1]);
    RcFree(RcLoader::FlipRows(width, height, pixels));
    RcFree(pixels);
  }
  RcFree(loader.LoadPicture("fuzz.bmp", 20, 20));
  uint8_t palette[1024];
  loader.LoadBmpPalette("fuzz.bmp", palette);

  if (loader.LoadData("fuzz.dat")) UseTables(world);
  return 0;
}
