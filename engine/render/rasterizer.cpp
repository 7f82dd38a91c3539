// Picture drawing: clear, and drawImage with its three paths (integer
// translation, axis-aligned scale, general affine), all bilinear in the
// sense of quad_scan.h and exact to the byte against each other.
#include "engine/render/rasterizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/pixel_ops.h"
#include "engine/render/quad_scan.h"

namespace eng::raster {

using namespace detail;

void clear(Image& dst, Color4B c) {
    dst.opaque = false;  // the flag is a decoder's promise; a frame does not keep it
    if (dst.empty() || dst.pixels.size() < size_t(dst.width) * size_t(dst.height) * 4) return;
    const uint8_t v[4] = {c.r, c.g, c.b, c.a};
    uint8_t* first = dst.row(0);
    for (int x = 0; x < dst.width; ++x) std::memcpy(first + 4 * x, v, 4);
    for (int y = 1; y < dst.height; ++y) std::memcpy(dst.row(y), first, size_t(dst.width) * 4);
}

void drawImage(Image& dst, const Image& src, const IntRect& srcRect, const Affine& toDst, const Paint& paint) {
    drawImageD(dst, src, srcRect, DAffine::from(toDst), paint);
}

namespace detail {
namespace {

// Weight vectors by 1/128 step, so a sample loads them instead of building
// them from a scalar (measurably cheaper in the inner loop).
struct WeightTables {
    __m128i vertical[128];    // wy in all eight 16-bit lanes
    __m128i horizontal[128];  // (128 - wx, wx) pairs for madd
    WeightTables() {
        for (int w = 0; w < 128; ++w) {
            vertical[w] = _mm_set1_epi16(short(w));
            horizontal[w] = _mm_set1_epi32((w << 16) | (128 - w));
        }
    }
};
const WeightTables& weights() {
    static const WeightTables t;
    return t;
}

// The two texel pairs (top row, bottom row) of one sample, and its weights.
struct Taps {
    __m128i top, bot;  // 8 bytes each: left and right texel
    __m128i wy;        // wy in all 16-bit lanes
    __m128i wx;        // (128 - wx, wx) pairs
};

// All four taps inside the picture.
inline Taps taps(const WeightTables& W, const uint8_t* base, ptrdiff_t stride, int64_t U, int64_t V) {
    const int64_t qu = U >> 25, qv = V >> 25;
    const uint8_t* p = base + (qv >> 7) * stride + (qu >> 7) * 4;
    return {_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), W.vertical[qv & 127],
            W.horizontal[qu & 127]};
}

// Taps outside the w x h picture read as transparent.
inline Taps tapsChecked(const WeightTables& W, const uint8_t* base, ptrdiff_t stride, int w, int h, int64_t U,
                        int64_t V) {
    const int64_t qu = U >> 25, qv = V >> 25;
    const int64_t i0 = qu >> 7, j0 = qv >> 7;
    uint32_t t[2][2] = {};
    for (int dj = 0; dj < 2; ++dj) {
        if (j0 + dj < 0 || j0 + dj >= h) continue;
        for (int di = 0; di < 2; ++di)
            if (i0 + di >= 0 && i0 + di < w) std::memcpy(&t[dj][di], base + (j0 + dj) * stride + (i0 + di) * 4, 4);
    }
    auto pair = [](uint32_t l, uint32_t r) { return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(l)), _mm_cvtsi32_si128(int(r))); };
    return {pair(t[0][0], t[0][1]), pair(t[1][0], t[1][1]), W.vertical[qv & 127], W.horizontal[qu & 127]};
}

// One bilinear sample as four i32 lanes (r, g, b, a).
inline __m128i bilinear(const Taps& t) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(t.top, zero), bot = _mm_unpacklo_epi8(t.bot, zero);
    // top * (128 - wy) + bot * wy, without leaving 16 bits
    const __m128i v = _mm_add_epi16(_mm_slli_epi16(top, 7), _mm_mullo_epi16(_mm_sub_epi16(bot, top), t.wy));
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));  // left/right per channel
    const __m128i s = _mm_madd_epi16(pairs, t.wx);
    return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(8192)), 14);
}

template <bool kMod, bool kClip>
inline __m128i paint16(__m128i s, __m128i fv, const uint8_t* cl, int i) {
    if (kMod) s = modulate16(s, fv);
    if (kClip) s = div255x16(_mm_mullo_epi16(s, coverage16(cl + i)));
    return s;
}

