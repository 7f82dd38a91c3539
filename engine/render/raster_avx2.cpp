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
#include <atomic>

#include "engine/render/simd_paths.h"

#ifdef EXP_COUNT
extern "C" long gCnt[8];
#endif
#define DS_AVX2 __attribute__((target("avx2")))
#define DS_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace eng::raster::detail {

namespace {

int detectPath() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? int(SimdPath::Avx2) : int(SimdPath::Sse2);
}

std::atomic<int> gPath{-1};

}  // namespace

bool cpuHasAvx2() {
    static const bool has = detectPath() == int(SimdPath::Avx2);
    return has;
}

SimdPath simdPath() {
    int p = gPath.load(std::memory_order_relaxed);
    if (p < 0) {
        p = cpuHasAvx2() ? int(SimdPath::Avx2) : int(SimdPath::Sse2);
        gPath.store(p, std::memory_order_relaxed);
    }
    return SimdPath(p);
}

bool setSimdPath(SimdPath path) {
    if (path == SimdPath::Avx2 && !cpuHasAvx2()) return false;
    gPath.store(int(path), std::memory_order_relaxed);
    return true;
}

namespace {

constexpr int64_t kFracMask = (int64_t(1) << 25) - 1;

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
    const __m256i m127 = _mm256_set1_epi32(127);
    const __m256i wx = _mm256_and_si256(qu, m127), wy = _mm256_and_si256(qv, m127);
    const __m256i x = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(128), wx), _mm256_slli_epi32(wx, 16));
    const __m256i y1 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    const __m256i y0 = _mm256_sub_epi32(_mm256_set1_epi32(128 | (128 << 16)), y1);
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
    return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(8192)), 14);
}

DS_AVX2_INLINE __m256i div255x16(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

DS_AVX2_INLINE __m256i alphaOf(__m256i px16) {
    const __m256i a = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                       6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(px16, a);
}

DS_AVX2_INLINE __m256i over16(__m256i s, __m256i d) {
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), alphaOf(s));
    return _mm256_add_epi16(s, div255x16(_mm256_mullo_epi16(d, inv)));
}

DS_AVX2_INLINE __m256i modulate16(__m256i s, __m256i f) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, f), _mm256_set1_epi16(128)), 8);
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

// Eight pixels whose taps are all inside the picture and which all take the
// vector rounding of the SSE2 span (its groups of four).
template <bool kMod, bool kClip>
DS_AVX2_INLINE void innerGroup(uint8_t* d, const uint8_t* cl, int64_t U, int64_t V, const uint8_t* base,
                               ptrdiff_t stride, const RowConst& rc, int64_t DU = 0, int64_t DV = 0) {
#ifdef EXP_NOINNER
    return;
#endif
    const __m256i qu = lanePositions(U, rc.duLo, rc.duHi), qv = lanePositions(V, rc.dvLo, rc.dvHi);
#if defined(EXP_GATHER)
    const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(qv, 7), rc.stride),
                                         _mm256_slli_epi32(_mm256_srai_epi32(qu, 7), 2));
    const __m256i perm = _mm256_permute4x64_epi64(off, 0xD8);
    const __m128i iLo = _mm256_castsi256_si128(perm), iHi = _mm256_extracti128_si256(perm, 1);
    const long long* bt = reinterpret_cast<const long long*>(base);
    const long long* bb = reinterpret_cast<const long long*>(base + stride);
    const __m256i tLo = _mm256_i32gather_epi64(bt, iLo, 1), bLo = _mm256_i32gather_epi64(bb, iLo, 1);
    const __m256i tHi = _mm256_i32gather_epi64(bt, iHi, 1), bHi = _mm256_i32gather_epi64(bb, iHi, 1);
    const __m256i p04 = _mm256_unpacklo_epi64(tLo, bLo), p15 = _mm256_unpackhi_epi64(tLo, bLo);
    const __m256i p26 = _mm256_unpacklo_epi64(tHi, bHi), p37 = _mm256_unpackhi_epi64(tHi, bHi);
