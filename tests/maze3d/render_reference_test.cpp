// The renderer against a plain one. The engine draws walls two columns at a
// time, floors from a bit set of open columns and sprites with running
// accumulators; the passes below draw the same picture the slow, obvious
// way (one ray, one pixel, one texel at a time, spans opened and closed
// column by column). Both must give the same pixels for any view of the
// generated levels: any eye height, horizon, heading, screen half, sky and
// floor choice, with things and the viewer's own character in sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/paths.h"
#include "events/maze3d/maze3d_data.h"
#include "events/maze3d/rc_loader.h"
#include "events/maze3d/rc_raycaster.h"
#include "events/maze3d/rc_support.h"
#include "events/maze3d/rc_tables.h"
#include "events/maze3d/rc_world.h"

namespace {

// Every frame index here multiplies the row by this pitch, and the engine is given the same value
// through g_mazePitch, so both write at the same offsets; the bytes past kFrameWidth on each row
// are never compared.
constexpr int kRefPitch = 656;  // rows padded, as a debug build's surfaces are

std::string GeneratedFile(const char* rel) {
  return ResolvePath(JoinPath(std::string(KEL_GAMEDATA_DIR) + "/data", rel));
}

// The passes share state and must run in order: Cast fills columns_, Walls records in top_ and
// bottom_ where each wall ends, Sky and Floor draw from those spans and reset them to kNoSpan, and
// Sprites hides things behind the walls in columns_.
class PlainRenderer {
 public:
  explicit PlainRenderer(const std::vector<uint8_t>& start) : frame_(start) {
    // A column whose wall reaches the edge of the view keeps kNoSpan, so Sky and Floor skip it.
    std::fill(std::begin(top_), std::end(top_), kNoSpan);
    std::fill(std::begin(bottom_), std::end(bottom_), kNoSpan);
  }
  uint8_t At(int x, int y) const { return frame_[size_t(y) * kRefPitch + size_t(x)]; }
  const RayColumn& column(int c) const { return columns_[c]; }

  // One ray per column over both wall maps; the nearer hit wins, an x-wall
  // on a tie.
  void Cast(const MazeViewRecord& v) {
    for (int c = 0; c < kRayColumnCount; ++c) {
      // Column 160 looks along the heading itself, and each column turns one angle unit further.
      const int a = WrapAngle(v.heading - 160 + c);
      const int64_t x = v.x, y = v.y;
      int64_t xLength = 0, yLength = 0;
      uint16_t xHit = 0, yHit = 0;
      int xColumn = 0, yColumn = 0;
      // The headings 450 and 1350 run straight along y and never cross an x-wall line, so the x
      // search is skipped for them.
      if (a != 450 && a != 1350) {
        const bool west = a >= 450 && a < 1350;
        int64_t line = west ? (x & ~31) : (x & ~31) + 32;
        // cross is the ray's y on the line, in 16.16 fixed point.
        int64_t cross = (line - x) * g_tanTable[a] + (y << 16);
        // Both coordinates stay within 32..4064, so the cell index never leaves the 128 by 128
        // map; a ray that reaches the border ends with no hit.
        while (line >= 32 && line <= 4064 && cross >= (32 << 16) && cross < (int64_t(4064) << 16)) {
          // cross >> 21 is the row (y >> 5); line >> 5 is the column.
          if (const uint16_t e = g_mazeXWalls[(cross >> 21) * 128 + (line >> 5)]) {
            xHit = e;
            xColumn = int((cross >> 16) & 31);
            // Flipped when looking towards smaller x. A crossing at y 1045 gives column 1045 & 31
            // = 21, which becomes 10 from the west.
            if (line < x) xColumn = 31 - xColumn;
            xLength = ((line - x) * g_invCosTable[a]) >> 10;
            break;
          }
          line += west ? -32 : 32;
          cross += west ? -int64_t(g_yStepTable[a]) : g_yStepTable[a];
        }
      }
      if (a != 0 && a != 900) {
        const bool north = a >= 900;
        int64_t line = north ? (y & ~31) : (y & ~31) + 32;
        int64_t cross = (line - y) * g_cotTable[a] + (x << 16);
        while (line >= 32 && line <= 4064 && cross >= (32 << 16) && cross < (int64_t(4064) << 16)) {
          if (const uint16_t e = g_mazeYWalls[(line >> 5) * 128 + (cross >> 21)]) {
            yHit = e;
            yColumn = int((cross >> 16) & 31);
            if (y < line) yColumn = 31 - yColumn;
            yLength = ((line - y) * g_invSinTable[a]) >> 8;
            break;
          }
          line += north ? -32 : 32;
          cross += north ? -int64_t(g_xStepTable[a]) : g_xStepTable[a];
        }
      }
      RayColumn& col = columns_[c];
      if (!xHit && !yHit) {
        col = RayColumn{0, 0, 0, 0x7FFFFFFF};
        continue;
      }
      // The y-wall wins only when strictly nearer, so a tie keeps the x-wall.
      const bool useY = yHit && (!xHit || yLength < xLength);
      col.hit = 1;
      // Map entries hold the texture number plus one, and 0 means no wall.
      col.texture = (useY ? yHit : xHit) - 1u;
      col.textureColumn = uint32_t(useY ? yColumn : xColumn);
      // The fish-eye factor is the cosine of the column's offset from the middle, |160 - c|; the
      // result is clamped at 0.
      const int64_t d = (int64_t(g_cosTable[std::abs(160 - c)]) * (useY ? yLength : xLength)) >> 16;
      col.distance = int32_t(std::max<int64_t>(d, 0));
    }
  }

