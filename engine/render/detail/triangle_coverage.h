#pragma once
// Triangle coverage, the one core under the solid and the textured triangle
// lists (internal to engine/render).
//
// Coverage is counted on a 4 x 4 grid of samples per pixel: sample row t at
// y = (t + 0.5) / 4, sample column s at x = (s + 0.5) / 4 (pixels, y down).
// Vertices are snapped to 1/256 pixel and every edge test is exact in
// integers. A sample that lies exactly on an edge belongs to one of the two
// triangles sharing that edge (the tie rule below), so the triangles of a
// quad or strip add up to full coverage with no seam and no double count.
//
// scanTriangle hands out, pixel row by pixel row, the covered samples of the
// four sample rows as spans; samples() counts a pixel's share (0..16).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/math.h"
#include "engine/render/detail/exact_div.h"
#include "engine/render/detail/pixel_ops.h"

namespace eng::raster::detail {

// Pixels a list may touch: [x0, x0 + w) x [y0, y0 + h).
struct PixelBox {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// The pixels a triangle list of count points may touch on dst under clip:
// the box of its finite points, grown by a pixel and cut to the draw area
// (pixel_ops.h). count drops a trailing incomplete triangle. False when
// nothing can be drawn.
inline bool listBox(const Image& dst, const Mask* clip, const Vec2* pts, size_t& count, PixelBox& box) {
    int limW, limH;
    if (!drawArea(dst.width, dst.height, clip, limW, limH)) return false;
    count -= count % 3;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) continue;
        minX = std::min(minX, pts[i].x); maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y); maxY = std::max(maxY, pts[i].y);
    }
    const int x0 = int(std::clamp(std::floor(minX), 0.0f, float(limW)));
    const int x1 = int(std::clamp(std::ceil(maxX) + 1, 0.0f, float(limW)));
    const int y0 = int(std::clamp(std::floor(minY), 0.0f, float(limH)));
    const int y1 = int(std::clamp(std::ceil(maxY) + 1, 0.0f, float(limH)));
    if (x0 >= x1 || y0 >= y1) return false;
    box = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// The covered samples of one pixel row.
struct SampleRow {
    int64_t lo[4], hi[4];  // sample columns [lo, hi] of each sample row; empty when lo > hi
    int first = 0, last = -1;              // pixels touched: [first, last]
    int fullFirst = 0, fullLast = -1;      // pixels with all 16 samples: [fullFirst, fullLast]

    // Covered samples of pixel px, 0..16.
    int samples(int px) const {
        if (px >= fullFirst && px <= fullLast) return 16;
        int n = 0;
        const int64_t c0 = int64_t(px) * 4, c1 = c0 + 3;
        for (int j = 0; j < 4; ++j) {
            const int64_t a = std::max(lo[j], c0), b = std::min(hi[j], c1);
            if (a <= b) n += int(b - a + 1);
        }
        return n;
    }
};

namespace triangle {

constexpr double kMaxPx = 1 << 20;  // vertices are clamped here: keeps products inside int64

struct Edge {
    int64_t A, B, C;  // E(X, Y) = A X + B Y + C in 1/256 px, >= 0 inside (after the tie bias)
};

inline Edge makeEdge(int64_t xi, int64_t yi, int64_t xj, int64_t yj) {
    Edge e{yi - yj, xj - xi, 0};
    e.C = -(e.A * xi + e.B * yi);
    // Tie rule: of the two triangles sharing an edge exactly one owns the
    // samples on it, as they see it in opposite directions.
    if (!(e.A > 0 || (e.A == 0 && e.B > 0))) e.C -= 1;
    return e;
}

// One edge's bound on the sample column along successive sample rows,
// stepped exactly with a quotient and remainder (no division per row).
// Inside needs 64 A s >= K, K = -(32 A + B Y + C) at Y = 64 t + 32, so K
// falls by 64 B per row: A > 0 bounds from below by ceil(K / 64A), A < 0
// from above by floor(-K / -64A), A = 0 is all or nothing.
struct EdgeStepper {
    int kind;         // +1 lower bound, -1 upper bound, 0 horizontal
    int64_t a = 1;    // positive divisor
    int64_t q = 0, r = 0, dq = 0, dr = 0;
    int64_t K = 0, dK = 0;  // horizontal edges: K itself