#elif defined(EXP_SCALAROFF)
    const uint8_t* px[8];
    for (int j = 0; j < 8; ++j) { const int64_t u = U + j * DU, v = V + j * DV; px[j] = base + (v >> 32) * stride + (u >> 32) * 4; }
    const __m256i p04 = pairLanes(tapsAt(px[0], stride), tapsAt(px[4], stride));
    const __m256i p15 = pairLanes(tapsAt(px[1], stride), tapsAt(px[5], stride));
    const __m256i p26 = pairLanes(tapsAt(px[2], stride), tapsAt(px[6], stride));
    const __m256i p37 = pairLanes(tapsAt(px[3], stride), tapsAt(px[7], stride));
#else
    const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(qv, 7), rc.stride),
                                         _mm256_slli_epi32(_mm256_srai_epi32(qu, 7), 2));
    alignas(32) int32_t o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
    const __m256i p04 = pairLanes(tapsAt(base + o[0], stride), tapsAt(base + o[4], stride));
    const __m256i p15 = pairLanes(tapsAt(base + o[1], stride), tapsAt(base + o[5], stride));
    const __m256i p26 = pairLanes(tapsAt(base + o[2], stride), tapsAt(base + o[6], stride));
    const __m256i p37 = pairLanes(tapsAt(base + o[3], stride), tapsAt(base + o[7], stride));
#endif
    // Transparent texels (a sprite's surround) leave the target alone.
    const __m256i any = _mm256_or_si256(_mm256_or_si256(p04, p15), _mm256_or_si256(p26, p37));
#ifndef EXP_NOSKIP
    if (_mm256_testz_si256(any, any)) return;
#endif
    __m256i wTop, wBot;
    tapWeights(qu, qv, wTop, wBot);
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
#ifdef EXP_NOSTORE
    { __m256i v = _mm256_packus_epi16(oLo, oHi); __asm__ volatile("" :: "x"(v)); }
#else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(oLo, oHi));
#endif
}

// Two groups of eight at once, stage by stage, so that the second group's
// loads start while the first one's arithmetic waits on its own.
template <bool kMod, bool kClip>
DS_AVX2_INLINE void innerGroups2(uint8_t* d, const uint8_t* cl, int64_t U, int64_t V, const uint8_t* base,
                                 ptrdiff_t stride, const RowConst& rc, int64_t DU8, int64_t DV8) {
    __m256i qu[2], qv[2], p04[2], p15[2], p26[2], p37[2];
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
        qu[g] = lanePositions(U + g * DU8, rc.duLo, rc.duHi);
        qv[g] = lanePositions(V + g * DV8, rc.dvLo, rc.dvHi);
    }
    alignas(32) int32_t o[2][8];
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
        const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(qv[g], 7), rc.stride),
                                             _mm256_slli_epi32(_mm256_srai_epi32(qu[g], 7), 2));
        _mm256_store_si256(reinterpret_cast<__m256i*>(o[g]), off);
    }
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
        p04[g] = pairLanes(tapsAt(base + o[g][0], stride), tapsAt(base + o[g][4], stride));
        p15[g] = pairLanes(tapsAt(base + o[g][1], stride), tapsAt(base + o[g][5], stride));
        p26[g] = pairLanes(tapsAt(base + o[g][2], stride), tapsAt(base + o[g][6], stride));
        p37[g] = pairLanes(tapsAt(base + o[g][3], stride), tapsAt(base + o[g][7], stride));
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(p04[0], p15[0]), _mm256_or_si256(p26[0], p37[0])),
                                        _mm256_or_si256(_mm256_or_si256(p04[1], p15[1]), _mm256_or_si256(p26[1], p37[1])));
    if (_mm256_testz_si256(any, any)) return;
    __m256i sLo[2], sHi[2];
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
        __m256i wTop, wBot;
        tapWeights(qu[g], qv[g], wTop, wBot);
        const __m256i r04 = sample(p04[g], _mm256_shuffle_epi32(wTop, 0x00), _mm256_shuffle_epi32(wBot, 0x00));
        const __m256i r15 = sample(p15[g], _mm256_shuffle_epi32(wTop, 0x55), _mm256_shuffle_epi32(wBot, 0x55));
        const __m256i r26 = sample(p26[g], _mm256_shuffle_epi32(wTop, 0xAA), _mm256_shuffle_epi32(wBot, 0xAA));
        const __m256i r37 = sample(p37[g], _mm256_shuffle_epi32(wTop, 0xFF), _mm256_shuffle_epi32(wBot, 0xFF));
        paint8<kMod, kClip>(r04, r15, r26, r37, rc, kClip ? load8(cl + 8 * g) : 0, sLo[g], sHi[g]);
    }
    const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32 * g));
        const __m256i oLo = over16(sLo[g], _mm256_unpacklo_epi8(dst, zero));
        const __m256i oHi = over16(sHi[g], _mm256_unpackhi_epi8(dst, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * g), _mm256_packus_epi16(oLo, oHi));
    }
}

