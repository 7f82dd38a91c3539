// The zlib compressor against two independent inflaters (zlib's and
// libdeflate's) on inputs that reach its edges: nothing, runs far past a
// match's 258 bytes and the 32 KiB window, incompressible bytes, a match at
// the window's very end and one byte past it, every length and distance
// slot, skewed frequencies that would need codes longer than 15 bits, block
// ends, and the game's own picture rows.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/deflate.h"
#include "engine/io/detail/zlib_stream.h"
#include "engine/io/image_codec.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"

namespace {

using eng::codec::ZlibCompressor;
using Bytes = std::vector<uint8_t>;

struct Lcg {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

Bytes randomBytes(size_t n, uint32_t seed) {
    Lcg g{seed};
    Bytes b(n);
    for (auto& x : b) x = uint8_t(g.next());
    return b;
}

// `head` random bytes, then the first `copy` of them again: a match exactly
// `head` bytes back, which the window holds up to 32768.
Bytes repeatAtDistance(size_t head, size_t copy) {
    Bytes b = randomBytes(head, 99);
    b.insert(b.end(), b.begin(), b.begin() + long(copy));
    return b;
}

// Copies of every length 3..258 at distances spread over the whole window,
// between random literals, so every length and distance slot is used.
Bytes everySlot() {
    Bytes b = randomBytes(33000, 5);
    Lcg g{17};
    for (uint32_t len = 3; len <= 258; ++len) {
        const uint32_t dist = 1 + g.next() % 32768;
        for (uint32_t i = 0; i < len; ++i) b.push_back(b[b.size() - dist]);
        for (int i = 0; i < 3; ++i) b.push_back(uint8_t(g.next()));
    }
    for (uint32_t dist : {1u, 2u, 3u, 4u, 5u, 7u, 9u, 13u, 17u, 25u, 33u, 49u, 65u, 97u, 129u, 193u, 257u, 385u, 513u,
                          769u, 1025u, 1537u, 2049u, 3073u, 4097u, 6145u, 8193u, 12289u, 16385u, 24577u, 32768u}) {
        for (uint32_t i = 0; i < 40; ++i) b.push_back(b[b.size() - dist]);
        for (int i = 0; i < 5; ++i) b.push_back(uint8_t(g.next()));
    }
    return b;
}

// Byte i occurs fib(i) times, shuffled: an unbounded Huffman code would
// give the rarest bytes codes of about 25 bits.
Bytes fibonacciFrequencies() {
    Bytes b;
    uint32_t a = 1, c = 1;
    for (int sym = 0; sym < 25; ++sym) {
        b.insert(b.end(), a, uint8_t(sym * 7));
        const uint32_t t = a + c;
        a = c;
        c = t;
    }
    Lcg g{3};
    for (size_t i = b.size() - 1; i > 0; --i) std::swap(b[i], b[g.next() % (i + 1)]);
    return b;
}

// The filtered rows of a PNG that encodePng wrote: its IDAT inflated.
Bytes filteredRowsOf(const Bytes& png) {
    Bytes idat;
    for (size_t p = 8; p + 12 <= png.size();) {
        const uint32_t len = testsupport::readBe32(&png[p]);
        if (std::memcmp(&png[p + 4], "IDAT", 4) == 0) idat.insert(idat.end(), png.begin() + long(p + 8), png.begin() + long(p + 8 + len));
        p += 12 + len;
    }
    Bytes rows(64 << 20);
    size_t got = 0;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const auto rc = libdeflate_zlib_decompress(d, idat.data(), idat.size(), rows.data(), rows.size(), &got);
    libdeflate_free_decompressor(d);
    EXPECT_EQ(rc, LIBDEFLATE_SUCCESS);
    rows.resize(got);
    return rows;
}

eng::Image ownPicture() {
    const std::string file = testsupport::readFile(std::string(DS_SOURCE_DIR) + "/res/bg.png");
    eng::Image img;
    std::string error;
    EXPECT_TRUE(eng::codec::decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), img, &error)) << error;
    return img;
}

