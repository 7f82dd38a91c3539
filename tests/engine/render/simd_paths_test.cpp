// Every entry of the row-routine table that this machine runs must write
// the same bytes as the first (the baseline): the same draws run under each
// and are compared exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/capsule_layer.h"
#include "engine/render/rasterizer.h"
#include "engine/render/detail/simd_paths.h"
#include "render_test_util.h"

namespace {

using namespace eng;
using namespace rendertest;
namespace rd = raster::detail;

// Restores the entry the process started with.
class SimdPaths : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = rd::rowRoutines().name;
        size_t n = 0;
        const rd::RowRoutines* table = rd::rowRoutinesTable(n);
        baseline_ = table[0].name;
        for (size_t i = 1; i < n; ++i)
            if (table[i].runsHere()) others_.push_back(table[i].name);
        if (others_.empty()) GTEST_SKIP() << "this machine runs only the " << baseline_ << " routines";
    }
    void TearDown() override { rd::useRowRoutines(saved_); }
    // Runs draw on a copy of target under the baseline, then under every
    // other entry, each checked against the baseline's result (returned).
    template <class Draw>
    Image agree(const Image& target, Draw draw, const std::string& what) {
        Image base = target;
        EXPECT_TRUE(rd::useRowRoutines(baseline_));
        draw(base);
        for (const char* name : others_) {
            Image got = target;
            EXPECT_TRUE(rd::useRowRoutines(name));
            draw(got);
            EXPECT_TRUE(imagesNear(got, base, 0, what + " (" + name + ")"));
        }
        return base;
    }
    const char* saved_ = nullptr;
    const char* baseline_ = nullptr;
    std::vector<const char*> others_;
};

// A disc with a soft rim and a transparent surround (the border texels are
// transparent, which lets the rows skip their edge pixels).
Image disc(int n) {
    return makeImage(n, n, [n](int x, int y) {
        const float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f);
        const float a = std::clamp(n * 0.45f - d, 0.0f, 1.0f);
        const uint8_t al = uint8_t(a * 255 + 0.5f);
        return Color4B{uint8_t(al * x / n), uint8_t(al * (n - y) / n), uint8_t(al / 2), al};
    });
}

// Colour above alpha: not valid premultiplied data, but a picture may hold
// it, and the two paths must still agree (it shows each pixel's rounding
// rules: vector sums saturate, scalar pixels wrap and skip alpha 0).
Image overbright(int w, int h, uint32_t seed) {
    uint32_t s = seed;
    return makeImage(w, h, [&](int, int) {
        s = s * 1664525u + 1013904223u;
        const uint8_t a = (s >> 28) < 4 ? 0 : uint8_t(s >> 24);
        return Color4B{uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s), a};
    });
}

// Mostly transparent, as line pictures are: blobs of paint at spots from
// the seed and on the edges named (1 left, 2 right, 4 top, 8 bottom),
// whole rows and runs of columns left clear, and with the row extents noted
// as a decoded picture has them. With colourOnEdge a texel of colour with
// alpha 0 sits on the border (visible to the extents, not to the alpha);
// overbright paint (colour above alpha, alpha 0 too) shows where the row
// routines group pixels differently.
Image sparse(int w, int h, uint32_t seed, int edges, bool colourOnEdge = false, bool overbright = false) {
    uint32_t s = seed * 2654435761u + 7;
    auto next = [&] { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; };
    struct Blob { int x, y, r; };
    std::vector<Blob> blobs;
    // Inside, clear of the border.
    for (int i = 0; i < 3 + int(next() % 4); ++i)
        blobs.push_back({3 + int(next() % uint32_t(std::max(w - 6, 1))), 2 + int(next() % uint32_t(std::max(h - 4, 1))),
                         1 + int(next() % 2)});
    if (edges & 1) blobs.push_back({0, h / 3, 1});
    if (edges & 2) blobs.push_back({w - 1, h / 2, 1});
    if (edges & 4) blobs.push_back({w / 2, 0, 1});
    if (edges & 8) blobs.push_back({w / 3, h - 1, 1});
    Image img = makeImage(w, h, [&](int x, int y) {
        for (const Blob& b : blobs)
            if (std::abs(x - b.x) <= b.r && std::abs(y - b.y) <= b.r / 2) {
                const uint32_t v = next();
                if (overbright) return Color4B{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 29 << 5)};
                const uint8_t a = uint8_t(128 + (v >> 25));
                return Color4B{uint8_t((v & 255) * a / 255), uint8_t((v >> 8 & 255) * a / 255), uint8_t(a / 3), a};
            }
        return Color4B{0, 0, 0, 0};
    });
    if (colourOnEdge) img.row(h - 1)[4 * (w / 2) + 1] = 90;
    img.noteRowExtents();
    return img;
}

