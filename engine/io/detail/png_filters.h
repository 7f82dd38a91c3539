#pragma once
// PNG row filters, both ways, with SSE2. Private to engine/io.
//
// Every routine keeps one invariant: bytes [0, n) of its output equal the
// plain byte-at-a-time definition (x = filtered byte, a = byte one pixel to
// the left, b = byte above, c = above-left; 0 outside the picture):
//   None  x          Sub  x + a          Up  x + b
//   Average x + floor((a + b) / 2)       Paeth  x + paeth(a, b, c)
// (encoding subtracts the same predictor). To work in whole vectors they may
// read up to 16 bytes past n in their inputs and write up to 16 bytes past n
// in their output: every row buffer they get has 16 bytes of padding, and
// what lands there is never read as picture.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/io/detail/png_format.h"
#include "engine/render/sse2.h"

namespace eng::codec::detail {

inline constexpr size_t kRowPadding = 16;

inline __m128i load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load32(const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void store32(uint8_t* p, __m128i x) {
    const int v = _mm_cvtsi128_si32(x);
    std::memcpy(p, &v, 4);
}

// ---- decoding ----

inline void unfilterUp(uint8_t* cur, const uint8_t* raw, const uint8_t* prev, size_t n) {
    for (size_t i = 0; i < n; i += 16) store128(cur + i, _mm_add_epi8(load128(raw + i), load128(prev + i)));
}

// Sub is a running sum along the row, one sum per channel. Within a vector
// the sum is built in log steps (each lane adds the lane one, two, four
// pixels to its left), then the previous vector's last pixel is added to all.
inline void unfilterSub4(uint8_t* cur, const uint8_t* raw, size_t n) {
    __m128i carry = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += 16) {
        __m128i x = load128(raw + i);
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        store128(cur + i, x);
        carry = _mm_shuffle_epi32(x, 0xFF);  // the last pixel in every lane
    }
}

// Three-byte pixels: five to a vector (15 bytes; byte 15 is recomputed by
// the next step), shifted by 3, 6 and 12 bytes.
inline void unfilterSub3(uint8_t* cur, const uint8_t* raw, size_t n) {
    const __m128i firstPixel = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    __m128i carry = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += 15) {
        __m128i x = load128(raw + i);
        x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 12));
        x = _mm_add_epi8(x, carry);
        store128(cur + i, x);
        // The fifth pixel (bytes 12..14) repeated every three bytes.
        carry = _mm_and_si128(_mm_srli_si128(x, 12), firstPixel);
        carry = _mm_or_si128(carry, _mm_slli_si128(carry, 3));
        carry = _mm_or_si128(carry, _mm_slli_si128(carry, 6));
        carry = _mm_or_si128(carry, _mm_slli_si128(carry, 12));
    }
}

// Average, a pixel at a time in bytes: floor((a + b) / 2) is the rounded-up
// average minus the lowest bit of a ^ b.
template <int BPP>
void unfilterAverage(uint8_t* cur, const uint8_t* raw, const uint8_t* prev, size_t n) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += BPP) {
        const __m128i b = load32(prev + i);
        const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(load32(raw + i), avg);
        store32(cur + i, a);
    }
}

// The Paeth predictor in 16-bit lanes (every lane 0..255). With d = a - c
// and e = b - c the three distances are |e| (to a), |d| (to b) and |d + e|
// (to c); a wins ties, then b. The rows are decoded as fast as the path from
// one a to the next (and, decoding several rows at once, from one b to the
// next), so that path is kept short: -d and -e are taken from the inputs
// directly (c - a, c - b) instead of negating d and e, so |d|, |e| and
// |d + e| (= max(d + e, -d - e)) start at once; a is chosen with and /
// andnot / or (the and-not half is ready early).
inline __m128i paethPredict16(__m128i a, __m128i b, __m128i c) {
    const __m128i e = _mm_sub_epi16(b, c), negE = _mm_sub_epi16(c, b);
    const __m128i d = _mm_sub_epi16(a, c), negD = _mm_sub_epi16(c, a);
    const __m128i pa = _mm_max_epi16(e, negE);
    const __m128i pb = _mm_max_epi16(d, negD);
    const __m128i pc = _mm_max_epi16(_mm_add_epi16(d, e), _mm_add_epi16(negD, negE));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i cNotB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(cNotB, c), _mm_andnot_si128(cNotB, b));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}

// One pixel's bytes in the low four 16-bit lanes (the rest zero).
inline __m128i pixel16(const uint8_t* p) { return _mm_unpacklo_epi8(load32(p), _mm_setzero_si128()); }