// Up to eight pixels (count n) whose taps may fall outside the picture (read
// as transparent), each painted as the SSE2 code paints it: lanes in
// [vecLo, vecHi) as its vector groups do, the others as its scalar pixels
// (nothing written when the painted alpha is 0; channel sums wrap to 8 bits).
template <bool kMod, bool kClip>
DS_AVX2_INLINE void checkedGroup(uint8_t* d, const uint8_t* cl, int n, int vecLo, int vecHi, int64_t U, int64_t V,
                                 const uint8_t* base, const RowConst& rc) {
#ifdef EXP_NOCHECKED
    return;
#endif
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i inSpan = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
    const __m256i qu = lanePositions(U, rc.duLo, rc.duHi), qv = lanePositions(V, rc.dvLo, rc.dvHi);
    const __m256i i0 = _mm256_srai_epi32(qu, 7), j0 = _mm256_srai_epi32(qv, 7);
    const __m256i m1 = _mm256_set1_epi32(-1), m2 = _mm256_set1_epi32(-2);
    const __m256i left = _mm256_and_si256(_mm256_cmpgt_epi32(i0, m1), _mm256_cmpgt_epi32(rc.w, i0));
    const __m256i right = _mm256_and_si256(_mm256_cmpgt_epi32(i0, m2), _mm256_cmpgt_epi32(rc.wm1, i0));
    const __m256i top = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(j0, m1), _mm256_cmpgt_epi32(rc.h, j0)), inSpan);
    const __m256i bot = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(j0, m2), _mm256_cmpgt_epi32(rc.hm1, j0)), inSpan);
    const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(j0, rc.stride), _mm256_slli_epi32(i0, 2));
    const __m256i offB = _mm256_add_epi32(off, rc.stride), four = _mm256_set1_epi32(4);
    const int* b = reinterpret_cast<const int*>(base);
    const __m256i zero = _mm256_setzero_si256();
    // Masked lanes read nothing, so taps outside the picture cost no access.
    const __m256i t00 = _mm256_mask_i32gather_epi32(zero, b, off, _mm256_and_si256(top, left), 1);
    const __m256i t01 = _mm256_mask_i32gather_epi32(zero, b, _mm256_add_epi32(off, four), _mm256_and_si256(top, right), 1);
    const __m256i t10 = _mm256_mask_i32gather_epi32(zero, b, offB, _mm256_and_si256(bot, left), 1);
    const __m256i t11 = _mm256_mask_i32gather_epi32(zero, b, _mm256_add_epi32(offB, four), _mm256_and_si256(bot, right), 1);
