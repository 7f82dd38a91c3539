// The portable build's plain SSE2 forms (engine/render/sse2_plain.h) must
// give what the instructions give: each is run beside the real intrinsic on
// the same inputs (random lanes mixed with the values where the rules bite:
// saturation limits, sign bits, NaN, infinities, out-of-range floats).
#include <gtest/gtest.h>

#if defined(__SSE2__) && !DS_SIMD_PORTABLE

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/sse2_plain.h"

namespace {

namespace P = eng::sse2plain;
using Bytes = std::array<uint8_t, 16>;

// Copies the bits through memcpy, which stays defined where a pointer cast between unrelated
// vector types would break the aliasing rules. A vector, a lane array and Bytes can thus stand for
// each other unchanged, provided both are trivially copyable.
template <typename To, typename From>
To as(const From& v) {
    static_assert(sizeof(To) == 16 && sizeof(From) == 16);
    To r;
    std::memcpy(&r, &v, 16);
    return r;
}

// Inputs: random bytes, and vectors whose lanes are the edge values of each
// lane type, so every lane width meets its own limits.
std::vector<Bytes> inputs() {
    std::vector<Bytes> v;
    // The fixed seed gives the same inputs in each run, so a failure can be repeated. The list
    // ends up with 400 random vectors, 4 * 60 integer edge vectors and 80 float vectors, 720 in
    // all.
    std::mt19937 gen(2024);
    for (int i = 0; i < 400; ++i) {
        Bytes b;
        for (auto& x : b) x = uint8_t(gen());
        v.push_back(b);
    }
    // The argument carries only the lane type; its value is not read.
    auto fill = [&](auto lane) {
        using T = decltype(lane);
        // The casts wrap in narrow lanes: for int8_t, 255 becomes -1, 256 becomes 0 and 128
        // becomes -128. Some edges then repeat, which only makes them likelier picks.
        const T edges[] = {T(0), T(1), T(-1), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                           T(std::numeric_limits<T>::max() / 2), T(255), T(256), T(128), T(127)};
        for (int k = 0; k < 60; ++k) {
            std::array<T, 16 / sizeof(T)> a;
            // About two lanes in three take an edge and the rest are random, so a limit often
            // meets an ordinary value in the neighbouring lanes or in the other operand.
            for (auto& x : a) x = gen() % 3 ? edges[gen() % std::size(edges)] : T(gen());
            v.push_back(as<Bytes>(a));
        }
    };
    fill(int8_t{});
    fill(int16_t{});
    fill(uint16_t{});
    fill(int32_t{});
    // The large values bracket the int32 range for the truncating conversion: 2147483520 is the
    // last float below 2^31 and still fits, 2147483648 does not; -2147483648 fits exactly, and
    // -2147483904 is the next float below it. 1e-40f is subnormal.
    const float fedges[] = {0.0f, -0.0f, 1.5f, -2.5f, 0.49999997f, 1e10f, -3e9f, 2147483520.0f, 2147483648.0f,
                            -2147483648.0f, -2147483904.0f, INFINITY, -INFINITY, NAN, 1e-40f};
    for (int k = 0; k < 80; ++k) {
        std::array<float, 4> a;
        // Dividing by 1024 keeps the random half within about two million either side of zero,
        // mostly with a fraction, so these lanes convert in range and exercise truncation towards
        // zero.
        for (auto& x : a) x = gen() % 2 ? fedges[gen() % std::size(fedges)] : float(int32_t(gen())) / 1024.0f;
        v.push_back(as<Bytes>(a));
    }
    return v;
}

// Equal bytes; float lanes that are NaN on both sides count as equal (the
// payload of a NaN never reaches a pixel).
bool same(const Bytes& a, const Bytes& b, bool floats) {
    if (a == b) return true;
    if (!floats) return false;
    const auto x = as<std::array<float, 4>>(a), y = as<std::array<float, 4>>(b);
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(x[i]) && std::isnan(y[i])) continue;
        // Compares bits, not values: == would take 0.0f and -0.0f as equal and hide a wrong sign
        // of zero. A NaN on one side only also fails here.
        if (std::memcmp(&x[i], &y[i], 4) != 0) return false;
    }
    return true;
}

// Prints the bytes in memory order, so on x86 a 32-bit lane holding 1 reads 01000000.
std::string hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

// One form in both versions. Unary forms take the second operand too and ignore it, so that one
// loop can run every case.
struct Case {
    const char* name;
    std::function<Bytes(Bytes, Bytes)> real, plain;
    // Describes the result, not the operands: _mm_cvttps_epi32 reads floats but leaves this false,
    // because its integer lanes must match exactly.
    bool floats = false;
};

// Binary and unary integer forms; `a` and `b` name the two operands.
#define INT2(fn) {#fn, [](Bytes a, Bytes b) { return as<Bytes>(fn(as<__m128i>(a), as<__m128i>(b))); }, \
                       [](Bytes a, Bytes b) { return as<Bytes>(P::fn(as<P::m128i>(a), as<P::m128i>(b))); }}