  // Wall pixels outwards from the horizon, one at a time; the rows drawn
  // go into the spans where the wall ends inside the view.
  void Walls(const MazeViewRecord& v, bool single) {
    // h is the number of texels above the eye. Each wall texture column is 128 texels, and each
    // texture holds 32 columns (4096 bytes).
    const int horizon = 200 + v.viewOffset, eye = v.viewIndex, h = 128 - eye;
    for (int c = 0; c < (single ? 320 : 318); ++c) {
      if (!columns_[c].hit) continue;
      // step is the number of texels per screen row in 21-bit fixed point, looked up by distance
      // and clamped at kWallStepLast.
      const int64_t step = g_wallStepTable[std::min(columns_[c].distance, kWallStepLast)];
      const uint8_t* texels = g_mazeLevel.wallTextures + columns_[c].texture * 4096 + columns_[c].textureColumn * 128;
      for (int k = 0; k < horizon; ++k) {
        // Once k rows cover all h upper texels, the wall's top lies k rows above the horizon, and
        // that height opens the sky span.
        if (k * step >= (int64_t(h) << 21)) {
          top_[c] = uint16_t(k);
          break;
        }
        // Row horizon - 1 shows texel h - 1, just above eye height, and lower texel numbers go up
        // the screen.
        Put(v, single, c, horizon - 1 - k, texels[h - 1 - ((k * step) >> 21)]);
      }
      for (int k = 0; k < 400 - horizon; ++k) {
        if (k * step >= (int64_t(eye) << 21)) {
          bottom_[c] = uint16_t(k);
          break;
        }
        Put(v, single, c, horizon + k, texels[h + ((k * step) >> 21)]);
      }
    }
  }

  void Sky(const MazeViewRecord& v, bool single, bool picture) {
    const int horizon = 200 + v.viewOffset;
    for (int c = 0; c < (single ? 320 : 318); ++c) {
      if (top_[c] == kNoSpan) continue;
      const int column = WrapAngle(v.heading - 160 + c);
      // The sky fills the rows above the wall's top. Screen row 0 shows panorama row 200 -
      // viewOffset, so an offset of -10 starts at row 210, and the panorama column is the ray's
      // angle.
      for (int y = 0; y < horizon - top_[c]; ++y) {
        const int row = 200 - v.viewOffset + y;
        Put(v, single, c, y, picture ? g_mazeLevel.skyPicture[row * g_mazeLevel.skyWidth + column] : kFlatSkyColour);
      }
      top_[c] = kNoSpan;
    }
  }

