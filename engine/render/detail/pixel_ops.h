#pragma once
// Pixel arithmetic shared by the rasterizer's paths (internal to
// engine/render). Every path evaluates the same integer formulas, so a fast
// path and the general path write the same bytes:
//   modulate   c' = (c * f + 128) >> 8          f in 0..256 (256 = unchanged)
//   coverage   c' = div255(c * m)               m in 0..255
//   over       d' = s + div255(d * (255 - sa))  premultiplied source-over
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/render/pixel_math.h"
#include "engine/render/rasterizer.h"
#include "engine/render/sse2.h"

namespace eng::raster::detail {

// Also seen by code that takes this namespace in (using namespace detail).
using raster::alpha16;
using raster::div255;
using raster::div255x16;

// Paint reduced to per-channel factors (r, g, b, a) in 0..256.
struct Factors {
    uint16_t f[4] = {256, 256, 256, 256};
    bool identity() const { return f[0] == 256 && f[1] == 256 && f[2] == 256 && f[3] == 256; }
    bool invisible() const { return f[3] == 0; }
};

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN -> 0

inline Factors factorsOf(const Paint& p) {
    float o = clamp01(p.opacity);
    Factors r;
    // Premultiplied: the tint scales colour only, opacity scales all four.
    // tint * o <= o keeps rgb <= alpha after rounding.
    r.f[0] = uint16_t(clamp01(p.tint.r) * o * 256.0f + 0.5f);
    r.f[1] = uint16_t(clamp01(p.tint.g) * o * 256.0f + 0.5f);
    r.f[2] = uint16_t(clamp01(p.tint.b) * o * 256.0f + 0.5f);
    r.f[3] = uint16_t(o * 256.0f + 0.5f);
    return r;
}

// The part of a w x h target a draw may touch: all of it, or with a clip
// mask the part the mask covers (nothing lies beyond the mask's edge).
// False, and nothing is to be drawn, when that part is empty or the mask
// holds less coverage than its size says.
inline bool drawArea(int w, int h, const Mask* clip, int& limW, int& limH) {
    limW = w;
    limH = h;
    if (clip) {
        if (clip->width <= 0 || clip->height <= 0 ||
            clip->coverage.size() < size_t(clip->width) * size_t(clip->height))
            return false;
        limW = limW < clip->width ? limW : clip->width;
        limH = limH < clip->height ? limH : clip->height;
    }
    return limW > 0 && limH > 0;
}

// The clip mask's coverage row for target row y, starting at column x; null without a clip.
inline const uint8_t* clipRow(const Mask* clip, int y, int x) {
    return clip ? clip->coverage.data() + size_t(y) * size_t(clip->width) + size_t(x) : nullptr;
}

// ---- scalar forms (edges, tails, reference) ----

inline void overPixel(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t inv = 255 - a;
    d[0] = uint8_t(r + div255(d[0] * inv));
    d[1] = uint8_t(g + div255(d[1] * inv));
    d[2] = uint8_t(b + div255(d[2] * inv));
    d[3] = uint8_t(a + div255(d[3] * inv));
}

// One source pixel (premultiplied) modulated by f, coverage m, then over d.
inline void paintPixel(uint8_t* d, const uint32_t s[4], const Factors& f, bool modulate, uint32_t m) {
    uint32_t c[4] = {s[0], s[1], s[2], s[3]};
    if (modulate)
        for (int i = 0; i < 4; ++i) c[i] = (c[i] * f.f[i] + 128) >> 8;
    if (m != 255)
        for (int i = 0; i < 4; ++i) c[i] = div255(c[i] * m);
    if (c[3] == 0) return;  // premultiplied: nothing to add
    overPixel(d, c[0], c[1], c[2], c[3]);
}

// ---- SSE2 forms; "16" = two pixels widened to 8 x u16 lanes ----

inline __m128i over16(__m128i s, __m128i d) {
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha16(s));
    return _mm_add_epi16(s, div255x16(_mm_mullo_epi16(d, inv)));
}

inline __m128i modulate16(__m128i s, __m128i f) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, f), _mm_set1_epi16(128)), 8);
}

inline __m128i factors16(const Factors& f) {
    return _mm_setr_epi16(short(f.f[0]), short(f.f[1]), short(f.f[2]), short(f.f[3]),
                          short(f.f[0]), short(f.f[1]), short(f.f[2]), short(f.f[3]));
}

// Coverage of two pixels, each repeated over its four lanes.
inline __m128i coverage16(const uint8_t* m) {
    return _mm_setr_epi16(m[0], m[0], m[0], m[0], m[1], m[1], m[1], m[1]);
}

