// Pixel checks of drawImage, the stencil masks and triangle filling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/quad_scan.h"
#include "engine/render/rasterizer.h"
#include "render_test_util.h"

namespace {

using namespace eng;
using namespace rendertest;

// Independent reference: bilinear in double over texel centres, texels
// outside the picture transparent, then tint/opacity/coverage and
// source-over in real numbers.
Image referenceDraw(const Image& dstIn, const Image& src, const Affine& m, Color4F tint = Color4F::white(),
                    float opacity = 1.0f) {
    // Forward drawing is checked by walking the target backwards: each pixel centre is mapped
    // through the inverse transform and four texels are blended there. The inverse divides by the
    // determinant, so callers must pass a transform that can be inverted; the degenerate cases
    // further down compare with the untouched target instead.
    Image out = dstIn;
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const double X = x + 0.5 - m.tx, Y = y + 0.5 - m.ty;
            // Inverts x' = a*x + c*y + tx, y' = b*x + d*y + ty. The final - 0.5 turns a position
            // in the picture into one counted from texel centres, so the centre of texel 0, at
            // 0.5, becomes 0.
            const double u = (m.d * X - m.c * Y) / det - 0.5, v = (-m.b * X + m.a * Y) / det - 0.5;
            // floor, not a cast, because positions left of or above the first centre are negative:
            // u = -0.5 must give i0 = -1 and fx = 0.5, where truncation would give 0 and -0.5.
            const double i0 = std::floor(u), j0 = std::floor(v), fx = u - i0, fy = v - j0;
            double s[4] = {0, 0, 0, 0};
            for (int dj = 0; dj < 2; ++dj)
                for (int di = 0; di < 2; ++di) {
                    const int i = int(i0) + di, j = int(j0) + dj;
                    // The weight of a skipped texel is lost, not shared among the others. That is
                    // what makes the border fade: at u = -0.5 half the weight falls on column -1,
                    // leaving half of texel 0.
                    if (i < 0 || j < 0 || i >= src.width || j >= src.height) continue;
                    const double w = (di ? fx : 1 - fx) * (dj ? fy : 1 - fy);
                    const Color4B t = src.at(i, j);
                    s[0] += w * t.r; s[1] += w * t.g; s[2] += w * t.b; s[3] += w * t.a;
                }
            // Texels are premultiplied, so opacity scales all four sums while the tint scales
            // colour alone; tint.a plays no part here.
            s[0] *= tint.r * opacity; s[1] *= tint.g * opacity; s[2] *= tint.b * opacity; s[3] *= opacity;
            uint8_t* d = out.row(y) + 4 * x;
            const double k = 1 - s[3] / 255.0;
            // With premultiplied input and factors up to 1 no colour sum exceeds s[3], so the
            // result is at most s[3] + 255 * k = 255 and the narrowing to a byte cannot wrap.
            for (int c = 0; c < 4; ++c) d[c] = uint8_t(std::lround(s[c] + d[c] * k));
        }
    return out;
}

TEST(PixelOps, Div255IsRoundedDivisionOverTheWholeRange) {
    // 255 is odd, so x / 255 never has a fraction of exactly one half and the rounded value has no
    // ties to argue over. The range includes 255 * 255 = 65025, the largest product of two bytes.
    for (uint32_t x = 0; x <= 65535; ++x)
        ASSERT_EQ(raster::div255(x), uint32_t(std::floor(x / 255.0 + 0.5))) << x;
}

TEST(PixelOps, VectorDiv255MatchesScalar) {
    // Inputs end at 65535 - 128 = 65407, the largest value that still has room for 128 to be added
    // in a 16-bit lane. The last block starts at 65400 and ends exactly there.
    for (uint32_t x = 0; x <= 65535 - 128; x += 8) {
        // The aligned load and store intrinsics below require 16-byte addresses, which a plain
        // uint16_t array does not promise.
        alignas(16) uint16_t in[8], out[8];
        for (int i = 0; i < 8; ++i) in[i] = uint16_t(std::min<uint32_t>(x + i, 65535 - 128));
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        raster::div255x16(_mm_load_si128(reinterpret_cast<const __m128i*>(in))));
        for (int i = 0; i < 8; ++i) ASSERT_EQ(out[i], raster::div255(in[i])) << in[i];
    }
}

TEST(DrawImage, IdentityBlitIsExact) {
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "translucent");
        // 37 is a multiple of neither 4 nor 8, so rows handled in blocks of such a size also leave
        // a remainder to be checked.
        Image src = noise(37, 23, 7, opaque);
        // noise() writes alpha 255 when asked but does not touch the flag, so the flag is set by
        // hand to match the pixels.
        src.opaque = opaque;
        // The target starts out transparent, and source-over onto transparent gives back the
        // source, which is why translucent pixels can be compared with tolerance 0 too.
        Image dst(37, 23);
        raster::drawImage(dst, src, {0, 0, 37, 23}, Affine::identity(), {});
        EXPECT_TRUE(imagesNear(dst, src, 0, "identity"));
    }
}

