#pragma once
// The SSE2 intrinsics the pixel kernels use, in plain C++: the portable build
// (DS_SIMD=portable, any processor) compiles the same kernel code with these
// in place of the compiler's <emmintrin.h>, so it writes the same bytes as
// the x86 build. Each function follows the instruction's definition lane by
// lane (wrapping, saturation, NaN and out-of-range rules included); the tests
// hold every one against the real instruction on random and edge inputs.
// Compilers turn most of these loops back into vector code.
//
// Lanes are numbered as on x86: lane 0 is at the lowest address. Little-
// endian processors only (x86, ARM, RISC-V as they run in practice).
//
// Everything is in eng::sse2plain, so a test can hold it against the real
// header in one file; sse2.h brings the names into the global namespace for
// the portable build. The forms with an immediate operand have their names in
// parentheses: the real header makes them macros when not optimising.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace eng::sse2plain {

static_assert(std::endian::native == std::endian::little, "the SSE2 lane order assumes a little-endian processor");

struct alignas(16) m128i {
    uint8_t bytes[16];
};
struct alignas(16) m128 {
    uint8_t bytes[16];
};

namespace lanes {

template <typename T, typename V>
inline std::array<T, 16 / sizeof(T)> get(const V& v) {
    std::array<T, 16 / sizeof(T)> a;
    std::memcpy(a.data(), v.bytes, 16);
    return a;
}

template <typename V = m128i, typename T, size_t N>
inline V put(const std::array<T, N>& a) {
    static_assert(sizeof(T) * N == 16);
    V v;
    std::memcpy(v.bytes, a.data(), 16);
    return v;
}

// Lane-wise f(a[i], b[i]) on lanes of type T.
template <typename T, typename V = m128i, typename F>
inline V zip(const V& a, const V& b, F f) {
    auto x = get<T>(a);
    const auto y = get<T>(b);
    for (size_t i = 0; i < x.size(); ++i) x[i] = T(f(x[i], y[i]));
    return put<V>(x);
}

// Lane-wise f(a[i]).
template <typename T, typename V = m128i, typename F>
inline V map(const V& a, F f) {
    auto x = get<T>(a);
    for (auto& e : x) e = T(f(e));
    return put<V>(x);
}

template <typename T>
inline T saturate(int64_t v) {
    return T(v < std::numeric_limits<T>::min() ? std::numeric_limits<T>::min()
                                               : v > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : v);
}

// All ones when true, as the comparisons give.
template <typename T>
inline T mask(bool b) {
    return b ? T(~T(0)) : T(0);
}

}  // namespace lanes

// ---- set, load, store, move ----

inline m128i _mm_setzero_si128() { return m128i{}; }
inline m128 _mm_setzero_ps() { return m128{}; }

inline m128i _mm_set1_epi8(char v) {
    std::array<int8_t, 16> a;
    a.fill(int8_t(v));
    return lanes::put(a);
}
inline m128i _mm_set1_epi16(short v) {
    std::array<int16_t, 8> a;
    a.fill(v);
    return lanes::put(a);
}
inline m128i _mm_set1_epi32(int v) {
    std::array<int32_t, 4> a;
    a.fill(v);
    return lanes::put(a);
}
inline m128i _mm_set1_epi64x(long long v) {
    std::array<int64_t, 2> a;
    a.fill(int64_t(v));
    return lanes::put(a);
}
inline m128 _mm_set1_ps(float v) {
    std::array<float, 4> a;
    a.fill(v);
    return lanes::put<m128>(a);
}

inline m128i _mm_setr_epi8(char e0, char e1, char e2, char e3, char e4, char e5, char e6, char e7, char e8, char e9,
                           char e10, char e11, char e12, char e13, char e14, char e15) {
    return lanes::put(std::array<int8_t, 16>{int8_t(e0), int8_t(e1), int8_t(e2), int8_t(e3), int8_t(e4), int8_t(e5),
                                             int8_t(e6), int8_t(e7), int8_t(e8), int8_t(e9), int8_t(e10),
                                             int8_t(e11), int8_t(e12), int8_t(e13), int8_t(e14), int8_t(e15)});
}
inline m128i _mm_setr_epi16(short e0, short e1, short e2, short e3, short e4, short e5, short e6, short e7) {
    return lanes::put(std::array<int16_t, 8>{e0, e1, e2, e3, e4, e5, e6, e7});
}
inline m128i _mm_setr_epi32(int e0, int e1, int e2, int e3) {
    return lanes::put(std::array<int32_t, 4>{e0, e1, e2, e3});
}

