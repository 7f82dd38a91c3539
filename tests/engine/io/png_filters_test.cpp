// The vector row filters, one row or several at a time, against the
// byte-at-a-time definition on every input that can matter, where random
// pictures meet a tie only now and then.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/detail/png_filters.h"
#include "engine/io/detail/png_unfilter_rows.h"

namespace {

using eng::codec::detail::Filter;
using eng::codec::detail::kRowPadding;
using eng::codec::detail::paeth;
using eng::codec::detail::unfilterRow;
using eng::codec::detail::unfilterRows;
using eng::codec::detail::unfilterScratchBytes;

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

// Each form of the waves' predictor for every (a, b, c), eight triples a call.
int wrongPredictions(const char* form, __m128i (*predict)(__m128i, __m128i, __m128i)) {
    int wrong = 0;
    alignas(16) int16_t a[8], b[8], c[8], got[8];
    const auto load = [](const int16_t* v) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v)); };
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            for (int z0 = 0; z0 < 256; z0 += 8) {
                for (int k = 0; k < 8; ++k) a[k] = int16_t(x), b[k] = int16_t(y), c[k] = int16_t(z0 + k);
                _mm_store_si128(reinterpret_cast<__m128i*>(got), predict(load(a), load(b), load(c)));
                for (int k = 0; k < 8; ++k)
                    if (got[k] != paeth(x, y, z0 + k) && ++wrong <= 5)
                        ADD_FAILURE() << form << ": a " << x << " b " << y << " c " << z0 + k << ": got " << got[k]
                                      << ", want " << int(paeth(x, y, z0 + k));
            }
    return wrong;
}

TEST(PngFilters, WavePredictorsMatchTheDefinitionForEveryTriple) {
    EXPECT_EQ(wrongPredictions("SSE2", eng::codec::detail::PaethPredictor<false>::predict), 0);
#if DS_SIMD_AVX2
    if (eng::cpuHasAvx2()) {
        EXPECT_EQ(wrongPredictions("AVX2", eng::codec::detail::paethPredictAvx2), 0);
    }
#endif
}

// ---- whole pictures: rows unfiltered several at a time ----

// A picture given unfiltered, filtered here byte at a time by the definition,
// so unfilterRows must give back exactly these bytes.
struct FilteredPicture {
    size_t n = 0;
    int h = 0;
    std::vector<uint8_t> pixels;  // h rows of n bytes
    std::vector<uint8_t> raw;     // h rows of filter byte + n bytes, then padding
};

void filterPicture(FilteredPicture& p, const std::vector<uint8_t>& pixels, const std::string& filters, size_t n,
                   int bpp) {
    p.n = n;
    p.h = int(filters.size());
    p.pixels = pixels;
    p.raw.assign((n + 1) * filters.size() + kRowPadding, 0xA5);  // the padding is never read as picture
    const size_t step = size_t(bpp);
    for (size_t y = 0; y < filters.size(); ++y) {
        const uint8_t* cur = pixels.data() + y * n;
        const uint8_t* up = y ? cur - n : nullptr;
        uint8_t* out = p.raw.data() + y * (n + 1);
        const char f = filters[y];
        out[0] = f == 'N' ? 0 : f == 'S' ? 1 : f == 'U' ? 2 : f == 'A' ? 3 : f == 'P' ? 4 : uint8_t(f - '0');
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= step ? cur[i - step] : 0, b = up ? up[i] : 0, c = up && i >= step ? up[i - step] : 0;
            const int pred = f == 'S' ? a : f == 'U' ? b : f == 'A' ? (a + b) / 2 : f == 'P' ? paeth(a, b, c) : 0;
            out[1 + i] = uint8_t(cur[i] - pred);
        }
    }
}

FilteredPicture filterPicture(const std::vector<uint8_t>& pixels, const std::string& filters, size_t n, int bpp) {
    FilteredPicture p;
    filterPicture(p, pixels, filters, n, bpp);
    return p;
}

// The rows handed over, in the order they came.
struct Unfiltered {
    bool ok = false;
    std::vector<int> order;
    std::vector<uint8_t> pixels;
};

