#pragma once
// Capsule geometry (internal to engine/render): a thick segment a-b with
// round caps, radius r, covering the pixel centred at p by
//   clamp(r + 0.5 - distance(p, segment), 0, 1)        (a one-pixel soft edge),
// and the rows it spans. CapsuleLayer rasterizes with these; capsuleCoverage
// (capsule_layer.h) is the same formula for one pixel.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/math.h"
#include "engine/render/sse2.h"

namespace eng::raster::detail {

// The capsule in the form the per-pixel test wants.
struct CapsuleGeom {
    float ax, ay, dx, dy, invL2, R, R2;
    CapsuleGeom(Vec2 a, Vec2 b, float r) {
        ax = a.x;
        ay = a.y;
        dx = b.x - a.x;
        dy = b.y - a.y;
        const float L2 = dx * dx + dy * dy;
        invL2 = L2 > 0 ? 1.0f / L2 : 0.0f;
        R = r + 0.5f;
        R2 = R * R;
    }
    // Coverage 0..1 of the pixel centred at (x, y): clamp(r + 0.5 - distance, 0, 1).
    // CoverageRow::alpha4 evaluates the same operations in the same order,
    // four pixels at a time (IEEE single precision, square root included, is
    // exact to the bit on every machine), so both give the same bytes.
    float coverage(float x, float y) const {
        const float wx = x - ax, wy = y - ay;
        float t = (wx * dx + wy * dy) * invL2;
        t = std::min(std::max(t, 0.0f), 1.0f);
        const float ex = wx - t * dx, ey = wy - t * dy;
        const float c = R - std::sqrt(ex * ex + ey * ey);
        return std::min(std::max(c, 0.0f), 1.0f);
    }
};

// Coverage of four pixels of a row, as alpha, with the constants broadcast
// once per capsule and the row's once per row.
struct CoverageRow {
    __m128 ax, dx, dy, invL2, R, half, one, zero, k255;
    __m128 wy, wydy;
    explicit CoverageRow(const CapsuleGeom& g)
        : ax(_mm_set1_ps(g.ax)), dx(_mm_set1_ps(g.dx)), dy(_mm_set1_ps(g.dy)), invL2(_mm_set1_ps(g.invL2)),
          R(_mm_set1_ps(g.R)), half(_mm_set1_ps(0.5f)), one(_mm_set1_ps(1.0f)), zero(_mm_setzero_ps()),
          k255(_mm_set1_ps(255.0f)), wy(zero), wydy(zero) {}
    void setRow(const CapsuleGeom& g, float y) {
        wy = _mm_set1_ps(y - g.ay);
        wydy = _mm_mul_ps(wy, dy);
    }
    // m = int(coverage * 255 + 0.5) of the pixels centred at (x[i] + 0.5, y).
    __m128i alpha4(__m128i x) const {
        const __m128 wx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(x), half), ax);
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(wx, dx), wydy), invL2);
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128 ex = _mm_sub_ps(wx, _mm_mul_ps(t, dx)), ey = _mm_sub_ps(wy, _mm_mul_ps(t, dy));
        const __m128 c = _mm_sub_ps(R, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey))));
        const __m128 cov = _mm_min_ps(_mm_max_ps(c, zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(cov, k255), half));
    }
};

// int(floor(v)) and int(ceil(v)) for |v| < 2^31, without a library call
// (the truncation toward zero is exact, then corrected by one).
template <class T>
inline int floorToInt(T v) {
    const int i = int(v);
    return T(i) > v ? i - 1 : i;
}
template <class T>
inline int ceilToInt(T v) {
    const int i = int(v);
    return T(i) < v ? i + 1 : i;
}

// The x interval, at height yc, of the points within distance rho of the
// segment a-b: the union of the chords of the two end discs and of the
// swept band, which is one interval as the shape is convex. In single
// precision where a bound with slack will do, in double where the margin
// is to be small.
template <class T>
struct CapsuleChord {
    static constexpr T kNone = std::numeric_limits<T>::infinity();
    T ax, ay, bx, by, dx, dy, L2, rho2, rhoL, rdx, rdy;