  void Floor(const MazeViewRecord& v, bool single, bool textured) {
    const int horizon = 200 + v.viewOffset, columns = single ? 320 : 318;
    if (!textured) {
      for (int c = 0; c < columns; ++c) {
        if (bottom_[c] == kNoSpan) continue;
        for (int y = horizon + bottom_[c]; y < 400; ++y) Put(v, single, c, y, g_mazeLevel.floorColour);
        bottom_[c] = kNoSpan;
      }
      return;
    }
    // Row by row: a span opens at the first column whose floor reaches the
    // row and closes where the next column's floor does not.
    int r = *std::min_element(bottom_, bottom_ + columns);
    for (; r < 200 - v.viewOffset; ++r) {
      int first = -1;
      int32_t sx = 0, sy = 0, ex = 0, ey = 0;
      for (int c = 0; c < columns; ++c) {
        // A column joins row r once its wall has ended at or above it.
        if (bottom_[c] > r) continue;
        if (first < 0) {
          first = c;
          FloorPoint(v, r, c, &sx, &sy);
        }
        // Only a span's two ends are computed exactly; Span interpolates the columns between them.
        if (c == columns - 1 || r < bottom_[c + 1]) {
          FloorPoint(v, r, c, &ex, &ey);
          Span(v, single, r, first, c, sx, sy, ex, ey);
          first = -1;
        }
      }
    }
    std::fill(bottom_, bottom_ + columns, kNoSpan);
  }

  // The things the engine collected, each screen column hidden where the
  // wall of its ray is nearer, each texel column decoded where it is drawn.
  void Sprites(const MazeViewRecord& v, bool single, int count) {
    const int horizon = 200 + v.viewOffset, eye = v.viewIndex, h = 128 - eye;
    const int edge = single ? 80 : 40, width = single ? 640 : 318;
    for (int i = 0; i < count; ++i) {
      const RaySprite& s = g_raySprites[i];
      // A thing is 128 texels wide, 1 << 28 in 21-bit units, so (1 << 27) / step is half its width
      // on screen. Positions count from edge columns before the first drawn one: the test's middle
      // position 200 is pixel 2 * 200 - 80 = 320 in the single view.
      const int64_t left = (single ? 2 * int64_t(s.position) : int64_t(s.position)) - (int64_t(1) << 27) / s.step;
      int64_t acc = 0;
      int x = 0;
      if (left < edge) {
        acc = (edge - left) * int64_t(s.step);
        // Clipped so far that no texel column is left: nothing to draw.
        if ((acc >> 21) >= 128) continue;
      } else {
        x = int(left - edge);
      }
      for (; x < width; ++x) {
        uint8_t texels[128];
        // Drawn only where the thing is no farther than this column's wall; in the single view a
        // ray column covers two pixels, hence x >> 1.
        if (s.distance <= columns_[single ? x >> 1 : x].distance && RcDecodeColumn(s.frame, int(acc >> 21), texels)) {
          const int px = single ? x : v.screenX + x;
          // Same vertical mapping as the walls, but a texel of 0 is not written and leaves what
          // lies behind.
          for (int64_t k = 0; k < horizon && k * s.step < (int64_t(h) << 21); ++k)
            if (const uint8_t t = texels[h - 1 - ((k * s.step) >> 21)])
              frame_[size_t(horizon - 1 - k) * kRefPitch + px] = t;
          for (int64_t k = 0; k < 400 - horizon && k * s.step < (int64_t(eye) << 21); ++k)
            if (const uint8_t t = texels[h + ((k * s.step) >> 21)]) frame_[size_t(horizon + k) * kRefPitch + px] = t;
        }
        acc += s.step;
        // Stops after the last texel column.
        if ((acc >> 21) >= 128) break;
      }
    }
  }