#ifdef EXP_COUNT
    { gCnt[0]++; gCnt[1] += n; if (n < 8) gCnt[2]++;
      const __m256i anyValid = _mm256_or_si256(_mm256_and_si256(top, _mm256_or_si256(left, right)), _mm256_and_si256(bot, _mm256_or_si256(left, right)));
      if (_mm256_testz_si256(anyValid, anyValid)) gCnt[3]++;
      gCnt[4] += __builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(anyValid))); }
#endif
    const __m256i any = _mm256_or_si256(_mm256_or_si256(t00, t01), _mm256_or_si256(t10, t11));
#ifdef EXP_COUNT
    { if (_mm256_testz_si256(any, any)) gCnt[5]++; }
#endif
    if (_mm256_testz_si256(any, any)) return;
    const __m256i a = _mm256_unpacklo_epi32(t00, t01), c = _mm256_unpacklo_epi32(t10, t11);
    const __m256i e = _mm256_unpackhi_epi32(t00, t01), g = _mm256_unpackhi_epi32(t10, t11);
    const __m256i p04 = _mm256_unpacklo_epi64(a, c), p15 = _mm256_unpackhi_epi64(a, c);
    const __m256i p26 = _mm256_unpacklo_epi64(e, g), p37 = _mm256_unpackhi_epi64(e, g);
    __m256i wTop, wBot;
    tapWeights(qu, qv, wTop, wBot);
    const __m256i r04 = sample(p04, _mm256_shuffle_epi32(wTop, 0x00), _mm256_shuffle_epi32(wBot, 0x00));
    const __m256i r15 = sample(p15, _mm256_shuffle_epi32(wTop, 0x55), _mm256_shuffle_epi32(wBot, 0x55));
    const __m256i r26 = sample(p26, _mm256_shuffle_epi32(wTop, 0xAA), _mm256_shuffle_epi32(wBot, 0xAA));
    const __m256i r37 = sample(p37, _mm256_shuffle_epi32(wTop, 0xFF), _mm256_shuffle_epi32(wBot, 0xFF));
    uint64_t cov = 0;
    if (kClip) std::memcpy(&cov, cl, size_t(n));
    __m256i sLo, sHi;
    paint8<kMod, kClip>(r04, r15, r26, r37, rc, cov, sLo, sHi);
    const __m256i dst = n == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d))
                               : _mm256_maskload_epi32(reinterpret_cast<const int*>(d), inSpan);
    const __m256i dLo = _mm256_unpacklo_epi8(dst, zero), dHi = _mm256_unpackhi_epi8(dst, zero);
    __m256i oLo = over16(sLo, dLo), oHi = over16(sHi, dHi);
    // Which lanes follow the scalar rules: 16-bit lanes of pixels (0, 1 | 4, 5) and (2, 3 | 6, 7).
    const __m256i idxLo = _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5);
    const __m256i idxHi = _mm256_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i vLo = _mm256_set1_epi16(short(std::clamp(vecLo, -1, 9) - 1)), vHi = _mm256_set1_epi16(short(std::clamp(vecHi, -1, 9)));
    const __m256i vecLanesLo = _mm256_and_si256(_mm256_cmpgt_epi16(idxLo, vLo), _mm256_cmpgt_epi16(vHi, idxLo));
    const __m256i vecLanesHi = _mm256_and_si256(_mm256_cmpgt_epi16(idxHi, vLo), _mm256_cmpgt_epi16(vHi, idxHi));
    const __m256i low8 = _mm256_set1_epi16(0xFF);
    oLo = _mm256_blendv_epi8(_mm256_and_si256(oLo, low8), oLo, vecLanesLo);
    oHi = _mm256_blendv_epi8(_mm256_and_si256(oHi, low8), oHi, vecLanesHi);
    const __m256i keepLo = _mm256_andnot_si256(vecLanesLo, _mm256_cmpeq_epi16(alphaOf(sLo), zero));
    const __m256i keepHi = _mm256_andnot_si256(vecLanesHi, _mm256_cmpeq_epi16(alphaOf(sHi), zero));
    oLo = _mm256_blendv_epi8(oLo, dLo, keepLo);
    oHi = _mm256_blendv_epi8(oHi, dHi, keepHi);
    const __m256i out = _mm256_packus_epi16(oLo, oHi);
    if (n == 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
    else _mm256_maskstore_epi32(reinterpret_cast<int*>(d), inSpan, out);
}

