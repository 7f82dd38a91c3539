// Textured, vertex-coloured triangles. Coverage uses the same 4 x 4 sample
// grid, 1/256-pixel vertices and edge tie rule as the solid triangles, so the
// triangles of a strip partition the samples exactly. Each pixel's colour is
// evaluated once per triangle at the pixel centre (barycentrics clamped to
// the triangle, so edge pixels do not extrapolate), weighted by the samples
// that triangle owns, summed over the list and composited once.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/pixel_ops.h"
#include "engine/render/rasterizer.h"

namespace eng::raster {

using namespace detail;

namespace {

constexpr double kMaxPx = 1 << 20;

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

struct Edge {
    int64_t A, B, C;  // E(X, Y) = A X + B Y + C in 1/256 px, >= 0 inside
};

Edge makeEdge(int64_t xi, int64_t yi, int64_t xj, int64_t yj) {
    Edge e{yi - yj, xj - xi, 0};
    e.C = -(e.A * xi + e.B * yi);
    if (!(e.A > 0 || (e.A == 0 && e.B > 0))) e.C -= 1;
    return e;
}

// Premultiplied texel 0..1 at texel position (u, v), bilinear, edges clamped.
void sampleTexel(const Image& src, float u, float v, float out[4]) {
    if (src.empty()) {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    float fx = std::clamp(u - 0.5f, 0.0f, float(src.width - 1));
    float fy = std::clamp(v - 0.5f, 0.0f, float(src.height - 1));
    int x0 = int(fx), y0 = int(fy);
    int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
    float wx = fx - float(x0), wy = fy - float(y0);
    const uint8_t* p00 = src.row(y0) + 4 * x0;
    const uint8_t* p10 = src.row(y0) + 4 * x1;
    const uint8_t* p01 = src.row(y1) + 4 * x0;
    const uint8_t* p11 = src.row(y1) + 4 * x1;
    for (int c = 0; c < 4; ++c) {
        float top = float(p00[c]) + (float(p10[c]) - float(p00[c])) * wx;
        float bot = float(p01[c]) + (float(p11[c]) - float(p01[c])) * wx;
        out[c] = (top + (bot - top) * wy) / 255.0f;
    }
}

struct Target {
    int x0, y0, w, h;
    std::vector<float>& acc;  // w * h * 4 premultiplied sums
    std::vector<int>& lo;     // touched pixel columns per row, [lo, hi)
    std::vector<int>& hi;
};

void rasterize(Target& t, const Image& src, const Vec2 v[3], const Vec2 uv[3], const Color4F col[3],
               const Paint& paint) {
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
    const int64_t t0 = std::max<int64_t>(ceilDiv(minY - 32, 64), int64_t(t.y0) * 4);
    const int64_t t1 = std::min<int64_t>(floorDiv(maxY - 32, 64), int64_t(t.y0 + t.h) * 4 - 1);
    if (t0 > t1) return;
    const int64_t sMin = int64_t(t.x0) * 4, sMax = int64_t(t.x0 + t.w) * 4 - 1;

    // Barycentrics of a pixel centre, in the caller's vertex order (uv, colour).
    const double ax = v[0].x, ay = v[0].y;
    const double e1x = double(v[1].x) - ax, e1y = double(v[1].y) - ay;
    const double e2x = double(v[2].x) - ax, e2y = double(v[2].y) - ay;
    const double det = e1x * e2y - e1y * e2x;
    if (det == 0) return;

    float tint[3] = {clamp01(paint.tint.r), clamp01(paint.tint.g), clamp01(paint.tint.b)};
    const float opacity = clamp01(paint.opacity);

    const int pyFirst = int(t0 >> 2), pyLast = int(t1 >> 2);
    for (int py = pyFirst; py <= pyLast; ++py) {
        int64_t spanLo[4], spanHi[4];
        int pLo = t.x0 + t.w, pHi = t.x0 - 1;
        for (int k = 0; k < 4; ++k) {
            const int64_t row = int64_t(py) * 4 + k;
            spanLo[k] = 1;
            spanHi[k] = 0;
            if (row < t0 || row > t1) continue;
            const int64_t Yt = 64 * row + 32;
            int64_t lo = sMin, hi = sMax;
            for (const Edge& ed : e) {
                const int64_t K = -(32 * ed.A + ed.B * Yt + ed.C);
                if (ed.A > 0) lo = std::max(lo, ceilDiv(K, 64 * ed.A));
                else if (ed.A < 0) hi = std::min(hi, floorDiv(K, 64 * ed.A));
                else if (K > 0) { lo = 1; hi = 0; }
            }
            if (lo > hi) continue;
            spanLo[k] = lo;
            spanHi[k] = hi;
            pLo = std::min(pLo, int(lo >> 2));
            pHi = std::max(pHi, int(hi >> 2));
        }
        if (pLo > pHi) continue;
        float* accRow = t.acc.data() + size_t(py - t.y0) * size_t(t.w) * 4;
        for (int px = pLo; px <= pHi; ++px) {
            int n = 0;
            const int64_t c0 = int64_t(px) * 4, c1 = c0 + 3;
            for (int k = 0; k < 4; ++k) {
                const int64_t a = std::max(spanLo[k], c0), b = std::min(spanHi[k], c1);
                if (a <= b) n += int(b - a + 1);
            }
            if (n == 0) continue;
            const double cx = px + 0.5 - ax, cy = py + 0.5 - ay;
            double l1 = (cx * e2y - cy * e2x) / det;
            double l2 = (e1x * cy - e1y * cx) / det;
            double l0 = 1.0 - l1 - l2;
            l0 = std::max(l0, 0.0);
            l1 = std::max(l1, 0.0);
            l2 = std::max(l2, 0.0);
            const double sum = l0 + l1 + l2;
            if (sum <= 0) continue;
            const float w0 = float(l0 / sum), w1 = float(l1 / sum), w2 = float(l2 / sum);
            const float u = uv[0].x * w0 + uv[1].x * w1 + uv[2].x * w2;
            const float vv = uv[0].y * w0 + uv[1].y * w1 + uv[2].y * w2;
            float c[4] = {clamp01(col[0].r) * w0 + clamp01(col[1].r) * w1 + clamp01(col[2].r) * w2,
                          clamp01(col[0].g) * w0 + clamp01(col[1].g) * w1 + clamp01(col[2].g) * w2,
                          clamp01(col[0].b) * w0 + clamp01(col[1].b) * w1 + clamp01(col[2].b) * w2,
                          clamp01(col[0].a) * w0 + clamp01(col[1].a) * w1 + clamp01(col[2].a) * w2};
            float tex[4];
            sampleTexel(src, u, vv, tex);
            const float alpha = c[3] * opacity;
            const float weight = float(n) / 16.0f;
            float* a4 = accRow + size_t(px - t.x0) * 4;
            for (int ch = 0; ch < 3; ++ch) a4[ch] += tex[ch] * c[ch] * tint[ch] * alpha * weight;
            a4[3] += tex[3] * alpha * weight;
        }
        t.lo[py - t.y0] = std::min(t.lo[py - t.y0], pLo);
        t.hi[py - t.y0] = std::max(t.hi[py - t.y0], pHi + 1);
    }
}

}  // namespace

void drawTexturedTriangles(Image& dst, const Image& src, const Vec2* pts, const Vec2* uvs, const Color4F* colors,
                           size_t count, const Paint& paint) {
    if (!pts || !uvs || !colors || count < 3 || dst.empty() ||
        dst.pixels.size() < size_t(dst.width) * size_t(dst.height) * 4)
        return;
    if (!src.empty() && src.pixels.size() < size_t(src.width) * size_t(src.height) * 4) return;
    if (clamp01(paint.opacity) <= 0.0f) return;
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
    const int x0 = int(std::clamp(std::floor(minX), 0.0f, float(limW)));
    const int x1 = int(std::clamp(std::ceil(maxX) + 1, 0.0f, float(limW)));
    const int y0 = int(std::clamp(std::floor(minY), 0.0f, float(limH)));
    const int y1 = int(std::clamp(std::ceil(maxY) + 1, 0.0f, float(limH)));
    if (x0 >= x1 || y0 >= y1) return;

    // Kept all-zero between calls: only the touched spans are cleared afterwards.
    thread_local std::vector<float> acc;
    const size_t need = size_t(x1 - x0) * size_t(y1 - y0) * 4;
    if (acc.size() < need) acc.assign(need, 0.0f);
    std::vector<int> lo(size_t(y1 - y0), x1), hi(size_t(y1 - y0), x0);
    Target t{x0, y0, x1 - x0, y1 - y0, acc, lo, hi};
    for (size_t i = 0; i < count; i += 3) {
        bool finite = true;
        for (size_t k = i; k < i + 3; ++k)
            if (!std::isfinite(pts[k].x + pts[k].y + uvs[k].x + uvs[k].y)) finite = false;
        if (finite) rasterize(t, src, pts + i, uvs + i, colors + i, paint);
    }

    for (int y = y0; y < y1; ++y) {
        const int l = lo[size_t(y - y0)], h = hi[size_t(y - y0)];
        if (l >= h) continue;
        float* accRow = acc.data() + size_t(y - y0) * size_t(t.w) * 4;
        uint8_t* d = dst.row(y);
        const uint8_t* cl = clip ? clip->coverage.data() + size_t(y) * size_t(clip->width) : nullptr;
        for (int x = l; x < h; ++x) {
            float* s = accRow + size_t(x - x0) * 4;
            float a = s[3];
            // Overlapping triangles (a folded ribbon) may add up past opaque.
            float scale = a > 1.0f ? 1.0f / a : 1.0f;
            uint32_t pa = uint32_t(clamp01(a * scale) * 255.0f + 0.5f);
            uint32_t pc[3];
            for (int ch = 0; ch < 3; ++ch) pc[ch] = std::min(pa, uint32_t(clamp01(s[ch] * scale) * 255.0f + 0.5f));
            s[0] = s[1] = s[2] = s[3] = 0.0f;
            if (cl) {
                const uint32_t m = cl[x];
                pa = div255(pa * m);
                for (uint32_t& c : pc) c = div255(c * m);
            }
            if (pa == 0) continue;
            overPixel(d + 4 * x, pc[0], pc[1], pc[2], pa);
        }
    }
}

}  // namespace eng::raster