TEST(DrawImage, IntegerTranslationShiftsAndClipsAtTheTargetEdge) {
    const Image src = noise(10, 8, 3, false);
    const Color4B bg{10, 20, 30, 255};
    // The 10x8 picture lies wholly inside the 20x16 target at (3, 5), loses its left and top at
    // (-4, -2), and at (15, 9) would reach 25x17, so its right and bottom are cut.
    for (auto [ox, oy] : {std::pair{3, 5}, std::pair{-4, -2}, std::pair{15, 9}}) {
        SCOPED_TRACE(std::to_string(ox) + "," + std::to_string(oy));
        Image dst = solid(20, 16, bg);
        raster::drawImage(dst, src, {0, 0, 10, 8}, Affine::translation(float(ox), float(oy)), {});
        Image want = referenceDraw(solid(20, 16, bg), src, Affine::translation(float(ox), float(oy)));
        EXPECT_TRUE(imagesNear(dst, want, 1, "translate"));
        // Untouched outside the picture.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                // The comparison above allows a difference of 1 everywhere; pixels the picture
                // does not reach must keep the background to the byte.
                if (x < ox || x >= ox + 10 || y < oy || y >= oy + 8) {
                    ASSERT_EQ(dst.at(x, y), bg) << x << "," << y;
                }
            }
    }
}

TEST(DrawImage, SourceRectSelectsTheSubPicture) {
    const Image src = noise(16, 16, 11, true);
    Image dst(20, 20);
    // The corner of the source rectangle, not of the picture, is the origin of the transform:
    // texel (4, 6) lands on pixel (2, 1).
    raster::drawImage(dst, src, {4, 6, 5, 3}, Affine::translation(2, 1), {});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(dst.at(2 + x, 1 + y), src.at(4 + x, 6 + y));
    // The five columns drawn are 2 to 6. Their neighbours 1 and 7 must stay clear although the
    // picture has opaque texels beside the rectangle, so nothing may bleed in from outside it.
    EXPECT_EQ(dst.at(1, 1), (Color4B{0, 0, 0, 0}));
    EXPECT_EQ(dst.at(7, 1), (Color4B{0, 0, 0, 0}));
}