inline m128i _mm_loadu_si128(const m128i* p) {
    m128i v;
    std::memcpy(v.bytes, p, 16);
    return v;
}
inline m128i _mm_load_si128(const m128i* p) { return _mm_loadu_si128(p); }
inline void _mm_storeu_si128(m128i* p, m128i v) { std::memcpy(p, v.bytes, 16); }
inline void _mm_store_si128(m128i* p, m128i v) { _mm_storeu_si128(p, v); }
// The low 8 bytes; the high 8 are zero.
inline m128i _mm_loadl_epi64(const m128i* p) {
    m128i v{};
    std::memcpy(v.bytes, p, 8);
    return v;
}
inline void _mm_storel_epi64(m128i* p, m128i v) { std::memcpy(p, v.bytes, 8); }

inline m128i _mm_cvtsi32_si128(int v) {
    m128i r{};
    std::memcpy(r.bytes, &v, 4);
    return r;
}
inline int _mm_cvtsi128_si32(m128i v) {
    int r;
    std::memcpy(&r, v.bytes, 4);
    return r;
}

inline m128i _mm_castps_si128(m128 v) {
    m128i r;
    std::memcpy(r.bytes, v.bytes, 16);
    return r;
}
inline m128 _mm_castsi128_ps(m128i v) {
    m128 r;
    std::memcpy(r.bytes, v.bytes, 16);
    return r;
}

// ---- integer arithmetic (wrapping unless named saturating) ----

inline m128i _mm_add_epi8(m128i a, m128i b) { return lanes::zip<uint8_t>(a, b, [](uint8_t x, uint8_t y) { return x + y; }); }
inline m128i _mm_sub_epi8(m128i a, m128i b) { return lanes::zip<uint8_t>(a, b, [](uint8_t x, uint8_t y) { return x - y; }); }
inline m128i _mm_add_epi16(m128i a, m128i b) { return lanes::zip<uint16_t>(a, b, [](uint16_t x, uint16_t y) { return x + y; }); }
inline m128i _mm_sub_epi16(m128i a, m128i b) { return lanes::zip<uint16_t>(a, b, [](uint16_t x, uint16_t y) { return x - y; }); }
inline m128i _mm_add_epi32(m128i a, m128i b) { return lanes::zip<uint32_t>(a, b, [](uint32_t x, uint32_t y) { return x + y; }); }

// Low and high 16 bits of the 32-bit products.
inline m128i _mm_mullo_epi16(m128i a, m128i b) {
    return lanes::zip<uint16_t>(a, b, [](uint16_t x, uint16_t y) { return uint32_t(x) * y; });
}
inline m128i _mm_mulhi_epu16(m128i a, m128i b) {
    return lanes::zip<uint16_t>(a, b, [](uint16_t x, uint16_t y) { return (uint32_t(x) * y) >> 16; });
}
// Pairs of signed 16-bit products added into 32-bit lanes (the one overflow,
// two products of -32768 * -32768, wraps to INT32_MIN as the instruction does).
inline m128i _mm_madd_epi16(m128i a, m128i b) {
    const auto x = lanes::get<int16_t>(a), y = lanes::get<int16_t>(b);
    std::array<uint32_t, 4> r;
    for (int i = 0; i < 4; ++i)
        r[i] = uint32_t(int32_t(x[2 * i]) * y[2 * i]) + uint32_t(int32_t(x[2 * i + 1]) * y[2 * i + 1]);
    return lanes::put(r);
}
// (a + b + 1) >> 1, without overflow.
inline m128i _mm_avg_epu8(m128i a, m128i b) {
    return lanes::zip<uint8_t>(a, b, [](uint8_t x, uint8_t y) { return (unsigned(x) + y + 1) >> 1; });
}

inline m128i _mm_max_epi16(m128i a, m128i b) { return lanes::zip<int16_t>(a, b, [](int16_t x, int16_t y) { return x > y ? x : y; }); }
inline m128i _mm_min_epi16(m128i a, m128i b) { return lanes::zip<int16_t>(a, b, [](int16_t x, int16_t y) { return x < y ? x : y; }); }
inline m128i _mm_max_epu8(m128i a, m128i b) { return lanes::zip<uint8_t>(a, b, [](uint8_t x, uint8_t y) { return x > y ? x : y; }); }

// ---- comparisons: all ones where true ----

