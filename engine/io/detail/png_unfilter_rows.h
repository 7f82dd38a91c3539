#pragma once
// A picture's rows unfiltered in order, Paeth rows of RGB and RGBA pictures
// several at a time. Private to engine/io.
//
// A Paeth row is serial: each pixel needs the one decoded just before it, so
// one row keeps only a pixel's worth of lanes busy, and the time is that of
// the path from one pixel to the next. Consecutive Paeth rows go through the
// vectors as a wavefront: each row runs one pixel behind the row above it, so
// at each step a row's a is its own last result, its b the last result of
// the row above and its c the b of the step before, while the first row
// takes b and c from the finished row above the wave. Two rows share one
// vector (16-bit lanes); up to three pairs run side by side, so three such
// paths overlap. Up rows between two Paeth rows (at most kMaxUpGap) are no
// obstacle: the lower row's b is then the upper row's result plus the byte
// sum of those rows' filtered bytes at that pixel, and the Up rows
// themselves are unfiltered afterwards, from the row above them.
// Every byte is the one the row-at-a-time routines give.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/io/detail/png_filters.h"
#include "engine/io/detail/png_format.h"
#include "engine/render/sse2.h"

namespace eng::codec::detail {

inline constexpr int kMaxUpGap = 3;
// Paeth rows unfiltered together at most.
inline constexpr int kMaxWaveRows = 6;
// Row buffers unfilterRows needs: the row above and the rows of a wave with
// the Up rows between them; then the Up rows' byte sums and a row of zeros.
inline constexpr size_t kUnfilterSlots = 1 + kMaxWaveRows + (kMaxWaveRows - 1) * kMaxUpGap;
static_assert(kUnfilterSlots % 2 == 0, "rows one at a time take turns in slots 2k and 2k + 1");
inline constexpr size_t unfilterScratchBytes(size_t n) { return (kUnfilterSlots + kMaxWaveRows) * (n + kRowPadding); }

// The Paeth predictor of a wave, per instruction set. The SSE2 form runs in
// every build; in the x86 build processors with AVX2 take one with absolute
// values and blends (their 128-bit forms), a third fewer instructions, which
// is what the wave's time goes by (png_unfilter_avx2.cpp, the only place
// that form is compiled). Both pick the same of a, b, c.
template <bool Avx2>
struct PaethPredictor {
    static __m128i predict(__m128i a, __m128i b, __m128i c) { return paethPredict16(a, b, c); }
};
#if DS_SIMD_AVX2
// For tests: the AVX2 form, called. (A function's target is taken from its
// first declaration, so the declarations say it too.)
__attribute__((target("avx2"))) __m128i paethPredictAvx2(__m128i a, __m128i b, __m128i c);
#endif

// 2 * NP Paeth rows of n bytes at once: row k unfiltered from raw[k] into
// cur[k], under prev for k = 0, else under cur[k - 1] plus gap[k - 1] (the
// byte sum of the Up rows between; with Gap false there are none). Rows
// 2j and 2j + 1 share one vector, the lower one pixel behind; each such pair
// runs two pixels behind the pair before it and takes its upper row's b from
// that pair's vector of the step before. Pairs alternate which half holds
// the upper row, so every move between vectors is one unpack of 64-bit
// halves: pair 0 has its upper row in the low half.
//
// The functions that run a wave flatten it into one loop (everything
// inlined, in their instruction set), so that the vectors stay in registers:
// a wave's state kept in memory puts a store and a load on the path from
// step to step.
template <int BPP, int NP, bool Gap, bool Avx2>
class PaethWave {
public:
    PaethWave(uint8_t* const* cur, const uint8_t* const* raw, const uint8_t* prev,
                             const uint8_t* const* gap, size_t n)
        : prev_(prev), w_(n / BPP) {
        for (int k = 0; k < 2 * NP; ++k) {
            cur_[k] = cur[k];
            raw_[k] = raw[k];
            gap_[k] = Gap && k + 1 < 2 * NP ? gap[k] : nullptr;
        }
    }

    void run() {
        constexpr size_t kLag = 2 * (NP - 1);  // steps the last pair runs behind the first
        size_t t = 0;
        // Until the last pair has started, and from where the first ends:
        // steps that see the rows' edges.
        for (; t <= kLag && t < w_ + kLag + 1; ++t) stepAll<true>(t);
        for (; t < w_; ++t) stepAll<false>(t);
        for (; t < w_ + kLag + 1; ++t) stepAll<true>(t);
    }

private:
    // The later pairs first: each reads its predecessor's previous step.
    template <bool Edges>
    void stepAll(size_t t) { stepEach<Edges>(t, std::make_index_sequence<NP>{}); }
    template <bool Edges, size_t... J>
    void stepEach(size_t t, std::index_sequence<J...>) { (stepPair<NP - 1 - J, Edges>(t), ...); }