// avx2 false: the waves' SSE2 form even where the processor has AVX2.
void unfilterPicture(Unfiltered& u, std::vector<uint8_t>& scratch, const FilteredPicture& p, int bpp,
                     bool avx2 = true) {
    u.order.clear();
    u.pixels.assign(p.n * size_t(p.h), 0);
    scratch.resize(unfilterScratchBytes(p.n));
    u.ok = unfilterRows(p.raw.data(), p.n, p.h, bpp, scratch.data(), [&](int y, const uint8_t* row) {
        u.order.push_back(y);
        std::memcpy(u.pixels.data() + size_t(y) * p.n, row, p.n);
    }, avx2);
}

Unfiltered unfilterPicture(const FilteredPicture& p, int bpp, bool avx2 = true) {
    Unfiltered u;
    std::vector<uint8_t> scratch;
    unfilterPicture(u, scratch, p, bpp, avx2);
    return u;
}

// The waves' forms this machine runs: SSE2, and AVX2 where it has it.
std::vector<bool> waveForms() {
    if (eng::cpuHasAvx2()) return {false, true};
    return {false};
}

// Pixels with many ties between a, b and c: values from a few levels, now
// and then anything.
std::vector<uint8_t> tiePronePixels(size_t count, uint32_t seed) {
    static const uint8_t kLevels[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::vector<uint8_t> v(count);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = (seed >> 28) < 12 ? kLevels[(seed >> 20) & 7] : uint8_t(seed >> 8);
    }
    return v;
}

// Filter strings (N S U A P a row; the picture is as tall as the string):
// Paeth runs of 1 to 13 rows (waves of two, four and six rows and what is
// left over), runs broken by each other filter, Up rows between Paeth rows
// (up to the longest gap bridged, and more), Up rows to the picture's end
// after a Paeth row, waves ending at the picture's end, one Paeth row alone.
const char* const kFilterMixes[] = {
    "P",          "PP",           "PPP",          "PPPP",            "PPPPP",           "PPPPPP",
    "PPPPPPP",    "PPPPPPPPPPPPP", "NPPNPPPNP",   "SPSPPSPPP",       "APPAPAPPP",       "UPUPPUPPPU",
    "PUP",        "PUUP",         "PUUUP",        "PUUUUP",          "PUUUUUP",         "PUUU",
    "PUPUUPUUUP", "NUPUUUPPUP",   "PPUPPUUPP",    "SUPUUUUPUUUP",    "UUUUPPPPPP",      "PUPUUPUUUPUPUUP",
    "UPUPPUPPUUUP", "PPPPPPUPPPPPPUUUUP",
};
const size_t kWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 65, 100};

TEST(PngFilters, RowsUnfilteredTogetherMatchTheDefinition) {
    int wrongPictures = 0;
    for (const bool avx2 : waveForms())
        for (const int bpp : {1, 2, 3, 4})
            for (const char* mix : kFilterMixes)
                for (const size_t w : kWidths) {
                    const std::string filters(mix);
                    const size_t n = w * size_t(bpp);
                    const auto pixels =
                        tiePronePixels(n * filters.size(), uint32_t(w * 131 + filters.size() * 7 + bpp));
                    const FilteredPicture p = filterPicture(pixels, filters, n, bpp);
                    const Unfiltered u = unfilterPicture(p, bpp, avx2);
                    std::vector<int> inOrder(filters.size());
                    for (size_t y = 0; y < inOrder.size(); ++y) inOrder[y] = int(y);
                    size_t firstWrong = n * filters.size();
                    for (size_t i = 0; i < firstWrong; ++i)
                        if (u.pixels[i] != pixels[i]) firstWrong = i;
                    if (!u.ok || u.order != inOrder || firstWrong < n * filters.size()) {
                        if (++wrongPictures <= 5)
                            ADD_FAILURE() << (avx2 ? "AVX2" : "SSE2") << ", filters " << mix << ", " << w
                                          << " pixels of " << bpp << " bytes: "
                                          << (u.ok ? "" : "refused, ") << u.order.size() << " rows handed over"
                                          << (u.order == inOrder ? "" : " out of order")
                                          << (firstWrong < n * filters.size()
                                                  ? ", first wrong byte at row " + std::to_string(firstWrong / n) +
                                                        " byte " + std::to_string(firstWrong % n)
                                                  : std::string());
                    }
                }
    EXPECT_EQ(wrongPictures, 0);
}