// Paeth, a pixel at a time. The sum x + pred is added per byte, which needs
// no mask: both have zero high bytes, so the lane's high byte stays zero and
// the low byte wraps as the filter's sum does.
template <int BPP>
void unfilterPaeth(uint8_t* cur, const uint8_t* raw, const uint8_t* prev, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;
    for (size_t i = 0; i < n; i += BPP) {
        const __m128i b = pixel16(prev + i);
        a = _mm_add_epi8(pixel16(raw + i), paethPredict16(a, b, c));
        c = b;
        store32(cur + i, _mm_packus_epi16(a, a));
    }
}

// One row: `prev` is the row above, unfiltered (all zero above the first).
inline void unfilterRow(Filter filter, uint8_t* cur, const uint8_t* raw, const uint8_t* prev, size_t n, int bpp) {
    switch (filter) {
    case Filter::None: std::memcpy(cur, raw, n); return;
    case Filter::Up: unfilterUp(cur, raw, prev, n); return;
    case Filter::Sub:
        if (bpp == 4) return unfilterSub4(cur, raw, n);
        if (bpp == 3) return unfilterSub3(cur, raw, n);
        break;
    case Filter::Average:
        if (bpp == 4) return unfilterAverage<4>(cur, raw, prev, n);
        if (bpp == 3) return unfilterAverage<3>(cur, raw, prev, n);
        break;
    case Filter::Paeth:
        if (bpp == 4) return unfilterPaeth<4>(cur, raw, prev, n);
        if (bpp == 3) return unfilterPaeth<3>(cur, raw, prev, n);
        break;
    }
    // One and two bytes a pixel (grey, grey + alpha, palette): byte at a time.
    const size_t step = size_t(bpp);
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= step ? cur[i - step] : 0, b = prev[i], c = i >= step ? prev[i - step] : 0;
        const int p = filter == Filter::Sub ? a : filter == Filter::Average ? (a + b) >> 1 : paeth(a, b, c);
        cur[i] = uint8_t(raw[i] + p);
    }
}

// Three bytes a pixel to four, alpha 255: `w` pixels. Per 64-bit half, two
// pixels: the first stays, the second moves up one byte.
inline void expandRgbRow(uint8_t* dst, const uint8_t* src, int w) {
    const __m128i keepFirst = _mm_set1_epi64x(0x0000000000FFFFFFll);
    const __m128i keepSecond = _mm_set1_epi64x(0x00FFFFFF00000000ll);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i s = load128(src + 3 * x);  // pixels x..x+3 in bytes 0..11
        const __m128i t = _mm_unpacklo_epi64(s, _mm_srli_si128(s, 6));
        const __m128i px = _mm_or_si128(_mm_and_si128(t, keepFirst), _mm_and_si128(_mm_slli_epi64(t, 8), keepSecond));
        store128(dst + 4 * x, _mm_or_si128(px, alpha));
    }
    for (; x < w; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = 255;
    }
}

// ---- encoding ----

// out = cur - prev, n bytes.
inline void filterUp(uint8_t* out, const uint8_t* cur, const uint8_t* prev, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) store128(out + i, _mm_sub_epi8(load128(cur + i), load128(prev + i)));
    for (; i < n; ++i) out[i] = uint8_t(cur[i] - prev[i]);
}

// Four bytes a pixel to three (alpha dropped), `w` pixels, 4 at a time: per
// 64-bit half the second pixel moves down one byte, then the upper half's six
// bytes go next to the lower half's. Writes up to 4 bytes past 3 * w.
inline __m128i packRgb4(__m128i px) {
    const __m128i keepFirst = _mm_set1_epi64x(0x0000000000FFFFFFll);
    const __m128i keepSecond = _mm_set1_epi64x(0x0000FFFFFF000000ll);
    const __m128i lowSix = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i halves = _mm_or_si128(_mm_and_si128(px, keepFirst), _mm_and_si128(_mm_srli_epi64(px, 8), keepSecond));
    return _mm_or_si128(_mm_and_si128(halves, lowSix), _mm_slli_si128(_mm_srli_si128(halves, 8), 6));
}

// An opaque RGBA row as RGB filtered with Up against the row above (null for
// the first row). Subtracting bytes and dropping bytes commute, so the
// difference is taken on the RGBA rows and then packed.
inline void packRgbUpRow(uint8_t* out, const uint8_t* cur, const uint8_t* prev, int w) {
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        __m128i px = load128(cur + 4 * x);
        if (prev) px = _mm_sub_epi8(px, load128(prev + 4 * x));
        store128(out + 3 * x, packRgb4(px));
    }
    for (; x < w; ++x)
        for (int k = 0; k < 3; ++k) out[3 * x + k] = uint8_t(cur[4 * x + k] - (prev ? prev[4 * x + k] : 0));
}

}  // namespace eng::codec::detail
