// Textured, vertex-coloured triangles. Coverage is the solid triangles' own
// (triangle_coverage.h), so the triangles of a strip partition the samples
// exactly and a white picture covers what a white solid list covers, to the
// byte. Each pixel's colour is
// evaluated once per triangle at the pixel centre (barycentrics clamped to
// the triangle, so edge pixels do not extrapolate), weighted by the samples
// that triangle owns, summed over the list and composited once.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/rasterizer.h"
#include "engine/render/detail/triangle_coverage.h"

namespace eng::raster {

using namespace detail;

namespace {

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
    PixelBox box;
    std::vector<float>& acc;  // w * h * 4 premultiplied sums
    std::vector<int>& lo;     // touched pixel columns per row, [lo, hi)
    std::vector<int>& hi;
};

// a0 w0 + a1 w1 + a2 w2, and exactly a0 when the three are the same (a
// vertex attribute that does not vary, such as an opaque alpha, then gives
// the coverage alone, as the solid triangles do).
inline float blend3(float a0, float a1, float a2, float w0, float w1, float w2) {
    if (a0 == a1 && a1 == a2) return a0;
    return a0 * w0 + a1 * w1 + a2 * w2;
}

void rasterize(Target& t, const Image& src, const Vec2 v[3], const Vec2 uv[3], const Color4F col[3],
               const Paint& paint) {
    // Barycentrics of a pixel centre, in the caller's vertex order (uv, colour).
    const double ax = v[0].x, ay = v[0].y;
    const double e1x = double(v[1].x) - ax, e1y = double(v[1].y) - ay;
    const double e2x = double(v[2].x) - ax, e2y = double(v[2].y) - ay;
    const double det = e1x * e2y - e1y * e2x;
    if (det == 0) return;

    const float tint[3] = {clamp01(paint.tint.r), clamp01(paint.tint.g), clamp01(paint.tint.b)};
    const float opacity = clamp01(paint.opacity);
    const float cr[3] = {clamp01(col[0].r), clamp01(col[1].r), clamp01(col[2].r)};
    const float cg[3] = {clamp01(col[0].g), clamp01(col[1].g), clamp01(col[2].g)};
    const float cb[3] = {clamp01(col[0].b), clamp01(col[1].b), clamp01(col[2].b)};
    const float ca[3] = {clamp01(col[0].a), clamp01(col[1].a), clamp01(col[2].a)};

    scanTriangle(v, t.box, [&](int py, const SampleRow& sr) {
        float* accRow = t.acc.data() + size_t(py - t.box.y0) * size_t(t.box.w) * 4;
        for (int px = sr.first; px <= sr.last; ++px) {
            const int n = sr.samples(px);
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
            const float u = blend3(uv[0].x, uv[1].x, uv[2].x, w0, w1, w2);
            const float vv = blend3(uv[0].y, uv[1].y, uv[2].y, w0, w1, w2);
            const float c[4] = {blend3(cr[0], cr[1], cr[2], w0, w1, w2), blend3(cg[0], cg[1], cg[2], w0, w1, w2),
                                blend3(cb[0], cb[1], cb[2], w0, w1, w2), blend3(ca[0], ca[1], ca[2], w0, w1, w2)};
            float tex[4];
            sampleTexel(src, u, vv, tex);
            const float alpha = c[3] * opacity;
            const float weight = float(n) / 16.0f;
            float* a4 = accRow + size_t(px - t.box.x0) * 4;
            for (int ch = 0; ch < 3; ++ch) a4[ch] += tex[ch] * c[ch] * tint[ch] * alpha * weight;
            a4[3] += tex[3] * alpha * weight;
        }
        t.lo[size_t(py - t.box.y0)] = std::min(t.lo[size_t(py - t.box.y0)], sr.first);
        t.hi[size_t(py - t.box.y0)] = std::max(t.hi[size_t(py - t.box.y0)], sr.last + 1);
    });
}

}  // namespace

void drawTexturedTriangles(Image& dst, const Image& src, const Vec2* pts, const Vec2* uvs, const Color4F* colors,
                           size_t count, const Paint& paint) {
    if (!pts || !uvs || !colors || count < 3 || !dst.valid()) return;
    if (!src.empty() && !src.valid()) return;
    if (clamp01(paint.opacity) <= 0.0f) return;
    const Mask* clip = paint.clip;
    PixelBox box;
    if (!listBox(dst, clip, pts, count, box)) return;
    const int x0 = box.x0, y0 = box.y0, x1 = box.x0 + box.w, y1 = box.y0 + box.h;

    // Kept all-zero between calls: only the touched spans are cleared afterwards.
    thread_local std::vector<float> acc;
    const size_t need = size_t(box.w) * size_t(box.h) * 4;
    if (acc.size() < need) acc.assign(need, 0.0f);
    std::vector<int> lo(size_t(box.h), x1), hi(size_t(box.h), x0);
    Target t{box, acc, lo, hi};
    for (size_t i = 0; i < count; i += 3) {
        bool finite = true;
        for (size_t k = i; k < i + 3; ++k)
            if (!std::isfinite(pts[k].x + pts[k].y + uvs[k].x + uvs[k].y)) finite = false;
        if (finite) rasterize(t, src, pts + i, uvs + i, colors + i, paint);
    }

    for (int y = y0; y < y1; ++y) {
        const int l = lo[size_t(y - y0)], h = hi[size_t(y - y0)];
        if (l >= h) continue;
        float* accRow = acc.data() + size_t(y - y0) * size_t(box.w) * 4;
        uint8_t* d = dst.row(y);
        const uint8_t* cl = clipRow(clip, y, 0);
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