// Exact rounded tap positions q = (U + k DU) >> 25 of four consecutive
// pixels, stepped in 32-bit lanes as U = qh * 2^25 + r, 0 <= r < 2^25: the
// same numbers as the 64-bit form, at a fraction of the scalar work.
struct TapStepper {
    __m128i qh, r, dh4, dl4;
    TapStepper(int64_t U, int64_t DU) {
        alignas(16) int32_t h[4], l[4];
        for (int k = 0; k < 4; ++k) {
            const int64_t Uk = U + k * DU;
            h[k] = int32_t(Uk >> 25);
            l[k] = int32_t(Uk & 0x1FFFFFF);
        }
        qh = _mm_load_si128(reinterpret_cast<const __m128i*>(h));
        r = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
        dh4 = _mm_set1_epi32(int32_t((4 * DU) >> 25));
        dl4 = _mm_set1_epi32(int32_t((4 * DU) & 0x1FFFFFF));
    }
    void step() {
        r = _mm_add_epi32(r, dl4);
        qh = _mm_add_epi32(qh, _mm_add_epi32(dh4, _mm_srai_epi32(r, 25)));
        r = _mm_and_si128(r, _mm_set1_epi32(0x1FFFFFF));
    }
};

// The largest row stride the lane arithmetic takes (16-bit madd operand).
constexpr ptrdiff_t kMaxLaneStride = 32767;

template <bool kMod, bool kClip>
void bilinearSpan(uint8_t* d, const uint8_t* cl, int n, const uint8_t* base, ptrdiff_t stride, int64_t U,
                  int64_t V, int64_t DU, int64_t DV, const Factors& f) {
    const WeightTables& W = weights();
    const __m128i fv = factors16(f), zero = _mm_setzero_si128();
    int i = 0;
    if (stride <= kMaxLaneStride && n >= 4) {
        TapStepper su(U, DU), sv(V, DV);
        const __m128i offsetWeights = _mm_set1_epi32(int32_t((stride << 16) | 4));
        const __m128i m127 = _mm_set1_epi32(127), m16 = _mm_set1_epi32(0xFFFF), w128 = _mm_set1_epi32(128);
        for (; i + 4 <= n; i += 4, su.step(), sv.step()) {
            // Texel offsets j0 * stride + i0 * 4 by one madd of (i0, j0) pairs.
            const __m128i ij = _mm_or_si128(_mm_and_si128(_mm_srai_epi32(su.qh, 7), m16),
                                            _mm_slli_epi32(_mm_srai_epi32(sv.qh, 7), 16));
            alignas(16) int32_t off[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(off), _mm_madd_epi16(ij, offsetWeights));
            const __m128i wy = _mm_and_si128(sv.qh, m127), wx = _mm_and_si128(su.qh, m127);
            const __m128i wyPair = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
            const __m128i wxPair = _mm_or_si128(_mm_sub_epi32(w128, wx), _mm_slli_epi32(wx, 16));
            auto tap = [&](int k, __m128i wyk, __m128i wxk) {
                const uint8_t* p = base + off[k];
                return Taps{_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), wyk, wxk};
            };
            const Taps t0 = tap(0, _mm_shuffle_epi32(wyPair, 0x00), _mm_shuffle_epi32(wxPair, 0x00));
            const Taps t1 = tap(1, _mm_shuffle_epi32(wyPair, 0x55), _mm_shuffle_epi32(wxPair, 0x55));
            const Taps t2 = tap(2, _mm_shuffle_epi32(wyPair, 0xAA), _mm_shuffle_epi32(wxPair, 0xAA));
            const Taps t3 = tap(3, _mm_shuffle_epi32(wyPair, 0xFF), _mm_shuffle_epi32(wxPair, 0xFF));
            // Transparent texels (a sprite's surround) leave the target alone.
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(t0.top, t0.bot), _mm_or_si128(t1.top, t1.bot)),
                                             _mm_or_si128(_mm_or_si128(t2.top, t2.bot), _mm_or_si128(t3.top, t3.bot)));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) & 0xFF) == 0xFF) continue;
            const __m128i lo = paint16<kMod, kClip>(_mm_packs_epi32(bilinear(t0), bilinear(t1)), fv, cl, i);
            const __m128i hi = paint16<kMod, kClip>(_mm_packs_epi32(bilinear(t2), bilinear(t3)), fv, cl, i + 2);
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
            const __m128i outLo = over16(lo, _mm_unpacklo_epi8(dst, zero));
            const __m128i outHi = over16(hi, _mm_unpackhi_epi8(dst, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(outLo, outHi));
        }
    }
    for (; i < n; ++i) {
        alignas(16) uint32_t s[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), bilinear(taps(W, base, stride, U + i * DU, V + i * DV)));
        paintPixel(d + 4 * i, s, f, kMod, kClip ? cl[i] : 255);
    }
}