 private:
  // The single view doubles each ray column into two pixels from x 0; the split view writes one
  // pixel, shifted by screenX (0 or 322).
  void Put(const MazeViewRecord& v, bool single, int c, int y, uint8_t colour) {
    if (single) {
      frame_[size_t(y) * kRefPitch + 2 * c] = frame_[size_t(y) * kRefPitch + 2 * c + 1] = colour;
    } else {
      frame_[size_t(y) * kRefPitch + v.screenX + c] = colour;
    }
  }
  static void FloorPoint(const MazeViewRecord& v, int r, int c, int32_t* x, int32_t* y) {
    const int a = WrapAngle(v.heading - 160 + c);
    // viewValue[r] is multiplied by the inverse cosine of the column's offset, which undoes the
    // fish-eye factor before stepping out along the ray.
    const int64_t d = (int64_t(v.viewValue[r]) * g_invCosTable[std::abs(c - 160)]) >> 10;
    *x = int32_t(std::max<int64_t>(((int64_t(g_cosTable[a]) * d) >> 16) + v.x, 0));
    *y = int32_t(std::max<int64_t>(((int64_t(g_sinTable[a]) * d) >> 16) + v.y, 0));
  }
  void Span(const MazeViewRecord& v, bool single, int r, int first, int last, int32_t sx, int32_t sy, int32_t ex,
            int32_t ey) {
    // With n 0 the span is one pixel at its start point. Points off the map or on a cell with no
    // floor entry are left as they were; each floor texture is 32 by 32 texels.
    const int n = last - first;
    const int64_t xStep = n > 0 ? ((int64_t(ex) - sx) << 16) / n : 0;
    const int64_t yStep = n > 0 ? ((int64_t(ey) - sy) << 16) / n : 0;
    for (int i = 0; i <= n; ++i) {
      const int32_t x = sx + int32_t((i * xStep) >> 16), y = sy + int32_t((i * yStep) >> 16);
      if (x < 0 || y < 0 || x >= kMazeWorldSize || y >= kMazeWorldSize) continue;
      const uint16_t e = g_mazeLevel.floorMap[(y >> 5) * 128 + (x >> 5)];
      if (!e) continue;
      const uint8_t texel = g_mazeLevel.floorTextures[(e - 1) * 1024 + (y & 31) * 32 + (x & 31)];
      Put(v, single, first + i, 200 + v.viewOffset + r, texel);
    }
  }

