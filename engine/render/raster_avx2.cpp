// AVX2 forms of the picture samplers, eight destination pixels at a time.
//
// Only functions marked DS_AVX2 use AVX2 instructions (no file-wide target
// switch: the header inline functions this file uses must stay baseline
// code, as the linker may keep this file's copy of them).
//
// Bilinear here is the same exact integer sum as the SSE2 code: with
// wx, wy in 0..127 and the four taps t00 t01 (top) t10 t11 (bottom),
//   s = (t00 (128-wx)(128-wy) + t01 wx (128-wy) + t10 (128-wx) wy + t11 wx wy + 8192) >> 14,
// which the SSE2 code reaches as a vertical then a horizontal step; every
// product and partial sum is exact, so the order does not matter.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/render/detail/simd_paths.h"

#define DS_AVX2 __attribute__((target("avx2")))
#define DS_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

bool eng::cpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

namespace eng::raster::detail {

namespace {

constexpr int64_t kFracMask = (int64_t(1) << 25) - 1;

// Constants of the inner loops, read from memory. Written as set1, GCC
// rebuilds each one in the loop (three instructions) for want of registers.
struct alignas(32) Constants {
    int16_t w128[16], w255[16], w257[16];
    int32_t d127[8], d128[8], d8192[8], d128x2[8];
};
constexpr Constants kConst = {
    {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
    {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257},
    {127, 127, 127, 127, 127, 127, 127, 127},
    {128, 128, 128, 128, 128, 128, 128, 128},
    {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192},
    {128 | (128 << 16), 128 | (128 << 16), 128 | (128 << 16), 128 | (128 << 16), 128 | (128 << 16),
     128 | (128 << 16), 128 | (128 << 16), 128 | (128 << 16)},
};
// Seen through an opaque pointer, so that the compiler loads the constants
// (from memory operands) rather than rebuilding them.
inline const Constants* constants() {
    const Constants* p = &kConst;
    __asm__("" : "+r"(p));
    return p;
}
#define DS_CONST(name) _mm256_load_si256(reinterpret_cast<const __m256i*>(constants()->name))

// Per-row constants of the sampler.
struct RowConst {
    __m256i duLo, duHi, dvLo, dvHi;  // lane j: (j * step) split at bit 25 (low part, high part)
    __m256i factors;                 // (r, g, b, a) factors in each pixel's four 16-bit lanes
    __m256i stride, w, h, wm1, hm1;  // picture size for the checked taps
};

// Lane j of a group starting at fixed position P: (P + j * step) >> 25,
// exactly as the 64-bit form. P = hi * 2^25 + lo with 0 <= lo < 2^25, and
// likewise j * step, so the carry out of the low parts is 0 or 1.
DS_AVX2_INLINE __m256i lanePositions(int64_t P, __m256i jLo, __m256i jHi) {
    const __m256i lo = _mm256_add_epi32(_mm256_set1_epi32(int32_t(P & kFracMask)), jLo);
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(P >> 25)), jHi), _mm256_srli_epi32(lo, 25));
}

DS_AVX2 void splitSteps(int64_t step, __m256i& lo, __m256i& hi) {
    alignas(32) int32_t l[8], h[8];
    for (int j = 0; j < 8; ++j) {
        const int64_t v = step * j;
        l[j] = int32_t(v & kFracMask);
        h[j] = int32_t(v >> 25);
    }
    lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
    hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(h));
}

// Tap weights of eight samples: top pair (w00, w01) and bottom pair (w10, w11)
// as two 16-bit halves of each 32-bit lane.
DS_AVX2_INLINE void tapWeights(__m256i qu, __m256i qv, __m256i& wTop, __m256i& wBot) {
    const __m256i m127 = DS_CONST(d127);
    const __m256i wx = _mm256_and_si256(qu, m127), wy = _mm256_and_si256(qv, m127);
    const __m256i x = _mm256_or_si256(_mm256_sub_epi32(DS_CONST(d128), wx), _mm256_slli_epi32(wx, 16));
    const __m256i y1 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    const __m256i y0 = _mm256_sub_epi32(DS_CONST(d128x2), y1);
    wTop = _mm256_mullo_epi16(x, y0);
    wBot = _mm256_mullo_epi16(x, y1);
}