// Transforms that land pixel centres on texel centres: exact permutations.
TEST(DrawImage, AffineTurnsAndMirrorsAreExactPermutations) {
    const int w = 7, h = 5;
    const Image src = noise(w, h, 5, false);
    struct Case {
        const char* name;
        Affine m;
        int outW, outH;
        std::function<std::pair<int, int>(int, int)> from;  // dst pixel -> src texel
    };
    // Each lambda is the inverse of its matrix on whole pixels. For rot90, x' = h - y and y' = x:
    // with h = 5 the centre of texel (2, 1), at (2.5, 1.5), goes to (3.5, 2.5), pixel (3, 2), and
    // from(3, 2) gives back (2, 5 - 1 - 3) = (2, 1).
    const Case cases[] = {
        {"rot90", {0, 1, -1, 0, float(h), 0}, h, w, [&](int X, int Y) { return std::pair{Y, h - 1 - X}; }},
        {"rot180", {-1, 0, 0, -1, float(w), float(h)}, w, h, [&](int X, int Y) { return std::pair{w - 1 - X, h - 1 - Y}; }},
        {"rot270", {0, -1, 1, 0, 0, float(w)}, h, w, [&](int X, int Y) { return std::pair{w - 1 - Y, X}; }},
        {"mirrorX", {-1, 0, 0, 1, float(w), 0}, w, h, [&](int X, int Y) { return std::pair{w - 1 - X, Y}; }},
        {"mirrorY", {1, 0, 0, -1, 0, float(h)}, w, h, [&](int X, int Y) { return std::pair{X, h - 1 - Y}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Offset by (3, 2) inside a larger target to check the box as well.
        Affine m = c.m.then(Affine::translation(3, 2));
        // Leaves a margin of 3 columns on either side and 2 rows above and below. The wanted
        // picture stays clear there, so a bounding box that is one pixel too large shows up if it
        // paints anything.
        Image dst(c.outW + 6, c.outH + 4);
        raster::drawImage(dst, src, {0, 0, w, h}, m, {});
        Image want(dst.width, dst.height);
        for (int Y = 0; Y < c.outH; ++Y)
            for (int X = 0; X < c.outW; ++X) {
                auto [sx, sy] = c.from(X, Y);
                Color4B t = src.at(sx, sy);
                uint8_t* p = want.row(Y + 2) + 4 * (X + 3);
                p[0] = t.r; p[1] = t.g; p[2] = t.b; p[3] = t.a;
            }
        EXPECT_TRUE(imagesNear(dst, want, 0, c.name));
    }
}

TEST(DrawImage, ScaledAndRotatedMatchTheBilinearReference) {
    const Image src = noise(12, 9, 9, false);
    const Color4B bg{40, 80, 120, 255};
    struct Case { const char* name; Affine m; };
    // The reference blends four texels whatever the scale, so the shrinking case expects plain
    // bilinear sampling too, not a wider filter.
    const Case cases[] = {
        {"scale2", Affine::scale(2, 2).then(Affine::translation(3, 4))},
        {"scale0.5", Affine::scale(0.5f, 0.5f).then(Affine::translation(5, 5))},
        {"scaleX3Y1.5", Affine::scale(3, 1.5f).then(Affine::translation(1.25f, 2.75f))},
        {"mirrorScale", Affine::scale(-1.5f, 2).then(Affine::translation(30, 3))},
        {"rot30", Affine::rotation(degreesToRadians(30)).then(Affine::translation(12.3f, 4.6f))},
        {"rot200scale", Affine::scale(1.7f, 0.8f).then(Affine::rotation(degreesToRadians(200))).then(Affine::translation(24, 22))},
        {"subpixel", Affine::translation(4.5f, 3.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image dst = solid(40, 30, bg);
        raster::drawImage(dst, src, {0, 0, 12, 9}, c.m, {});
        // 1/128 texel positions and rounding: within 2 of the real value.
        EXPECT_TRUE(imagesNear(dst, referenceDraw(solid(40, 30, bg), src, c.m), 2, c.name));
    }
}

TEST(DrawImage, RandomTransformsMatchTheReference) {
    // Many turns, scales and offsets (some partly off the target): catches
    // span and edge mistakes, and under the sanitizers any stray read.
    const Image src = noise(13, 10, 23, false);
    uint32_t s = 5;
    auto rnd = [&](float lo, float hi) {
        // The unsigned multiplication wraps modulo 2^32 by definition. The top 24 bits are used
        // because a float holds them exactly, which keeps the fraction below 1.
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 60; ++i) {
        // Each fifth case, starting with the first, is mirrored by a negative horizontal scale.
        const float sx = rnd(0.3f, 2.5f) * (i % 5 == 0 ? -1 : 1), sy = rnd(0.3f, 2.5f);
        // The first step puts the middle of the 13x10 picture at the origin, so scale and turn act
        // about its centre and the last step says where that centre goes. Each third case has no
        // turn, which keeps axis-aligned transforms in the mix.
        const Affine m = Affine::translation(-6.5f, -5)
                             .then(Affine::scale(sx, sy))
                             .then(Affine::rotation(i % 3 ? rnd(0, 2 * kPi) : 0.0f))
                             .then(Affine::translation(rnd(-5, 35), rnd(-5, 25)));
        SCOPED_TRACE(i);
        Image dst = noise(30, 20, 9, true);
        raster::drawImage(dst, src, {0, 0, 13, 10}, m, {});
        // The backdrop is generated again from the same seed, since dst has been drawn over by
        // now.
        ASSERT_TRUE(imagesNear(dst, referenceDraw(noise(30, 20, 9, true), src, m), 2, "random"));
    }
}

TEST(DrawImage, AxisAlignedPathEqualsTurnedGeneralPath) {
    // Bilinear here is one exact integer sum rounded once, so sampling a
    // quarter-turned copy with a quarter-turned transform gives the same
    // bytes, and that transform takes the general path.
    // A picture with clear rows and columns has its row extents noted, as a
    // decoded one has: the axis path reads only inside them, the general
    // path (the turned copy has none) everywhere.
    const int w = 11, h = 7;
    Image holes = noise(w, h, 32, false);
    // Rows 0, 1 and 4 end up empty, row 5 keeps columns 3 and 4, and the others keep 3 to 8, so
    // the extents differ from row to row and some rows have none.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < 2 || y == 4 || x < 3 || x > 8 || (y == 5 && x > 4)) std::memset(holes.row(y) + 4 * x, 0, 4);
    // Comes after the last write to the pixels: extents taken earlier would describe the picture
    // without its holes.
    holes.noteRowExtents();
    for (const Image& src : {noise(w, h, 31, false), holes}) {
        Image turned(h, w);  // turned(X, Y) = src(Y, h - 1 - X)
        for (int Y = 0; Y < w; ++Y)
            for (int X = 0; X < h; ++X) std::memcpy(turned.row(Y) + 4 * X, src.row(h - 1 - X) + 4 * Y, 4);
        // Maps x' = y, y' = h - x, which takes the centre of turned's pixel (X, Y) to the centre
        // of texel (Y, h - 1 - X), the one it was copied from. Put before m, it makes both draws
        // cover the same place.
        const Affine unturn{0, -1, 1, 0, 0, float(h)};  // turned's pixels -> src's
        raster::Paint paint;
        // Neither factor is 1, so the comparison also covers the colour scaling and not just the
        // sampling.
        paint.tint = {0.8f, 0.6f, 1, 1};
        paint.opacity = 0.9f;
        for (const Affine& m : {Affine::scale(2, 0.5f).then(Affine::translation(3.25f, 5.5f)),
                                Affine::scale(-0.5f, 2).then(Affine::translation(20.75f, 1)),
                                Affine::scale(4, 4).then(Affine::translation(-3, -2.5f)),
                                Affine::scale(0.4f, 0.4f).then(Affine::translation(9.6f, 7.3f)),
                                Affine::scale(2.6f, -1.7f).then(Affine::translation(1.1f, 20.2f))}) {
            // Both targets start from the same noise, so a pixel that only one of the draws
            // touches counts as a difference.
            Image a = noise(32, 24, 1, true), b = a;
            raster::drawImage(a, src, {0, 0, w, h}, m, paint);
            raster::drawImage(b, turned, {0, 0, h, w}, unturn.then(m), paint);
            EXPECT_TRUE(imagesNear(b, a, 0, "axis"));
        }
    }
}

// The unturned rows' short way gives each row the span rowSpan gives:
// shrunk, grown, flipped, at fractions of a pixel, partly off the target,
// cut by a scissor.
TEST(QuadScan, UnturnedRowsMatchRowSpan) {
    uint32_t s = 5;
    auto rnd = [&](double lo, double hi) {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(s >> 8) / double(1 << 24);
    };
    int rows = 0;
    for (int i = 0; i < 300; ++i) {
        const int w = 1 + int(rnd(0, 60)), h = 1 + int(rnd(0, 60));
        // In each group of ten cases one has a horizontal scale of exactly 1 and another a
        // vertical one, values the random range would hardly ever hit.
        double sx = i % 10 == 0 ? 1.0 : rnd(0.05, 4.0), sy = i % 10 == 1 ? 1.0 : rnd(0.05, 4.0);
        if (i % 3 == 1) sx = -sx;
        if (i % 4 == 2) sy = -sy;
        // Negative zero compares equal to zero but has another bit pattern; a transform carrying
        // it still has to count as unturned.
        const raster::detail::DAffine m{sx, i % 5 == 3 ? -0.0 : 0.0, 0.0, sy, rnd(-80, 120), rnd(-60, 90)};
        raster::detail::QuadScan q;
        if (!raster::detail::setupQuad(w, h, m, 100, 70, q)) continue;
        // Narrows the columns after the set-up, as a scissor would, to a width of 1 to 49 pixels.
        if (i % 3 == 2) {
            q.spanX0 = int(rnd(0, 60));
            q.spanX1 = q.spanX0 + int(rnd(1, 50));
        }
        raster::detail::AxisColumns c;
        const bool any = raster::detail::axisColumns(q, c);
        for (int y = q.y0; y < q.y1; ++y) {
            SCOPED_TRACE("case " + std::to_string(i) + " row " + std::to_string(y));
            raster::detail::RowSpan want, got;
            const bool has = raster::detail::rowSpan(q, y, want);
            // When axisColumns reports nothing, the && skips the row call, and the test then
            // demands that rowSpan finds nothing in that row either.
            ASSERT_EQ(any && raster::detail::axisRowSpan(q, c, y, got), has);
            // Without a span the two structures need not have been filled in, so there is nothing
            // to compare.
            if (!has) continue;
            ++rows;
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.n, want.n);
            EXPECT_EQ(got.innerBegin, want.innerBegin);
            EXPECT_EQ(got.innerEnd, want.innerEnd);
            EXPECT_EQ(got.U, want.U);
            EXPECT_EQ(got.V, want.V);
            EXPECT_EQ(got.DU, want.DU);
            EXPECT_EQ(got.DV, want.DV);
        }
    }
    // Cases refused by setupQuad and rows without a span are skipped, so the loop could pass
    // without comparing anything; this count rules that out.
    EXPECT_GT(rows, 2000);  // the cases have rows to compare
}

TEST(DrawImage, BorderPixelsAreHalfCoveredAtHalfPixelOffsets) {
    const Image src = solid(4, 4, {255, 255, 255, 255});
    Image dst(12, 12);
    // Pixel 3 has its centre at 3.5, the picture's left edge, which is half a texel before the
    // first texel centre. It therefore mixes texel 0 with the transparent outside: 255 / 2 =
    // 127.5, and the tolerance of 1 accepts either rounding.
    raster::drawImage(dst, src, {0, 0, 4, 4}, Affine::translation(3.5f, 4), {});
    for (int y = 4; y < 8; ++y) {
        EXPECT_TRUE(pixelNear(dst, 3, y, {128, 128, 128, 128}, 1));  // half of texel 0
        // Columns 4 to 6 lie halfway between two white texels, so they stay fully white and are
        // checked without tolerance.
        for (int x = 4; x < 7; ++x) EXPECT_TRUE(pixelNear(dst, x, y, {255, 255, 255, 255}));
        EXPECT_TRUE(pixelNear(dst, 7, y, {128, 128, 128, 128}, 1));  // half of texel 3
        EXPECT_TRUE(pixelNear(dst, 2, y, {0, 0, 0, 0}));
        EXPECT_TRUE(pixelNear(dst, 8, y, {0, 0, 0, 0}));
    }
    // The vertical offset is a whole number, so rows 3 and 8 get no soft border.
    EXPECT_TRUE(pixelNear(dst, 5, 3, {0, 0, 0, 0}));
    EXPECT_TRUE(pixelNear(dst, 5, 8, {0, 0, 0, 0}));
}

TEST(DrawImage, TintAndOpacityScalePremultipliedChannels) {
    struct Case { Color4B texel; Color4F tint; float opacity; Color4B bg; };
    // The third case in numbers: red is 200 * 0.25 * 0.6 = 30 and alpha 255 * 0.6 = 153, so 0.4 of
    // the background remains and red ends at 30 + 10 * 0.4 = 34. The last case draws a clear
    // texel, which must leave the background as it is.
    const Case cases[] = {
        {{200, 100, 50, 255}, {0.5f, 1, 0, 1}, 1.0f, {0, 0, 0, 0}},
        {{200, 100, 50, 255}, {1, 1, 1, 1}, 0.5f, {0, 0, 0, 0}},
        {{200, 100, 50, 255}, {0.25f, 0.5f, 0.75f, 1}, 0.6f, {10, 200, 30, 255}},
        {{60, 30, 90, 120}, {1, 0.5f, 1, 1}, 0.8f, {255, 255, 255, 255}},
        {{0, 0, 0, 0}, {1, 1, 1, 1}, 1.0f, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.texel) + " over " + str(c.bg));
        const Image src = solid(6, 6, c.texel);
        raster::Paint paint;
        paint.tint = c.tint;
        paint.opacity = c.opacity;
        // Both the copy path (translation) and the sampling path (a turn).
        for (Affine m : {Affine::translation(2, 2), Affine{0, 1, -1, 0, 8, 2}}) {
            Image dst = solid(10, 10, c.bg);
            raster::drawImage(dst, src, {0, 0, 6, 6}, m, paint);
            Image want = referenceDraw(solid(10, 10, c.bg), src, m, c.tint, c.opacity);
            EXPECT_TRUE(imagesNear(dst, want, 1, "tint"));
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    Color4B p = dst.at(x, y);
                    // Premultiplied colour may not exceed alpha. The backgrounds keep that rule as
                    // well, so it can be asked of the whole target; rounding colour up and alpha
                    // down would break it.
                    ASSERT_TRUE(p.r <= p.a && p.g <= p.a && p.b <= p.a) << str(p);
                }
        }
    }
}

TEST(DrawImage, FastAndGeneralPathsAgreeToTheByte) {
    // Drawing a picture by translation must equal drawing its 180-degree
    // turned copy with a 180-degree transform (copy path vs sampling path).
    const Image src = noise(21, 13, 17, false);
    Image turned(21, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) std::memcpy(turned.row(12 - y) + 4 * (20 - x), src.row(y) + 4 * x, 4);
    Mask clip(30, 20);
    // 37 is odd, so i * 37 cut to a byte runs through all 256 values before repeating; the 600
    // mask pixels contain each coverage at least twice.
    for (size_t i = 0; i < clip.coverage.size(); ++i) clip.coverage[i] = uint8_t(i * 37);
    raster::Paint paints[3];
    paints[1].tint = {0.3f, 0.7f, 0.9f, 1};
    paints[1].opacity = 0.75f;
    paints[2] = paints[1];
    // The paint stores the address of the mask, so clip has to outlive the draws.
    paints[2].clip = &clip;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Image a = noise(30, 20, 2, true), b = a;
        raster::drawImage(a, src, {0, 0, 21, 13}, Affine::translation(5, 4), paints[i]);
        // x' = 26 - x and y' = 17 - y, with 26 = 5 + 21 and 17 = 4 + 13, put the turned copy
        // exactly where the translation by (5, 4) puts the original.
        raster::drawImage(b, turned, {0, 0, 21, 13}, Affine{-1, 0, 0, -1, 26, 17}, paints[i]);
        EXPECT_TRUE(imagesNear(b, a, 0, "paths"));
    }
}

