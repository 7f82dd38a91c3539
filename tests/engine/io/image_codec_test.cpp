// PNG/JPEG decoding against libspng as an independent reader, encode round
// trips, torn and corrupt files, and the atomic save.
#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/io/image_codec.h"
#include "engine/io/png_slice_encoder.h"
#include "tests/engine/render/render_test_util.h"
#include "tests/support/log_guard.h"
#include "tests/support/png_builder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using namespace eng;
using namespace rendertest;
namespace fs = std::filesystem;

// The decoder is checked on files it did not make: any colour type, a chosen
// filter per row, IDAT split in pieces, an ancillary chunk to skip.
struct PngSpec {
    PngSpec(int w_, int h_, int colorType_, int depth_ = 8) : w(w_), h(h_), colorType(colorType_), depth(depth_) {}
    int w, h, colorType, depth;
    std::vector<uint8_t> pixels;  // unfiltered rows, packed as the format says
    testsupport::RowFilter filterOfRow = [](int) { return 0; };
    std::vector<uint8_t> plte, trns;
    size_t idatPiece = 1 << 30;
    size_t rowBytes() const { return testsupport::pngRowBytes(w, colorType, depth); }
};

std::vector<uint8_t> writePng(const PngSpec& s) {
    testsupport::PngParts p;
    p.width = uint32_t(s.w);
    p.height = uint32_t(s.h);
    p.depth = uint8_t(s.depth);
    p.colorType = uint8_t(s.colorType);
    p.extraChunks = {{"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}}};
    if (!s.plte.empty()) p.plte = s.plte;
    if (!s.trns.empty()) p.trns = s.trns;
    p.scanlines = testsupport::filterRows(s.pixels, s.rowBytes(), testsupport::pngBytesPerPixel(s.colorType, s.depth),
                                          s.h, s.filterOfRow);
    p.idatPiece = s.idatPiece;
    return testsupport::buildPng(p);
}

// libspng's reading, premultiplied with the plain formula.
Image spngReference(const std::vector<uint8_t>& png) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr{};
    size_t len = 0;
    EXPECT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    EXPECT_EQ(spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &len), 0);
    std::vector<uint8_t> px(len);
    EXPECT_EQ(spng_decode_image(ctx, px.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
    spng_ctx_free(ctx);
    Image img(int(ihdr.width), int(ihdr.height));
    for (size_t i = 0; i + 3 < px.size() && i + 3 < img.pixels.size(); i += 4) {
        const int a = px[i + 3];
        for (int c = 0; c < 3; ++c) img.pixels[i + c] = uint8_t(std::lround(px[i + c] * a / 255.0));
        img.pixels[i + 3] = uint8_t(a);
    }
    return img;
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed, bool biasAlpha = false) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 747796405u + 1;
    for (size_t i = 0; i < n; ++i) {
        s ^= s << 13; s ^= s >> 17; s ^= s << 5;
        v[i] = uint8_t(s >> 7);
    }
    if (biasAlpha)  // many fully opaque and fully transparent pixels, as pictures have
        for (size_t i = 3; i < n; i += 4) v[i] = v[i] < 90 ? 0 : v[i] < 200 ? 255 : v[i];
    return v;
}

TEST(Decode, MatchesLibspngForEveryColourTypeAndFilter) {
    struct Case { const char* name; int colorType, depth; };
    const Case cases[] = {{"grey", 0, 8}, {"rgb", 2, 8}, {"palette", 3, 8}, {"grey+alpha", 4, 8}, {"rgba", 6, 8},
                          {"rgba16", 6, 16}, {"palette 2-bit", 3, 2}, {"grey 1-bit", 0, 1}};
    const std::function<int(int)> filters[] = {[](int) { return 0; }, [](int) { return 1; }, [](int) { return 2; },
                                               [](int) { return 3; }, [](int) { return 4; }, [](int y) { return y % 5; }};
    for (const Case& c : cases)
        for (int w : {1, 2, 37}) {
            for (size_t f = 0; f < std::size(filters); ++f) {
                SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w) + " filter " + std::to_string(f));
                PngSpec s{w, 9, c.colorType, c.depth};
                s.pixels = randomBytes(s.rowBytes() * s.h, uint32_t(w * 31 + f), c.colorType == 6);
                s.filterOfRow = filters[f];
                if (c.colorType == 3) {
                    s.plte = randomBytes(3 * (1 << std::min(c.depth, 8)), 5);
                    s.trns = {0, 128, 255, 7};  // the rest opaque
                }
                s.idatPiece = f % 2 ? 17 : size_t(1) << 30;
                const std::vector<uint8_t> png = writePng(s);
                Image got;
                std::string error;
                ASSERT_TRUE(codec::decode(png.data(), png.size(), got, &error)) << error;
                EXPECT_TRUE(imagesNear(got, spngReference(png), 0, "decode"));
                bool allOpaque = true;
                for (size_t i = 3; i < got.pixels.size(); i += 4) allOpaque &= got.pixels[i] == 255;
                EXPECT_EQ(got.opaque, allOpaque);
                // Each row's extent, where a scaled draw reads it: from the
                // first texel to the last that is not all zero.
                if (allOpaque) {
                    EXPECT_TRUE(got.rowExtents.empty());
                    continue;
                }
                ASSERT_EQ(got.rowExtents.size(), size_t(got.height));
                for (int y = 0; y < got.height; ++y) {
                    int first = -1, last = -1;
                    for (int x = 0; x < got.width; ++x) {
                        const Color4B p = got.at(x, y);
                        if (p.r | p.g | p.b | p.a) {
                            if (first < 0) first = x;
                            last = x;
                        }
                    }
                    const RowExtent e = got.rowExtents[size_t(y)];
                    if (first < 0) {
                        EXPECT_TRUE(e.empty()) << "row " << y;
                    } else {
                        EXPECT_EQ(e.begin, first) << "row " << y;
                        EXPECT_EQ(e.end, last + 1) << "row " << y;
                    }
                }
            }
        }
}

