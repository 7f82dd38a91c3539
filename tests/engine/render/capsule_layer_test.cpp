// Capsule coverage geometry and the tiled capsule layer, checked on pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/capsule_layer.h"
#include "engine/render/detail/pixel_ops.h"
#include "render_test_util.h"
#include "tests/support/log_capture.h"

namespace {

using namespace eng;
using namespace rendertest;

// The expected values follow one rule: coverage is r + 0.5 minus the distance to the segment,
// clamped to 0..1. A quarter pixel beyond a radius of 4 this gives 4.5 - 4.25 = 0.25. A zero
// radius still leaves 0.5 on the axis itself, while a radius of -1 gives -0.5, which clamps to 0.
// For the square corner the nearest segment point is (30, 10), about 5.66 away, so nothing is
// covered.
TEST(CapsuleCoverage, InsideEdgeAndOutside) {
    const Vec2 a{10, 10}, b{30, 10};
    const float r = 4;
    struct Case { const char* name; Vec2 p; Vec2 a, b; float r; float want; };
    const Case cases[] = {
        {"on the segment", {20, 10}, a, b, r, 1.0f},
        {"half a pixel inside the rim", {20, 13.5f}, a, b, r, 1.0f},
        {"on the rim", {20, 14}, a, b, r, 0.5f},
        {"a quarter pixel out", {20, 14.25f}, a, b, r, 0.25f},
        {"half a pixel out", {20, 14.5f}, a, b, r, 0.0f},
        {"far away", {20, 40}, a, b, r, 0.0f},
        {"round cap on the axis", {34, 10}, a, b, r, 0.5f},
        {"round cap on the diagonal", {30 + 4 / std::sqrt(2.0f), 10 + 4 / std::sqrt(2.0f)}, a, b, r, 0.5f},
        {"square corner is outside the cap", {34, 14}, a, b, r, 0.0f},
        {"dot centre", {5, 5}, {5, 5}, {5, 5}, 3, 1.0f},
        {"dot rim", {8, 5}, {5, 5}, {5, 5}, 3, 0.5f},
        {"dot outside", {5, 8.6f}, {5, 5}, {5, 5}, 3, 0.0f},
        {"zero radius line", {20, 10}, a, b, 0, 0.5f},
        {"negative radius", {20, 10}, a, b, -1, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(capsuleCoverage(c.p, c.a, c.b, c.r), c.want, 1e-4) << c.name;
}

// Every layer pixel of a single opaque capsule equals the pure coverage:
// checks that the row spans and tiles miss nothing, also across tile and
// sign boundaries.
TEST(CapsuleLayer, PixelsMatchThePureCoverage) {
    struct Case { Vec2 a, b; float r; };
    // The shapes include a single point, a zero radius, a radius under one pixel, a vertical line,
    // and segments that cross zero or run close to 64 and 128.
    const Case cases[] = {{{10, 10}, {18, 10}, 10},      {{-70, -10}, {70, 12.3f}, 5},  {{60, 0}, {70, 130}, 2.5f},
                          {{5.3f, 7.7f}, {5.3f, 7.7f}, 6}, {{-3, 64}, {127, 63.9f}, 0.7f}, {{100, 5}, {20, 90}, 0},
                          {{63.5f, 63.5f}, {64.5f, 64.5f}, 1.2f}, {{40.3f, 5}, {40.3f, 120}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + "," + std::to_string(c.a.y) + " r " + std::to_string(c.r));
        CapsuleLayer layer;
        layer.addCapsule(c.a, c.b, c.r, Color4F::white());
        // The margin of 3 reaches past the soft edge, which ends 0.5 beyond the radius, so stray
        // pixels outside the shape are caught too. floor and ceil are needed because a plain int
        // cast rounds negative values towards zero.
        const int x0 = int(std::floor(std::min(c.a.x, c.b.x) - c.r - 3)), x1 = int(std::ceil(std::max(c.a.x, c.b.x) + c.r + 3));
        const int y0 = int(std::floor(std::min(c.a.y, c.b.y) - c.r - 3)), y1 = int(std::ceil(std::max(c.a.y, c.b.y) + c.r + 3));
        int mismatches = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec2 centre{x + 0.5f, y + 0.5f};
                // With opaque white the layer's alpha is the coverage alone, so it can be compared
                // without a colour term.
                const int want = int(std::lround(capsuleCoverage(centre, c.a, c.b, c.r) * 255));
                // The counter goes up for each mismatch, but only the first five are printed,
                // which keeps a broken run readable.
                if (layer.alphaAt(centre) != want && mismatches++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << int(layer.alphaAt(centre)) << " want " << want;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// The layer fills the pixels it knows to be fully covered without testing
// them one by one; random capsules (thick, long, far from the origin, nearly
// points, translucent) check that every pixel still equals the per-pixel rule.
TEST(CapsuleLayer, RandomCapsulesMatchThePerPixelRule) {
    // The fixed seed makes each run draw the same capsules. The unsigned state wraps by
    // definition, and its top 24 bits divided by 2^24 give a fraction from 0 up to but not
    // including 1, which a float holds exactly.
    uint32_t s = 77;
    auto rnd = [&](float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
    };
    // At 5.1e6 neighbouring floats are 0.5 apart, so a pixel centre such as x + 0.5 is still
    // exact. Much larger origins would lose the half pixel and make the comparison meaningless.
    const float origins[] = {0, -130.3f, 70000.5f, 3.9e6f, 5.1e6f};
    int full = 0;
    // 60 is the least common multiple of 5, 4 and 3, so each mix of origin, length class and
    // radius class comes up exactly once. Changing the count or a divisor changes that cover.
    // Nearly pointlike capsules have an even i and are therefore translucent.
    for (int i = 0; i < 60; ++i) {
        const float o = origins[i % 5];
        const Vec2 a{o + rnd(-50, 50), o * 0.5f + rnd(-50, 50)};
        const float len = i % 4 == 0 ? rnd(0, 0.01f) : rnd(0, 120);
        const float ang = rnd(0, 6.2831853f);
        const Vec2 b = a + Vec2{std::cos(ang) * len, std::sin(ang) * len};
        const float r = i % 3 == 0 ? rnd(0, 3) : rnd(3, 40);
        const float alpha = i % 2 ? 1.0f : rnd(0.2f, 0.95f);
        SCOPED_TRACE("capsule " + std::to_string(i) + " at " + std::to_string(a.x) + "," + std::to_string(a.y) +
                     " r " + std::to_string(r) + " length " + std::to_string(len));
        CapsuleLayer layer;
        layer.addCapsule(a, b, r, {0.3f, 0.6f, 0.9f, alpha});
        // Alpha and coverage are rounded to bytes separately and then multiplied, and the expected
        // value must round in the same order to match exactly. Alpha 0.5 becomes 128, and with a
        // coverage byte of 128 the product 16384 / 255 gives 64.
        const uint32_t pa = uint32_t(alpha * 255.0f + 0.5f);
        const int x0 = int(std::floor(std::min(a.x, b.x) - r - 2)), x1 = int(std::ceil(std::max(a.x, b.x) + r + 2));
        const int y0 = int(std::floor(std::min(a.y, b.y) - r - 2)), y1 = int(std::ceil(std::max(a.y, b.y) + r + 2));
        int mismatches = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec2 centre{x + 0.5f, y + 0.5f};
                const uint32_t m = uint32_t(capsuleCoverage(centre, a, b, r) * 255.0f + 0.5f);
                const int want = int(raster::div255(pa * m));
                // Counts fully covered pixels over all capsules, so the check after the loop can
                // prove that the fill shortcut had enough interior to work on.
                full += m == 255;
                if (layer.alphaAt(centre) != want && mismatches++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << int(layer.alphaAt(centre)) << " want " << want;
            }
        ASSERT_EQ(mismatches, 0);
    }
    EXPECT_GT(full, 50000);  // mostly thick capsules: the filled interiors are exercised
}

TEST(CapsuleLayer, SoftEdgeIsAboutOnePixel) {
    CapsuleLayer layer;
    // The axis at 30.3 keeps both rims off the pixel grid. Row 22 lies 7.8 away and gets about 0.7
    // coverage, row 38 lies 8.2 away and gets about 0.3. With the axis at 30.0 the distances would
    // be 7.5 and 8.5, and no pixel would be soft.
    layer.addCapsule({20, 30.3f}, {60, 30.3f}, 8, Color4F::white());
    // Column x = 40: distance from the axis is |y + 0.5 - 30.3|.
    for (int y = 15; y < 45; ++y) {
        const float d = std::fabs(y + 0.5f - 30.3f);
        const int want = d <= 7.5f ? 255 : d >= 8.5f ? 0 : int(std::lround((8.5f - d) * 255));
        EXPECT_EQ(layer.alphaAt({40.5f, y + 0.5f}), want) << "row " << y;
    }
    int soft = 0;
    for (int y = 15; y < 45; ++y) {
        uint8_t a = layer.alphaAt({40.5f, y + 0.5f});
        soft += a > 0 && a < 255;
    }
    EXPECT_EQ(soft, 2);  // one rim pixel on each side
}

TEST(CapsuleLayer, ColoursBlendSourceOverPremultiplied) {
    CapsuleLayer layer;
    layer.addCapsule({10, 10}, {20, 10}, 5, {1, 0, 0, 0.5f});
    Image dst(40, 30);
    layer.composite(dst, Affine{1, 0, 0, -1, 0, 30}, {});
    EXPECT_TRUE(pixelNear(dst, 15, 19, {128, 0, 0, 128}, 1));  // layer (15, 10)
    layer.addCapsule({15, 10}, {15, 10}, 3, {0, 0, 1, 1});
    layer.addCapsule({11.5f, 10.5f}, {11.5f, 10.5f}, 1, {0, 1, 0, 0.5f});
    // A fresh target is needed because compositing blends onto what is there, and the red from the
    // first pass would show through.
    dst = Image(40, 30);
    layer.composite(dst, Affine{1, 0, 0, -1, 0, 30}, {});
    EXPECT_TRUE(pixelNear(dst, 15, 19, {0, 0, 255, 255}));
    // Premultiplied green (0, 128, 0, 128) goes over red (128, 0, 0, 128). Red keeps 127/255 of
    // its value, about 64, and alpha becomes 128 + 64 = 192. The blue dot does not reach this
    // pixel: its centre is about 3.54 away and its edge ends at 3.5.
    EXPECT_TRUE(pixelNear(dst, 11, 19, {64, 128, 0, 192}, 1));  // green 0.5 over red 0.5
    EXPECT_TRUE(pixelNear(dst, 30, 19, {0, 0, 0, 0}));
}

TEST(CapsuleLayer, CompositeMapsLayerUnitsYUpToTargetRows) {
    CapsuleLayer layer;
    layer.addCapsule({10.5f, 5.5f}, {10.5f, 5.5f}, 2, Color4F::white());
    const Color4B bg{0, 0, 50, 255};
    Image dst = solid(30, 25, bg);
    layer.composite(dst, Affine{1, 0, 0, -1, 3, 20}, {});
    // Layer pixel (10, 5) lands on (10 + 3, 20 - 1 - 5).
    EXPECT_TRUE(pixelNear(dst, 13, 14, {255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(dst, 13, 13, {255, 255, 255, 255}));  // layer (10, 6)
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x) {
            // Coverage ends 2.5 from the dot's centre, so pixels three or more columns or rows
            // away must keep the background exactly.
            if (std::abs(x - 13) > 2 || std::abs(y - 14) > 2) {
                ASSERT_EQ(dst.at(x, y), bg) << x << "," << y;
            }
        }
}

// Content for the path comparisons: scattered translucent capsules, or an
// area covered by opaque ones (so whole tiles are opaque and get copied).
CapsuleLayer scattered(bool solidCover) {
    CapsuleLayer layer;
    uint32_t s = solidCover ? 99 : 7;
    auto rnd = [&](float lo, float hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
    };
    // Bars of radius 5 are fully opaque up to 4.5 from their axis, and axes 6 apart leave at most
    // 3 to the nearest one, so no gap remains between them. Translucent capsules drawn on top
    // change the colour but leave alpha at 255.
    if (solidCover)
        for (float y = -4; y < 150; y += 6) layer.addCapsule({-4, y}, {200, y}, 5, {0.2f, 0.6f, 0.9f, 1});
    for (int i = 0; i < 150; ++i) {
        Vec2 a{rnd(-10, 190), rnd(-10, 140)};
        layer.addCapsule(a, a + Vec2{rnd(-20, 20), rnd(-20, 20)}, rnd(0.5f, 9), {rnd(0, 1), rnd(0, 1), rnd(0, 1), rnd(0.2f, 1)});
    }
    return layer;
}

// Moves whole four-byte pixels without changing them, and turning twice gives back the original.
// The path comparison relies on both to demand exact equality.
Image turn180(const Image& img) {
    Image out(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            std::memcpy(out.row(img.height - 1 - y) + 4 * (img.width - 1 - x), img.row(y) + 4 * x, 4);
    return out;
}

TEST(CapsuleLayer, FastPathEqualsGeneralPath) {
    const int W = 170, H = 130;
    Mask clip(W, H), clipTurned(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The pattern differs from its own half turn at nearly all pixels, so a clip read in
            // the wrong orientation would show up as a difference.
            uint8_t c = uint8_t((x * 7 + y * 13) % 256);
            clip.coverage[size_t(y) * W + x] = c;
            clipTurned.coverage[size_t(H - 1 - y) * W + (W - 1 - x)] = c;
        }
    for (bool solidCover : {false, true}) {
        const CapsuleLayer layer = scattered(solidCover);
        // Variant 0 is a plain draw, 1 adds tint and opacity, and 2 keeps those and adds the clip.
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(std::string(solidCover ? "solid" : "scattered") + " paint " + std::to_string(variant));
            raster::Paint p, pTurned;
            if (variant >= 1) {
                p.tint = pTurned.tint = {0.9f, 0.5f, 0.7f, 1};
                p.opacity = pTurned.opacity = 0.8f;
            }
            if (variant == 2) {
                p.clip = &clip;
                pTurned.clip = &clipTurned;
            }
            const Image bg = noise(W, H, 3, true);
            // Fast: y flip and an integer shift. General: the same, then a
            // half turn of the target, which samples exactly the same texels.
            const Affine fast{1, 0, 0, -1, -6, 120};
            // fast applies first, then the point (x, y) goes to (170 - x, 130 - y). Together they
            // send layer (x, y) to (176 - x, y + 10): no scaling and whole-pixel offsets, so
            // centres still land on centres and no blending between texels can excuse a
            // difference.
            const Affine general = fast.then(Affine{-1, 0, 0, -1, float(W), float(H)});
            Image a = bg, b = turn180(bg);
            layer.composite(a, fast, p);
            layer.composite(b, general, pTurned);
            // The tolerance is 0, so both paths must round alike for each channel.
            EXPECT_TRUE(imagesNear(turn180(b), a, 0, "composite"));

            for (float threshold : {1.0f, 0.5f}) {
                // Both masks start from the same uniform 20, so unlike the background image they
                // need no turning before the draw.
                Mask ma(W, H, 20), mb(W, H, 20);
                layer.compositeToMask(ma, fast, threshold, p.clip);
                layer.compositeToMask(mb, general, threshold, pTurned.clip);
                int diff = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) diff += ma.at(x, y) != mb.at(W - 1 - x, H - 1 - y);
                EXPECT_EQ(diff, 0) << "mask threshold " << threshold;
            }
        }
    }
}

TEST(CapsuleLayer, ScaledCompositeSamplesTheLayer) {
    CapsuleLayer layer;
    layer.addCapsule({10, 10}, {30, 10}, 4, Color4F::white());
    Image dst(100, 60);
    // Scale 2 about the origin, y flipped: layer (20, 10) -> (40, 40).
    layer.composite(dst, Affine{2, 0, 0, -2, 0, 60}, {});
    EXPECT_TRUE(pixelNear(dst, 40, 40, {255, 255, 255, 255}));
    EXPECT_TRUE(pixelNear(dst, 40, 30, {0, 0, 0, 0}));  // layer y 15, beyond the rim
    // This pixel's centre falls at layer y 14.25, between a texel centre at 13.5 with full
    // coverage and one at 14.5 with none. A nonzero result therefore shows that neighbouring
    // texels are mixed; taking the nearest one alone would give 0.
    EXPECT_GT(dst.at(40, 31).a, 0);                     // scaled soft edge, about two pixels wide
    // Adding more content after a transformed draw is seen by the next one.
    layer.addCapsule({20, 20}, {20, 20}, 2, Color4F::white());
    dst = Image(100, 60);
    layer.composite(dst, Affine{2, 0, 0, -2, 0, 60}, {});
    EXPECT_TRUE(pixelNear(dst, 40, 20, {255, 255, 255, 255}));  // layer (20, 20)
}

TEST(CapsuleLayer, MaskThresholdAndClip) {
    CapsuleLayer layer;
    layer.addCapsule({5, 5}, {15, 5}, 3, {1, 1, 1, 0.5f});
    struct Case { float threshold; int want; };
    // The capsule's alpha is 0.5. At threshold 1.0 that alpha is written as it is, giving 128 and
    // not a sum with the 30 already there. At 0.4 the pixel passes and becomes a full 255. At 0.6
    // it fails and the 30 stays.
    for (Case c : {Case{1.0f, 128}, Case{0.4f, 255}, Case{0.6f, 30}}) {
        Mask m(20, 10, 30);
        layer.compositeToMask(m, Affine{1, 0, 0, -1, 0, 10}, c.threshold, nullptr);
        EXPECT_NEAR(m.at(10, 4), c.want, 1) << c.threshold;  // layer (10, 5)
        EXPECT_EQ(m.at(10, 0), 30) << c.threshold;          // outside: kept
    }
    Mask clip(20, 10, 128), m(20, 10);
    layer.compositeToMask(m, Affine{1, 0, 0, -1, 0, 10}, 0.4f, &clip);
    // The threshold looks at the layer's alpha alone, and the clip scales the result afterwards:
    // 0.5 passes 0.4, and 255 * 128 / 255 gives 128. Had the clip been applied first, about 0.25
    // would have failed the threshold.
    EXPECT_EQ(m.at(10, 4), 128);
}

TEST(CapsuleLayer, BoundsEmptyAndClear) {
    CapsuleLayer layer;
    EXPECT_TRUE(layer.empty());
    EXPECT_EQ(layer.bounds(), Rect());
    layer.addCapsule({10, 20}, {30, 25}, 3, Color4F::white());
    layer.addCapsule({-5, 0}, {-5, 0}, 1, {0, 0, 0, 0});  // invisible, but drawn geometry
    EXPECT_FALSE(layer.empty());
    // The bounds join both capsules by their plain radius, without the soft half pixel: x runs
    // from -5 - 1 = -6 to 30 + 3 = 33, and y from 0 - 1 = -1 to 25 + 3 = 28.
    EXPECT_EQ(layer.bounds(), Rect(-6, -1, 39, 29));
    EXPECT_EQ(layer.alphaAt({20, 22}), 255);
    layer.addCapsule({NAN, 0}, {1, 1}, 2, Color4F::white());  // ignored
    layer.addCapsule({0, 0}, {1, 1}, -2, Color4F::white());   // ignored
    EXPECT_EQ(layer.bounds(), Rect(-6, -1, 39, 29));
    layer.clear();
    EXPECT_TRUE(layer.empty());
    EXPECT_EQ(layer.alphaAt({20, 22}), 0);
    Image dst = solid(40, 40, {1, 2, 3, 4});
    layer.composite(dst, Affine{1, 0, 0, -1, 0, 40}, {});
    // Compositing a cleared layer leaves the target's bytes as they were.
    EXPECT_EQ(dst.at(20, 18), (Color4B{1, 2, 3, 4}));
}

// A capsule reaching far off (a finger path to a million units away, a
// radius of 10,000) costs only the drawable area's tiles; what lies inside
// the area is drawn exactly as without the limit.
TEST(CapsuleLayer, CapsulesAreKeptOnlyInsideTheDrawableArea) {
    const Rect area(-100, -50, 400, 300);  // x -100..300, y -50..250
    struct Case {
        const char* name;
        Vec2 a, b;
        float r;
        size_t maxTiles;
    } cases[] = {
        {"to a million units away", {50, 60}, {1e6f, 1e6f}, 20, 12},
        {"from far off to far off across the area", {-1e7f, 100}, {1e7f, 100}, 4, 7},
        {"a radius of ten thousand", {100, 100}, {110, 100}, 1e4f, 7 * 5},
        {"wholly outside", {5000, 5000}, {6000, 5000}, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapsuleLayer limited;
        limited.setDrawableArea(area);
        limited.addCapsule(c.a, c.b, c.r, Color4F::white());
        EXPECT_LE(limited.tileCount(), c.maxTiles);
        if (c.maxTiles == 0) {
            EXPECT_TRUE(limited.empty());
            continue;
        }
        const Rect b = limited.bounds();
        EXPECT_TRUE(b.getMinX() >= -100 && b.getMaxX() <= 300 && b.getMinY() >= -50 && b.getMaxY() <= 250)
            << b.getMinX() << ".." << b.getMaxX() << ", " << b.getMinY() << ".." << b.getMaxY();
        // Inside the area the pixels are the exact coverage (sampled).
        int mismatches = 0;
        for (int y = -50; y < 250; y += 7)
            for (int x = -100; x < 300; x += 7) {
                const Vec2 centre{x + 0.5f, y + 0.5f};
                const int want = int(std::lround(capsuleCoverage(centre, c.a, c.b, c.r) * 255));
                // One level of difference is accepted here, unlike in the exact tests above, as
                // these far end points and huge radii leave floats little precision.
                if (std::abs(limited.alphaAt(centre) - want) > 1 && mismatches++ < 3)
                    ADD_FAILURE() << x << "," << y << ": " << int(limited.alphaAt(centre)) << " want " << want;
            }
        EXPECT_EQ(mismatches, 0);
        // For the capsule crossing the area and for the huge radius this point lies well inside
        // the shape, so only the limit can make it 0.
        EXPECT_EQ(limited.alphaAt({400, 100}), 0) << "nothing is kept outside";
    }
    // Within the area nothing changes.
    CapsuleLayer limited, free;
    limited.setDrawableArea(area);
    // With its radius this capsule spans x 4..206 and y 14..186, wholly inside the area, so the
    // limit has nothing to cut.
    for (CapsuleLayer* l : {&limited, &free}) l->addCapsule({10, 20}, {200, 180}, 6, Color4F::white());
    EXPECT_EQ(limited.bounds(), free.bounds());
    EXPECT_EQ(limited.tileCount(), free.tileCount());
}

// Input no drawing can mean is ignored, with one line for the layer.
TEST(CapsuleLayer, AbsurdCapsulesAreIgnoredWithOneLine) {
    testsupport::LogCapture logs;
    CapsuleLayer layer;
    // 1e30 is finite, so a test for NaN and infinity alone would let it through, yet its square
    // exceeds what a float can hold. The same goes for the radius of 1e20 below.
    layer.addCapsule({0, 0}, {1e30f, 0}, 2, Color4F::white());
    layer.addCapsule({0, 0}, {10, 0}, 1e20f, Color4F::white());
    layer.addCapsule({INFINITY, 0}, {10, 0}, 2, Color4F::white());
    EXPECT_TRUE(layer.empty());
    EXPECT_EQ(layer.tileCount(), 0u);
    EXPECT_EQ(logs.count({"capsule", "ignored"}), 1u) << logs.dump();
    layer.addCapsule({5, 5}, {5, 5}, 2, Color4F::white());
    EXPECT_EQ(layer.alphaAt({5, 5}), 255) << "the layer goes on";
}

TEST(CapsuleLayer, MovedLayerKeepsItsContent) {
    CapsuleLayer a;
    a.addCapsule({5, 5}, {5, 5}, 2, Color4F::white());
    CapsuleLayer b(std::move(a));
    EXPECT_EQ(b.alphaAt({5, 5}), 255);
    // Assigns into an object that has itself been moved from, so a move must leave its source fit
    // to receive new content.
    a = std::move(b);
    EXPECT_EQ(a.alphaAt({5, 5}), 255);
}

}  // namespace