// Samples of four pixel pairs. Each 128-bit lane of a P register holds one
// pixel's taps (t00 t01 t10 t11, four bytes each); register p holds pixels
// p (low lane) and p + 4 (high lane). Result: (r, g, b, a) in 32-bit lanes.
DS_AVX2_INLINE __m256i sample(__m256i P, __m256i wTop, __m256i wBot) {
    const __m256i topPairs = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,
                                              0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i botPairs = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,
                                              8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(P, topPairs), wTop),
                                       _mm256_madd_epi16(_mm256_shuffle_epi8(P, botPairs), wBot));
    return _mm256_srai_epi32(_mm256_add_epi32(s, DS_CONST(d8192)), 14);
}

DS_AVX2_INLINE __m256i div255x16(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, DS_CONST(w128)), DS_CONST(w257));
}

DS_AVX2_INLINE __m256i alphaOf(__m256i px16) {
    const __m256i a = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                       6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(px16, a);
}

DS_AVX2_INLINE __m256i over16(__m256i s, __m256i d) {
    const __m256i inv = _mm256_sub_epi16(DS_CONST(w255), alphaOf(s));
    return _mm256_add_epi16(s, div255x16(_mm256_mullo_epi16(d, inv)));
}

DS_AVX2_INLINE __m256i modulate16(__m256i s, __m256i f) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, f), DS_CONST(w128)), 8);
}

// Coverage of pixels (0, 1 | 4, 5) and (2, 3 | 6, 7) of eight coverage bytes,
// each repeated over its pixel's four 16-bit lanes.
DS_AVX2_INLINE void coverage16(uint64_t m8, __m256i& lo, __m256i& hi) {
    const __m256i v = _mm256_set1_epi64x(int64_t(m8));
    lo = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,
                                                 4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1));
    hi = _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,
                                                 6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1));
}

// Eight samples (as four P registers of 32-bit lanes) to painted 16-bit
// pixels (0, 1 | 4, 5) and (2, 3 | 6, 7).
template <bool kMod, bool kClip>
DS_AVX2_INLINE void paint8(__m256i r04, __m256i r15, __m256i r26, __m256i r37, const RowConst& rc, uint64_t cov,
                           __m256i& lo, __m256i& hi) {
    lo = _mm256_packs_epi32(r04, r15);
    hi = _mm256_packs_epi32(r26, r37);
    if (kMod) {
        lo = modulate16(lo, rc.factors);
        hi = modulate16(hi, rc.factors);
    }
    if (kClip) {
        __m256i cLo, cHi;
        coverage16(cov, cLo, cHi);
        lo = div255x16(_mm256_mullo_epi16(lo, cLo));
        hi = div255x16(_mm256_mullo_epi16(hi, cHi));
    }
}

DS_AVX2_INLINE uint64_t load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

DS_AVX2_INLINE __m256i pairLanes(__m128i lo, __m128i hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Taps of one pixel whose four taps are inside: [t00 t01] at p, [t10 t11] a row below.
DS_AVX2_INLINE __m128i tapsAt(const uint8_t* p, ptrdiff_t stride) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(top), reinterpret_cast<const __m64*>(p + stride)));
}

DS_AVX2_INLINE void samples8(__m256i p04, __m256i p15, __m256i p26, __m256i p37, __m256i qu, __m256i qv,
                             __m256i& r04, __m256i& r15, __m256i& r26, __m256i& r37) {
    __m256i wTop, wBot;
    tapWeights(qu, qv, wTop, wBot);
    r04 = sample(p04, _mm256_shuffle_epi32(wTop, 0x00), _mm256_shuffle_epi32(wBot, 0x00));
    r15 = sample(p15, _mm256_shuffle_epi32(wTop, 0x55), _mm256_shuffle_epi32(wBot, 0x55));
    r26 = sample(p26, _mm256_shuffle_epi32(wTop, 0xAA), _mm256_shuffle_epi32(wBot, 0xAA));
    r37 = sample(p37, _mm256_shuffle_epi32(wTop, 0xFF), _mm256_shuffle_epi32(wBot, 0xFF));
}