// The closing true sets floats, which INT2 leaves at its default.
#define FLT2(fn) {#fn, [](Bytes a, Bytes b) { return as<Bytes>(fn(as<__m128>(a), as<__m128>(b))); }, \
                       [](Bytes a, Bytes b) { return as<Bytes>(P::fn(as<P::m128>(a), as<P::m128>(b))); }, true}
// With an immediate operand N (a compile-time constant for the real one).
#define IMM(fn, N) {#fn "/" #N, [](Bytes a, Bytes) { return as<Bytes>(fn(as<__m128i>(a), N)); }, \
                              [](Bytes a, Bytes) { return as<Bytes>((P::fn)(as<P::m128i>(a), N)); }}

// Shift counts reach past the lane width on purpose: logical shifts must then give zero, while
// _mm_srai_epi32 by 40 must fill each lane with its sign, as by 31. Among the shuffles 0xE4 keeps
// the lane order, 0x1B reverses it and 0x4E swaps the halves. IMM writes (P::fn) in parentheses
// because a compiler's header may define immediate forms as function-like macros, which would
// otherwise expand there.
std::vector<Case> cases() {
    return {
        INT2(_mm_add_epi8), INT2(_mm_sub_epi8), INT2(_mm_add_epi16), INT2(_mm_sub_epi16), INT2(_mm_add_epi32),
        INT2(_mm_mullo_epi16), INT2(_mm_mulhi_epu16), INT2(_mm_madd_epi16), INT2(_mm_avg_epu8),
        INT2(_mm_max_epi16), INT2(_mm_min_epi16), INT2(_mm_max_epu8),
        INT2(_mm_cmpeq_epi8), INT2(_mm_cmpeq_epi16), INT2(_mm_cmpeq_epi32), INT2(_mm_cmpgt_epi8),
        INT2(_mm_cmpgt_epi16), INT2(_mm_cmpgt_epi32), INT2(_mm_cmplt_epi32),
        INT2(_mm_and_si128), INT2(_mm_or_si128), INT2(_mm_xor_si128), INT2(_mm_andnot_si128),
        INT2(_mm_packs_epi32), INT2(_mm_packus_epi16),
        INT2(_mm_unpacklo_epi8), INT2(_mm_unpackhi_epi8), INT2(_mm_unpacklo_epi16), INT2(_mm_unpacklo_epi32),
        INT2(_mm_unpackhi_epi32), INT2(_mm_unpacklo_epi64), INT2(_mm_unpackhi_epi64),
        IMM(_mm_slli_epi16, 0), IMM(_mm_slli_epi16, 1), IMM(_mm_slli_epi16, 8), IMM(_mm_slli_epi16, 15),
        IMM(_mm_slli_epi16, 16), IMM(_mm_srli_epi16, 1), IMM(_mm_srli_epi16, 7), IMM(_mm_srli_epi16, 8),
        IMM(_mm_srli_epi16, 17), IMM(_mm_srli_epi32, 1), IMM(_mm_srli_epi32, 16), IMM(_mm_srli_epi32, 31),
        IMM(_mm_srli_epi32, 32), IMM(_mm_srai_epi32, 0), IMM(_mm_srai_epi32, 3), IMM(_mm_srai_epi32, 16),
        IMM(_mm_srai_epi32, 31), IMM(_mm_srai_epi32, 40), IMM(_mm_slli_epi64, 8), IMM(_mm_slli_epi64, 63),
        IMM(_mm_slli_epi64, 64), IMM(_mm_srli_epi64, 1), IMM(_mm_srli_epi64, 32), IMM(_mm_srli_epi64, 70),
        IMM(_mm_slli_si128, 0), IMM(_mm_slli_si128, 1), IMM(_mm_slli_si128, 4), IMM(_mm_slli_si128, 15),
        IMM(_mm_slli_si128, 16), IMM(_mm_srli_si128, 2), IMM(_mm_srli_si128, 8), IMM(_mm_srli_si128, 15),
        IMM(_mm_srli_si128, 16),
        IMM(_mm_shuffle_epi32, 0x00), IMM(_mm_shuffle_epi32, 0x1B), IMM(_mm_shuffle_epi32, 0xE4),
        IMM(_mm_shuffle_epi32, 0x4E), IMM(_mm_shufflelo_epi16, 0xFF), IMM(_mm_shufflelo_epi16, 0x1B),
        IMM(_mm_shufflehi_epi16, 0xFF), IMM(_mm_shufflehi_epi16, 0x39),
        FLT2(_mm_add_ps), FLT2(_mm_sub_ps), FLT2(_mm_mul_ps), FLT2(_mm_min_ps), FLT2(_mm_max_ps),
        {"_mm_sqrt_ps", [](Bytes a, Bytes) { return as<Bytes>(_mm_sqrt_ps(as<__m128>(a))); },
         [](Bytes a, Bytes) { return as<Bytes>(P::_mm_sqrt_ps(as<P::m128>(a))); }, true},
        {"_mm_cvttps_epi32", [](Bytes a, Bytes) { return as<Bytes>(_mm_cvttps_epi32(as<__m128>(a))); },
         [](Bytes a, Bytes) { return as<Bytes>(P::_mm_cvttps_epi32(as<P::m128>(a))); }},
        {"_mm_cvtepi32_ps", [](Bytes a, Bytes) { return as<Bytes>(_mm_cvtepi32_ps(as<__m128i>(a))); },
         [](Bytes a, Bytes) { return as<Bytes>(P::_mm_cvtepi32_ps(as<P::m128i>(a))); }, true},
        {"_mm_loadl_epi64", [](Bytes a, Bytes) { return as<Bytes>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.data()))); },
         [](Bytes a, Bytes) { return as<Bytes>(P::_mm_loadl_epi64(reinterpret_cast<const P::m128i*>(a.data()))); }},
        {"_mm_cvtsi32_si128", [](Bytes a, Bytes) { return as<Bytes>(_mm_cvtsi32_si128(as<std::array<int, 4>>(a)[1])); },
         [](Bytes a, Bytes) { return as<Bytes>(P::_mm_cvtsi32_si128(as<std::array<int, 4>>(a)[1])); }},
    };
}