    template <size_t J, bool Edges>
    void stepPair(size_t t) {
        if constexpr (Edges) {
            if (t < 2 * J || t - 2 * J > w_) return;
            const size_t s = t - 2 * J;
            if (s == 0) return step<J, true, false>(0);
            if (s == w_) return step<J, false, true>(s);
            return step<J, false, false>(s);
        } else {
            step<J, false, false>(t - 2 * J);
        }
    }

    // Pair J at step s: its upper row's pixel s and its lower row's pixel
    // s - 1 (neither at the edges: First the upper row's first pixel alone,
    // Last the lower row's last alone).
    template <size_t J, bool First, bool Last>
    void step(size_t s) {
        constexpr bool upperLow = J % 2 == 0;
        constexpr size_t up = 2 * J, low = 2 * J + 1;
        const __m128i zero = _mm_setzero_si128();
        const __m128i xu = Last ? zero : load32(raw_[up] + BPP * s);
        const __m128i xl = First ? zero : load32(raw_[low] + BPP * (s - 1));
        const __m128i x = _mm_unpacklo_epi8(upperLow ? _mm_unpacklo_epi32(xu, xl) : _mm_unpacklo_epi32(xl, xu), zero);
        // b: for the upper row the row above it, for the lower row the upper row's last result (each plus the gap).
        __m128i b;
        if constexpr (J == 0) b = _mm_unpacklo_epi64(pixel16(prev_ + BPP * s), above_[0]);
        else if constexpr (upperLow) b = _mm_unpacklo_epi64(above_[J - 1], above_[J]);
        else b = _mm_unpackhi_epi64(above_[J], above_[J - 1]);
        const __m128i pred = PaethPredictor<Avx2>::predict(r_[J], b, c_[J]);
        r_[J] = _mm_add_epi8(x, pred);
        if constexpr (Gap) {
            // What the rows below see: the result plus the Up rows' sums, off the path from step to step.
            const __m128i gu = Last ? zero : load32(gap_[up] + BPP * s);
            const __m128i gl = First || low >= 2 * NP - 1 ? zero : load32(gap_[low] + BPP * (s - 1));
            const __m128i g =
                _mm_unpacklo_epi8(upperLow ? _mm_unpacklo_epi32(gu, gl) : _mm_unpacklo_epi32(gl, gu), zero);
            above_[J] = _mm_add_epi8(_mm_add_epi8(x, g), pred);
        } else {
            above_[J] = r_[J];
        }
        c_[J] = b;
        const __m128i p = _mm_packus_epi16(r_[J], r_[J]);
        const __m128i pu = upperLow ? p : _mm_srli_si128(p, 4), pl = upperLow ? _mm_srli_si128(p, 4) : p;
        if constexpr (!Last) store32(cur_[up] + BPP * s, pu);
        if constexpr (!First) store32(cur_[low] + BPP * (s - 1), pl);
    }