inline m128i _mm_cmpeq_epi8(m128i a, m128i b) { return lanes::zip<uint8_t>(a, b, [](uint8_t x, uint8_t y) { return lanes::mask<uint8_t>(x == y); }); }
inline m128i _mm_cmpeq_epi16(m128i a, m128i b) { return lanes::zip<uint16_t>(a, b, [](uint16_t x, uint16_t y) { return lanes::mask<uint16_t>(x == y); }); }
inline m128i _mm_cmpeq_epi32(m128i a, m128i b) { return lanes::zip<uint32_t>(a, b, [](uint32_t x, uint32_t y) { return lanes::mask<uint32_t>(x == y); }); }
inline m128i _mm_cmpgt_epi8(m128i a, m128i b) { return lanes::zip<int8_t>(a, b, [](int8_t x, int8_t y) { return lanes::mask<int8_t>(x > y); }); }
inline m128i _mm_cmpgt_epi16(m128i a, m128i b) { return lanes::zip<int16_t>(a, b, [](int16_t x, int16_t y) { return lanes::mask<int16_t>(x > y); }); }
inline m128i _mm_cmpgt_epi32(m128i a, m128i b) { return lanes::zip<int32_t>(a, b, [](int32_t x, int32_t y) { return lanes::mask<int32_t>(x > y); }); }
inline m128i _mm_cmplt_epi32(m128i a, m128i b) { return _mm_cmpgt_epi32(b, a); }

// ---- bitwise ----

inline m128i _mm_and_si128(m128i a, m128i b) { return lanes::zip<uint64_t>(a, b, [](uint64_t x, uint64_t y) { return x & y; }); }
inline m128i _mm_or_si128(m128i a, m128i b) { return lanes::zip<uint64_t>(a, b, [](uint64_t x, uint64_t y) { return x | y; }); }
inline m128i _mm_xor_si128(m128i a, m128i b) { return lanes::zip<uint64_t>(a, b, [](uint64_t x, uint64_t y) { return x ^ y; }); }
// (~a) & b.
inline m128i _mm_andnot_si128(m128i a, m128i b) { return lanes::zip<uint64_t>(a, b, [](uint64_t x, uint64_t y) { return ~x & y; }); }

// ---- shifts: a count past the lane width gives 0 (the arithmetic shift:
// the sign in every bit) ----

inline m128i _mm_slli_epi16(m128i a, int n) {
    return lanes::map<uint16_t>(a, [n](uint16_t x) { return n > 15 || n < 0 ? 0u : unsigned(x) << n; });
}
inline m128i _mm_srli_epi16(m128i a, int n) {
    return lanes::map<uint16_t>(a, [n](uint16_t x) { return n > 15 || n < 0 ? 0u : unsigned(x) >> n; });
}
inline m128i _mm_srli_epi32(m128i a, int n) {
    return lanes::map<uint32_t>(a, [n](uint32_t x) { return n > 31 || n < 0 ? 0u : x >> n; });
}
inline m128i _mm_srai_epi32(m128i a, int n) {
    // An arithmetic shift of a negative number, written out: -1 - ((-1 - x) >> n).
    return lanes::map<int32_t>(a, [n](int32_t x) {
        const int s = n > 31 || n < 0 ? 31 : n;
        return x >= 0 ? int32_t(uint32_t(x) >> s) : int32_t(-1 - int32_t(uint32_t(-1 - x) >> s));
    });
}
inline m128i _mm_slli_epi64(m128i a, int n) {
    return lanes::map<uint64_t>(a, [n](uint64_t x) { return n > 63 || n < 0 ? uint64_t(0) : x << n; });
}
inline m128i _mm_srli_epi64(m128i a, int n) {
    return lanes::map<uint64_t>(a, [n](uint64_t x) { return n > 63 || n < 0 ? uint64_t(0) : x >> n; });
}
// Whole-register byte shifts: towards higher lanes (slli) or lower (srli).
inline m128i (_mm_slli_si128)(m128i a, int n) {
    m128i r{};
    if (n >= 0 && n < 16) std::memcpy(r.bytes + n, a.bytes, size_t(16 - n));
    return r;
}
inline m128i (_mm_srli_si128)(m128i a, int n) {
    m128i r{};
    if (n >= 0 && n < 16) std::memcpy(r.bytes, a.bytes + n, size_t(16 - n));
    return r;
}

// ---- packing with saturation ----

inline m128i _mm_packs_epi32(m128i a, m128i b) {
    const auto x = lanes::get<int32_t>(a), y = lanes::get<int32_t>(b);
    std::array<int16_t, 8> r;
    for (int i = 0; i < 4; ++i) {
        r[i] = lanes::saturate<int16_t>(x[i]);
        r[i + 4] = lanes::saturate<int16_t>(y[i]);
    }
    return lanes::put(r);
}
// Signed 16-bit lanes to unsigned bytes.
inline m128i _mm_packus_epi16(m128i a, m128i b) {
    const auto x = lanes::get<int16_t>(a), y = lanes::get<int16_t>(b);
    std::array<uint8_t, 16> r;
    for (int i = 0; i < 8; ++i) {
        r[i] = lanes::saturate<uint8_t>(x[i]);
        r[i + 8] = lanes::saturate<uint8_t>(y[i]);
    }
    return lanes::put(r);
}

