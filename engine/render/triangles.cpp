// Anti-aliased solid triangles. Coverage is counted on a 4 x 4 sample grid
// per pixel with exact integer edge tests and a tie rule, so triangles that
// share an edge (a quad, a strip) add up to full coverage with no seam. The
// whole list is accumulated first and composited once in its colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/pixel_ops.h"
#include "engine/render/rasterizer.h"

namespace eng::raster {

using namespace detail;

namespace {

constexpr double kMaxPx = 1 << 20;  // vertices are clamped here: keeps products inside int64

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

struct Edge {
    int64_t A, B, C;  // E(X, Y) = A X + B Y + C in 1/256 px, >= 0 inside (after the tie bias)
};

Edge makeEdge(int64_t xi, int64_t yi, int64_t xj, int64_t yj) {
    Edge e{yi - yj, xj - xi, 0};
    e.C = -(e.A * xi + e.B * yi);
    // Tie rule: of the two triangles sharing an edge exactly one owns the
    // samples on it, as they see it in opposite directions.
    if (!(e.A > 0 || (e.A == 0 && e.B > 0))) e.C -= 1;
    return e;
}

struct Accumulator {
    int x0, y0, w, h;
    std::vector<uint8_t>& cov;  // w * h counts, 16 = full
    std::vector<int> lo_, hi_;  // touched pixel columns per row, [lo, hi)