    EdgeStepper(const Edge& e, int64_t t) {
        const int64_t K0 = -(32 * e.A + e.B * (64 * t + 32) + e.C);
        kind = e.A > 0 ? 1 : e.A < 0 ? -1 : 0;
        if (kind == 0) {
            K = K0;
            dK = -64 * e.B;
            return;
        }
        a = 64 * (kind > 0 ? e.A : -e.A);
        const int64_t N = kind > 0 ? K0 : -K0, dN = kind > 0 ? -64 * e.B : 64 * e.B;
        if (kind > 0) {  // N = q a - r, 0 <= r < a
            q = ceilDiv(N, a);
            r = q * a - N;
        } else {  // N = q a + r, 0 <= r < a
            q = floorDiv(N, a);
            r = N - q * a;
        }
        dq = floorDiv(dN, a);
        dr = dN - dq * a;
    }
    void apply(int64_t& lo, int64_t& hi) const {
        if (kind > 0) lo = std::max(lo, q);
        else if (kind < 0) hi = std::min(hi, q);
        else if (K > 0) { lo = 1; hi = 0; }
    }
    void step() {
        if (kind == 0) {
            K += dK;
        } else if (kind > 0) {
            r -= dr;
            q += dq;
            if (r < 0) { r += a; ++q; }
        } else {
            r += dr;
            q += dq;
            if (r >= a) { r -= a; ++q; }
        }
    }
};

}  // namespace triangle

// Calls row(py, const SampleRow&) for every pixel row of the box in which
// the triangle v covers a sample, top to bottom. Either winding; a
// triangle of no area covers nothing.
template <class RowFn>
void scanTriangle(const Vec2 v[3], const PixelBox& box, RowFn&& row) {
    using namespace triangle;
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = std::llround(std::clamp<double>(v[i].x, -kMaxPx, kMaxPx) * 256.0);
        Y[i] = std::llround(std::clamp<double>(v[i].y, -kMaxPx, kMaxPx) * 256.0);
    }
    const int64_t area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area2 == 0) return;
    if (area2 < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    const Edge e[3] = {makeEdge(X[0], Y[0], X[1], Y[1]), makeEdge(X[1], Y[1], X[2], Y[2]),
                       makeEdge(X[2], Y[2], X[0], Y[0])};
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // Sample row t sits at Y = 64 t + 32, sample column s at X = 64 s + 32.
    const int64_t t0 = std::max<int64_t>(ceilDiv(minY - 32, 64), int64_t(box.y0) * 4);
    const int64_t t1 = std::min<int64_t>(floorDiv(maxY - 32, 64), int64_t(box.y0 + box.h) * 4 - 1);
    if (t0 > t1) return;
    const int64_t sMin = int64_t(box.x0) * 4, sMax = int64_t(box.x0 + box.w) * 4 - 1;
    EdgeStepper st[3] = {EdgeStepper(e[0], t0), EdgeStepper(e[1], t0), EdgeStepper(e[2], t0)};
    SampleRow sr;
    for (int64_t py = t0 >> 2; py <= t1 >> 2; ++py) {
        int64_t first = INT64_MAX, last = INT64_MIN, L = INT64_MIN, H = INT64_MAX;
        bool allRows = true;
        for (int j = 0; j < 4; ++j) {
            const int64_t t = 4 * py + j;
            sr.lo[j] = 1;
            sr.hi[j] = 0;
            if (t < t0 || t > t1) {
                allRows = false;
                continue;
            }
            int64_t lo = sMin, hi = sMax;
            for (EdgeStepper& es : st) {
                es.apply(lo, hi);
                es.step();
            }
            sr.lo[j] = lo;
            sr.hi[j] = hi;
            if (lo > hi) {
                allRows = false;
                continue;
            }
            first = std::min(first, lo >> 2);
            last = std::max(last, hi >> 2);
            L = std::max(L, lo);
            H = std::min(H, hi);
        }
        if (first > last) continue;
        sr.first = int(first);
        sr.last = int(last);
        // Pixels whose four columns lie inside the span of every sample row.
        sr.fullFirst = 0;
        sr.fullLast = -1;
        if (allRows && L <= H) {
            sr.fullFirst = int((L + 3) >> 2);
            sr.fullLast = int(((H + 1) >> 2) - 1);
        }
        row(int(py), sr);
    }
}

}  // namespace eng::raster::detail