    CapsuleChord(Vec2 a, Vec2 b, T rho) {
        ax = a.x; ay = a.y; bx = b.x; by = b.y;
        dx = bx - ax; dy = by - ay;
        L2 = dx * dx + dy * dy;
        rho2 = rho * rho;
        rhoL = rho * std::sqrt(L2);
        rdx = dx != 0 ? T(1) / dx : T(0);
        rdy = dy != 0 ? T(1) / dy : T(0);
    }

    // Neither dx nor dy is zero: the swept band's clips need no flat-case
    // test. Depends only on the capsule, so callers pick the form once.
    bool sloped() const { return dx != 0 && dy != 0; }

    // False when the row misses the shape. kSloped: sloped() holds.
    template <bool kSloped>
    __attribute__((always_inline)) bool operator()(T yc, T& loOut, T& hiOut) const {
        // Locals, not the out-parameters, in the loop: they stay in registers.
        T lo = kNone, hi = -kNone;
        auto disc = [&](T cx, T cy) {
            const T e = yc - cy;
            if (e * e > rho2) return;
            const T h = std::sqrt(rho2 - e * e);
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        };
        disc(ax, ay);
        disc(bx, by);
        if (L2 > 0) {
            // With u = x - ax: projection u dx + wy dy in [0, L^2], and
            // perpendicular wy dx - u dy in [-rho L, rho L].
            const T wy = yc - ay;
            T u0 = -kNone, u1 = kNone;
            // (Reciprocals: their rounding is far inside every caller's slack.)
            auto clip = [&](T s0, T slope, T rslope, T a, T b) {
                if (!kSloped && slope == 0) {
                    if (s0 < a || s0 > b) u0 = kNone;  // empty
                    return;
                }
                T p = (a - s0) * rslope, q = (b - s0) * rslope;
                if (p > q) std::swap(p, q);
                u0 = std::max(u0, p);
                u1 = std::min(u1, q);
            };
            clip(wy * dy, dx, rdx, 0, L2);
            clip(wy * dx, -dy, -rdy, -rhoL, rhoL);
            if (u0 <= u1) {
                lo = std::min(lo, u0 + ax);
                hi = std::max(hi, u1 + ax);
            }
        }
        loOut = lo;
        hiOut = hi;
        return lo <= hi;
    }
};

// The pixels of a row a capsule may cover, and those it certainly covers
// fully (m = 255).
//
// May cover: the chord of radius r + 0.5 (where coverage ends), with one
// pixel of slack for rounding; per-pixel coverage decides inside it.
// Fully: the columns whose centres lie within r - 0.5 - margin of the
// segment. The margin is far above the rounding of alpha4 (single
// precision, errors in proportion to the capsule's size), so these pixels
// need no per-pixel test.
class CapsuleRows {
public:
    // Pixel columns [x0, x1) the caller considers at all.
    CapsuleRows(Vec2 a, Vec2 b, float radius, int x0, int x1)
        : CapsuleRows(a, b, radius, x0, x1, innerRadius(a, b, radius)) {}