TEST(Decode, ColourKeyTransparencyIsApplied) {
    PngSpec s{4, 1, 2};
    s.pixels = {10, 20, 30, 1, 2, 3, 10, 20, 30, 9, 9, 9};
    s.trns = {0, 10, 0, 20, 0, 30};
    const auto png = writePng(s);
    Image got;
    ASSERT_TRUE(codec::decode(png.data(), png.size(), got, nullptr));
    EXPECT_EQ(got.at(0, 0), (Color4B{0, 0, 0, 0}));
    EXPECT_EQ(got.at(1, 0), (Color4B{1, 2, 3, 255}));
    EXPECT_EQ(got.at(2, 0), (Color4B{0, 0, 0, 0}));
    EXPECT_FALSE(got.opaque);
}

TEST(Decode, PaletteTransparencyLongerThanThePaletteIsDropped) {
    // Found by fuzzing: such a file showed alpha where other readers show none.
    for (const size_t entries : {size_t(4), size_t(5), size_t(64)}) {
        SCOPED_TRACE(std::to_string(entries) + " alpha values for 4 colours");
        PngSpec s{4, 1, 3};
        s.pixels = {0, 1, 2, 3};
        s.plte = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
        s.trns.assign(entries, 100);
        const auto png = writePng(s);
        Image got;
        ASSERT_TRUE(codec::decode(png.data(), png.size(), got, nullptr));
        EXPECT_TRUE(imagesNear(got, spngReference(png), 0, "decode"));
        EXPECT_EQ(got.opaque, entries > 4);
    }
}

Image realisticPicture(int w, int h) {
    return makeImage(w, h, [&](int x, int y) {
        uint8_t r = uint8_t(x * 255 / w), g = uint8_t(y * 255 / h), b = uint8_t((x + y) % 256);
        int dx = x - w / 2, dy = y - h / 2;
        if (dx * dx + dy * dy < (h / 3) * (h / 3)) { r = 250; g = 200; b = 40; }
        if (x > w / 8 && x < w / 4 && y > h / 8 && y < h / 2) { r = 30; g = 60; b = 200; }
        return Color4B{r, g, b, 255};
    });
}

