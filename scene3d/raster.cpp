#include "scene3d/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A value interpolated over the triangle: c + dx * x + dy * y, x and y in
// pixels. Set up in double from the exact vertex positions.
struct Plane {
  double c = 0, dx = 0, dy = 0;
  double At(double x, double y) const { return c + dx * x + dy * y; }
};

struct Setup {
  double x[3], y[3], det;
};

Setup MakeSetup(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  Setup s;
  const RasterVertex* v[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    s.x[i] = v[i]->x / double(kSubpixelScale);
    s.y[i] = v[i]->y / double(kSubpixelScale);
  }
  s.det = (s.x[1] - s.x[0]) * (s.y[2] - s.y[0]) - (s.x[2] - s.x[0]) * (s.y[1] - s.y[0]);
  return s;
}

Plane MakePlane(const Setup& s, double a0, double a1, double a2) {
  Plane p;
  p.dx = ((a1 - a0) * (s.y[2] - s.y[0]) - (a2 - a0) * (s.y[1] - s.y[0])) / s.det;
  p.dy = ((a2 - a0) * (s.x[1] - s.x[0]) - (a1 - a0) * (s.x[2] - s.x[0])) / s.det;
  p.c = a0 - p.dx * s.x[0] - p.dy * s.y[0];
  return p;
}

// Texel coordinate to 16.16 fixed point, held within a range where the
// stepping below cannot overflow (a NaN becomes the low end).
constexpr double kFixedLimit = double(int64_t(1) << 46);
inline int64_t ToFixed(double texels) {
  double f = texels * 65536.0;
  f = f > -kFixedLimit ? f : -kFixedLimit;  // a NaN fails the test and becomes the low end
  f = f < kFixedLimit ? f : kFixedLimit;
  // Floor without a library call: truncate, then step down for negatives
  // with a fraction (texel positions are mostly positive: they skip that).
  const int64_t i = static_cast<int64_t>(f);
  if (f >= 0) return i;
  return i - (double(i) > f ? 1 : 0);
}

// Both texel coordinates of a pixel, s / z and t / z times z, to fixed point:
// exactly what ToFixed gives for each, side by side in one register where
// the processor has SSE2 (every x86-64 does).
struct FixedPair {
  int64_t u, v;
};

inline FixedPair ToFixedPair(float sz, float tz, float z) {
#if defined(__SSE2__)
  __m128d f = _mm_mul_pd(_mm_cvtps_pd(_mm_setr_ps(sz, tz, 0.0f, 0.0f)), _mm_set1_pd(double(z)));
  f = _mm_mul_pd(f, _mm_set1_pd(65536.0));
  // max and min keep the second operand when the first is a NaN: ToFixed's
  // clamps, NaN to the low end included.
  f = _mm_min_pd(_mm_max_pd(f, _mm_set1_pd(-kFixedLimit)), _mm_set1_pd(kFixedLimit));
  // The floor: adding 2^52 + 2^51 rounds a value within 2^46 to a whole
  // number held in the low bits of the sum; one less where that rounded up.
  const __m128d magic = _mm_set1_pd(6755399441055744.0);
  const __m128d big = _mm_add_pd(f, magic);
  __m128i i = _mm_sub_epi64(_mm_castpd_si128(big), _mm_castpd_si128(magic));
  i = _mm_add_epi64(i, _mm_castpd_si128(_mm_cmpgt_pd(_mm_sub_pd(big, magic), f)));
  return {_mm_cvtsi128_si64(i), _mm_cvtsi128_si64(_mm_unpackhi_epi64(i, i))};
#else
  return {ToFixed(double(sz) * z), ToFixed(double(tz) * z)};
#endif
}

// Pixels x0 .. x0 + n - 1 of a textured row: depth and the fixed texel
// position step straight along. Returns the pixels written.
struct TexturedRun {
  const uint8_t* texels;
  const uint8_t* shade;
  int64_t pitch, wmask, hmask;
  float diz;
};

