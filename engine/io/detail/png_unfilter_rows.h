#pragma once
// A picture's rows unfiltered in order, Paeth rows two at a time. Private to
// engine/io.
//
// A Paeth row is serial: each pixel needs the one decoded just before it, so
// one row keeps only a pixel's worth of lanes busy. Two Paeth rows go through
// one vector as a wavefront: the lower row runs one pixel behind the upper,
// so at each step the lower row's a is its own last result, its b the upper
// row's last result and its c the b of the step before, while the upper row
// takes b and c from the finished row above it. Up rows between the two (at
// most kMaxUpGap) are no obstacle: the lower row's b is then the upper row's
// result plus the byte sum of those rows' filtered bytes at that pixel, and
// the Up rows themselves are unfiltered afterwards, from the upper row.
// Every byte is the one the row-at-a-time routines give.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/io/detail/png_filters.h"
#include "engine/io/detail/png_format.h"
#include "engine/render/sse2.h"

namespace eng::codec::detail {

inline constexpr int kMaxUpGap = 3;
// Row buffers unfilterRows needs: the row above, the rows of a pair and the
// Up rows between them, and the Up rows' byte sum.
inline constexpr size_t kUnfilterSlots = 1 + 2 + kMaxUpGap;
inline constexpr size_t unfilterScratchBytes(size_t n) { return (kUnfilterSlots + 1) * (n + kRowPadding); }

// Two Paeth rows of n bytes: cur0 from raw0 under prev, cur1 from raw1 under
// cur0, or, with `gap`, under cur0 + gap (the Up rows between). Lanes 0-3
// hold the upper row at pixel t, lanes 4-7 the lower row at pixel t - 1.
template <int BPP, bool Gap>
void unfilterPaethPair(uint8_t* cur0, uint8_t* cur1, const uint8_t* raw0, const uint8_t* raw1, const uint8_t* prev,
                       const uint8_t* gap, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    const size_t w = n / BPP;
    // The upper row's first pixel; the lower row's lanes see zeros (outside the picture).
    __m128i b = pixel16(prev), c = b;
    const __m128i x0 = pixel16(raw0), pred0 = paethPredict16(zero, b, zero);
    __m128i r = _mm_add_epi8(x0, pred0);
    // What the lower row sees above it: the upper row's result, plus the gap.
    __m128i above = Gap ? _mm_add_epi8(_mm_add_epi8(x0, pixel16(gap)), pred0) : r;
    store32(cur0, _mm_packus_epi16(r, r));
    for (size_t t = 1; t < w; ++t) {
        const __m128i x = _mm_unpacklo_epi8(_mm_unpacklo_epi32(load32(raw0 + BPP * t), load32(raw1 + BPP * (t - 1))), zero);
        b = _mm_unpacklo_epi64(pixel16(prev + BPP * t), above);
        const __m128i pred = paethPredict16(r, b, c);
        r = _mm_add_epi8(x, pred);
        // The gap sum joins x off the path from one step to the next.
        above = Gap ? _mm_add_epi8(_mm_add_epi8(x, pixel16(gap + BPP * t)), pred) : r;
        c = b;
        const __m128i p = _mm_packus_epi16(r, r);
        store32(cur0 + BPP * t, p);
        store32(cur1 + BPP * (t - 1), _mm_srli_si128(p, 4));
    }
    // The lower row's last pixel.
    const __m128i x = _mm_unpacklo_epi64(zero, pixel16(raw1 + BPP * (w - 1)));
    b = _mm_unpacklo_epi64(zero, above);
    r = _mm_add_epi8(x, paethPredict16(r, b, c));
    store32(cur1 + BPP * (w - 1), _mm_srli_si128(_mm_packus_epi16(r, r), 4));
}

template <int BPP>
void unfilterPaethPair(uint8_t* cur0, uint8_t* cur1, const uint8_t* raw0, const uint8_t* raw1, const uint8_t* prev,
                       const uint8_t* gap, size_t n) {
    if (gap) unfilterPaethPair<BPP, true>(cur0, cur1, raw0, raw1, prev, gap, n);
    else unfilterPaethPair<BPP, false>(cur0, cur1, raw0, raw1, prev, nullptr, n);
}

// Unfilters the h rows of inflated picture data (each row its filter byte,
// then n bytes; at least kRowPadding readable bytes after the last) with
// bpp bytes a pixel, handing each row to row(y, bytes) in order of y (the
// bytes are valid while the call runs). `scratch` holds
// unfilterScratchBytes(n) bytes. False at the first row whose filter byte
// names no filter (the rows above it have been handed over).
template <class RowFn>
bool unfilterRows(const uint8_t* raw, size_t n, int h, int bpp, uint8_t* scratch, RowFn&& row) {
    const size_t stride = n + 1, slotBytes = n + kRowPadding;
    const auto filterOf = [&](int y) { return raw[stride * size_t(y)]; };
    const auto rawRow = [&](int y) { return raw + stride * size_t(y) + 1; };
    const auto slot = [&](size_t i) { return scratch + (i % kUnfilterSlots) * slotBytes; };
    uint8_t* gapSum = scratch + kUnfilterSlots * slotBytes;
    size_t above = 0;  // the slot of the row above
    std::memset(slot(above), 0, slotBytes);  // above the first row
    const bool pairs = bpp == 3 || bpp == 4;
    for (int y = 0; y < h;) {
        const uint8_t f = filterOf(y);
        if (f > 4) return false;
        int lower = -1;  // the Paeth row paired with row y
        if (pairs && f == uint8_t(Filter::Paeth)) {
            int j = y + 1;
            while (j < h && j - y - 1 < kMaxUpGap && filterOf(j) == uint8_t(Filter::Up)) ++j;
            if (j < h && filterOf(j) == uint8_t(Filter::Paeth)) lower = j;
        }
        if (lower < 0) {
            uint8_t* cur = slot(above + 1);
            unfilterRow(Filter(f), cur, rawRow(y), slot(above), n, bpp);
            row(y, static_cast<const uint8_t*>(cur));
            above += 1;
            ++y;
            continue;
        }
        const int ups = lower - y - 1;
        uint8_t* upper = slot(above + 1);
        uint8_t* last = slot(above + 2 + size_t(ups));
        if (ups > 0) {
            std::memcpy(gapSum, rawRow(y + 1), n);
            for (int k = y + 2; k < lower; ++k) unfilterUp(gapSum, rawRow(k), gapSum, n);
        }
        if (bpp == 4) unfilterPaethPair<4>(upper, last, rawRow(y), rawRow(lower), slot(above), ups ? gapSum : nullptr, n);
        else unfilterPaethPair<3>(upper, last, rawRow(y), rawRow(lower), slot(above), ups ? gapSum : nullptr, n);
        row(y, static_cast<const uint8_t*>(upper));
        for (int k = 1; k <= ups; ++k) {
            uint8_t* cur = slot(above + 1 + size_t(k));
            unfilterUp(cur, rawRow(y + k), slot(above + size_t(k)), n);
            row(y + k, static_cast<const uint8_t*>(cur));
        }
        row(lower, static_cast<const uint8_t*>(last));
        above += size_t(ups) + 2;
        y = lower + 1;
    }
    return true;
}

}  // namespace eng::codec::detail