// Per-lane rules for groups that are not plain vector groups. Lane j of the
// group (pixel j) is left as it is below `first` and from `count` on; of the
// others, those from `vecEnd` on follow the SSE2 code's scalar pixels
// (nothing written when the painted alpha is 0; channel sums wrap to 8 bits),
// the rest its vector groups (sums saturate).
struct LaneRules {
    int first, vecEnd, count;
};

DS_AVX2_INLINE __m256i overWithRules(__m256i sLo, __m256i sHi, __m256i dst, const LaneRules& lr) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i dLo = _mm256_unpacklo_epi8(dst, zero), dHi = _mm256_unpackhi_epi8(dst, zero);
    __m256i oLo = over16(sLo, dLo), oHi = over16(sHi, dHi);
    // Pixel index of each 16-bit lane of (0, 1 | 4, 5) and (2, 3 | 6, 7).
    const __m256i idxLo = _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5);
    const __m256i idxHi = _mm256_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i first = _mm256_set1_epi16(short(std::clamp(lr.first, 0, 8) - 1));
    const __m256i vecEnd = _mm256_set1_epi16(short(std::clamp(lr.vecEnd, 0, 8)));
    const __m256i count = _mm256_set1_epi16(short(std::clamp(lr.count, 0, 8)));
    const __m256i scalarLo = _mm256_cmpgt_epi16(idxLo, _mm256_sub_epi16(vecEnd, _mm256_set1_epi16(1)));
    const __m256i scalarHi = _mm256_cmpgt_epi16(idxHi, _mm256_sub_epi16(vecEnd, _mm256_set1_epi16(1)));
    const __m256i low8 = _mm256_set1_epi16(0xFF);
    oLo = _mm256_blendv_epi8(oLo, _mm256_and_si256(oLo, low8), scalarLo);
    oHi = _mm256_blendv_epi8(oHi, _mm256_and_si256(oHi, low8), scalarHi);
    const __m256i activeLo = _mm256_and_si256(_mm256_cmpgt_epi16(idxLo, first), _mm256_cmpgt_epi16(count, idxLo));
    const __m256i activeHi = _mm256_and_si256(_mm256_cmpgt_epi16(idxHi, first), _mm256_cmpgt_epi16(count, idxHi));
    const __m256i writeLo = _mm256_andnot_si256(_mm256_and_si256(scalarLo, _mm256_cmpeq_epi16(alphaOf(sLo), zero)), activeLo);
    const __m256i writeHi = _mm256_andnot_si256(_mm256_and_si256(scalarHi, _mm256_cmpeq_epi16(alphaOf(sHi), zero)), activeHi);
    oLo = _mm256_blendv_epi8(dLo, oLo, writeLo);
    oHi = _mm256_blendv_epi8(dHi, oHi, writeHi);
    return _mm256_packus_epi16(oLo, oHi);
}

// Weights from the low 32 bits of the positions: the 1/128 step is bits
// 25..31 of the 32.32 position, so (uint32_t)P >> 25 is the weight, and the
// low 32 bits step exactly in wrapping 32-bit arithmetic.
DS_AVX2_INLINE void weightsLo32(__m256i ulo, __m256i vlo, __m256i& wTop, __m256i& wBot) {
    const __m256i wx = _mm256_srli_epi32(ulo, 25), wy = _mm256_srli_epi32(vlo, 25);
    const __m256i x = _mm256_or_si256(_mm256_sub_epi32(DS_CONST(d128), wx), _mm256_slli_epi32(wx, 16));
    const __m256i y1 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    const __m256i y0 = _mm256_sub_epi32(DS_CONST(d128x2), y1);
    wTop = _mm256_mullo_epi16(x, y0);
    wBot = _mm256_mullo_epi16(x, y1);
}