template <int kFixedLength = 0>
inline int64_t DrawRun(const TexturedRun& t, uint8_t* row, float* zrow, int x0, int n, float iz,
                       int64_t fu, int64_t fv, int64_t dfu, int64_t dfv) {
  if constexpr (kFixedLength > 0) n = kFixedLength;
  // The run's constants in locals: a byte written to the row could be any
  // object for all the compiler knows, so it would read them from t again
  // for every pixel.
  const uint8_t* const texels = t.texels;
  const uint8_t* const shade = t.shade;
  const int64_t pitch = t.pitch, wmask = t.wmask, hmask = t.hmask;
  const float diz = t.diz;
  row += x0;
  zrow += x0;
  int written = 0;
  for (int i = 0; i < n; ++i) {
    if (iz > zrow[i]) {
      row[i] = shade[texels[((fv >> 16) & hmask) * pitch + ((fu >> 16) & wmask)]];
      zrow[i] = iz;
      ++written;
    }
    iz += diz;
    fu += dfu;
    fv += dfv;
  }
  return written;
}

// a / n rounded toward zero, as the division, for 0 < n < kPerspectiveStep
// and |a| < 2^61 (texel positions are held within 2^46): a multiply by the
// reciprocal rounded up, whose error stays below what could carry the
// quotient past a whole number.
inline int64_t DivideShortRun(int64_t a, int n) {
  static_assert(kPerspectiveStep == 8, "a reciprocal for every short run");
  static constexpr uint64_t kReciprocal[kPerspectiveStep] = {
      0, 0, ~uint64_t(0) / 2 + 1, ~uint64_t(0) / 3 + 1, ~uint64_t(0) / 4 + 1,
      ~uint64_t(0) / 5 + 1, ~uint64_t(0) / 6 + 1, ~uint64_t(0) / 7 + 1};
  if (n == 1) return a;
  const uint64_t m = a < 0 ? uint64_t(0) - uint64_t(a) : uint64_t(a);
  const uint64_t q = uint64_t((static_cast<unsigned __int128>(m) * kReciprocal[n]) >> 64);
  return a < 0 ? -int64_t(q) : int64_t(q);
}

float SafeReciprocal(float v) {
  // Depth is positive inside the view; rounding at a far corner must not
  // turn it into a division by zero.
  return v > 1e-30f ? 1.0f / v : 1e30f;
}

}  // namespace

int64_t RasterFlatTriangle(const RasterTarget& target, const RasterVertex& a,
                           const RasterVertex& b, const RasterVertex& c, uint8_t colour) {
  const Setup s = MakeSetup(a, b, c);
  if (!(s.det > 0)) return 0;
  const Plane pz = MakePlane(s, a.invz, b.invz, c.invz);
  const float diz = static_cast<float>(pz.dx);
  int64_t written = 0;
  ForEachTriangleSpan(a, b, c, target.left, target.top, target.right, target.bottom,
                      [&](int y, int x0, int x1) {
                        uint8_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
                        float* zrow = target.depth + static_cast<std::ptrdiff_t>(y) * target.depthPitch;
                        float iz = static_cast<float>(pz.At(x0 + 0.5, y + 0.5));
                        for (int x = x0; x < x1; ++x) {
                          if (iz > zrow[x]) {
                            zrow[x] = iz;
                            row[x] = colour;
                            ++written;
                          }
                          iz += diz;
                        }
                      });
  return written;
}

// Perspective-correct rows are drawn a batch of rows at a time: first the
// points where each run of kPerspectiveStep pixels begins and ends (1 / z,
// s / z and t / z stepped along the row), then the reciprocals and exact
// texel positions of every point of the batch, four or two at a time, and
// only then the runs. A row's reciprocals and conversions take longer than
// drawing a short row; worked out in bulk they overlap instead of holding up
// every row.
constexpr int kBatchPieces = 32;   // rows, or pieces of rows, in a batch
constexpr int kBatchPoints = 256;  // points in a batch (a piece has at least 2)