    // Rows [r0, r1) of the band whose row 0 is pixel row y0: for each, the
    // columns [spanLo, spanHi) to test (0, 0 when none) and [fullLo, fullHi)
    // fully covered (lo >= hi when none); band widened to their union.
    // One call per band, so the chords' constants stay in registers across
    // the rows instead of being reloaded by a call per row.
    void rows(int y0, int r0, int r1, int* spanLo, int* spanHi, int* fullLo, int* fullHi, int& bandLo,
              int& bandHi) const {
        // The common case without its per-row tests of the capsule: sloped
        // (the same on both chords: a float difference is zero exactly when
        // the double one is) and a usable full run.
        if (outer_.sloped() && fullUsable_)
            rowsOf<true>(y0, r0, r1, spanLo, spanHi, fullLo, fullHi, bandLo, bandHi);
        else
            rowsOf<false>(y0, r0, r1, spanLo, spanHi, fullLo, fullHi, bandLo, bandHi);
    }

private:
    // kCommon: sloped and fullUsable_ known to hold.
    template <bool kCommon>
    __attribute__((always_inline)) void rowsOf(int y0, int r0, int r1, int* spanLo, int* spanHi, int* fullLo,
                                               int* fullHi, int& bandLo, int& bandHi) const {
        // Locals throughout: a store through the arrays could alias the band.
        int bLo = bandLo, bHi = bandHi;
        for (int r = r0; r < r1; ++r) {
            const int y = y0 + r;
            int sLo, sHi, fLo, fHi;
            if (!span<kCommon>(float(y) + 0.5f, sLo, sHi)) {
                spanLo[r] = spanHi[r] = 0;
                continue;
            }
            full<kCommon>(double(y) + 0.5, fLo, fHi);
            spanLo[r] = sLo;
            spanHi[r] = sHi;
            fullLo[r] = fLo;
            fullHi[r] = fHi;
            bLo = std::min(bLo, sLo);
            bHi = std::max(bHi, sHi);
        }
        bandLo = bLo;
        bandHi = bHi;
    }

    // Row centre yc: the columns [lo, hi) to test; false when none.
    template <bool kSloped>
    __attribute__((always_inline)) bool span(float yc, int& lo, int& hi) const {
        float a, b;
        if (!outer_.template operator()<kSloped>(yc, a, b)) return false;
        // Pixel centres x + 0.5 inside [a, b], one pixel of slack for rounding.
        // (Clamped first, so far-off shapes convert to int safely; the
        // columns are within 2^24, exact in float.)
        lo = std::max(x0_, floorToInt(std::clamp(a - 0.5f, loMin_, hiMax_)));
        hi = std::min(x1_, ceilToInt(std::clamp(b - 0.5f, hiMin_, hiMax_)) + 2);
        return lo < hi;
    }

    // Row centre yc: the columns [lo, hi) fully covered; lo >= hi when none.
    template <bool kCommon>
    __attribute__((always_inline)) void full(double yc, int& lo, int& hi) const {
        lo = hi = 0;
        double a, b;
        if ((!kCommon && !fullUsable_) || !inner_.template operator()<kCommon>(yc, a, b)) return;
        // Centres x + 0.5 in [a, b] (within the usable range, so ints).
        lo = ceilToInt(a - 0.5);
        hi = floorToInt(b - 0.5) + 1;
    }

    CapsuleRows(Vec2 a, Vec2 b, float radius, int x0, int x1, double rr)
        : outer_(a, b, radius + 0.5f), inner_(a, b, rr), x0_(x0), x1_(x1), loMin_(float(x0) - 1),
          hiMin_(float(x0) - 3), hiMax_(float(x1) + 1) {
        // The single-precision test behaves as analysed only for moderate
        // coordinates (pixel centres exact) and a segment that is a point or
        // not nearly one (1 / L^2 finite and modest).
        const float fdx = b.x - a.x, fdy = b.y - a.y, fL2 = fdx * fdx + fdy * fdy;
        constexpr double kLimit = 1 << 22;
        fullUsable_ = rr > 0 && std::fabs(a.x) < kLimit && std::fabs(a.y) < kLimit && std::fabs(b.x) < kLimit &&
                      std::fabs(b.y) < kLimit && radius < 65536.0f && (fL2 == 0.0f || fL2 >= 1e-4f);
    }
    // r - 0.5 less the margin.
    static double innerRadius(Vec2 a, Vec2 b, float radius) {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        return double(radius) - 0.5 - (0.01 + 2e-6 * (double(radius) + std::sqrt(dx * dx + dy * dy)));
    }
    CapsuleChord<float> outer_;
    CapsuleChord<double> inner_;
    int x0_, x1_;
    float loMin_, hiMin_, hiMax_;  // the clamps of span, converted once
    bool fullUsable_ = false;
};

}  // namespace eng::raster::detail
