// The Paeth wave (detail/png_unfilter_rows.h) on processors with AVX2: its
// predictor with absolute values and blends. Built in the x86 build only.
//
// Only functions marked DS_AVX2 use AVX2 instructions (no file-wide target
// switch: the header inline functions this file uses must stay baseline
// code, as the linker may keep this file's copy of them). The waves below
// are flattened, so the wave's code is inlined into them and compiled there
// with AVX2.
#include <immintrin.h>

#include "engine/io/detail/png_unfilter_rows.h"

#define DS_AVX2 __attribute__((target("avx2")))

namespace eng::codec::detail {

bool cpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// d = a - c and e = b - c; the distances |e| (to a), |d| (to b), |d + e|
// (to c); a wins ties, then b.
template <>
struct PaethPredictor<true> {
    DS_AVX2 static __m128i predict(__m128i a, __m128i b, __m128i c) {
        const __m128i d = _mm_sub_epi16(a, c), e = _mm_sub_epi16(b, c);
        const __m128i pa = _mm_abs_epi16(e), pb = _mm_abs_epi16(d), pc = _mm_abs_epi16(_mm_add_epi16(d, e));
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i bOrC = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
        return _mm_blendv_epi8(a, bOrC, notA);
    }
};

DS_AVX2 __m128i paethPredictAvx2(__m128i a, __m128i b, __m128i c) { return PaethPredictor<true>::predict(a, b, c); }

template <int BPP, int NP>
__attribute__((flatten)) DS_AVX2 void unfilterPaethWaveAvx2(uint8_t* const* cur, const uint8_t* const* raw,
                                                            const uint8_t* prev, const uint8_t* const* gap, size_t n) {
    if (gap) PaethWave<BPP, NP, true, true>(cur, raw, prev, gap, n).run();
    else PaethWave<BPP, NP, false, true>(cur, raw, prev, nullptr, n).run();
}

template void unfilterPaethWaveAvx2<3, 1>(uint8_t* const*, const uint8_t* const*, const uint8_t*, const uint8_t* const*, size_t);
template void unfilterPaethWaveAvx2<3, 2>(uint8_t* const*, const uint8_t* const*, const uint8_t*, const uint8_t* const*, size_t);
template void unfilterPaethWaveAvx2<3, 3>(uint8_t* const*, const uint8_t* const*, const uint8_t*, const uint8_t* const*, size_t);
template void unfilterPaethWaveAvx2<4, 1>(uint8_t* const*, const uint8_t* const*, const uint8_t*, const uint8_t* const*, size_t);
template void unfilterPaethWaveAvx2<4, 2>(uint8_t* const*, const uint8_t* const*, const uint8_t*, const uint8_t* const*, size_t);
template void unfilterPaethWaveAvx2<4, 3>(uint8_t* const*, const uint8_t* const*, const uint8_t*, const uint8_t* const*, size_t);
static_assert(kMaxWaveRows == 6, "one instance for each wave of pairs");

}  // namespace eng::codec::detail