// ---- interleaving and shuffles ----

template <typename T>
inline m128i unpack(m128i a, m128i b, bool high) {
    const auto x = lanes::get<T>(a), y = lanes::get<T>(b);
    constexpr size_t half = x.size() / 2;
    std::array<T, 16 / sizeof(T)> r;
    for (size_t i = 0; i < half; ++i) {
        r[2 * i] = x[i + (high ? half : 0)];
        r[2 * i + 1] = y[i + (high ? half : 0)];
    }
    return lanes::put(r);
}
inline m128i _mm_unpacklo_epi8(m128i a, m128i b) { return unpack<uint8_t>(a, b, false); }
inline m128i _mm_unpackhi_epi8(m128i a, m128i b) { return unpack<uint8_t>(a, b, true); }
inline m128i _mm_unpacklo_epi16(m128i a, m128i b) { return unpack<uint16_t>(a, b, false); }
inline m128i _mm_unpacklo_epi32(m128i a, m128i b) { return unpack<uint32_t>(a, b, false); }
inline m128i _mm_unpackhi_epi32(m128i a, m128i b) { return unpack<uint32_t>(a, b, true); }
inline m128i _mm_unpacklo_epi64(m128i a, m128i b) { return unpack<uint64_t>(a, b, false); }
inline m128i _mm_unpackhi_epi64(m128i a, m128i b) { return unpack<uint64_t>(a, b, true); }

// Lane i of the result is lane ((imm >> 2i) & 3) of a.
inline m128i (_mm_shuffle_epi32)(m128i a, int imm) {
    const auto x = lanes::get<uint32_t>(a);
    std::array<uint32_t, 4> r;
    for (int i = 0; i < 4; ++i) r[i] = x[(imm >> (2 * i)) & 3];
    return lanes::put(r);
}
// The same for 16-bit lanes 0..3 (lo) or 4..7 (hi); the other half stays.
inline m128i (_mm_shufflelo_epi16)(m128i a, int imm) {
    auto x = lanes::get<uint16_t>(a);
    const auto src = x;
    for (int i = 0; i < 4; ++i) x[i] = src[(imm >> (2 * i)) & 3];
    return lanes::put(x);
}
inline m128i (_mm_shufflehi_epi16)(m128i a, int imm) {
    auto x = lanes::get<uint16_t>(a);
    const auto src = x;
    for (int i = 0; i < 4; ++i) x[4 + i] = src[4 + ((imm >> (2 * i)) & 3)];
    return lanes::put(x);
}

// Bit i is the top bit of byte (or float lane) i.
inline int _mm_movemask_epi8(m128i a) {
    int m = 0;
    for (int i = 0; i < 16; ++i) m |= (a.bytes[i] >> 7) << i;
    return m;
}
inline int _mm_movemask_ps(m128 a) {
    const auto x = lanes::get<uint32_t>(a);
    int m = 0;
    for (int i = 0; i < 4; ++i) m |= int(x[i] >> 31) << i;
    return m;
}

// ---- single-precision floats ----

inline m128 _mm_add_ps(m128 a, m128 b) { return lanes::zip<float, m128>(a, b, [](float x, float y) { return x + y; }); }
inline m128 _mm_sub_ps(m128 a, m128 b) { return lanes::zip<float, m128>(a, b, [](float x, float y) { return x - y; }); }
inline m128 _mm_mul_ps(m128 a, m128 b) { return lanes::zip<float, m128>(a, b, [](float x, float y) { return x * y; }); }
// x < y ? x : y and x > y ? x : y: with a NaN (or two zeros) the second operand.
inline m128 _mm_min_ps(m128 a, m128 b) { return lanes::zip<float, m128>(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline m128 _mm_max_ps(m128 a, m128 b) { return lanes::zip<float, m128>(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline m128 _mm_sqrt_ps(m128 a) { return lanes::map<float, m128>(a, [](float x) { return std::sqrt(x); }); }

inline m128 _mm_cvtepi32_ps(m128i a) {
    const auto x = lanes::get<int32_t>(a);
    std::array<float, 4> r;
    for (int i = 0; i < 4; ++i) r[i] = float(x[i]);
    return lanes::put<m128>(r);
}
// Toward zero; NaN and values outside the int32 range give INT32_MIN.
inline m128i _mm_cvttps_epi32(m128 a) {
    const auto x = lanes::get<float>(a);
    std::array<int32_t, 4> r;
    for (int i = 0; i < 4; ++i) {
        const float v = x[i];
        r[i] = v >= -2147483648.0f && v < 2147483648.0f ? int32_t(v) : std::numeric_limits<int32_t>::min();
    }
    return lanes::put(r);
}

}  // namespace eng::sse2plain