    // The four sample rows of pixel row py, each covering samples [lo, hi]
    // (empty when lo > hi). Pixels covered in all four rows take 16 at once.
    void addRow(int py, const int64_t lo[4], const int64_t hi[4]) {
        int64_t pMin = INT64_MAX, pMax = INT64_MIN, L = INT64_MIN, H = INT64_MAX;
        bool allRows = true;
        for (int j = 0; j < 4; ++j) {
            if (lo[j] > hi[j]) { allRows = false; continue; }
            pMin = std::min(pMin, lo[j] >> 2);
            pMax = std::max(pMax, hi[j] >> 2);
            L = std::max(L, lo[j]);
            H = std::min(H, hi[j]);
        }
        if (pMin > pMax) return;
        int64_t fullLo = INT64_MAX, fullHi = INT64_MIN;
        if (allRows && L <= H) {
            fullLo = (L + 3) >> 2;
            fullHi = ((H + 1) >> 2) - 1;
        }
        uint8_t* row = cov.data() + size_t(py - y0) * w;
        for (int64_t px = pMin; px <= pMax; ++px) {
            uint8_t& c = row[px - x0];
            if (px >= fullLo && px <= fullHi) {
                c = uint8_t(std::min(255, c + 16));
                continue;
            }
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (lo[j] <= hi[j]) n += int(std::max<int64_t>(0, std::min(hi[j], 4 * px + 3) - std::max(lo[j], 4 * px) + 1));
            c = uint8_t(std::min(255, c + n));
        }
        lo_[py - y0] = std::min(lo_[py - y0], int(pMin));
        hi_[py - y0] = std::max(hi_[py - y0], int(pMax) + 1);
    }
};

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

void rasterizeTriangle(Accumulator& acc, const Vec2 v[3]) {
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
    const int64_t t0 = std::max<int64_t>(ceilDiv(minY - 32, 64), int64_t(acc.y0) * 4);
    const int64_t t1 = std::min<int64_t>(floorDiv(maxY - 32, 64), int64_t(acc.y0 + acc.h) * 4 - 1);
    if (t0 > t1) return;
    const int64_t sMin = int64_t(acc.x0) * 4, sMax = int64_t(acc.x0 + acc.w) * 4 - 1;
    EdgeStepper st[3] = {EdgeStepper(e[0], t0), EdgeStepper(e[1], t0), EdgeStepper(e[2], t0)};
    for (int64_t py = t0 >> 2; py <= t1 >> 2; ++py) {
        int64_t los[4], his[4];
        for (int j = 0; j < 4; ++j) {
            const int64_t t = 4 * py + j;
            los[j] = 1;
            his[j] = 0;
            if (t < t0 || t > t1) continue;
            int64_t lo = sMin, hi = sMax;
            for (EdgeStepper& es : st) {
                es.apply(lo, hi);
                es.step();
            }
            los[j] = lo;
            his[j] = hi;
        }
        acc.addRow(int(py), los, his);
    }
}

}  // namespace

void fillTriangles(Image& dst, const Vec2* pts, size_t count, Color4F color, const Paint& paint) {
    if (!pts || count < 3 || dst.empty() || dst.pixels.size() < size_t(dst.width) * size_t(dst.height) * 4) return;
    const float o = clamp01(paint.opacity), a = clamp01(color.a) * o;
    const uint32_t pa = uint32_t(a * 255.0f + 0.5f);
    if (pa == 0) return;
    const uint32_t pc[4] = {std::min(pa, uint32_t(clamp01(color.r) * clamp01(paint.tint.r) * a * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.g) * clamp01(paint.tint.g) * a * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.b) * clamp01(paint.tint.b) * a * 255.0f + 0.5f)), pa};
    const Mask* clip = paint.clip;
    int limW = dst.width, limH = dst.height;
    if (clip) {
        if (clip->coverage.size() < size_t(std::max(clip->width, 0)) * size_t(std::max(clip->height, 0))) return;
        limW = std::min(limW, clip->width);
        limH = std::min(limH, clip->height);
        if (limW <= 0 || limH <= 0) return;
    }
    count -= count % 3;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) continue;
        minX = std::min(minX, pts[i].x); maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y); maxY = std::max(maxY, pts[i].y);
    }
    const int x0 = int(std::clamp(std::floor(minX), 0.0f, float(limW))), x1 = int(std::clamp(std::ceil(maxX) + 1, 0.0f, float(limW)));
    const int y0 = int(std::clamp(std::floor(minY), 0.0f, float(limH))), y1 = int(std::clamp(std::ceil(maxY) + 1, 0.0f, float(limH)));
    if (x0 >= x1 || y0 >= y1) return;

    // Kept all-zero between calls: only touched spans are cleared afterwards.
    thread_local std::vector<uint8_t> scratch;
    const size_t need = size_t(x1 - x0) * size_t(y1 - y0);
    if (scratch.size() < need) scratch.assign(need, 0);
    Accumulator acc{x0, y0, x1 - x0, y1 - y0, scratch, std::vector<int>(size_t(y1 - y0), x1), std::vector<int>(size_t(y1 - y0), x0)};
    for (size_t i = 0; i < count; i += 3) {
        if (!std::isfinite(pts[i].x + pts[i].y + pts[i + 1].x + pts[i + 1].y + pts[i + 2].x + pts[i + 2].y)) continue;
        rasterizeTriangle(acc, pts + i);
    }

    static const uint8_t kCoverage[17] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207, 223, 239, 255};
    for (int y = y0; y < y1; ++y) {
        const int lo = acc.lo_[y - y0], hi = acc.hi_[y - y0];
        if (lo >= hi) continue;
        uint8_t* counts = scratch.data() + size_t(y - y0) * acc.w;
        uint8_t* d = dst.row(y);
        const uint8_t* cl = clip ? clip->coverage.data() + size_t(y) * clip->width : nullptr;
        for (int x = lo; x < hi; ++x) {
            // Scattered small triangles (particles) leave long empty runs.
            if (((x - x0) & 15) == 0 && x + 16 <= hi) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + (x - x0)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) == 0xFFFF) {
                    x += 15;
                    continue;
                }
            }
            uint32_t m = kCoverage[std::min<int>(counts[x - x0], 16)];
            counts[x - x0] = 0;
            if (cl) m = div255(m * cl[x]);
            if (m == 0) continue;
            if (m == 255) overPixel(d + 4 * x, pc[0], pc[1], pc[2], pc[3]);
            else overPixel(d + 4 * x, div255(pc[0] * m), div255(pc[1] * m), div255(pc[2] * m), div255(pc[3] * m));
        }
    }
}

}  // namespace eng::raster