TEST(DrawImage, AScissorLeavesEveryPixelInsideAsTheWholeDrawPaintsIt) {
    // A kept frame is drawn again in parts: inside the scissor the bytes must
    // be those of the whole draw (a row cut at another column samples from the
    // same positions), outside nothing changes. Every path, with edges.
    struct Pic {
        const char* name;
        Image img;
    };
    Image wide = noise(48, 24, 9, true);
    wide.opaque = true;  // as wide as the target: the whole-rows copy
    Image opaque = noise(19, 15, 3, true);
    opaque.opaque = true;
    Image framed = noise(19, 15, 5, false);  // clear border: the edge pixels are left out
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 19; ++x)
            if (x == 0 || y == 0 || x == 18 || y == 14) std::memset(framed.row(y) + 4 * x, 0, 4);
    const Pic pics[] = {{"opaque", opaque}, {"translucent", noise(19, 15, 7, false)}, {"clear border", framed}};
    const struct {
        const char* name;
        Affine m;
    } moves[] = {{"whole pixels", Affine::translation(11, 4)},
                 {"a fraction", Affine::translation(10.37f, 3.61f)},
                 {"scaled", Affine{1.7f, 0, 0, 1.3f, 6.2f, 2.9f}},
                 {"mirrored", Affine{-1.2f, 0, 0, 1, 37.5f, 1.25f}},
                 {"turned", Affine{0.8f, 0.55f, -0.55f, 0.8f, 20.3f, -2.1f}}};
    Mask mask(48, 24);
    for (size_t i = 0; i < mask.coverage.size(); ++i) mask.coverage[i] = uint8_t(i * 53);
    raster::Paint paints[3];
    paints[1].tint = {0.9f, 0.4f, 0.6f, 1};
    paints[1].opacity = 0.8f;
    paints[2].clip = &mask;
    // In order: a box in the middle, the whole target, a single column, a single row, boxes
    // reaching over the top left and the bottom right corner, and one of zero width, which must
    // change nothing.
    const IntRect scissors[] = {{13, 5, 9, 7}, {0, 0, 48, 24}, {17, 0, 1, 24}, {0, 9, 48, 1},
                                {-5, -5, 20, 12}, {40, 18, 30, 30}, {20, 10, 0, 5}};
    const Image before = noise(48, 24, 11, true);
    // The paint is taken by value because a scissor is set on it below. The whole picture has to
    // be drawn before that, and the caller's paints must not keep a pointer to one of the boxes.
    auto check = [&](const Image& src, const Affine& m, raster::Paint paint) {
        Image whole = before, part = before;
        raster::drawImage(whole, src, {0, 0, src.width, src.height}, m, paint);
        for (const IntRect& r : scissors) {
            SCOPED_TRACE("scissor " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
                         "x" + std::to_string(r.h));
            // Starts again from the backdrop for each box; otherwise pixels of the previous box
            // would count as painted outside this one.
            part = before;
            paint.scissor = &r;
            raster::drawImage(part, src, {0, 0, src.width, src.height}, m, paint);
            int wrong = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 48; ++x) {
                    const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                    const Image& want = inside ? whole : before;
                    // wrong++ stands after the comparison, so it counts only differing pixels, and
                    // just the first three per box are reported.
                    if (std::memcmp(part.row(y) + 4 * x, want.row(y) + 4 * x, 4) != 0 && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " inside" : " outside") << " is "
                                      << str(part.at(x, y)) << ", expected " << str(want.at(x, y));
                }
        }
    };
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE("paint " + std::to_string(p));
        {
            SCOPED_TRACE("whole rows");
            check(wide, Affine::translation(0, 0), paints[p]);
        }
        for (const Pic& pic : pics)
            for (const auto& mv : moves) {
                SCOPED_TRACE(std::string(pic.name) + ", " + mv.name);
                // And at about twice the size: rows long enough for the
                // row routines' wide blocks.
                check(pic.img, mv.m, paints[p]);
                // Stretches the picture by 2.1 along its own x axis and by 1.9 along its y axis.
                // The shift of 6 to the left keeps more of the larger picture on the target, and
                // the whole-pixel move becomes a scaled one.
                check(pic.img, Affine{2.1f * mv.m.a, 2.1f * mv.m.b, 1.9f * mv.m.c, 1.9f * mv.m.d, mv.m.tx - 6, mv.m.ty},
                      paints[p]);
            }
    }
}