    uint8_t* cur_[2 * NP];
    const uint8_t* raw_[2 * NP];
    const uint8_t* gap_[2 * NP];
    const uint8_t* prev_;
    size_t w_;
    __m128i r_[NP] = {}, above_[NP] = {}, c_[NP] = {};
};

template <int BPP, int NP>
__attribute__((flatten)) void unfilterPaethWave(uint8_t* const* cur, const uint8_t* const* raw, const uint8_t* prev,
                                                const uint8_t* const* gap, size_t n) {
    if (gap) PaethWave<BPP, NP, true, false>(cur, raw, prev, gap, n).run();
    else PaethWave<BPP, NP, false, false>(cur, raw, prev, nullptr, n).run();
}

#if DS_SIMD_AVX2
// The same in AVX2 (png_unfilter_avx2.cpp), for BPP 3 and 4, NP 1 .. kMaxWaveRows / 2.
template <int BPP, int NP>
__attribute__((target("avx2"))) void unfilterPaethWaveAvx2(uint8_t* const* cur, const uint8_t* const* raw, const uint8_t* prev,
                           const uint8_t* const* gap, size_t n);
#endif

// The wave of `pairs` pairs (1 .. kMaxWaveRows / 2), in AVX2 or SSE2.
template <int BPP, int NP = kMaxWaveRows / 2>
void unfilterPaethWaveOf(int pairs, bool avx2, uint8_t* const* cur, const uint8_t* const* raw, const uint8_t* prev,
                         const uint8_t* const* gap, size_t n) {
    if constexpr (NP > 1)
        if (pairs < NP) return unfilterPaethWaveOf<BPP, NP - 1>(pairs, avx2, cur, raw, prev, gap, n);
#if DS_SIMD_AVX2
    if (avx2) return unfilterPaethWaveAvx2<BPP, NP>(cur, raw, prev, gap, n);
#endif
    unfilterPaethWave<BPP, NP>(cur, raw, prev, gap, n);
}

// Unfilters the h rows of inflated picture data (each row its filter byte,
// then n bytes; at least kRowPadding readable bytes after the last) with
// bpp bytes a pixel, handing each row to row(y, bytes) in order of y (the
// bytes are valid while the call runs). `scratch` holds
// unfilterScratchBytes(n) bytes. False at the first row whose filter byte
// names no filter (the rows above it have been handed over). The waves use
// AVX2 where the build and the processor have it, unless `avx2` is false
// (for tests: the SSE2 form everywhere).
template <class RowFn>
bool unfilterRows(const uint8_t* raw, size_t n, int h, int bpp, uint8_t* scratch, RowFn&& row, bool avx2 = true) {
    avx2 = avx2 && cpuHasAvx2();
    const size_t stride = n + 1, slotBytes = n + kRowPadding;
    const auto filterOf = [&](int y) { return raw[stride * size_t(y)]; };
    const auto rawRow = [&](int y) { return raw + stride * size_t(y) + 1; };
    const auto slot = [&](size_t i) { return scratch + (i % kUnfilterSlots) * slotBytes; };
    uint8_t* const gapSums = scratch + kUnfilterSlots * slotBytes;
    uint8_t* const zeroRow = gapSums + (kMaxWaveRows - 1) * slotBytes;
    std::memset(zeroRow, 0, slotBytes);
    size_t above = 0;  // the slot of the row above
    std::memset(slot(above), 0, slotBytes);  // above the first row
    const bool waves = bpp == 3 || bpp == 4;
    constexpr uint8_t kUp = uint8_t(Filter::Up), kPaeth = uint8_t(Filter::Paeth);
    for (int y = 0; y < h;) {
        const uint8_t f = filterOf(y);
        if (f > 4) return false;
        // Paeth rows to unfilter together, an even number of them, with at
        // most kMaxUpGap Up rows between one and the next.
        int rows[kMaxWaveRows], m = 0;
        if (waves && f == kPaeth) {
            rows[m++] = y;
            while (m < kMaxWaveRows) {
                int k = rows[m - 1] + 1;
                while (k < h && k - rows[m - 1] - 1 < kMaxUpGap && filterOf(k) == kUp) ++k;
                if (k >= h || filterOf(k) != kPaeth) break;
                rows[m++] = k;
            }
            m &= ~1;
        }
        if (m < 2) {
            // Rows one at a time take turns in two slots, which stay in the cache.
            const size_t next = above ^ 1;
            uint8_t* cur = slot(next);
            unfilterRow(Filter(f), cur, rawRow(y), slot(above), n, bpp);
            row(y, static_cast<const uint8_t*>(cur));
            above = next;
            ++y;
            continue;
        }
        // Rows y .. end - 1 go into the slots after `above`, in order.
        const int end = rows[m - 1] + 1;
        uint8_t* cur[kMaxWaveRows];
        const uint8_t* rawRows[kMaxWaveRows];
        const uint8_t* gaps[kMaxWaveRows - 1];
        bool anyGap = false;
        for (int i = 0; i < m; ++i) {
            cur[i] = slot(above + 1 + size_t(rows[i] - y));
            rawRows[i] = rawRow(rows[i]);
            if (i + 1 == m) break;
            gaps[i] = zeroRow;
            if (rows[i + 1] > rows[i] + 1) {
                uint8_t* sum = gapSums + size_t(i) * slotBytes;
                std::memcpy(sum, rawRow(rows[i] + 1), n);
                for (int k = rows[i] + 2; k < rows[i + 1]; ++k) unfilterUp(sum, rawRow(k), sum, n);
                gaps[i] = sum;
                anyGap = true;
            }
        }
        const uint8_t* const* gap = anyGap ? gaps : nullptr;
        if (bpp == 4) unfilterPaethWaveOf<4>(m / 2, avx2, cur, rawRows, slot(above), gap, n);
        else unfilterPaethWaveOf<3>(m / 2, avx2, cur, rawRows, slot(above), gap, n);
        for (int k = y; k < end; ++k) {
            uint8_t* out = slot(above + 1 + size_t(k - y));
            // The Up rows between, from the row above them.
            if (filterOf(k) == kUp) unfilterUp(out, rawRow(k), slot(above + size_t(k - y)), n);
            row(k, static_cast<const uint8_t*>(out));
        }
        above = (above + size_t(end - y)) % kUnfilterSlots;
        y = end;
    }
    return true;
}

}  // namespace eng::codec::detail