TEST(Encode, RoundTripIsExact) {
    // Widths around the four-pixel steps of the row routines, opaque (RGB) and not.
    std::vector<std::pair<Image, bool>> cases;
    for (int w : {1, 2, 3, 4, 5, 7, 131}) cases.emplace_back(realisticPicture(w, 3 + w % 4), true);
    for (int w : {1, 3, 4, 6, 57}) cases.emplace_back(noise(w, 2 + w % 3, uint32_t(21 + w), false), false);
    for (const auto& [image, isOpaque] : cases) {
        const Image* img = &image;
        SCOPED_TRACE(std::to_string(img->width) + " x " + std::to_string(img->height));
        std::vector<uint8_t> png;
        ASSERT_TRUE(codec::encodePng(*img, png));
        Image back;
        std::string error;
        ASSERT_TRUE(codec::decode(png.data(), png.size(), back, &error)) << error;
        EXPECT_TRUE(imagesNear(back, *img, 0, "roundtrip"));
        EXPECT_EQ(back.opaque, isOpaque);
        // A second trip changes nothing either.
        std::vector<uint8_t> again;
        ASSERT_TRUE(codec::encodePng(back, again));
        EXPECT_EQ(again, png);
    }
}

// The web build's saves: encoded a slice of rows per step, the file reads
// back as the same picture as encodePng's, whatever the slicing.
TEST(Encode, SliceEncoderGivesTheSamePicture) {
    std::vector<std::pair<Image, bool>> cases;
    for (int h : {1, 16, 17, 40}) cases.emplace_back(realisticPicture(131, h), true);
    for (int h : {1, 15, 33}) cases.emplace_back(noise(57, h, uint32_t(7 + h), false), false);
    for (const auto& [image, isOpaque] : cases) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
        codec::PngSliceEncoder encoder(std::make_shared<const Image>(image));
        int steps = 1;
        // A time already past: one slice a step.
        while (!encoder.step(std::chrono::steady_clock::time_point::min())) ++steps;
        ASSERT_TRUE(encoder.ok());
        EXPECT_EQ(steps, (image.height + 15) / 16) << "16 rows a slice";
        Image back;
        std::string error;
        ASSERT_TRUE(codec::decode(encoder.bytes().data(), encoder.bytes().size(), back, &error)) << error;
        EXPECT_TRUE(imagesNear(back, image, 0, "sliced"));
        EXPECT_EQ(back.opaque, isOpaque);
        // Given all the time, one step; the same file.
        codec::PngSliceEncoder whole(std::make_shared<const Image>(image));
        EXPECT_TRUE(whole.step(std::chrono::steady_clock::time_point::max()));
        EXPECT_EQ(whole.bytes(), encoder.bytes());
    }
    testsupport::expectErrorLine("codec: cannot encode PNG: bad image 0 x 0", 1);
    codec::PngSliceEncoder empty(std::make_shared<const Image>());
    EXPECT_TRUE(empty.step(std::chrono::steady_clock::time_point::max()));
    EXPECT_FALSE(empty.ok());
}

TEST(Encode, WritesStraightAlphaWithRounding) {
    const Image img = makeImage(4, 1, [](int x, int) {
        const Color4B px[4] = {{0, 0, 0, 0}, {64, 0, 0, 128}, {1, 1, 1, 3}, {200, 100, 0, 255}};
        return px[x];
    });
    std::vector<uint8_t> png;
    ASSERT_TRUE(codec::encodePng(img, png));
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    uint8_t out[16];
    ASSERT_EQ(spng_decode_image(ctx, out, sizeof out, SPNG_FMT_RGBA8, 0), 0);
    spng_ctx_free(ctx);
    const uint8_t want[16] = {0, 0, 0, 0, 128, 0, 0, 128, 85, 85, 85, 3, 200, 100, 0, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], want[i]) << "byte " << i;
}