template <bool kMod, bool kClip>
DS_AVX2 void bilinearRow(uint8_t* d, const uint8_t* cl, const RowSpan& rs, const uint8_t* base, ptrdiff_t stride,
                         int w, int h, const Factors& f) {
    RowConst rc;
    splitSteps(rs.DU, rc.duLo, rc.duHi);
    splitSteps(rs.DV, rc.dvLo, rc.dvHi);
    rc.factors = _mm256_setr_epi16(short(f.f[0]), short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]),
                                   short(f.f[1]), short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]),
                                   short(f.f[2]), short(f.f[3]), short(f.f[0]), short(f.f[1]), short(f.f[2]),
                                   short(f.f[3]));
    rc.stride = _mm256_set1_epi32(int32_t(stride));
    rc.w = _mm256_set1_epi32(w);
    rc.h = _mm256_set1_epi32(h);
    rc.wm1 = _mm256_set1_epi32(w - 1);
    rc.hm1 = _mm256_set1_epi32(h - 1);
    // The SSE2 span paints [innerBegin, innerBegin + 4m) in vector groups and
    // the rest of the row pixel by pixel; each pixel here follows the same rules.
    const int vecLo = rs.innerBegin, vecHi = rs.innerBegin + ((rs.innerEnd - rs.innerBegin) & ~3);
    const int n = rs.n;
    int k = 0;
    for (; k < vecLo; k += 8)
        checkedGroup<kMod, kClip>(d + 4 * k, cl + (kClip ? k : 0), std::min(8, n - k), vecLo - k, vecHi - k,
                                  rs.U + k * rs.DU, rs.V + k * rs.DV, base, rc);
#ifdef EXP_TWO
    for (; k + 16 <= vecHi; k += 16)
        innerGroups2<kMod, kClip>(d + 4 * k, cl + (kClip ? k : 0), rs.U + k * rs.DU, rs.V + k * rs.DV, base, stride, rc, 8 * rs.DU, 8 * rs.DV);
#endif
    for (; k + 8 <= vecHi; k += 8)
        innerGroup<kMod, kClip>(d + 4 * k, cl + (kClip ? k : 0), rs.U + k * rs.DU, rs.V + k * rs.DV, base, stride, rc, rs.DU, rs.DV);
    for (; k < n; k += 8)
        checkedGroup<kMod, kClip>(d + 4 * k, cl + (kClip ? k : 0), std::min(8, n - k), vecLo - k, vecHi - k,
                                  rs.U + k * rs.DU, rs.V + k * rs.DV, base, rc);
}

}  // namespace

void bilinearRowAvx2(uint8_t* d, const uint8_t* cl, const RowSpan& rs, const uint8_t* base, ptrdiff_t stride, int w,
                     int h, const Factors& f) {
#ifdef EXP_NOROW
    return;
#endif
    const bool mod = !f.identity();
    if (mod) {
        if (cl) bilinearRow<true, true>(d, cl, rs, base, stride, w, h, f);
        else bilinearRow<true, false>(d, cl, rs, base, stride, w, h, f);
    } else {
        if (cl) bilinearRow<false, true>(d, cl, rs, base, stride, w, h, f);
        else bilinearRow<false, false>(d, cl, rs, base, stride, w, h, f);
    }
}

void paintRowAvx2(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip) {
    paintRow(d, s, n, f, clip);  // replaced below once measured
}

}  // namespace eng::raster::detail