using SpanFn = void (*)(uint8_t*, const uint8_t*, int, const uint8_t*, ptrdiff_t, int64_t, int64_t, int64_t, int64_t,
                        const Factors&);

SpanFn pickSpan(bool mod, bool clip) {
    if (mod) return clip ? bilinearSpan<true, true> : bilinearSpan<true, false>;
    return clip ? bilinearSpan<false, true> : bilinearSpan<false, false>;
}

void blitTranslated(Image& dst, const uint8_t* base, ptrdiff_t stride, bool srcOpaque, int w, int h, int ox, int oy,
                    int limW, int limH, const Factors& f, const Mask* clip) {
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = int(std::min<int64_t>(limW, int64_t(ox) + w));
    const int y1 = int(std::min<int64_t>(limH, int64_t(oy) + h));
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    const bool copy = srcOpaque && f.identity() && !clip;
    if (copy && n == dst.width && ptrdiff_t(n) * 4 == stride) {
        // Whole rows on both sides: one block (a full-screen background).
        std::memcpy(dst.row(y0), base + ptrdiff_t(y0 - oy) * stride + ptrdiff_t(x0 - ox) * 4,
                    size_t(n) * 4 * size_t(y1 - y0));
        return;
    }
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = base + ptrdiff_t(y - oy) * stride + ptrdiff_t(x0 - ox) * 4;
        uint8_t* d = dst.row(y) + size_t(x0) * 4;
        if (copy) copyPixels(d, s, n);
        else paintRow(d, s, n, f, clip ? clip->coverage.data() + size_t(y) * clip->width + x0 : nullptr);
    }
}

void edgePixels(uint8_t* d, const uint8_t* cl, int k0, int k1, const RowSpan& rs, const uint8_t* base,
                ptrdiff_t stride, int w, int h, const Factors& f, bool mod) {
    const WeightTables& W = weights();
    for (int k = k0; k < k1; ++k) {
        alignas(16) uint32_t s[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), bilinear(tapsChecked(W, base, stride, w, h, rs.U + k * rs.DU, rs.V + k * rs.DV)));
        if (s[3] == 0) continue;
        paintPixel(d + 4 * k, s, f, mod, cl ? cl[k] : 255);
    }
}

}  // namespace

void drawImageD(Image& dst, const Image& src, const IntRect& srcRect, const DAffine& toDst, const Paint& paint) {
    if (dst.empty() || dst.pixels.size() < size_t(dst.width) * size_t(dst.height) * 4) return;
    IntRect r;
    DAffine m;
    if (!clampSource(src, srcRect, toDst, r, m)) return;
    const Factors f = factorsOf(paint);
    if (f.invisible()) return;
    const Mask* clip = paint.clip;
    int limW = dst.width, limH = dst.height;
    if (clip) {
        // A mask smaller than the target covers nothing beyond its edge.
        if (clip->coverage.size() < size_t(std::max(clip->width, 0)) * size_t(std::max(clip->height, 0))) return;
        limW = std::min(limW, clip->width);
        limH = std::min(limH, clip->height);
        if (limW <= 0 || limH <= 0) return;
    }
    const uint8_t* base = src.row(r.y) + size_t(r.x) * 4;
    const ptrdiff_t stride = ptrdiff_t(src.width) * 4;

    int ox, oy;
    if (integerTranslation(m, ox, oy)) {
        blitTranslated(dst, base, stride, src.opaque, r.w, r.h, ox, oy, limW, limH, f, clip);
        return;
    }
    QuadScan q;
    if (!setupQuad(r.w, r.h, m, limW, limH, q)) return;
    const bool mod = !f.identity();
    const SpanFn span = pickSpan(mod, clip != nullptr);
    for (int y = q.y0; y < q.y1; ++y) {
        RowSpan rs;
        if (!rowSpan(q, y, rs)) continue;
        uint8_t* d = dst.row(y) + size_t(rs.x) * 4;
        const uint8_t* cl = clip ? clip->coverage.data() + size_t(y) * clip->width + rs.x : nullptr;
        edgePixels(d, cl, 0, rs.innerBegin, rs, base, stride, r.w, r.h, f, mod);
        if (rs.innerEnd > rs.innerBegin) {
            const int k = rs.innerBegin;
            span(d + 4 * k, cl ? cl + k : nullptr, rs.innerEnd - k, base, stride, rs.U + k * rs.DU,
                 rs.V + k * rs.DV, rs.DU, rs.DV, f);
        }
        edgePixels(d, cl, rs.innerEnd, rs.n, rs, base, stride, r.w, r.h, f, mod);
    }
}

}  // namespace detail
}  // namespace eng::raster