TEST(DrawImage, ClipMaskMultipliesCoverage) {
    const Image src = solid(8, 1, {255, 255, 255, 255});
    Mask clip(8, 1);
    const uint8_t cov[8] = {255, 255, 128, 128, 64, 0, 0, 255};
    std::memcpy(clip.coverage.data(), cov, 8);
    raster::Paint paint;
    paint.clip = &clip;
    // The mirror x' = 8 - x covers the same eight pixels. The mask belongs to the target and is
    // not mirrored with the picture, so the expected values are the same for both transforms.
    for (Affine m : {Affine::identity(), Affine{-1, 0, 0, 1, 8, 0}}) {
        Image dst = solid(8, 1, {0, 0, 0, 255});
        raster::drawImage(dst, src, {0, 0, 8, 1}, m, paint);
        // White at coverage c over opaque black gives c in the colours, and c + 255 - c = 255 in
        // alpha.
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(pixelNear(dst, x, 0, {cov[x], cov[x], cov[x], 255})) << "x " << x;
    }
}

TEST(DrawImage, DegenerateAndOffTargetDrawsLeaveTheTargetAlone) {
    const Image src = noise(8, 8, 1, true);
    const Image before = noise(16, 16, 4, true);
    // The determinant is 0 in the first case, and in the second the picture is far smaller than a
    // pixel. At -9 the 8-wide picture ends at column -1, so not even a soft edge reaches the
    // target.
    const Affine cases[] = {Affine::scale(0, 1), Affine::scale(1e-9f, 1e-9f), Affine::translation(100, 0),
                            Affine::translation(-9, 0), Affine{NAN, 0, 0, 1, 0, 0},
                            // Beyond the int range: the bounds must be clamped before converting.
                            Affine::translation(1e12f, 0), Affine::translation(0, -1e12f),
                            Affine::translation(-1e12f, 3e9f)};
    for (const Affine& m : cases) {
        Image dst = before;
        raster::drawImage(dst, src, {0, 0, 8, 8}, m, {});
        EXPECT_TRUE(imagesNear(dst, before, 0, "degenerate"));
    }
    Image dst = before;
    raster::drawImage(dst, src, {20, 20, 5, 5}, Affine::identity(), {});  // source rect outside the picture
    // A default Image has no pixels, yet the rectangle asks for 5x5 of them; the rectangle must
    // not be taken at its word.
    raster::drawImage(dst, Image(), {0, 0, 5, 5}, Affine::identity(), {});
    EXPECT_TRUE(imagesNear(dst, before, 0, "empty source"));
}