// Eight pixels whose taps are all inside the picture, all painted as the
// SSE2 code's vector groups paint them. U, V: the first pixel's position;
// ulo, vlo: the low 32 bits of the eight positions. The tap addresses are
// found in scalar code, one pixel after the other: measured faster than
// finding them in vector lanes and extracting them.
template <bool kMod, bool kClip>
DS_AVX2_INLINE void innerGroup(uint8_t* d, const uint8_t* cl, __m256i ulo, __m256i vlo, const uint8_t* base,
                               ptrdiff_t stride, const RowConst& rc, int64_t U, int64_t V, int64_t DU, int64_t DV) {
    __m128i t[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        t[j] = tapsAt(base + (V >> 32) * stride + ((U >> 32) << 2), stride);
        U += DU;
        V += DV;
    }
    const __m256i p04 = pairLanes(t[0], t[4]), p15 = pairLanes(t[1], t[5]);
    const __m256i p26 = pairLanes(t[2], t[6]), p37 = pairLanes(t[3], t[7]);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(p04, p15), _mm256_or_si256(p26, p37));
    // Transparent texels (a sprite's surround) leave the target alone.
    if (_mm256_testz_si256(any, any)) return;
    __m256i wTop, wBot;
    weightsLo32(ulo, vlo, wTop, wBot);
    const __m256i r04 = sample(p04, _mm256_shuffle_epi32(wTop, 0x00), _mm256_shuffle_epi32(wBot, 0x00));
    const __m256i r15 = sample(p15, _mm256_shuffle_epi32(wTop, 0x55), _mm256_shuffle_epi32(wBot, 0x55));
    const __m256i r26 = sample(p26, _mm256_shuffle_epi32(wTop, 0xAA), _mm256_shuffle_epi32(wBot, 0xAA));
    const __m256i r37 = sample(p37, _mm256_shuffle_epi32(wTop, 0xFF), _mm256_shuffle_epi32(wBot, 0xFF));
    __m256i sLo, sHi;
    paint8<kMod, kClip>(r04, r15, r26, r37, rc, kClip ? load8(cl) : 0, sLo, sHi);
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i oLo = over16(sLo, _mm256_unpacklo_epi8(dst, zero));
    const __m256i oHi = over16(sHi, _mm256_unpackhi_epi8(dst, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(oLo, oHi));
}