TEST(Encode, RejectsAnEmptyImage) {
    testsupport::expectErrorLine("codec: cannot encode PNG: bad image 0 x 0", 1);
    testsupport::expectErrorLine("codec: cannot encode PNG: bad image 4 x 4", 1);
    std::vector<uint8_t> png;
    EXPECT_FALSE(codec::encodePng(Image(), png));
    Image broken(4, 4);
    broken.pixels.resize(10);
    EXPECT_FALSE(codec::encodePng(broken, png));
}

std::vector<uint8_t> jpegOf(const Image& img, int quality) {
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func([](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &out, img.width, img.height, 4, img.pixels.data(), quality);
    return out;
}

TEST(Decode, JpegIsOpaqueAndClose) {
    const Image img = realisticPicture(64, 48);
    const std::vector<uint8_t> jpg = jpegOf(img, 95);
    ASSERT_GT(jpg.size(), 100u);
    Image back;
    std::string error;
    ASSERT_TRUE(codec::decode(jpg.data(), jpg.size(), back, &error)) << error;
    EXPECT_TRUE(back.opaque);
    EXPECT_TRUE(imagesNear(back, img, 40, "jpeg"));  // lossy, worst near hard edges
    double sum = 0;
    for (size_t i = 0; i < img.pixels.size(); ++i) sum += std::abs(int(back.pixels[i]) - int(img.pixels[i]));
    EXPECT_LT(sum / img.pixels.size(), 3.0);
}

// Each corrupt or torn file must be refused with a reason, never crash.
TEST(Decode, RejectsTornAndCorruptFiles) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(codec::encodePng(noise(40, 30, 8, false), png));
    const size_t idatData = 8 + 25 + 8;  // signature, IHDR chunk, IDAT length and type
    auto with = [&](size_t at, uint8_t value, bool crc) {
        auto v = png;
        v[at] = value;
        if (crc) testsupport::repairPngCrcs(v);
        return v;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(png.begin(), png.begin() + std::min(n, png.size())); };
    // The image data's zlib header as CMF (method, window) and FLG (the
    // preset-dictionary bit), its check bits made right: refused only for
    // what the header says.
    auto withZlibHeader = [&](uint8_t cmf, bool dictionary) {
        auto v = png;
        uint8_t flg = dictionary ? 0x20 : 0;
        flg = uint8_t(flg + (31 - (unsigned(cmf) << 8 | flg) % 31) % 31);
        v[idatData] = cmf;
        v[idatData + 1] = flg;
        testsupport::repairPngCrcs(v);
        return v;
    };
    // The header, the image data as one IDAT of four bytes (a zlib header and
    // an empty fixed block, no trailer), IEND.
    std::vector<uint8_t> shortIdat(png.begin(), png.begin() + long(idatData) - 8);
    for (uint8_t b : std::initializer_list<uint8_t>{0, 0, 0, 4, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 0}) shortIdat.push_back(b);
    shortIdat.insert(shortIdat.end(), png.end() - 12, png.end());
    testsupport::repairPngCrcs(shortIdat);
    PngSpec badFilter{3, 2, 6};
    badFilter.pixels = randomBytes(24, 1);
    badFilter.filterOfRow = [](int y) { return y ? 7 : 0; };
    const std::vector<uint8_t> jpg = jpegOf(realisticPicture(32, 32), 90);
    // The first Huffman table claims 16 x 255 codes, far more than the 256 a table holds.
    std::vector<uint8_t> hugeHuffman = jpg;
    for (size_t i = 2; i + 21 < hugeHuffman.size(); ++i)
        if (hugeHuffman[i] == 0xFF && hugeHuffman[i + 1] == 0xC4) {
            std::fill(hugeHuffman.begin() + long(i) + 5, hugeHuffman.begin() + long(i) + 21, uint8_t(0xFF));
            break;
        }

    // A JPEG that declares a size the game never shows, as a progressive
    // file of a few hundred bytes can: refused from its header.
    std::vector<uint8_t> hugeJpeg = jpg;
    for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // frame header: height, width at +5, +7
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0x20;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0x00;
            break;
        }
    auto pngOfWidth = [&](uint32_t w) {
        PngSpec wide{1, 1, 0};
        wide.pixels = {7};
        auto v = writePng(wide);
        for (int b = 0; b < 4; ++b) v[16 + b] = uint8_t(w >> (24 - 8 * b));
        testsupport::repairPngCrcs(v);
        return v;
    };

    struct Case { const char* name; std::vector<uint8_t> bytes; const char* reason; };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG"},
        {"signature only", cut(8), "truncated"},
        {"inside IHDR", cut(20), "truncated"},
        {"after IHDR", cut(33), "truncated"},
        {"half", cut(png.size() / 2), "truncated"},
        {"no IEND", cut(png.size() - 12), "truncated"},
        {"last byte missing", cut(png.size() - 1), "truncated"},
        {"flipped IDAT byte", with(idatData + 40, uint8_t(png[idatData + 40] ^ 0x40), false), "CRC"},
        {"bad deflate data, valid CRC", with(idatData + 2, 0xFF, true), "corrupt"},
        {"bad adler, valid CRC", with(png.size() - 12 - 5, uint8_t(png[png.size() - 17] ^ 1), true), "corrupt"},
        {"zlib header check bits wrong", with(idatData + 1, uint8_t(png[idatData + 1] ^ 1), true), "corrupt"},
        {"zlib method 9, not deflate", withZlibHeader(0x79, false), "corrupt"},
        {"zlib window over 32 KiB", withZlibHeader(0x88, false), "corrupt"},
        {"zlib preset dictionary", withZlibHeader(0x78, true), "corrupt"},
        {"image data shorter than a zlib header and trailer", shortIdat, "corrupt"},
        {"zero width", with(8 + 8 + 3, 0, true), "size"},
        {"colour type 5", with(8 + 8 + 9, 5, true), "header"},
        {"taller than its data", with(8 + 8 + 7, uint8_t(png[8 + 8 + 7] + 1), true), "short"},
        {"huge", with(8 + 8 + 1, 0x7F, true), "size"},
        {"one pixel wider than the game shows", pngOfWidth(codec::kMaxPictureSide + 1), "size out of range (4097 x 1"},
        {"jpeg declaring 8192 x 8192", hugeJpeg, "JPEG size out of range (8192 x 8192"},
        {"bad row filter", writePng(badFilter), "filter"},
        {"torn jpeg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + jpg.size() / 2), "JPEG"},
        {"jpeg header only", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 3), "JPEG"},
        {"jpeg with an oversized Huffman table", hugeHuffman, "Huffman"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image out;
        out.width = 77;  // untouched on failure
        std::string error;
        EXPECT_FALSE(codec::decode(c.bytes.data(), c.bytes.size(), out, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << "reason was: " << error;
        EXPECT_EQ(out.width, 77);
    }
}

// The widest picture the game takes is decoded (the limit is not off by one).
TEST(Decode, TakesPicturesUpToTheLargestSide) {
    PngSpec s{codec::kMaxPictureSide, 2, 0};
    s.pixels = randomBytes(s.rowBytes() * 2, 3);
    const auto png = writePng(s);
    Image got;
    std::string error;
    ASSERT_TRUE(codec::decode(png.data(), png.size(), got, &error)) << error;
    EXPECT_EQ(got.width, codec::kMaxPictureSide);
}

// A progressive JPEG whose Huffman table segment has length 0: the JPEG
// reader fails without recording a reason, and in a thread where it never
// recorded one its reason is a null pointer. The refusal must still say why
// (it used to build its message from that pointer and crash).
TEST(Decode, AJpegFailingWithoutAReasonIsRefusedInAFreshThread) {
    const std::vector<uint8_t> jpg = {
        0xFF, 0xD8,                                                              // start of image
        0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00,  // progressive, 1 x 1, grey
        0xFF, 0xC4, 0x00, 0x00,                                                  // Huffman tables, length 0
        0xFF, 0xD9,                                                              // end of image
    };
    bool ok = true;
    std::string error;
    std::thread([&] {
        Image out;
        ok = codec::decode(jpg.data(), jpg.size(), out, &error);
    }).join();
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("corrupt JPEG"), std::string::npos) << error;
}