// ---- masks ----

Image alphaRamp() {
    return makeImage(16, 1, [](int x, int) {
        // 15 * 17 = 255, so sixteen columns run evenly from clear to opaque. Red equals alpha to
        // keep the texels premultiplied.
        uint8_t a = uint8_t(x * 17);
        return Color4B{a, 0, 0, a};
    });
}

TEST(DrawImageToMask, ThresholdOneKeepsAlphaAsCoverage) {
    Mask m(16, 1);
    // A threshold of 1 switches the cut-off off, unlike the lower values tested next: alpha 17
    // arrives as 17 and not as 0 or 255.
    raster::drawImageToMask(m, alphaRamp(), {0, 0, 16, 1}, Affine::identity(), 1.0f, 1.0f, nullptr);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(m.at(x, 0), x * 17) << x;
}

TEST(DrawImageToMask, ThresholdBelowOneIsBinary) {
    struct Case { float threshold, opacity; int firstPass; };
    // firstPass is the lowest ramp column that should pass. The last case depends on rounding: 255
    // * 0.5 = 127.5 would not exceed the limit of 127.5, but rounded to 128 it does.
    const Case cases[] = {{0.5f, 1, 8},      // 136 > 127.5, 119 is not
                          {0.0f, 1, 1},      // anything above zero
                          {-1.0f, 1, 1},     // negative acts as zero: transparent never passes
                          {0.99f, 1, 15},    // only 255
                          {0.5f, 0.5f, 15}}; // opacity applies before the test: 255 * 0.5 = 128 > 127.5
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        for (Affine m : {Affine::identity(), Affine{-1, 0, 0, 1, 16, 0}}) {
            Mask mask(16, 1);
            raster::drawImageToMask(mask, alphaRamp(), {0, 0, 16, 1}, m, c.opacity, c.threshold, nullptr);
            const bool mirrored = m.a < 0;
            for (int x = 0; x < 16; ++x) {
                // In the mirrored draw pixel x shows texel 15 - x, so the covered run starts from
                // the left instead.
                int texel = mirrored ? 15 - x : x;
                EXPECT_EQ(mask.at(x, 0), texel >= c.firstPass ? 255 : 0) << "x " << x;
            }
        }
    }
}