// Eight pixels with all taps inside, under LaneRules. With kShort the group
// runs past the row (lanes from lr.count on): they are neither read nor
// written and sample pixel 0's taps.
template <bool kMod, bool kClip, bool kShort>
DS_AVX2_INLINE void innerGroupRules(uint8_t* d, const uint8_t* cl, int64_t U, int64_t V, int64_t DU, int64_t DV,
                                    const uint8_t* base, ptrdiff_t stride, const RowConst& rc, const LaneRules& lr) {
    __m128i t[8];
    int64_t u = U, v = V;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j, u += DU, v += DV)
        t[j] = (kShort && j >= lr.count) ? t[0] : tapsAt(base + (v >> 32) * stride + ((u >> 32) << 2), stride);
    const __m256i p04 = pairLanes(t[0], t[4]), p15 = pairLanes(t[1], t[5]);
    const __m256i p26 = pairLanes(t[2], t[6]), p37 = pairLanes(t[3], t[7]);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(p04, p15), _mm256_or_si256(p26, p37));
    if (_mm256_testz_si256(any, any)) return;
    __m256i r04, r15, r26, r37, sLo, sHi;
    samples8(p04, p15, p26, p37, lanePositions(U, rc.duLo, rc.duHi), lanePositions(V, rc.dvLo, rc.dvHi), r04, r15, r26,
             r37);
    uint64_t cov = 0;
    if (kClip) {
        if (kShort) std::memcpy(&cov, cl, size_t(lr.count));
        else cov = load8(cl);
    }
    paint8<kMod, kClip>(r04, r15, r26, r37, rc, cov, sLo, sHi);
    const __m256i inRow = _mm256_cmpgt_epi32(_mm256_set1_epi32(lr.count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i dst = kShort ? _mm256_maskload_epi32(reinterpret_cast<const int*>(d), inRow)
                               : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i out = overWithRules(sLo, sHi, dst, lr);
    if (kShort) _mm256_maskstore_epi32(reinterpret_cast<int*>(d), inRow, out);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
}

// Up to eight pixels (count n) whose taps may fall outside the picture: taps
// outside read as transparent; painted as the SSE2 code's scalar pixels.
template <bool kMod, bool kClip>
DS_AVX2_INLINE void checkedGroup(uint8_t* d, const uint8_t* cl, int n, int64_t U, int64_t V, const uint8_t* base,
                                 const RowConst& rc) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i inRow = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
    const __m256i qu = lanePositions(U, rc.duLo, rc.duHi), qv = lanePositions(V, rc.dvLo, rc.dvHi);
    const __m256i i0 = _mm256_srai_epi32(qu, 7), j0 = _mm256_srai_epi32(qv, 7);
    const __m256i m1 = _mm256_set1_epi32(-1), m2 = _mm256_set1_epi32(-2);
    const __m256i left = _mm256_and_si256(_mm256_cmpgt_epi32(i0, m1), _mm256_cmpgt_epi32(rc.w, i0));
    const __m256i right = _mm256_and_si256(_mm256_cmpgt_epi32(i0, m2), _mm256_cmpgt_epi32(rc.wm1, i0));
    const __m256i top = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(j0, m1), _mm256_cmpgt_epi32(rc.h, j0)), inRow);
    const __m256i bot = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(j0, m2), _mm256_cmpgt_epi32(rc.hm1, j0)), inRow);
    const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(j0, rc.stride), _mm256_slli_epi32(i0, 2));
    const __m256i offB = _mm256_add_epi32(off, rc.stride), four = _mm256_set1_epi32(4);
    const int* b = reinterpret_cast<const int*>(base);
    const __m256i zero = _mm256_setzero_si256();
    // Masked lanes read nothing, so taps outside the picture cost no access.
    const __m256i t00 = _mm256_mask_i32gather_epi32(zero, b, off, _mm256_and_si256(top, left), 1);
    const __m256i t01 = _mm256_mask_i32gather_epi32(zero, b, _mm256_add_epi32(off, four), _mm256_and_si256(top, right), 1);
    const __m256i t10 = _mm256_mask_i32gather_epi32(zero, b, offB, _mm256_and_si256(bot, left), 1);
    const __m256i t11 = _mm256_mask_i32gather_epi32(zero, b, _mm256_add_epi32(offB, four), _mm256_and_si256(bot, right), 1);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(t00, t01), _mm256_or_si256(t10, t11));
    if (_mm256_testz_si256(any, any)) return;
    const __m256i a = _mm256_unpacklo_epi32(t00, t01), c = _mm256_unpacklo_epi32(t10, t11);
    const __m256i e = _mm256_unpackhi_epi32(t00, t01), g = _mm256_unpackhi_epi32(t10, t11);
    __m256i r04, r15, r26, r37, sLo, sHi;
    samples8(_mm256_unpacklo_epi64(a, c), _mm256_unpackhi_epi64(a, c), _mm256_unpacklo_epi64(e, g),
             _mm256_unpackhi_epi64(e, g), qu, qv, r04, r15, r26, r37);
    uint64_t cov = 0;
    if (kClip) std::memcpy(&cov, cl, size_t(n));
    paint8<kMod, kClip>(r04, r15, r26, r37, rc, cov, sLo, sHi);
    const __m256i dst = n == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d))
                               : _mm256_maskload_epi32(reinterpret_cast<const int*>(d), inRow);
    const __m256i out = overWithRules(sLo, sHi, dst, LaneRules{0, 0, n});
    if (n == 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
    else _mm256_maskstore_epi32(reinterpret_cast<int*>(d), inRow, out);
}

DS_AVX2 void rowConstants(const QuadScan& q, ptrdiff_t stride, int w, int h, const Factors& f, RowConst& rc) {
    splitSteps(q.DU, rc.duLo, rc.duHi);
    splitSteps(q.DV, rc.dvLo, rc.dvHi);
    rc.factors = _mm256_setr_epi16(short(f.f[0]), short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]),
                                   short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]),
                                   short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]), short(f.f[2]),
                                   short(f.f[3]));
    rc.stride = _mm256_set1_epi32(int32_t(stride));
    rc.w = _mm256_set1_epi32(w);
    rc.h = _mm256_set1_epi32(h);
    rc.wm1 = _mm256_set1_epi32(w - 1);
    rc.hm1 = _mm256_set1_epi32(h - 1);
}