Bytes ownPictureRows() {
    Bytes png;
    EXPECT_TRUE(eng::codec::encodePng(ownPicture(), png));
    return filteredRowsOf(png);
}

Bytes compress(const Bytes& in) {
    static ZlibCompressor c;
    Bytes out(ZlibCompressor::bound(in.size()));
    out.resize(c.compress(in.data(), in.size(), out.data()));
    return out;
}

// The first block's type: 0 stored, 1 fixed codes, 2 own codes.
int firstBlockType(const Bytes& z) { return (z[2] >> 1) & 3; }

struct Case {
    std::string name;
    Bytes input;
    int firstBlock;     // -1: either
    double maxRatio;    // compressed / input at most (0: no limit)
};

TEST(Deflate, BothInflatersReadBackEveryInput) {
    std::vector<Case> cases;
    cases.push_back({"empty", {}, 1, 0});
    cases.push_back({"one byte", {42}, 1, 0});
    for (size_t n : {15, 16, 17, 20}) cases.push_back({"random " + std::to_string(n) + " (around the end's literals)", randomBytes(n, uint32_t(n)), -1, 0});
    cases.push_back({"300 zeros", Bytes(300, 0), -1, 0.1});
    cases.push_back({"100 000 zeros", Bytes(100000, 0), -1, 0.01});
    cases.push_back({"200 000 random (stored)", randomBytes(200000, 1), 0, 1.001});
    cases.push_back({"match at 32768", repeatAtDistance(32768, 2000), 0, 0});
    cases.push_back({"repeat at 32769, out of the window", repeatAtDistance(32769, 2000), 0, 0});
    cases.push_back({"every length and distance slot", everySlot(), -1, 0});
    cases.push_back({"fibonacci frequencies", fibonacciFrequencies(), 2, 0});
    // Block ends: literals are one symbol each, so random bytes cross the
    // symbol count; runs of a pattern cross the byte count.
    for (size_t n : {8191, 8192, 8193, 8192 + 16, 3 * 8192 + 1}) {
        Bytes b = randomBytes(n, uint32_t(n));
        for (size_t i = 0; i < b.size(); ++i) b[i] &= 0x0F;  // compressible: not all stored
        cases.push_back({"4-bit random " + std::to_string(n), b, -1, 0});
    }
    for (size_t n : {131071, 131072, 131073, 2 * 131072 + 5}) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i / 700) * 13 + (i % 3));
        cases.push_back({"pattern " + std::to_string(n), b, -1, 0.05});
    }
    cases.push_back({"the game's picture, filtered rows", ownPictureRows(), 2, 0.05});

    libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes z = compress(c.input);
        ASSERT_LE(z.size(), ZlibCompressor::bound(c.input.size()));
        if (c.firstBlock >= 0) {
            EXPECT_EQ(firstBlockType(z), c.firstBlock);
        }
        if (c.maxRatio > 0) {
            EXPECT_LE(double(z.size()), c.maxRatio * double(c.input.size()) + 16);
        }

        Bytes back(c.input.size() + 1);
        uLongf n = uLongf(back.size());
        ASSERT_EQ(uncompress(back.data(), &n, z.data(), uLong(z.size())), Z_OK);
        back.resize(n);
        EXPECT_TRUE(back == c.input) << "zlib read back other bytes";

        Bytes back2(c.input.size() + 1);
        size_t got = 0;
        ASSERT_EQ(libdeflate_zlib_decompress(ld, z.data(), z.size(), back2.data(), back2.size(), &got), LIBDEFLATE_SUCCESS);
        back2.resize(got);
        EXPECT_TRUE(back2 == c.input) << "libdeflate read back other bytes";

        // The same input gives the same bytes, whatever came before.
        ZlibCompressor fresh;
        Bytes again(ZlibCompressor::bound(c.input.size()));
        again.resize(fresh.compress(c.input.data(), c.input.size(), again.data()));
        EXPECT_TRUE(again == z);
    }
    libdeflate_free_decompressor(ld);
}