struct Rng {
    uint32_t s;
    float operator()(float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
    }
};

TEST_F(SimdPaths, TurnedAndScaledPicturesAgree) {
    const Image pictures[] = {disc(40), noise(23, 17, 3, false), noise(9, 30, 4, true), overbright(19, 14, 5),
                              noise(1, 6, 6, false), noise(5, 1, 7, false), disc(3), sparse(60, 45, 1, 0),
                              sparse(37, 29, 2, 15)};
    Mask clip(90, 70);
    for (size_t i = 0; i < clip.coverage.size(); ++i) clip.coverage[i] = uint8_t(i * 53 % 251 + (i % 7 == 0 ? 4 : 0));
    Rng rnd{11};
    int drawn = 0;
    for (int i = 0; i < 400; ++i) {
        const Image& src = pictures[i % std::size(pictures)];
        const float sx = rnd(0.3f, 3.5f) * (i % 4 == 0 ? -1 : 1), sy = rnd(0.3f, 3.5f) * (i % 6 == 0 ? -1 : 1);
        const Affine m = Affine::translation(-src.width / 2.0f, -src.height / 2.0f)
                             .then(Affine::scale(sx, i % 3 ? sx : sy))
                             .then(Affine::rotation(rnd(0, 6.2831853f)))
                             .then(Affine::translation(rnd(-10, 100), rnd(-10, 80)));
        raster::Paint paint;
        if (i % 3) {
            paint.tint = {rnd(0, 1), rnd(0, 1), rnd(0, 1), 1};
            paint.opacity = rnd(0.2f, 1);
        }
        if (i % 5 == 1) paint.clip = &clip;
        IntRect rect{0, 0, src.width, src.height};
        if (i % 7 == 3 && src.width > 4 && src.height > 4) rect = {1, 2, src.width - 3, src.height - 2};
        SCOPED_TRACE("draw " + std::to_string(i));
        const Image target = noise(90, 70, 9 + i, i % 2 == 0);
        const Image base = agree(target, [&](Image& dst) { raster::drawImage(dst, src, rect, m, paint); }, "turned");
        if (HasFailure()) return;
        drawn += base.pixels != target.pixels;
    }
    EXPECT_GT(drawn, 300);  // the cases do draw
}

// The axis-aligned path (scaled or flipped, not turned, or moved by part of
// a pixel): rows of every length around the eight- and four-pixel groups,
// tinted, clipped, partly off the target, from valid and overbright pictures.
TEST_F(SimdPaths, ScaledPicturesAgree) {
    const Image pictures[] = {disc(40), noise(23, 17, 3, false), noise(9, 30, 4, true), overbright(19, 14, 5),
                              noise(1, 6, 6, false), noise(5, 1, 7, false), disc(3), noise(130, 20, 8, false),
                              sparse(120, 50, 3, 0), sparse(70, 33, 4, 15)};
    Mask clip(150, 70);
    for (size_t i = 0; i < clip.coverage.size(); ++i) clip.coverage[i] = uint8_t(i * 53 % 251 + (i % 7 == 0 ? 4 : 0));
    Rng rnd{29};
    int drawn = 0;
    for (int i = 0; i < 400; ++i) {
        const Image& src = pictures[i % std::size(pictures)];
        float sx = i % 9 == 0 ? 1.0f : rnd(0.3f, 4.0f), sy = i % 9 == 0 ? 1.0f : rnd(0.3f, 4.0f);
        if (i % 4 == 1) sx = -sx;
        if (i % 6 == 2) sy = -sy;
        const Affine m = Affine::translation(-src.width / 2.0f, -src.height / 2.0f)
                             .then(Affine::scale(sx, sy))
                             .then(Affine::translation(rnd(-20, 170) + 0.37f, rnd(-10, 80) + 0.61f));
        raster::Paint paint;
        if (i % 3) {
            paint.tint = {rnd(0, 1), rnd(0, 1), rnd(0, 1), 1};
            paint.opacity = rnd(0.2f, 1);
        }
        if (i % 5 == 1) paint.clip = &clip;
        IntRect rect{0, 0, src.width, src.height};
        if (i % 7 == 3 && src.width > 4 && src.height > 4) rect = {1, 2, src.width - 3, src.height - 2};
        SCOPED_TRACE("draw " + std::to_string(i));
        const Image target = noise(150, 70, 19 + i, i % 2 == 0);
        const Image base = agree(target, [&](Image& dst) { raster::drawImage(dst, src, rect, m, paint); }, "scaled");
        if (HasFailure()) return;
        drawn += base.pixels != target.pixels;
    }
    EXPECT_GT(drawn, 300);  // the cases do draw
}