// coverage16 of pixels 0-1 (lo) and 2-3 (hi) from one load of four bytes:
// each byte doubled twice over (c0 c0 c0 c0 c1 ...), then widened.
inline void coverage4x16(const uint8_t* m, __m128i& lo, __m128i& hi) {
    int32_t four;
    std::memcpy(&four, m, 4);
    __m128i c = _mm_cvtsi32_si128(four);
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);
    lo = _mm_unpacklo_epi8(c, _mm_setzero_si128());
    hi = _mm_unpackhi_epi8(c, _mm_setzero_si128());
}

inline __m128i load2x16(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline void store2x16(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}

// Row copy. An explicit loop: glibc's memcpy picks "rep movsb" for rows of
// this size, which measured several times slower on the AMD machines here.
inline void copyPixels(uint8_t* d, const uint8_t* s, int n) {
    size_t i = 0, bytes = size_t(n) * 4;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    if (i < bytes) std::memcpy(d + i, s + i, bytes - i);
}

// Source-over of four pixels (16 bytes) in 16-bit lanes.
inline __m128i over4(__m128i src, __m128i dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = over16(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = over16(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    return _mm_packus_epi16(lo, hi);
}

// Plain source-over of n premultiplied pixels (no paint). Blocks of 16 that
// are fully opaque are copied, fully transparent ones skipped; mixed blocks
// are blended without further branches (per-group tests mispredict on
// scattered strokes and cost more than they save).
inline void overRow(uint8_t* d, const uint8_t* s, int n) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(char(0xFF));
    auto ld = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto st = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i s0 = ld(s + 4 * i), s1 = ld(s + 4 * i + 16), s2 = ld(s + 4 * i + 32), s3 = ld(s + 4 * i + 48);
        const __m128i all = _mm_and_si128(_mm_and_si128(s0, s1), _mm_and_si128(s2, s3));
        const __m128i any = _mm_or_si128(_mm_or_si128(s0, s1), _mm_or_si128(s2, s3));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) & 0x8888) == 0x8888) continue;
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(all, ones)) & 0x8888) == 0x8888) {
            st(d + 4 * i, s0); st(d + 4 * i + 16, s1); st(d + 4 * i + 32, s2); st(d + 4 * i + 48, s3);
            continue;
        }
        st(d + 4 * i, over4(s0, ld(d + 4 * i)));
        st(d + 4 * i + 16, over4(s1, ld(d + 4 * i + 16)));
        st(d + 4 * i + 32, over4(s2, ld(d + 4 * i + 32)));
        st(d + 4 * i + 48, over4(s3, ld(d + 4 * i + 48)));
    }
    for (; i + 4 <= n; i += 4) st(d + 4 * i, over4(ld(s + 4 * i), ld(d + 4 * i)));
    for (; i < n; ++i) {
        const uint8_t* p = s + 4 * i;
        if (p[3] == 0) continue;
        overPixel(d + 4 * i, p[0], p[1], p[2], p[3]);
    }
}

// Source-over with paint factors and an optional coverage row.
inline void paintRow(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip) {
    if (f.identity() && !clip) {
        overRow(d, s, n);
        return;
    }
    const bool modulate = !f.identity();
    const __m128i fv = factors16(f), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Four pixels with no coverage, or transparent ones, leave d as it is;
        // full coverage multiplies by 255/255. (A clip is mostly empty or
        // mostly full, and pictures mostly clear or solid: the tests predict well.)
        uint32_t four = 0xFFFFFFFFu;
        if (clip) {
            std::memcpy(&four, clip + i, 4);
            if (four == 0) continue;
        }
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(src, zero)) == 0xFFFF) continue;
        __m128i lo = _mm_unpacklo_epi8(src, zero), hi = _mm_unpackhi_epi8(src, zero);
        if (modulate) {
            lo = modulate16(lo, fv);
            hi = modulate16(hi, fv);
        }
        if (four != 0xFFFFFFFFu) {
            __m128i cLo, cHi;
            coverage4x16(clip + i, cLo, cHi);
            lo = div255x16(_mm_mullo_epi16(lo, cLo));
            hi = div255x16(_mm_mullo_epi16(hi, cHi));
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i outLo = over16(lo, _mm_unpacklo_epi8(dst, zero));
        const __m128i outHi = over16(hi, _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(outLo, outHi));
    }
    for (; i < n; ++i) {
        const uint8_t* p = s + 4 * i;
        uint32_t px[4] = {p[0], p[1], p[2], p[3]};
        paintPixel(d + 4 * i, px, f, modulate, clip ? clip[i] : 255);
    }
}

}  // namespace eng::raster::detail