TEST(Sse2Plain, EveryFormGivesWhatTheInstructionGives) {
    const std::vector<Bytes> in = inputs();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        // Three mismatches are enough to show a pattern; the loop then goes on to the next form
        // instead of flooding the log.
        for (size_t i = 0; i < in.size() && failures < 3; ++i) {
            const Bytes& a = in[i];
            // 7 shares no factor with the 720 inputs, so each one serves exactly once as b, and
            // none meets itself, since 6 * i + 3 is odd and cannot be a multiple of 720. A changed
            // input count needs this checked again.
            const Bytes& b = in[(i * 7 + 3) % in.size()];
            const Bytes want = c.real(a, b), got = c.plain(a, b);
            if (!same(want, got, c.floats)) {
                ++failures;
                ADD_FAILURE() << "a " << hex(a) << "\nb " << hex(b) << "\nwant " << hex(want) << "\ngot  " << hex(got);
            }
        }
    }
}

// These forms return a plain int, write to memory or take scalars, so they do not fit the
// Bytes-to-Bytes shape of Case.
TEST(Sse2Plain, MasksSetsAndMovesMatch) {
    const std::vector<Bytes> in = inputs();
    for (const Bytes& a : in) {
        EXPECT_EQ(P::_mm_movemask_epi8(as<P::m128i>(a)), _mm_movemask_epi8(as<__m128i>(a))) << hex(a);
        EXPECT_EQ(P::_mm_movemask_ps(as<P::m128>(a)), _mm_movemask_ps(as<__m128>(a))) << hex(a);
        EXPECT_EQ(P::_mm_cvtsi128_si32(as<P::m128i>(a)), _mm_cvtsi128_si32(as<__m128i>(a))) << hex(a);
        // Both start as zeros because the store writes only the low 8 bytes; the upper halves must
        // compare equal, and a nonzero byte written past the eighth would show.
        Bytes low{}, lowPlain{};
        _mm_storel_epi64(reinterpret_cast<__m128i*>(low.data()), as<__m128i>(a));
        P::_mm_storel_epi64(reinterpret_cast<P::m128i*>(lowPlain.data()), as<P::m128i>(a));
        EXPECT_EQ(low, lowPlain);
    }
    EXPECT_EQ(as<Bytes>(P::_mm_set1_epi8(char(0x9c))), as<Bytes>(_mm_set1_epi8(char(0x9c))));
    EXPECT_EQ(as<Bytes>(P::_mm_set1_epi16(-2)), as<Bytes>(_mm_set1_epi16(-2)));
    // Each byte differs, so a wrong byte order within the lane cannot pass, as it could with a
    // repeated byte.
    EXPECT_EQ(as<Bytes>(P::_mm_set1_epi32(0x12345678)), as<Bytes>(_mm_set1_epi32(0x12345678)));
    EXPECT_EQ(as<Bytes>(P::_mm_set1_epi64x(0x0102030405060708ll)), as<Bytes>(_mm_set1_epi64x(0x0102030405060708ll)));
    EXPECT_EQ(as<Bytes>(P::_mm_set1_ps(-1.25f)), as<Bytes>(_mm_set1_ps(-1.25f)));
    // The setr forms list lanes from the lowest up. Distinct values expose swapped or reversed
    // lanes, and the negative ones check that a sign does not spill into a neighbour.
    EXPECT_EQ(as<Bytes>(P::_mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1)),
              as<Bytes>(_mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1)));
    EXPECT_EQ(as<Bytes>(P::_mm_setr_epi16(1, -2, 3, -4, 5, -6, 7, -32768)),
              as<Bytes>(_mm_setr_epi16(1, -2, 3, -4, 5, -6, 7, -32768)));
    EXPECT_EQ(as<Bytes>(P::_mm_setr_epi32(1, -2, 3, -4)), as<Bytes>(_mm_setr_epi32(1, -2, 3, -4)));
}

}  // namespace

#endif  // __SSE2__ && !DS_SIMD_PORTABLE