  std::vector<uint8_t> frame_;
  RayColumn columns_[kRayColumnCount];
  uint16_t top_[kRayColumnCount];
  uint16_t bottom_[kRayColumnCount];
};

TEST(MazeRenderReference, EveryViewOfTheGeneratedLevelsDrawsAsThePlainPasses) {
  MazeResetWorld();
  RcLoader loader;
  ASSERT_TRUE(loader.LoadData(GeneratedFile(mazeassets::kEngineFile).c_str()));
  ASSERT_TRUE(MazeBuildTables());
  int32_t skyWidth = 0, skyHeight = 0;
  // skyWidth serves as the panorama's row stride in Sky.
  g_mazeLevel.skyPicture = loader.LoadBmpPixels(GeneratedFile("maze\\daysky.bmp").c_str(), &skyWidth, &skyHeight);
  ASSERT_NE(g_mazeLevel.skyPicture, nullptr);
  g_mazeLevel.skyWidth = skyWidth;
  g_mazeLevel.skyHeight = skyHeight;
  g_mazeLevel.floorColour = 0x22;
  uint8_t* things = loader.LoadSpriteRle(GeneratedFile(mazeassets::kKeyManSprite).c_str());
  ASSERT_NE(things, nullptr);
  std::vector<uint8_t> frame(size_t(kRefPitch) * kFrameHeight);
  // The engine draws into this buffer, while the plain renderer starts from a copy taken before
  // the engine draws.
  g_mazeFrame = frame.data();
  g_mazePitch = kRefPitch;
  RayCaster caster;
  // The fixed seed makes every run pick the same views.
  std::mt19937 rng(1999);
  int spritesDrawn = 0;
  for (int level = 0; level < mazeassets::kLevels; ++level) {
    ASSERT_TRUE(loader.LoadTextures(GeneratedFile(mazeassets::kLevelFile[level]).c_str(), &g_mazeLevel));
    ASSERT_TRUE(loader.LoadFloor(GeneratedFile(mazeassets::kLevelFile[level]).c_str(), &g_mazeLevel));
    g_mazeXWalls = g_mazeLevel.xWalls;
    g_mazeYWalls = g_mazeLevel.yWalls;
    for (int trial = 0; trial < 100; ++trial) {
      int cell;
      do cell = int(rng() % kMazeMapEntries);
      while (!g_mazeLevel.floorMap[cell]);
      MazeViewRecord v{};
      v.flags = kRunnerInPlay | (rng() % 2 ? kRunnerSkyPicture : 0) | (rng() % 3 ? kRunnerTexturedFloor : 0);
      v.player = uint16_t(rng() % 4);
      v.x = (cell % 128) * 32 + int32_t(rng() % 32);
      v.y = (cell / 128) * 32 + int32_t(rng() % 32);
      // One heading in eight lies exactly on an axis (0, 450, 900, 1350), where the plain cast
      // skips one of its searches.
      v.heading = int16_t(rng() % 8 == 0 ? 450 * (rng() % 4) : rng() % kMazeTurn);
      v.moveHeading = uint16_t(v.heading);
      // The eye is 5..125, so both the upper and lower texel counts are non-zero; the horizon
      // falls between rows 10 and 395.
      v.viewIndex = uint16_t(5 + rng() % 121);
      v.viewOffset = int16_t(int(rng() % 386) - 190);
      v.viewValue = g_floorRowTables[v.viewIndex];
      const bool single = rng() % 2;
      v.screenX = uint16_t(!single && rng() % 2 ? 322 : 0);
      SCOPED_TRACE(testing::Message() << "level " << level << " at " << v.x << ", " << v.y << " heading " << v.heading
                                      << " eye " << v.viewIndex << " horizon " << 200 + v.viewOffset
                                      << (single ? " single" : " split") << " flags " << std::hex << v.flags);
      // Things around the camera, and the four runners: the viewer's own in
      // the middle of his view, the others where they stand.
      for (int i = 0; i < 6; ++i) {
        MazeObjectRecord& o = g_mazeObjects[kMazeFirstMonster + i];
        o.active = 1;
        o.pose = RcRecordAt(things, int(rng() % 12));
        o.x = v.x + int32_t(rng() % 700) - 350;
        o.y = v.y + int32_t(rng() % 700) - 350;
        o.heading = uint16_t(rng() % kMazeTurn);
      }
      for (int p = 0; p < 4; ++p) {
        MazeRunnerRecord& r = g_mazeRunners[p];
        r.player = uint16_t(p);
        r.flags = rng() % 4 ? kRunnerStartFlags : 0;
        r.pose = RcRecordAt(things, 3 * p);
        r.x = v.x + int32_t(rng() % 400) - 200;
        r.y = v.y + int32_t(rng() % 400) - 200;
        r.moveHeading = uint16_t(rng() % kMazeTurn);
      }
      g_mazeRoundState = rng() % 4 ? 0 : 3;
      g_mazeCameraDistance = int32_t(50 + rng() % 101);
      g_mazeCameraPulledIn = rng() % 3 == 0;
      std::memset(frame.data(), 7, frame.size());
      PlainRenderer plain(frame);
      caster.SetCamera(v);
      caster.CastColumns();
      caster.CollectSprites();
      plain.Cast(v);
      // The cast is compared first, so a mismatch names the column before any pixel is compared.
      for (int c = 0; c < kRayColumnCount; ++c) {
        const RayColumn &a = g_rayColumns[c], &b = plain.column(c);
        ASSERT_EQ(a.hit, b.hit) << "column " << c;
        if (!a.hit) continue;
        ASSERT_EQ(a.texture, b.texture) << "column " << c;
        ASSERT_EQ(a.textureColumn, b.textureColumn) << "column " << c;
        ASSERT_EQ(a.distance, b.distance) << "column " << c;
      }
      if (single) caster.RenderSingleView();
      else caster.RenderSplitView();
      plain.Walls(v, single);
      // The single view always draws the panorama; the split view does so only with the sky flag.
      plain.Sky(v, single, single || (v.flags & kRunnerSkyPicture));
      plain.Floor(v, single, v.flags & kRunnerTexturedFloor);
      plain.Sprites(v, single, caster.spriteCount());
      spritesDrawn += caster.spriteCount();
      int differing = 0, firstX = 0, firstY = 0;
      // Only the first kFrameWidth bytes of each row are compared, and the first difference is
      // kept for the message.
      for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
          if (frame[size_t(y) * kRefPitch + x] != plain.At(x, y) && differing++ == 0) {
            firstX = x;
            firstY = y;
          }
      ASSERT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << "): engine "
                              << int(frame[size_t(firstY) * kRefPitch + firstX]) << ", plain "
                              << int(plain.At(firstX, firstY));
      // After a frame the engine must leave every span at kNoSpan, just as the plain passes do.
      for (int c = 0; c < kRayColumnCount; ++c)
        ASSERT_TRUE(g_wallTopSpan[c] == kNoSpan && g_wallBottomSpan[c] == kNoSpan) << "span left in column " << c;
    }
  }
  EXPECT_GT(spritesDrawn, 300);  // the things were in sight often enough to count
  // The globals are released and reset, so later tests start from an empty world.
  g_mazeFrame = nullptr;
  g_mazePitch = 0;
  RcFree(things);
  MazeFreeLevel(&g_mazeLevel);
  MazeFreeTables();
  MazeResetWorld();
}

}  // namespace