// A scan may name Huffman tables the file never defined. They must read as
// empty, whatever memory held before (stale memory read as a table sent the
// decoder far out of range): a scan of no data then gives every block a
// zero, a flat mid-grey picture.
TEST(Decode, HuffmanTablesTheFileNeverDefinedReadAsEmpty) {
    std::vector<uint8_t> jpg = jpegOf(realisticPicture(16, 16), 90);
    // Without its Huffman tables and its scan data: the scan header, then the end.
    size_t i = 2;
    while (i + 4 <= jpg.size()) {
        const size_t len = size_t(jpg[i + 2]) << 8 | jpg[i + 3];
        if (jpg[i + 1] == 0xDA) {
            jpg.resize(i + 2 + len);
            jpg.insert(jpg.end(), {0xFF, 0xD9});
            break;
        }
        if (jpg[i + 1] == 0xC4) jpg.erase(jpg.begin() + long(i), jpg.begin() + long(i + 2 + len));
        else i += 2 + len;
    }
    const uint8_t dht[2] = {0xFF, 0xC4};
    ASSERT_EQ(std::search(jpg.begin(), jpg.end(), dht, dht + 2), jpg.end()) << "no Huffman table left";
    for (uint8_t stale : {uint8_t(0xFF), uint8_t(0x5A), uint8_t(0)}) {
        SCOPED_TRACE(int(stale));
        {  // leave freed memory with a pattern for the decoder's state to land on
            std::vector<std::unique_ptr<uint8_t[]>> blocks;
            for (int b = 0; b < 16; ++b) {
                blocks.emplace_back(new uint8_t[40000]);
                std::memset(blocks.back().get(), stale, 40000);
            }
        }
        Image out;
        std::string error;
        ASSERT_TRUE(codec::decode(jpg.data(), jpg.size(), out, &error)) << error;
        EXPECT_TRUE(imagesNear(out, solid(16, 16, {128, 128, 128, 255}), 0, "undefined tables"));
    }
}