// Pixels x0 .. x1 - 1 of row y, whose points start at `first`: one more than
// its runs.
struct RowPiece {
  int y, x0, x1, first;
};

struct PointBatch {
  RowPiece pieces[kBatchPieces];
  int pieceCount = 0, pointCount = 0;
  // Room for the reciprocals' last group of four.
  float iz[kBatchPoints + 4], sz[kBatchPoints], tz[kBatchPoints], z[kBatchPoints + 4];
  int64_t fu[kBatchPoints], fv[kBatchPoints];

  // SafeReciprocal of every point, then its texel position.
  void Convert() {
    for (int i = pointCount; i < pointCount + 4; ++i) iz[i] = 1.0f;
    int i = 0;
#if defined(__SSE2__)
    for (; i < pointCount; i += 4) {
      const __m128 v = _mm_loadu_ps(iz + i);
      const __m128 positive = _mm_cmpgt_ps(v, _mm_set1_ps(1e-30f));
      const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), v);
      _mm_storeu_ps(z + i, _mm_or_ps(_mm_and_ps(positive, r), _mm_andnot_ps(positive, _mm_set1_ps(1e30f))));
    }
#endif
    for (; i < pointCount; ++i) z[i] = SafeReciprocal(iz[i]);
    for (i = 0; i < pointCount; ++i) {
      const FixedPair p = ToFixedPair(sz[i], tz[i], z[i]);
      fu[i] = p.u;
      fv[i] = p.v;
    }
  }
};

int64_t RasterTexturedTriangle(const RasterTarget& target, const RasterVertex& a,
                               const RasterVertex& b, const RasterVertex& c,
                               const RasterTexture& texture, bool perspective) {
  const Setup s = MakeSetup(a, b, c);
  if (!(s.det > 0)) return 0;
  const Plane pz = MakePlane(s, a.invz, b.invz, c.invz);
  const Plane ps = MakePlane(s, a.s, b.s, c.s);
  const Plane pt = MakePlane(s, a.t, b.t, c.t);
  const float diz = static_cast<float>(pz.dx);
  const float dsz = static_cast<float>(ps.dx);
  const float dtz = static_cast<float>(pt.dx);
  const TexturedRun run{texture.texels, texture.shade, texture.pitch, texture.width - 1,
                        texture.height - 1, diz};
  int64_t written = 0;

  if (!perspective) {
    ForEachTriangleSpan(
        a, b, c, target.left, target.top, target.right, target.bottom, [&](int y, int x0, int x1) {
          uint8_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
          float* zrow = target.depth + static_cast<std::ptrdiff_t>(y) * target.depthPitch;
          const double cx = x0 + 0.5, cy = y + 0.5;
          written += DrawRun(run, row, zrow, x0, x1 - x0, static_cast<float>(pz.At(cx, cy)),
                             ToFixed(ps.At(cx, cy)), ToFixed(pt.At(cx, cy)), ToFixed(ps.dx), ToFixed(pt.dx));
        });
    return written;
  }

  // Exact texel positions at the ends of every run of kPerspectiveStep
  // pixels, straight steps in between.
  PointBatch batch;
  auto drawBatch = [&] {
    batch.Convert();
    for (int k = 0; k < batch.pieceCount; ++k) {
      const RowPiece& piece = batch.pieces[k];
      uint8_t* row = target.pixels + static_cast<std::ptrdiff_t>(piece.y) * target.pitch;
      float* zrow = target.depth + static_cast<std::ptrdiff_t>(piece.y) * target.depthPitch;
      int p = piece.first;
      for (int x = piece.x0; x < piece.x1; x += kPerspectiveStep, ++p) {
        const int n = std::min(kPerspectiveStep, piece.x1 - x);
        const int64_t fu = batch.fu[p], fv = batch.fv[p];
        // Whole runs step by a shift (a floor division), the last one
        // divides (rounding toward zero).
        if (n == kPerspectiveStep) {
          written += DrawRun<kPerspectiveStep>(run, row, zrow, x, n, batch.iz[p], fu, fv,
                                               (batch.fu[p + 1] - fu) >> kPerspectiveShift,
                                               (batch.fv[p + 1] - fv) >> kPerspectiveShift);
        } else {
          written += DrawRun(run, row, zrow, x, n, batch.iz[p], fu, fv, DivideShortRun(batch.fu[p + 1] - fu, n),
                             DivideShortRun(batch.fv[p + 1] - fv, n));
        }
      }
    }
    batch.pieceCount = batch.pointCount = 0;
  };
  ForEachTriangleSpan(a, b, c, target.left, target.top, target.right, target.bottom,
                      [&](int y, int x0, int x1) {
                        const double cx = x0 + 0.5, cy = y + 0.5;
                        float iz = static_cast<float>(pz.At(cx, cy));
                        float sz = static_cast<float>(ps.At(cx, cy));
                        float tz = static_cast<float>(pt.At(cx, cy));
                        // A row longer than a batch holds goes in pieces, each
                        // starting from the point where the last one ended.
                        for (int x = x0;;) {
                          if (batch.pieceCount == kBatchPieces || batch.pointCount + 2 > kBatchPoints) drawBatch();
                          RowPiece& piece = batch.pieces[batch.pieceCount++];
                          piece.y = y;
                          piece.x0 = x;
                          piece.first = batch.pointCount;
                          int p = batch.pointCount;
                          batch.iz[p] = iz;
                          batch.sz[p] = sz;
                          batch.tz[p] = tz;
                          ++p;
                          while (x < x1 && p < kBatchPoints) {
                            const int n = std::min(kPerspectiveStep, x1 - x);
                            // A last run of one pixel needs no step, so its
                            // end is its start.
                            if (n > 1) {
                              iz = iz + diz * float(n);
                              sz += dsz * float(n);
                              tz += dtz * float(n);
                            }
                            batch.iz[p] = iz;
                            batch.sz[p] = sz;
                            batch.tz[p] = tz;
                            ++p;
                            x += n;
                          }
                          batch.pointCount = p;
                          piece.x1 = x;
                          if (x >= x1) break;
                        }
                      });
  drawBatch();
  return written;
}

