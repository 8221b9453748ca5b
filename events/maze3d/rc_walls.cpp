// The wall pass: each column with a hit becomes a textured wall column drawn
// outwards from the horizon in two runs, one accumulator each; how far the
// wall reaches goes into the span tables for the sky and floor passes.
#include <algorithm>
#include <bit>
#include <cstring>

#include "events/maze3d/rc_raycaster.h"
#include "events/maze3d/rc_tables.h"

namespace {

// The horizon row of a view, kept inside the view.
int HorizonRow(const MazeViewRecord& view) { return std::clamp(200 + view.viewOffset, 1, kViewRows - 1); }
// The eye height in texels, 1..127.
int EyeHeight(const MazeViewRecord& view) { return std::clamp<int>(view.viewIndex, 1, 127); }

// Writes one pixel, or two side by side in the single view.
template <bool kDouble>
inline void Put(uint8_t* dst, uint8_t t) {
  if (kDouble) {
    const uint16_t two = uint16_t(t | (t << 8));
    std::memcpy(dst, &two, 2);
  } else {
    *dst = t;
  }
}

// Rows a part of a wall column covers: up to `rows`, while acc = k * step
// stays below the limit (the texel rows of that part).
inline int PartRows(int rows, int32_t limit, int32_t step) {
  if (step <= 0) return rows;
  return std::min<int64_t>(rows, (int64_t(limit) + step - 1) / step);
}

// Two doubled pixels of neighbouring columns as they lie in memory.
inline uint32_t Four(uint32_t left, uint32_t right) {
  if constexpr (std::endian::native == std::endian::little) return (left | left << 8) | (right | right << 8) << 16;
  else return (right | right << 8) | (left | left << 8) << 16;
}

// One wall column's two runs from the horizon: its texels, step and how many
// rows each run covers.
struct WallRun {
  const uint8_t* up;    // texel row h - 1; row k above the horizon reads up[-(k * step >> 21)]
  const uint8_t* down;  // texel row h; row k from the horizon reads down[k * step >> 21]
  int32_t step;
  int upRows, downRows;
};

template <bool kDouble>
void DrawWalls(const MazeViewRecord& view, int columns, int left) {
  const int horizon = HorizonRow(view), eye = EyeHeight(view), h = 128 - eye;
  // Texel rows stay within 32 bits: the steps are at most 2^28 (the engine
  // tables are checked so) and the limits below 2^28.
  const int32_t topLimit = h << 21, bottomLimit = eye << 21;
  const int below = kViewRows - horizon;
  const intptr_t pitch = g_mazePitch;
  if (!g_mazeLevel.wallTextures) return;
  auto runOf = [&](int c, WallRun* run) {
    const RayColumn& col = g_rayColumns[c];
    if (!col.hit) return false;
    const uint8_t* texels = g_mazeLevel.wallTextures + size_t(col.texture) * 4096 + size_t(col.textureColumn) * 128;
    run->up = texels + h - 1;
    run->down = texels + h;
    run->step = WallStepAt(col.distance);
    run->upRows = PartRows(horizon, topLimit, run->step);
    run->downRows = PartRows(below, bottomLimit, run->step);
    if (run->upRows < horizon) g_wallTopSpan[c] = uint16_t(run->upRows);
    if (run->downRows < below) g_wallBottomSpan[c] = uint16_t(run->downRows);
    return true;
  };
  // Rows k0 <= k < k1 of one column's run, upwards (dir -1) or downwards.
  auto single = [&](uint8_t* base, const uint8_t* texels, int32_t step, int k0, int k1, int dir) {
    uint8_t* dst = base + (dir < 0 ? -(k0 + 1) : k0) * pitch;
    const intptr_t move = dir * pitch;
    int32_t acc = int32_t(k0 * step);
    for (int k = k0; k < k1; ++k, acc += step, dst += move) Put<kDouble>(dst, texels[dir * (acc >> 21)]);
  };
  for (int c = 0; c < columns; ++c) {
    WallRun a;
    if (!runOf(c, &a)) continue;
    uint8_t* const base = g_mazeFrame + size_t(horizon) * pitch + (kDouble ? 2 * c : left + c);
    WallRun b;
    // Two neighbouring doubled columns share their rows' stores (four bytes
    // where both run) and interleave their two texel walks.
    if (kDouble && c + 1 < columns && runOf(c + 1, &b)) {
      const int bothUp = std::min(a.upRows, b.upRows), bothDown = std::min(a.downRows, b.downRows);
      uint8_t* dst = base - pitch;
      int32_t accA = 0, accB = 0;
      for (int k = 0; k < bothUp; ++k, accA += a.step, accB += b.step, dst -= pitch) {
        const uint32_t ta = a.up[-(accA >> 21)], tb = b.up[-(accB >> 21)];
        const uint32_t four = Four(ta, tb);
        std::memcpy(dst, &four, 4);
      }
      single(base, a.up, a.step, bothUp, a.upRows, -1);
      single(base + 2, b.up, b.step, bothUp, b.upRows, -1);
      dst = base;
      accA = accB = 0;
      for (int k = 0; k < bothDown; ++k, accA += a.step, accB += b.step, dst += pitch) {
        const uint32_t ta = a.down[accA >> 21], tb = b.down[accB >> 21];
        const uint32_t four = Four(ta, tb);
        std::memcpy(dst, &four, 4);
      }
      single(base, a.down, a.step, bothDown, a.downRows, 1);
      single(base + 2, b.down, b.step, bothDown, b.downRows, 1);
      ++c;
      continue;
    }
    single(base, a.up, a.step, 0, a.upRows, -1);
    single(base, a.down, a.step, 0, a.downRows, 1);
  }
}

}  // namespace

void RcDrawWallColumns(const MazeViewRecord& view) { DrawWalls<false>(view, kSplitColumns, view.screenX); }

void RcDrawWallColumnsDouble(const MazeViewRecord& view) { DrawWalls<true>(view, kRayColumnCount, 0); }