TEST(Decode, EveryTruncationAndSingleByteDamageIsSafe) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(codec::encodePng(noise(19, 11, 4, false), png));
    for (size_t n = 0; n < png.size(); ++n) {
        Image out;
        std::string error;
        ASSERT_FALSE(codec::decode(png.data(), n, out, &error)) << "length " << n;
    }
    for (size_t i = 0; i < png.size(); ++i) {
        auto v = png;
        v[i] ^= 0x5A;
        Image out;
        std::string error;
        ASSERT_FALSE(codec::decode(v.data(), v.size(), out, &error)) << "byte " << i;  // CRC or signature
    }
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(DS_BINARY_DIR) / "test-tmp" / testName();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::path dir;
};

TEST_F(SaveTest, SavesAtomicallyAndLoadsBack) {
    const Image a = realisticPicture(50, 40), b = noise(20, 10, 2, false);
    const std::string path = (dir / "1.png").string();
    ASSERT_TRUE(codec::savePng(a, path));
    ASSERT_TRUE(codec::savePng(b, path));  // replaces
    Image back;
    std::string error;
    ASSERT_TRUE(codec::loadFile(path, back, &error)) << error;
    EXPECT_TRUE(imagesNear(back, b, 0, "saved"));
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"1.png"});  // no temporary left behind
}