// A filter byte that names no filter stops the picture there; the rows above
// it are handed over, also when it follows a Paeth row that might have been
// paired.
TEST(PngFilters, RowsStopAtABadFilterByte) {
    struct Case {
        const char* filters;
        size_t rowsBefore;
    };
    const Case cases[] = {{"5", 0}, {"PP5P", 2}, {"P5P", 1}, {"PU5P", 2}, {"PUU9", 3}, {"NPUP7", 4}};
    for (const Case& c : cases)
        for (const int bpp : {3, 4}) {
            const std::string filters(c.filters);
            const size_t n = 5 * size_t(bpp);
            const FilteredPicture p = filterPicture(tiePronePixels(n * filters.size(), 9), filters, n, bpp);
            const Unfiltered u = unfilterPicture(p, bpp);
            EXPECT_FALSE(u.ok) << c.filters;
            EXPECT_EQ(u.order.size(), c.rowsBefore) << c.filters << ", " << bpp << " bytes a pixel";
            for (size_t y = 0; y < u.order.size() && y < c.rowsBefore; ++y)
                EXPECT_EQ(0, std::memcmp(u.pixels.data() + y * n, p.pixels.data() + y * n, n))
                    << c.filters << " row " << y;
        }
}

// Every (a, b, c) for every row of a wave, per channel, under a None row.
// The rows are made of two-pixel blocks; the second pixel of a block in row
// y sees (row y's first pixel of the block, row y - 1's second, row y - 1's
// first). Each row's two pixels of a block take two of the three values a,
// b, c, chosen so that those three are a, b and c in some order: as (a, b, c)
// runs over every triple, so does each row's. The blocks side by side take
// every c, so one picture covers all c for its a and b, and the rows are
// long enough for the inner steps of the wave, not only its edges.
template <int BPP>
void checkEveryPaethTripleInAWave(const std::string& filters) {
    constexpr size_t kBlocks = (256 + BPP - 1) / BPP;
    const size_t n = 2 * BPP * kBlocks;
    // Which of (a, b, c) each row's two pixels of a block take.
    std::vector<std::array<int, 2>> which(filters.size());
    which[0] = {2, 1};
    for (size_t y = 1; y < filters.size(); ++y) which[y] = {3 - which[y - 1][0] - which[y - 1][1], which[y - 1][0]};
    std::vector<uint8_t> pixels(n * filters.size()), scratch;
    FilteredPicture p;
    Unfiltered u;
    int wrong = 0;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            for (size_t j = 0; j < kBlocks; ++j)
                for (size_t k = 0; k < BPP; ++k) {
                    const uint8_t v[3] = {uint8_t(a), uint8_t(b), uint8_t(BPP * j + k)};
                    for (size_t y = 0; y < filters.size(); ++y) {
                        pixels[y * n + 2 * BPP * j + k] = v[which[y][0]];
                        pixels[y * n + 2 * BPP * j + BPP + k] = v[which[y][1]];
                    }
                }
            filterPicture(p, pixels, filters, n, BPP);
            unfilterPicture(u, scratch, p, BPP);
            if (!u.ok || u.pixels != pixels) {
                if (++wrong <= 5) ADD_FAILURE() << filters << ", " << BPP << " bytes a pixel: a " << a << " b " << b;
            }
        }
    EXPECT_EQ(wrong, 0);
}

// Six Paeth rows in a row (the longest wave: three pairs), and six with an
// Up row between each two (more Up rows between only change what is summed;
// the pictures of RowsUnfilteredTogetherMatchTheDefinition have them).
TEST(PngFilters, PaethRowsAtOnceMatchTheDefinitionForEveryTriple) {
    for (const char* filters : {"NPPPPPP", "NPUPUPUPUPUP"}) {
        checkEveryPaethTripleInAWave<4>(filters);
        checkEveryPaethTripleInAWave<3>(filters);
    }
}

}  // namespace