// Runs of wholly transparent, wholly opaque and mixed pixels, so that the
// plain source-over rows meet blocks they skip, copy and blend.
Image runs(int w, int h, int run, uint32_t seed) {
    uint32_t s = seed;
    return makeImage(w, h, [&](int x, int) {
        s = s * 1664525u + 1013904223u;
        const uint8_t a = uint8_t(s >> 24);
        switch ((x / run) % 3) {
            case 0: return Color4B{0, 0, 0, 0};
            case 1: return Color4B{uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s), 255};
            default: return Color4B{uint8_t(a * (s >> 8 & 255) / 255), uint8_t(a / 3), uint8_t(a / 2), a};
        }
    });
}

// Plain pictures (no tint, no clip) over rows of 1 to 72 pixels, starting at
// several offsets: the blocks of sixteen and the tails after them.
TEST_F(SimdPaths, PlainSourceOverAgreesOverBlocksAndTails) {
    for (int w = 1; w <= 72; ++w)
        for (int run : {5, 16, 19})
            for (int ox : {0, 1, 7}) {
                SCOPED_TRACE("width " + std::to_string(w) + " run " + std::to_string(run) + " at " + std::to_string(ox));
                const Image src = runs(w, 3, run, uint32_t(w * 7 + run));
                const Image target = noise(80, 5, uint32_t(w + ox), w % 2 == 0);
                agree(target, [&](Image& dst) {
                    raster::drawImage(dst, src, {0, 0, w, 3}, Affine::translation(float(ox), 1), {});
                }, "plain");
                if (HasFailure()) return;
            }
}

TEST_F(SimdPaths, MovedPicturesAgreeAtEveryRowLength) {
    // Row lengths around the eight- and four-pixel groups, with and without
    // tint and clip, the picture partly off the target.
    Mask clip(64, 12);
    for (size_t i = 0; i < clip.coverage.size(); ++i) clip.coverage[i] = uint8_t(i * 29 % 256);
    for (int w = 1; w <= 21; ++w)
        for (int variant = 0; variant < 3; ++variant)
            for (const Image& src : {noise(w, 5, uint32_t(w), false), overbright(w, 5, uint32_t(w + 100))}) {
                SCOPED_TRACE("width " + std::to_string(w) + " variant " + std::to_string(variant));
                raster::Paint paint;
                if (variant >= 1) {
                    paint.tint = {0.7f, 0.4f, 1, 1};
                    paint.opacity = 0.85f;
                }
                if (variant == 2) paint.clip = &clip;
                const Image target = noise(64, 12, uint32_t(w * 3 + variant), true);
                for (int ox : {0, 3, 64 - w / 2}) {
                    agree(target, [&](Image& dst) {
                        raster::drawImage(dst, src, {0, 0, w, 5}, Affine::translation(float(ox), 4), paint);
                    }, "moved");
                    if (HasFailure()) return;
                }
            }
}

TEST_F(SimdPaths, ScaledCapsuleLayerAgrees) {
    // The general composite path samples the flattened layer.
    CapsuleLayer layer;
    Rng rnd{3};
    for (int i = 0; i < 80; ++i) {
        const Vec2 a{rnd(-20, 200), rnd(-20, 150)};
        layer.addCapsule(a, a + Vec2{rnd(-30, 30), rnd(-30, 30)}, rnd(0.5f, 12),
                         {rnd(0, 1), rnd(0, 1), rnd(0, 1), rnd(0.3f, 1)});
    }
    raster::Paint paint;
    paint.tint = {0.9f, 0.8f, 0.6f, 1};
    const Image target = noise(260, 200, 8, true);
    for (const Affine& m : {Affine{1.25f, 0, 0, -1.25f, -10, 190}, Affine{0.7f, 0.3f, 0.3f, -0.7f, 40, 180}}) {
        agree(target, [&](Image& dst) { layer.composite(dst, m, paint); }, "layer");
    }
}

