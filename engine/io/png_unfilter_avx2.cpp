// The Paeth wave (detail/png_unfilter_rows.h) on processors with AVX2: its
// predictor with absolute values and blends. Built in the x86 build only.
//
// Only functions marked DS_AVX2 use AVX2 instructions (no file-wide target
// switch: the header inline functions this file uses must stay baseline
// code, as the linker may keep this file's copy of them). The predictor is
// written in the compiler's vector types, not in intrinsics, so that it
// inlines into the wave's steps (which have no target of their own); the
// waves below are flattened, so all of it is compiled there, with AVX2:
// the absolute values become vpabsw and the choices vpblendvb.
#include <cstring>

#include "engine/io/detail/png_unfilter_rows.h"

#define DS_AVX2 __attribute__((target("avx2")))

namespace eng::codec::detail {

// d = a - c and e = b - c; the distances |e| (to a), |d| (to b), |d + e|
// (to c); a wins ties, then b.
template <>
struct PaethPredictor<true> {
    using V = short __attribute__((vector_size(16)));
    __attribute__((always_inline)) static __m128i predict(__m128i av, __m128i bv, __m128i cv) {
        V a, b, c;
        std::memcpy(&a, &av, 16);
        std::memcpy(&b, &bv, 16);
        std::memcpy(&c, &cv, 16);
        const V d = a - c, e = b - c, s = d + e;
        const V pa = e < 0 ? -e : e, pb = d < 0 ? -d : d, pc = s < 0 ? -s : s;
        const V notA = (pa > pb) | (pa > pc);
        const V pred = notA ? (pb > pc ? c : b) : a;
        __m128i r;
        std::memcpy(&r, &pred, 16);
        return r;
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
