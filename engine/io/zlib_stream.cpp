#include "engine/io/detail/zlib_stream.h"

#include <algorithm>

#include "engine/render/sse2.h"

namespace eng::codec::detail {

namespace {

constexpr uint32_t kAdlerModulo = 65521;
// Bytes one block may add before both sums are reduced: the most for which
// s2 stays within 32 bits from any s1, s2 below the modulo (zlib's 5552),
// rounded down to whole 32-byte steps.
constexpr size_t kAdlerBlock = 5536;

uint32_t horizontalSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));  // lanes 0+2, 1+3
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));  // and the other pair
    return uint32_t(_mm_cvtsi128_si32(v));
}

}  // namespace

uint32_t adler32Sse2(uint32_t adler, const uint8_t* p, size_t n) {
    uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
    // Byte i of a 32-byte step adds (32 - i) times itself to s2 by the step's end.
    const __m128i w0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i w1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i w2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i w3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 32) {
        size_t steps = std::min(n, kAdlerBlock) / 32;
        n -= steps * 32;
        // Each step also adds 32 times the s1 it starts from: the block's
        // starting s1 here, what the steps before it summed in `before`.
        s2 += uint32_t(steps * 32) * s1;
        __m128i sum = zero, before = zero, weighted = zero;
        do {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            before = _mm_add_epi32(before, sum);
            const __m128i a0 = _mm_unpacklo_epi8(a, zero), a1 = _mm_unpackhi_epi8(a, zero);
            const __m128i b0 = _mm_unpacklo_epi8(b, zero), b1 = _mm_unpackhi_epi8(b, zero);
            // 16-bit lanes hold at most 4 x 255; madd widens the pairs to 32 bits.
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_add_epi16(_mm_add_epi16(a0, a1), _mm_add_epi16(b0, b1)), ones));
            weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(a0, w0), _mm_madd_epi16(a1, w1)),
                                                             _mm_add_epi32(_mm_madd_epi16(b0, w2), _mm_madd_epi16(b1, w3))));
            p += 32;
        } while (--steps);
        s1 += horizontalSum(sum);
        s2 += 32 * horizontalSum(before) + horizontalSum(weighted);
        s1 %= kAdlerModulo;
        s2 %= kAdlerModulo;
    }
    for (; n > 0; --n) {
        s1 += *p++;
        s2 += s1;
    }
    return (s2 % kAdlerModulo) << 16 | (s1 % kAdlerModulo);
}

uint32_t adler32(uint32_t adler, const uint8_t* data, size_t size) {
#if DS_SIMD_WASM
    // libdeflate's portable form is a byte at a time: a third of a picture's
    // decoding time in the browser.
    return adler32Sse2(adler, data, size);
#else
    return uint32_t(libdeflate_adler32(adler, data, size));
#endif
}

libdeflate_result inflateZlib(libdeflate_decompressor* d, const uint8_t* in, size_t size, uint8_t* out,
                              size_t outSize) {
    constexpr size_t kHeader = 2, kTrailer = 4;
    if (size < kHeader + kTrailer) return LIBDEFLATE_BAD_DATA;
    // CMF, FLG: their 16-bit value a multiple of 31, method 8 (deflate), a
    // window of at most 32 KiB, no preset dictionary.
    const unsigned header = unsigned(in[0]) << 8 | in[1];
    if (header % 31 != 0 || (header >> 8 & 0xF) != 8 || (header >> 12) > 7 || (header >> 5 & 1))
        return LIBDEFLATE_BAD_DATA;
    size_t used = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress_ex(d, in + kHeader, size - kHeader - kTrailer, out, outSize, &used, nullptr);
    if (r != LIBDEFLATE_SUCCESS) return r;
    const uint8_t* t = in + kHeader + used;
    const uint32_t stored = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
    return adler32(1, out, outSize) == stored ? LIBDEFLATE_SUCCESS : LIBDEFLATE_BAD_DATA;
}

}  // namespace eng::codec::detail
