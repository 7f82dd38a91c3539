// Anti-aliased solid triangles: the samples each pixel has under the list
// (triangle_coverage.h) are counted first, then the list is composited once
// in its colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/rasterizer.h"
#include "engine/render/detail/triangle_coverage.h"

namespace eng::raster {

using namespace detail;

// Counting over the whole list before blending keeps shared edges solid: a pixel split 10 and 6
// samples between two triangles totals 16 and gets full alpha, where blending each in turn would
// reach only about 0.77.
void fillTriangles(Image& dst, const Vec2* pts, size_t count, Color4F color, const Paint& paint) {
    if (!pts || count < 3 || !dst.valid()) return;
    const float o = clamp01(paint.opacity), a = clamp01(color.a) * o;
    const uint32_t pa = uint32_t(a * 255.0f + 0.5f);
    if (pa == 0) return;
    // Premultiplied colour; the cap keeps each channel at or below alpha, as source-over on
    // premultiplied pixels needs.
    const uint32_t pc[4] = {std::min(pa, uint32_t(clamp01(color.r) * clamp01(paint.tint.r) * a * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.g) * clamp01(paint.tint.g) * a * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.b) * clamp01(paint.tint.b) * a * 255.0f + 0.5f)), pa};
    const Mask* clip = paint.clip;
    PixelBox box;
    if (!listBox(dst, clip, pts, count, box)) return;
    const int x0 = box.x0, y0 = box.y0, x1 = box.x0 + box.w, y1 = box.y0 + box.h;

    // Samples per pixel (16 = full; overlapping triangles saturate). Kept
    // all-zero between calls: only touched spans are cleared afterwards.
    thread_local std::vector<uint8_t> scratch;
    const size_t need = size_t(box.w) * size_t(box.h);
    // A smaller box reuses the front of the buffer with its own row width, which works only
    // because every count is zero between calls.
    if (scratch.size() < need) scratch.assign(need, 0);
    // Untouched rows keep lo = x1 and hi = x0, so the composite loop sees lo >= hi and skips them.
    std::vector<int> rowLo(size_t(box.h), x1), rowHi(size_t(box.h), x0);  // touched columns per row, [lo, hi)
    for (size_t i = 0; i < count; i += 3) {
        if (!std::isfinite(pts[i].x + pts[i].y + pts[i + 1].x + pts[i + 1].y + pts[i + 2].x + pts[i + 2].y)) continue;
        scanTriangle(pts + i, box, [&](int py, const SampleRow& sr) {
            uint8_t* row = scratch.data() + size_t(py - y0) * size_t(box.w);
            for (int px = sr.first; px <= sr.last; ++px) {
                uint8_t& c = row[px - x0];
                // Saturates because a byte would wrap: sixteen full triangles on one pixel add up
                // to 256, which would read as 0, uncovered.
                c = uint8_t(std::min(255, c + sr.samples(px)));
            }
            rowLo[size_t(py - y0)] = std::min(rowLo[size_t(py - y0)], sr.first);
            rowHi[size_t(py - y0)] = std::max(rowHi[size_t(py - y0)], sr.last + 1);
        });
    }

    // round(n * 255 / 16): the alpha of n samples.
    static const uint8_t kCoverage[17] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 143, 159, 175, 191, 207, 223, 239, 255};
    for (int y = y0; y < y1; ++y) {
        const int lo = rowLo[size_t(y - y0)], hi = rowHi[size_t(y - y0)];
        if (lo >= hi) continue;
        uint8_t* counts = scratch.data() + size_t(y - y0) * size_t(box.w);
        uint8_t* d = dst.row(y);
        const uint8_t* cl = clipRow(clip, y, 0);
        for (int x = lo; x < hi; ++x) {
            // Scattered small triangles (particles) leave long empty runs.
            if (((x - x0) & 15) == 0 && x + 16 <= hi) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + (x - x0)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) == 0xFFFF) {
                    // The loop's ++x supplies the sixteenth step. These counts are already zero,
                    // so skipping them leaves nothing to clear.
                    x += 15;
                    continue;
                }
            }
            uint32_t m = kCoverage[std::min<int>(counts[x - x0], 16)];
            // Cleared before the exits below; a pixel the clip hides would otherwise leak its
            // count into the next call on this thread.
            counts[x - x0] = 0;
            if (cl) m = div255(m * cl[x]);
            if (m == 0) continue;
            // Partial coverage scales colour and alpha alike, so the pixel stays premultiplied:
            // alpha 128 at 8 samples (m = 128) becomes 64.
            if (m == 255) overPixel(d + 4 * x, pc[0], pc[1], pc[2], pc[3]);
            else overPixel(d + 4 * x, div255(pc[0] * m), div255(pc[1] * m), div255(pc[2] * m), div255(pc[3] * m));
        }
    }
}

}  // namespace eng::raster