int64_t RasterDecal(const RasterTarget& target, const RasterRect& rect, float invz,
                    const RasterTexture& texture) {
  const float w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return 0;
  // Pixels whose centres lie inside: left edge in, right edge out.
  auto first = [](float edge, int lo, int hi) {
    const double v = std::ceil(double(edge) - 0.5);
    return static_cast<int>(std::clamp(v, double(lo), double(hi)));
  };
  const int x0 = first(rect.left, target.left, target.right);
  const int x1 = first(rect.right, target.left, target.right);
  const int y0 = first(rect.top, target.top, target.bottom);
  const int y1 = first(rect.bottom, target.top, target.bottom);
  if (x0 >= x1 || y0 >= y1) return 0;
  const double uScale = texture.width / double(w), vScale = texture.height / double(h);
  const int64_t du = ToFixed(uScale);
  const int64_t uStart = ToFixed((x0 + 0.5 - rect.left) * uScale);
  const int64_t umax = texture.width - 1, vmax = texture.height - 1;
  const uint8_t* transparent = texture.transparent;
  int64_t written = 0;
  for (int y = y0; y < y1; ++y) {
    const int64_t v = std::clamp<int64_t>(ToFixed((y + 0.5 - rect.top) * vScale) >> 16, 0, vmax);
    const uint8_t* src = texture.texels + v * texture.pitch;
    uint8_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    float* zrow = target.depth + static_cast<std::ptrdiff_t>(y) * target.depthPitch;
    int64_t fu = uStart;
    for (int x = x0; x < x1; ++x, fu += du) {
      const uint8_t texel = src[std::clamp<int64_t>(fu >> 16, 0, umax)];
      if (transparent && transparent[texel]) continue;
      if (invz > zrow[x]) {
        zrow[x] = invz;
        row[x] = texture.shade[texel];
        ++written;
      }
    }
  }
  return written;
}