TEST(Deflate, UsesTheMatchAtTheWindowsEndOnly) {
    // Within the window the 2000 repeated bytes cost a few; one byte further
    // they are literals (stored).
    EXPECT_LT(compress(repeatAtDistance(32768, 2000)).size(), 32768u + 200);
    EXPECT_GT(compress(repeatAtDistance(32769, 2000)).size(), 32769u + 2000);
}

TEST(Deflate, SmallerThanLibdeflatesFastestLevelOnTheGamesPicture) {
    const Bytes rows = ownPictureRows();
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    Bytes peer(libdeflate_zlib_compress_bound(c, rows.size()));
    peer.resize(libdeflate_zlib_compress(c, rows.data(), rows.size(), peer.data(), peer.size()));
    libdeflate_free_compressor(c);
    ASSERT_FALSE(peer.empty());
    EXPECT_LE(compress(rows).size(), peer.size());
}

// The whole encoder: the game's picture, opaque (RGB) and kept as RGBA,
// reads back the same by our decoder and by libspng.
TEST(Deflate, EncodedPictureReadsBackByBothDecoders) {
    const eng::Image img = ownPicture();
    for (auto channels : {eng::codec::PngChannels::Auto, eng::codec::PngChannels::Rgba}) {
        Bytes png;
        ASSERT_TRUE(eng::codec::encodePng(img, png, channels));
        eng::Image back;
        std::string error;
        ASSERT_TRUE(eng::codec::decode(png.data(), png.size(), back, &error)) << error;
        EXPECT_TRUE(back.pixels == img.pixels);

        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        Bytes rgba(img.pixels.size());
        ASSERT_EQ(spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0), 0);
        spng_ctx_free(ctx);
        EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), img.pixels.begin())) << "the picture is opaque: straight and premultiplied bytes agree";
    }
}

}  // namespace

// Our Adler-32 (the web build's) against libdeflate's and zlib's: lengths
// around the 32-byte steps and the blocks between reductions, the bytes that
// make the sums largest, and running sums carried in at their largest.
TEST(Adler32, MatchesZlibsDefinition) {
    struct Fill { const char* name; uint8_t (*byte)(size_t); };
    const Fill fills[] = {
        {"all 0xFF", [](size_t) { return uint8_t(0xFF); }},
        {"zeros", [](size_t) { return uint8_t(0); }},
        {"counting", [](size_t i) { return uint8_t(i * 7 + 3); }},
        {"noise", [](size_t i) { return uint8_t((i * 2654435761u) >> 13); }},
    };
    const size_t lengths[] = {0, 1, 15, 16, 31, 32, 33, 63, 64, 5535, 5536, 5537, 5552, 5553, 11072, 11073, 100003};
    const uint32_t starts[] = {1, 0, 0xFFF0FFF0u, 0x12345678u % 65521 | (0x9ABCu << 16)};
    for (const Fill& f : fills)
        for (size_t n : lengths) {
            Bytes data(n + 1);
            for (size_t i = 0; i < data.size(); ++i) data[i] = f.byte(i);
            for (uint32_t start : starts) {
                SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(n) + " bytes, from " + std::to_string(start));
                // From the second byte too: the kernel's loads need no alignment.
                for (size_t at : {size_t(0), size_t(1)}) {
                    const uint32_t want = uint32_t(libdeflate_adler32(start, data.data() + at, n));
                    EXPECT_EQ(eng::codec::detail::adler32Sse2(start, data.data() + at, n), want);
                    EXPECT_EQ(uint32_t(adler32(start, data.data() + at, uInt(n))), want) << "the two references differ";
                }
            }
        }
}