TEST(DrawImageToMask, CombinesWithMaxAndMultipliesByClip) {
    Mask m(16, 1, 100);
    Mask clip(16, 1, 128);
    raster::drawImageToMask(m, alphaRamp(), {0, 0, 16, 1}, Affine::identity(), 1.0f, 1.0f, &clip);
    for (int x = 0; x < 16; ++x) {
        // The added 127 rounds the quotient. Column 11 gives 187 * 128 / 255 = 94 and stays at the
        // old 100, while column 12 gives 102 and replaces it, so both sides of the maximum are
        // seen.
        int cov = (x * 17 * 128 + 127) / 255;
        EXPECT_NEAR(m.at(x, 0), std::max(100, cov), 1) << x;
    }
}

TEST(MaskAlgebra, MultiplyAndInvert) {
    Mask a(3, 1), b(3, 1);
    const uint8_t av[3] = {255, 128, 0}, bv[3] = {128, 128, 255};
    std::memcpy(a.coverage.data(), av, 3);
    std::memcpy(b.coverage.data(), bv, 3);
    // The product is rounded: 128 * 128 / 255 = 64.25 becomes 64. The inversion below works on
    // these results, 255 - 64 = 191, so the order of the two calls matters.
    raster::multiplyMask(a, b);
    EXPECT_EQ(a.at(0, 0), 128);
    EXPECT_EQ(a.at(1, 0), 64);
    EXPECT_EQ(a.at(2, 0), 0);
    raster::invertMask(a);
    EXPECT_EQ(a.at(0, 0), 127);
    EXPECT_EQ(a.at(1, 0), 191);
    EXPECT_EQ(a.at(2, 0), 255);
    // Beyond a smaller mask nothing is covered.
    Mask big(4, 2, 255), small(2, 1, 255);
    raster::multiplyMask(big, small);
    EXPECT_EQ(big.at(1, 0), 255);
    EXPECT_EQ(big.at(2, 0), 0);
    EXPECT_EQ(big.at(0, 1), 0);
}

// ---- triangles ----

