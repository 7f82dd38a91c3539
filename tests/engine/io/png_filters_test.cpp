// The vector row filters against the byte-at-a-time definition on every
// input that can matter, where random pictures meet a tie only now and then.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/io/detail/png_filters.h"

namespace {

using eng::codec::detail::Filter;
using eng::codec::detail::kRowPadding;
using eng::codec::detail::unfilterRow;

// Paeth for every (a, b, c): a two-pixel row whose first pixel decodes to a
// (a = raw + b there, since left and above-left are 0 at the row's start) and
// whose second pixel has b above and c above-left. Each call checks one
// triple per channel.
template <int BPP>
void checkEveryPaethTriple() {
    std::array<uint8_t, 2 * BPP + kRowPadding> raw{}, prev{}, cur{};
    int wrong = 0;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c0 = 0; c0 < 256; c0 += BPP) {
                for (int k = 0; k < BPP; ++k) {
                    const int c = (c0 + k) & 255;
                    prev[k] = uint8_t(c);
                    raw[k] = uint8_t(a - c);
                    prev[BPP + k] = uint8_t(b);
                    raw[BPP + k] = uint8_t(a * 7 + b);  // any filtered byte
                }
                unfilterRow(Filter::Paeth, cur.data(), raw.data(), prev.data(), 2 * BPP, BPP);
                for (int k = 0; k < BPP; ++k) {
                    const int c = (c0 + k) & 255;
                    const uint8_t want = uint8_t(raw[BPP + k] + eng::codec::detail::paeth(a, b, c));
                    if (cur[k] != uint8_t(a) || cur[BPP + k] != want) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << BPP << " bytes a pixel: a " << a << " b " << b << " c " << c << ": got "
                                          << int(cur[BPP + k]) << ", want " << int(want);
                    }
                }
            }
    EXPECT_EQ(wrong, 0);
}

TEST(PngFilters, PaethMatchesTheDefinitionForEveryTriple) {
    checkEveryPaethTriple<4>();
    checkEveryPaethTriple<3>();
}

}  // namespace