// A picture's row extents let a draw leave out the texels and pixels that
// read only zeros; under every entry this machine runs, the bytes are those
// of the same draw from the picture without extents. Scaled (down as the
// lesson list's previews, and up), flipped, turned, tinted, clipped, cut by
// a scissor, from parts of the picture that cut through its paint, partly
// off the target.
TEST(RowExtents, DrawsGiveTheBytesOfDrawsWithout) {
    Image pictures[] = {sparse(150, 90, 11, 0),        sparse(64, 70, 12, 15), sparse(33, 9, 13, 0),
                        sparse(90, 40, 14, 0, true),   sparse(9, 60, 15, 2),   sparse(200, 3, 16, 15),
                        sparse(40, 40, 17, 1, true),   sparse(20, 20, 18, 0),  sparse(130, 60, 19, 15, false, true),
                        sparse(80, 50, 20, 2),         sparse(50, 80, 21, 1),  sparse(100, 30, 22, 4),
                        sparse(30, 100, 23, 8)};
    std::fill(pictures[7].pixels.begin(), pictures[7].pixels.end(), 0);  // nothing at all
    pictures[7].noteRowExtents();
    Mask clip(160, 90);
    for (size_t i = 0; i < clip.coverage.size(); ++i) clip.coverage[i] = uint8_t(i * 37 % 253);
    size_t n = 0;
    const rd::RowRoutines* table = rd::rowRoutinesTable(n);
    const char* saved = rd::rowRoutines().name;
    int drawn = 0;
    for (size_t entry = 0; entry < n; ++entry) {
        if (!table[entry].runsHere()) continue;
        ASSERT_TRUE(rd::useRowRoutines(table[entry].name));
        Rng rnd{41};
        for (int i = 0; i < 480; ++i) {
            const Image& src = pictures[i % std::size(pictures)];
            ASSERT_EQ(src.rowExtents.size(), size_t(src.height));
            Image plain = src;
            plain.rowExtents.clear();
            // Mostly shrunk, as the previews are, some grown.
            float sx = i % 5 == 4 ? rnd(1.0f, 3.5f) : rnd(0.15f, 1.0f), sy = i % 7 == 6 ? rnd(1.0f, 3.0f) : rnd(0.15f, 1.0f);
            if (i % 4 == 1) sx = -sx;
            if (i % 6 == 2) sy = -sy;
            Affine m = Affine::translation(-src.width / 2.0f, -src.height / 2.0f).then(Affine::scale(sx, sy));
            if (i % 8 == 5) m = m.then(Affine::rotation(rnd(0.1f, 6.0f)));
            m = m.then(Affine::translation(rnd(-20, 180) + 0.29f, rnd(-15, 100) + 0.53f));
            raster::Paint paint;
            if (i % 3) {
                paint.tint = {rnd(0, 1), rnd(0, 1), rnd(0, 1), 1};
                paint.opacity = rnd(0.2f, 1);
            }
            if (i % 5 == 2) paint.clip = &clip;
            const IntRect scissor{int(rnd(0, 100)), int(rnd(0, 60)), int(rnd(1, 90)), int(rnd(1, 50))};
            if (i % 9 == 4) paint.scissor = &scissor;
            IntRect rect{0, 0, src.width, src.height};
            if (i % 3 == 1 && src.width > 6 && src.height > 2) {
                const int x0 = int(rnd(1, float(src.width) / 2)), y0 = int(rnd(0, float(src.height) / 2));
                rect = {x0, y0, src.width - x0 - int(rnd(0, float(src.width - x0) / 2)), src.height - y0};
            }
            SCOPED_TRACE(std::string(table[entry].name) + " draw " + std::to_string(i));
            const Image target = noise(160, 90, uint32_t(70 + i), i % 2 == 0);
            Image want = target, got = target;
            raster::drawImage(want, plain, rect, m, paint);
            raster::drawImage(got, src, rect, m, paint);
            ASSERT_TRUE(imagesNear(got, want, 0, "extents"));
            drawn += want.pixels != target.pixels;
        }
    }
    rd::useRowRoutines(saved);
    EXPECT_GT(drawn, 300);  // the cases do draw
}

// The entry in use is the last the processor runs; asking for one it cannot
// run, or one the build does not hold, changes nothing.
TEST(SimdPathChoice, TheLastEntryTheProcessorRunsIsUsed) {
    const char* saved = rd::rowRoutines().name;
    size_t n = 0;
    const rd::RowRoutines* table = rd::rowRoutinesTable(n);
    ASSERT_GE(n, 1u);
    EXPECT_TRUE(table[0].runsHere()) << "the baseline runs wherever the build does";
    const char* best = table[0].name;
    for (size_t i = 0; i < n; ++i)
        if (table[i].runsHere()) best = table[i].name;
    EXPECT_STREQ(saved, best);
#if DS_SIMD_AVX2
    __builtin_cpu_init();
    bool listed = false;
    for (size_t i = 0; i < n; ++i)
        if (std::string(table[i].name) == "avx2") {
            listed = true;
            EXPECT_EQ(table[i].runsHere(), __builtin_cpu_supports("avx2") != 0);
        }
    EXPECT_TRUE(listed) << "the x86 build holds the AVX2 routines";
#endif
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(rd::useRowRoutines(table[i].name), table[i].runsHere()) << table[i].name;
        if (table[i].runsHere()) {
            EXPECT_STREQ(rd::rowRoutines().name, table[i].name);
        }
    }
    const char* before = rd::rowRoutines().name;
    EXPECT_FALSE(rd::useRowRoutines("no such routines"));
    EXPECT_STREQ(rd::rowRoutines().name, before);
    EXPECT_TRUE(rd::useRowRoutines(saved));
}

}  // namespace