TEST(FillTriangles, QuadOfTwoTrianglesHasNoSeamAndSoftEdges) {
    Image dst = solid(20, 20, {0, 0, 0, 255});
    // Square from (4, 4) to (14.5, 12): the diagonal is shared.
    const Vec2 quad[6] = {{4, 4}, {14.5f, 4}, {14.5f, 12}, {4, 4}, {14.5f, 12}, {4, 12}};
    raster::fillTriangles(dst, quad, 6, {1, 1, 1, 1}, {});
    for (int y = 4; y < 12; ++y) {
        // Blending the two triangles one after the other would show the diagonal: a pixel half
        // covered by each would get 0.5 + 0.5 * 0.5 = 0.75, about 191. Full white demands that
        // their coverage adds up first.
        for (int x = 4; x < 14; ++x) ASSERT_TRUE(pixelNear(dst, x, y, {255, 255, 255, 255})) << x << "," << y;
        EXPECT_TRUE(pixelNear(dst, 14, y, {128, 128, 128, 255}, 1));  // half covered column
        EXPECT_TRUE(pixelNear(dst, 3, y, {0, 0, 0, 255}));
        EXPECT_TRUE(pixelNear(dst, 15, y, {0, 0, 0, 255}));
    }
    EXPECT_TRUE(pixelNear(dst, 8, 3, {0, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(dst, 8, 12, {0, 0, 0, 255}));
}

TEST(FillTriangles, WindingDoesNotMatterAndColourIsPremultiplied) {
    const Vec2 cw[3] = {{2, 2}, {18, 2}, {2, 18}}, ccw[3] = {{2, 2}, {2, 18}, {18, 2}};
    Image a(20, 20), b(20, 20);
    // The colour is given unpremultiplied: at alpha 0.5 red 1 becomes 128 and green 0.5 becomes
    // 0.25 * 255, about 64.
    raster::fillTriangles(a, cw, 3, {1, 0.5f, 0, 0.5f}, {});
    raster::fillTriangles(b, ccw, 3, {1, 0.5f, 0, 0.5f}, {});
    EXPECT_TRUE(imagesNear(a, b, 0, "winding"));
    EXPECT_TRUE(pixelNear(a, 4, 4, {128, 64, 0, 128}, 1));
    EXPECT_TRUE(pixelNear(a, 17, 17, {0, 0, 0, 0}));
    // The hypotenuse x + y = 20 halves pixel (9, 10).
    const Color4B edge = a.at(9, 10);
    // Half of alpha 0.5 is about 64. The wide bounds leave room for how many samples of the pixel
    // fall on each side of the edge; the ratios between the channels must hold all the same.
    EXPECT_GE(edge.a, 40);
    EXPECT_LE(edge.a, 90);
    EXPECT_EQ(edge.r, edge.a);
    EXPECT_NEAR(edge.g, edge.a / 2, 1);
}

// Both triangle kinds take their coverage from one core: a white picture
// under white vertex colours covers exactly the samples the solid list in
// white covers, so the two frames are the same to the byte.
TEST(TexturedTriangles, WhitePictureCoversExactlyWhatTheSolidListCovers) {
    struct Lcg {
        uint32_t s;
        float operator()(float lo, float hi) {
            s = s * 1664525u + 1013904223u;
            return lo + (hi - lo) * float(s >> 8) / float(1 << 24);
        }
    };
    struct Case {
        std::string name;
        std::vector<Vec2> pts;
    };
    // The first two lists are empty here and are filled by index in the loop below, so they must
    // stay at positions 0 and 1.
    std::vector<Case> cases = {
        {"strip of slivers", {}},
        {"fan around one vertex", {}},
        {"vertices on sample centres", {{1.125f, 1.125f}, {20.625f, 3.375f}, {9.875f, 28.875f}}},
        {"partly off the target", {{-10, -7}, {25, 12}, {6, 60}}},
        {"no area", {{3, 3}, {10, 10}, {17, 17}}},
        {"far beyond the vertex clamp", {{-3e7f, 5}, {3e7f, 6}, {15, 25}}},
    };
    for (int i = 0; i < 12; ++i) {
        // Each step adds two thin triangles sharing the edge from (2.4, 26.7) to (4.3, 4.3), moved
        // 2.3 to the right each time.
        cases[0].pts.insert(cases[0].pts.end(), {{2.0f + i * 2.3f, 4.1f}, {2.4f + i * 2.3f, 26.7f}, {4.3f + i * 2.3f, 4.3f}});
        cases[0].pts.insert(cases[0].pts.end(), {{4.3f + i * 2.3f, 4.3f}, {2.4f + i * 2.3f, 26.7f}, {4.7f + i * 2.3f, 26.9f}});
        // Twelve steps of 0.52 make 6.24 radians, slightly less than a full turn, so the fan stays
        // open by a narrow wedge.
        const float a0 = 0.52f * i, a1 = 0.52f * (i + 1);
        cases[1].pts.insert(cases[1].pts.end(), {{16.3f, 15.7f}, {16.3f + 11 * std::cos(a0), 15.7f + 11 * std::sin(a0)},
                                                 {16.3f + 11 * std::cos(a1), 15.7f + 11 * std::sin(a1)}});
    }
    Lcg rnd{17};
    for (int list = 0; list < 40; ++list) {  // overlapping triangles in any winding
        Case c{"random list " + std::to_string(list), {}};
        for (int i = 0, n = 3 * (1 + list % 8); i < n; ++i) c.pts.push_back({rnd(-2, 34), rnd(-2, 34)});
        cases.push_back(c);
    }
    // Two rows shorter than the 32x32 target, so both routines must also agree on pixels below the
    // end of the mask.
    Mask clip(32, 30);
    for (size_t i = 0; i < clip.coverage.size(); ++i) clip.coverage[i] = uint8_t(i * 37 % 256);
    const Image white = solid(3, 2, {255, 255, 255, 255});
    for (const Case& c : cases)
        for (const Image* picture : std::initializer_list<const Image*>{&white, nullptr})
            for (const Mask* m : std::initializer_list<const Mask*>{nullptr, &clip}) {
                SCOPED_TRACE(c.name + (picture ? ", white picture" : ", no picture") + (m ? ", clipped" : ""));
                raster::Paint paint;
                paint.clip = m;
                Image solidFrame = solid(32, 32, {0, 0, 0, 255}), texturedFrame = solidFrame;
                raster::fillTriangles(solidFrame, c.pts.data(), c.pts.size(), {1, 1, 1, 1}, paint);
                // All vertices share one texture position, so it is constant across each triangle
                // and the picture can only contribute white.
                const std::vector<Vec2> uvs(c.pts.size(), Vec2{1.5f, 1});
                const std::vector<Color4F> colours(c.pts.size(), Color4F{1, 1, 1, 1});
                // Without a picture an empty Image is passed, and the vertex colours alone must
                // then give the same white.
                raster::drawTexturedTriangles(texturedFrame, picture ? *picture : Image(), c.pts.data(), uvs.data(),
                                              colours.data(), c.pts.size(), paint);
                ASSERT_TRUE(imagesNear(texturedFrame, solidFrame, 0, "coverage"));
            }
}

}  // namespace
