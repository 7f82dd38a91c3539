#pragma once
// The exact premultiplied arithmetic every writer of pixels shares (the
// rasterizer, the codec's premultiply, the clipping masks), so that each
// rounds as the others do.
#include <cstdint>

#include "engine/render/sse2.h"

namespace eng::raster {

// round(x / 255) for 0 <= x <= 65535 (checked exhaustively by the tests).
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// div255 in each 16-bit lane. Same value: for t = x + 128,
// (t * 257) >> 16 == (t + (t >> 8)) >> 8.
inline __m128i div255x16(__m128i x) {
#if DS_SIMD_WASM
    // WebAssembly has no 16-bit high multiply (it takes two widening
    // multiplies and a shuffle), so the shift form: the same value.
    const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
#else
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
#endif
}

// Two RGBA pixels widened to 16-bit lanes: each pixel's alpha in its four lanes.
inline __m128i alpha16(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
}

}  // namespace eng::raster
