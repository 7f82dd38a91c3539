// Coverage masks for clipping: stencil pictures drawn into a mask, and the
// mask algebra (multiply for nesting, invert for inverted clippers).
#include <algorithm>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/quad_scan.h"
#include "engine/render/rasterizer.h"

namespace eng::raster {

using namespace detail;

// Turns picture alpha into 8-bit coverage and combines finished masks in place. A draw first cuts
// the source rectangle to the picture, then either reads texels one to one, sixteen at a time,
// when the transform is a whole-pixel shift, or walks the rows of the mapped quad and samples
// alpha bilinearly. Both routes apply opacity, then threshold, then clip, and merge with max(), so
// drawing can only raise coverage and overlapping stencils form a union.
void drawImageToMask(Mask& dst, const Image& src, const IntRect& srcRect, const Affine& toDst, float opacity,
                     float alphaThreshold, const Mask* clip) {
    drawImageToMaskD(dst, src, srcRect, DAffine::from(toDst), opacity, alphaThreshold, clip);
}

namespace {

bool validMask(const Mask& m) {
    return m.width > 0 && m.height > 0 && m.coverage.size() >= size_t(m.width) * size_t(m.height);
}

// Alpha (0..255, from the bilinear alpha) -> coverage written with max().
struct MaskPixel {
    uint32_t fo;  // opacity factor 0..256
    Threshold th;
    uint32_t operator()(uint32_t a, const uint8_t* cl, int k) const {
        // Opacity comes before the threshold, so fading can make a pixel fail: alpha 200 with fo
        // 128 becomes 100, which a threshold of 0.5 (above = 127) turns into 0. With fo 256 the
        // alpha is unchanged.
        uint32_t c = th.apply((a * fo + 128) >> 8);
        // Clipping after the threshold keeps the soft edges of the clip even when the stencil
        // itself is all or nothing.
        if (cl) c = div255(c * cl[k]);
        return c;
    }
};

inline void maxInto(uint8_t& d, uint32_t c) {
    if (c > d) d = uint8_t(c);
}

}  // namespace

namespace detail {

void drawImageToMaskD(Mask& dst, const Image& src, const IntRect& srcRect, const DAffine& toDst, float opacity,
                      float alphaThreshold, const Mask* clip) {
    if (!validMask(dst)) return;
    IntRect r;
    DAffine m;
    if (!clampSource(src, srcRect, toDst, r, m)) return;
    // Rounds opacity to 256 steps: 0.5 gives 128 and 1 gives 256, while anything under 1/512 gives
    // 0 and leaves dst untouched.
    const MaskPixel px{uint32_t(clamp01(opacity) * 256.0f + 0.5f), Threshold(alphaThreshold)};
    if (px.fo == 0) return;
    int limW, limH;
    if (!drawArea(dst.width, dst.height, clip, limW, limH)) return;
    const uint8_t* base = src.row(r.y) + size_t(r.x) * 4;
    const ptrdiff_t stride = ptrdiff_t(src.width) * 4;

    int ox, oy;
    if (integerTranslation(m, ox, oy)) {
        // A negative offset starts inside the source: with ox = -3, x0 is 0 and the row is read
        // from texel 3.
        const int x0 = std::max(0, ox), y0 = std::max(0, oy);
        const int x1 = int(std::min<int64_t>(limW, int64_t(ox) + r.w));
        const int y1 = int(std::min<int64_t>(limH, int64_t(oy) + r.h));
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = base + ptrdiff_t(y - oy) * stride + ptrdiff_t(x0 - ox) * 4;
            alphaToMaskRow(dst.coverage.data() + size_t(y) * dst.width + x0, s, x1 - x0, px.fo, px.th, clipRow(clip, y, x0));
        }
        return;
    }
    QuadScan q;
    if (!setupQuad(r.w, r.h, m, limW, limH, q)) return;
    for (int y = q.y0; y < q.y1; ++y) {
        RowSpan rs;
        if (!rowSpan(q, y, rs)) continue;
        uint8_t* d = dst.coverage.data() + size_t(y) * dst.width + rs.x;
        const uint8_t* cl = clipRow(clip, y, rs.x);
        for (int k = 0; k < rs.n; ++k) {
            const int64_t U = rs.U + k * rs.DU, V = rs.V + k * rs.DV;
            uint32_t a;
            // Only inner pixels may read all four taps directly; at the border the same reads
            // would leave the source rectangle.
            if (k >= rs.innerBegin && k < rs.innerEnd) {
                const int64_t qu = U >> 25, qv = V >> 25;
                const uint8_t* p = base + (qv >> 7) * stride + (qu >> 7) * 4 + 3;
                const int wx = int(qu & 127), wy = int(qv & 127);
                int v0 = (p[0] << 7) + (p[stride] - p[0]) * wy;
                int v1 = (p[4] << 7) + (p[stride + 4] - p[4]) * wy;
                // Each weight has 7 bits, so the sum is scaled by 2^14 and 8192 rounds it. Halfway
                // between alphas 0 and 255 (wx = 64, wy = 0) this gives 128.
                a = uint32_t((v0 * (128 - wx) + v1 * wx + 8192) >> 14);
            } else {
                a = sampleAlphaChecked(base, stride, r.w, r.h, U, V);
            }
            if (a == 0) continue;
            maxInto(d[k], px(a, cl, k));
        }
    }
}

void alphaToMaskRow(uint8_t* d, const uint8_t* rgba, int n, uint32_t fo, const Threshold& th, const uint8_t* clip) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi8(char(0x80));
    // SSE2 compares bytes only as signed, so both sides have their top bit flipped, which keeps
    // the unsigned order: 200 becomes 72 and 100 becomes -28.
    const __m128i above = _mm_set1_epi8(char(uint8_t(std::clamp(th.above, 0, 255)) ^ 0x80));
    const __m128i fv = _mm_set1_epi16(short(fo)), half = _mm_set1_epi16(128);
    auto ld = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        // Alpha bytes of 16 pixels.
        const __m128i a01 = _mm_packs_epi32(_mm_srli_epi32(ld(rgba + 4 * k), 24), _mm_srli_epi32(ld(rgba + 4 * k + 16), 24));
        const __m128i a23 = _mm_packs_epi32(_mm_srli_epi32(ld(rgba + 4 * k + 32), 24), _mm_srli_epi32(ld(rgba + 4 * k + 48), 24));
        __m128i c;
        if (fo != 256) {
            // The largest sum, 255 * 255 + 128 = 65153, still fits an unsigned 16-bit lane, hence
            // the logical shift.
            auto mod = [&](__m128i a) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, fv), half), 8); };
            c = _mm_packus_epi16(mod(a01), mod(a23));
        } else {
            c = _mm_packus_epi16(a01, a23);
        }
        if (th.binary) c = _mm_cmpgt_epi8(_mm_xor_si128(c, bias), above);  // unsigned a > above
        if (clip) {
            const __m128i m = ld(clip + k);
            const __m128i lo = div255x16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(m, zero)));
            const __m128i hi = div255x16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(m, zero)));
            c = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_max_epu8(ld(d + k), c));
    }
    const MaskPixel px{fo, th};
    // The last n % 16 pixels use the scalar form of the same arithmetic, so a pixel's result does
    // not depend on its place in the row.
    for (; k < n; ++k) maxInto(d[k], px(rgba[4 * k + 3], clip, k));
}

}  // namespace detail

void multiplyMask(Mask& m, const Mask& by) {
    if (!validMask(m)) return;
    const bool byOk = validMask(by);
    for (int y = 0; y < m.height; ++y) {
        uint8_t* d = m.coverage.data() + size_t(y) * m.width;
        // A width of 0 makes the fill below clear the whole row; an invalid other mask therefore
        // empties m completely.
        const int w = (byOk && y < by.height) ? std::min(m.width, by.width) : 0;
        const uint8_t* s = w ? by.coverage.data() + size_t(y) * by.width : nullptr;
        for (int x = 0; x < w; ++x) d[x] = uint8_t(div255(uint32_t(d[x]) * s[x]));
        // Outside the other mask nothing is covered.
        std::fill(d + w, d + m.width, uint8_t(0));
    }
}

void invertMask(Mask& m) {
    for (uint8_t& c : m.coverage) c = uint8_t(255 - c);
}

}  // namespace eng::raster