template <bool kMod, bool kClip>
DS_AVX2 void bilinearRow(uint8_t* d, const uint8_t* cl, const RowSpan& rs, const uint8_t* base, ptrdiff_t stride,
                         const RowConst& rc, bool edgesClear) {
    auto at = [&](int k) { return std::pair<int64_t, int64_t>(rs.U + k * rs.DU, rs.V + k * rs.DV); };
    const int clipStep = kClip ? 1 : 0;
    // Edge pixels: [0, innerBegin) and [innerEnd, n).
    if (!edgesClear) {
        for (int k = 0; k < rs.innerBegin; k += 8) {
            const auto [U, V] = at(k);
            checkedGroup<kMod, kClip>(d + 4 * k, cl + clipStep * k, std::min(8, rs.innerBegin - k), U, V, base, rc);
        }
        for (int k = rs.innerEnd; k < rs.n; k += 8) {
            const auto [U, V] = at(k);
            checkedGroup<kMod, kClip>(d + 4 * k, cl + clipStep * k, std::min(8, rs.n - k), U, V, base, rc);
        }
    }
    // Inner pixels. The SSE2 span paints [innerBegin, innerBegin + 4m) in
    // vector groups and the rest pixel by pixel; each pixel here follows the
    // same rules.
    const int begin = rs.innerBegin, end = rs.innerEnd;
    if (begin >= end) return;
    const int vecEnd = begin + ((end - begin) & ~3);
    int k = begin;
    if (k + 8 <= vecEnd) {
        auto [U, V] = at(k);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        auto low32 = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
        __m256i ulo = _mm256_add_epi32(_mm256_set1_epi32(low32(U)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(low32(rs.DU))));
        __m256i vlo = _mm256_add_epi32(_mm256_set1_epi32(low32(V)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(low32(rs.DV))));
        const __m256i su = _mm256_set1_epi32(low32(8 * rs.DU)), sv = _mm256_set1_epi32(low32(8 * rs.DV));
        for (; k + 8 <= vecEnd; k += 8, U += 8 * rs.DU, V += 8 * rs.DV) {
            innerGroup<kMod, kClip>(d + 4 * k, cl + clipStep * k, ulo, vlo, base, stride, rc, U, V, rs.DU, rs.DV);
            ulo = _mm256_add_epi32(ulo, su);
            vlo = _mm256_add_epi32(vlo, sv);
        }
    }
    if (k == end) return;
    if (end - begin >= 8) {
        // The last eight pixels of the span; those before k are done.
        const int e = end - 8;
        const auto [U, V] = at(e);
        innerGroupRules<kMod, kClip, false>(d + 4 * e, cl + clipStep * e, U, V, rs.DU, rs.DV, base, stride, rc,
                                            LaneRules{k - e, vecEnd - e, 8});
    } else {
        const auto [U, V] = at(k);
        innerGroupRules<kMod, kClip, true>(d + 4 * k, cl + clipStep * k, U, V, rs.DU, rs.DV, base, stride, rc,
                                           LaneRules{0, vecEnd - k, end - k});
    }
}

template <bool kMod, bool kClip>
DS_AVX2 void drawRows(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w,
                      int h, const Factors& f, bool edgesClear) {
    RowConst rc;
    rowConstants(q, stride, w, h, f, rc);
    for (int y = q.y0; y < q.y1; ++y) {
        RowSpan rs;
        if (!rowSpan(q, y, rs)) continue;
        uint8_t* d = dst.row(y) + size_t(rs.x) * 4;
        const uint8_t* cl = kClip ? clipRow(clip, y, rs.x) : nullptr;
        bilinearRow<kMod, kClip>(d, cl, rs, base, stride, rc, edgesClear);
    }
}

}  // namespace