TEST_F(SaveTest, FailuresLeaveNothingBehind) {
    const std::string path = (dir / "keep.png").string();
    ASSERT_TRUE(codec::savePng(noise(8, 8, 1, true), path));
    const auto size = fs::file_size(path);
    // The encoder says why, the writer what it gave up.
    testsupport::expectErrorLine("codec: cannot encode PNG: bad image 0 x 0", 1);
    testsupport::expectErrorLine("keep.png: encoding failed", 1);
    testsupport::expectErrorLine("missing/x.png': No such file or directory", 1);
    EXPECT_FALSE(codec::savePng(Image(), path));
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_FALSE(codec::savePng(noise(8, 8, 1, true), (dir / "missing" / "x.png").string()));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    size_t count = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++count;
    EXPECT_EQ(count, 1u);
}

// The opaque shortcut to RGB is the encoder's choice only when allowed: a file
// whose format promises alpha keeps it for a fully opaque picture too.
TEST(Encode, RgbaIsKeptForOpaquePicturesWhenAsked) {
    const Image opaque = noise(9, 7, 3, true);
    for (auto [channels, colourType] : {std::pair{codec::PngChannels::Auto, 2}, std::pair{codec::PngChannels::Rgba, 6}}) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(codec::encodePng(opaque, png, channels));
        EXPECT_EQ(png[8 + 8 + 9], colourType);
        Image back;
        std::string error;
        ASSERT_TRUE(codec::decode(png.data(), png.size(), back, &error)) << error;
        EXPECT_TRUE(imagesNear(back, opaque, 0, "opaque round trip"));
    }
}

// The probe reads the header only, with the decoder's checks: a broken start
// is found without decoding, a broken body is left to the decoder.
TEST_F(SaveTest, ProbeReadsTheSizeFromTheHeaderAlone) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(codec::encodePng(noise(40, 30, 8, false), png));
    auto cut = [&](size_t n) { return std::vector<uint8_t>(png.begin(), png.begin() + n); };
    auto flipped = [&](size_t at) {
        auto v = png;
        v[at] ^= 0x10;
        return v;
    };
    struct Case { const char* name; std::vector<uint8_t> bytes; const char* reason; };
    const Case cases[] = {
        {"whole", png, nullptr},
        {"image data cut off", cut(60), nullptr},
        {"empty", {}, "not a PNG"},
        {"text", {'h', 'i', ' ', 't', 'h', 'e', 'r', 'e', '!', '!'}, "not a PNG"},
        {"signature only", cut(8), "truncated"},
        {"header cut", cut(30), "truncated"},
        {"header damaged", flipped(8 + 8 + 2), "CRC"},
        {"first chunk renamed", flipped(8 + 4), "IHDR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "probe.png").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        int w = -1, h = -1;
        std::string error;
        const bool ok = codec::probePng(path, w, h, &error);
        if (!c.reason) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(w, 40);
            EXPECT_EQ(h, 30);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.reason), std::string::npos) << "reason was: " << error;
            EXPECT_NE(error.find("probe.png"), std::string::npos) << "the reason names the file: " << error;
        }
    }
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(codec::probePng((dir / "absent.png").string(), w, h, &error));
    EXPECT_NE(error.find("absent.png"), std::string::npos) << error;
}

TEST_F(SaveTest, LoadFileReportsWhy) {
    Image out;
    std::string error;
    EXPECT_FALSE(codec::loadFile((dir / "absent.png").string(), out, &error));
    EXPECT_NE(error.find("absent.png"), std::string::npos) << error;
    EXPECT_FALSE(codec::loadFile(dir.string(), out, &error));
    std::ofstream((dir / "junk.png").string()) << "not a picture";
    EXPECT_FALSE(codec::loadFile((dir / "junk.png").string(), out, &error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;
    // The one file reader's limit holds for pictures too (a sparse file: nothing is written).
    const fs::path big = dir / "big.png";
    std::ofstream(big.string()) << "x";
    fs::resize_file(big, (uintmax_t(256) << 20) + 1);
    EXPECT_FALSE(codec::loadFile(big.string(), out, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