void drawRowsAvx2(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w, int h,
                  const Factors& f, bool edgesClear) {
    // Texels are gathered with 32-bit offsets from base.
    if ((int64_t(h) + 1) * stride >= (int64_t(1) << 31)) {
        drawRowsSse2(dst, clip, q, base, stride, w, h, f, edgesClear);
        return;
    }
    if (!f.identity()) {
        if (clip) drawRows<true, true>(dst, clip, q, base, stride, w, h, f, edgesClear);
        else drawRows<true, false>(dst, clip, q, base, stride, w, h, f, edgesClear);
    } else {
        if (clip) drawRows<false, true>(dst, clip, q, base, stride, w, h, f, edgesClear);
        else drawRows<false, false>(dst, clip, q, base, stride, w, h, f, edgesClear);
    }
}

namespace {

// paintRow's vector groups, eight pixels at a time; the pixels paintRow
// leaves to its scalar tail (n % 4) go there here too.
template <bool kMod, bool kClip>
DS_AVX2 void paintRow8(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip) {
    const __m256i fv = _mm256_setr_epi16(short(f.f[0]), short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]),
                                         short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]),
                                         short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]), short(f.f[2]),
                                         short(f.f[3]));
    const __m256i zero = _mm256_setzero_si256();
    const int vecEnd = n & ~3;
    int i = 0;
    for (; i + 8 <= vecEnd; i += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        // A sprite's transparent surround leaves the target as it is.
        if (_mm256_testz_si256(src, src)) continue;
        __m256i lo = _mm256_unpacklo_epi8(src, zero), hi = _mm256_unpackhi_epi8(src, zero);
        if (kMod) {
            lo = modulate16(lo, fv);
            hi = modulate16(hi, fv);
        }
        if (kClip) {
            __m256i cLo, cHi;
            coverage16(load8(clip + i), cLo, cHi);
            lo = div255x16(_mm256_mullo_epi16(lo, cLo));
            hi = div255x16(_mm256_mullo_epi16(hi, cHi));
        }
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        const __m256i oLo = over16(lo, _mm256_unpacklo_epi8(dst, zero));
        const __m256i oHi = over16(hi, _mm256_unpackhi_epi8(dst, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_packus_epi16(oLo, oHi));
    }
    // At most one group of four left for the vector rules, then the tail.
    paintRow(d + 4 * i, s + 4 * i, n - i, f, kClip ? clip + i : nullptr);
}

// ---- the axis-aligned (scaled) picture path ----

// The vertical pass, four texels (one 16-byte load of each row) at a time;
// the SSE2 pass does the rest. Same products as there: exact in 16 bits.
DS_AVX2 void blendRows4(int16_t* vt, const uint8_t* top, const uint8_t* bot, int i0, int i1, int wy) {
    const __m256i w = _mm256_set1_epi16(short(wy));
    int i = i0;
    for (; i + 4 <= i1; i += 4) {
        const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bot + 4 * i)));
        const __m256i v = _mm256_add_epi16(_mm256_slli_epi16(t, 7), _mm256_mullo_epi16(_mm256_sub_epi16(b, t), w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(vt + 4 * (i - i0)), v);
    }
    if (i < i1) blendRowsSse2(vt + 4 * (i - i0), top, bot, i, i1, wy);
}

// Horizontal step of pixels k (low lane) and k + 4 (high lane): the two
// blended texels at col[], weighted by the (128 - wx, wx) pairs in w, rounded
// as the SSE2 code does: (a (128 - wx) + b wx + 8192) >> 14, one pixel's
// (r, g, b, a) in 32-bit lanes.
DS_AVX2_INLINE __m256i horizontal2(const int16_t* vt, const int32_t* col, int k, __m256i w) {
    const __m256i v = pairLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vt + col[k])),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(vt + col[k + 4])));
    const __m256i pairs = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, w), DS_CONST(d8192)), 14);
}

// Lane j of w8 in the low half, lane j + 4 in the high half.
template <int J>
DS_AVX2_INLINE __m256i pairOf(__m256i w8) {
    return _mm256_permutevar8x32_epi32(w8, _mm256_setr_epi32(J, J, J, J, J + 4, J + 4, J + 4, J + 4));
}

// Groups of eight pixels: each is the SSE2 code's two groups of four (the
// same sums, saturating alike; a group that paints nothing changes nothing
// either way); what is left goes to the SSE2 span, which starts it as a
// group of four just as it would have.
template <bool kMod, bool kClip>
DS_AVX2 void axisSpan8(uint8_t* d, const uint8_t* cl, int n, const int16_t* vt, const int32_t* col,
                       const uint8_t* wxs, const Factors& f) {
    RowConst rc;
    rc.factors = _mm256_setr_epi16(short(f.f[0]), short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]),
                                   short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]),
                                   short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]), short(f.f[2]),
                                   short(f.f[3]));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // The eight weights as (128 - wx, wx) pairs, then each pair of pixels' own.
        const __m256i wx = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(wxs + i)));
        const __m256i w8 = _mm256_or_si256(_mm256_sub_epi32(DS_CONST(d128), wx), _mm256_slli_epi32(wx, 16));
        const __m256i r04 = horizontal2(vt, col, i, pairOf<0>(w8)), r15 = horizontal2(vt, col, i + 1, pairOf<1>(w8));
        const __m256i r26 = horizontal2(vt, col, i + 2, pairOf<2>(w8)), r37 = horizontal2(vt, col, i + 3, pairOf<3>(w8));
        __m256i lo, hi;
        paint8<kMod, kClip>(r04, r15, r26, r37, rc, kClip ? load8(cl + i) : 0, lo, hi);
        const __m256i any = _mm256_or_si256(lo, hi);
        if (_mm256_testz_si256(any, any)) continue;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        const __m256i oLo = over16(lo, _mm256_unpacklo_epi8(dst, zero));
        const __m256i oHi = over16(hi, _mm256_unpackhi_epi8(dst, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), _mm256_packus_epi16(oLo, oHi));
    }
    if (i < n) axisSpanSse2(d + 4 * i, kClip ? cl + i : nullptr, n - i, vt, col + i, wxs + i, f);
}

// Plain source-over, the SSE2 overRow's blocks of sixteen pixels in two
// loads: a block whose alphas are all 0 is skipped, all 255 copied, any other
// blended; the rest goes to the SSE2 row from where the blocks end, as it
// would have gone there. (Skipping and copying give the bytes the blend gives.)
DS_AVX2_INLINE void blendOver8(uint8_t* d, __m256i src) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i lo = over16(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero));
    const __m256i hi = over16(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
}

DS_AVX2 void overRow16(uint8_t* d, const uint8_t* s, int n) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(char(0xFF));
    // The alpha byte of each of the eight pixels in a register: every fourth bit of the byte mask.
    constexpr uint32_t kAlphas = 0x88888888u;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i + 32));
        const __m256i any = _mm256_or_si256(s0, s1), all = _mm256_and_si256(s0, s1);
        if ((uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero))) & kAlphas) == kAlphas) continue;
        if ((uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, ones))) & kAlphas) == kAlphas) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), s0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 32), s1);
            continue;
        }
        blendOver8(d + 4 * i, s0);
        blendOver8(d + 4 * i + 32, s1);
    }
    if (i < n) overRow(d + 4 * i, s + 4 * i, n - i);
}

}  // namespace

void blendRowsAvx2(int16_t* vt, const uint8_t* top, const uint8_t* bot, int i0, int i1, int wy) {
    blendRows4(vt, top, bot, i0, i1, wy);
}

void axisSpanAvx2(uint8_t* d, const uint8_t* clip, int n, const int16_t* vt, const int32_t* col, const uint8_t* wxs,
                  const Factors& f) {
    if (!f.identity()) (clip ? axisSpan8<true, true> : axisSpan8<true, false>)(d, clip, n, vt, col, wxs, f);
    else (clip ? axisSpan8<false, true> : axisSpan8<false, false>)(d, clip, n, vt, col, wxs, f);
}

void paintRowAvx2(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip) {
    if (f.identity() && !clip) {
        overRow16(d, s, n);
        return;
    }
    if (!f.identity()) {
        if (clip) paintRow8<true, true>(d, s, n, f, clip);
        else paintRow8<true, false>(d, s, n, f, clip);
    } else {
        paintRow8<false, true>(d, s, n, f, clip);
    }
}

}  // namespace eng::raster::detail
