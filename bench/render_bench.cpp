// Rasterizer figures at the design size (1136 x 640), one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/bench_pictures.h"
#include "engine/render/capsule_layer.h"
#include "engine/render/rasterizer.h"
#include "engine/render/detail/simd_paths.h"

using namespace eng;

namespace {

constexpr int kW = 1136, kH = 640;

void BM_OpaqueBackgroundBlit(benchmark::State& state) {
    const Image bg = benchBackground(state.range(0) != 0);
    Image frame(kW, kH);
    for (auto _ : state) {
        raster::drawImage(frame, bg, {0, 0, kW, kH}, Affine::identity(), {});
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// Arg 1: decoded picture (opaque flag, row copies); 0: per-group alpha check.
BENCHMARK(BM_OpaqueBackgroundBlit)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

struct SpriteDraw {
    Affine m;
    raster::Paint paint;
};

// Even indices are moved and odd ones turned, and a skipped index leaves the others' values alone:
// sets 1 and 2 are exactly the two halves of set 0.
std::vector<SpriteDraw> spriteSet(int which) {  // 0 all 40, 1 the 20 moved, 2 the 20 turned
    std::vector<SpriteDraw> v;
    for (int i = 0; i < 40; ++i) {
        const bool turned = i % 2;
        if ((which == 1 && turned) || (which == 2 && !turned)) continue;
        SpriteDraw d;
        d.paint.tint = {1.0f - 0.02f * i, 0.6f + 0.01f * i, 0.9f, 1};
        d.paint.opacity = 0.7f + 0.007f * i;
        // Fixed strides scatter the centres the same way in every run, with x in 80..1059 and y in
        // 70..569. For i = 7, 1099 % 980 = 119 gives cx 199, and 679 % 500 = 179 gives cy 249.
        const float cx = 80 + float((i * 157) % 980), cy = 70 + float((i * 97) % 500);
        if (turned) {
            const float s = 0.75f + 0.5f * float(i) / 39;  // 0.76 .. 1.25, both ways
            // The 128 x 128 sprite is first centred on the origin, so that scaling and turning
            // happen about its middle; moving it to (cx, cy) has to come last.
            d.m = Affine::translation(-64, -64)
                      .then(Affine::scale(s, s))
                      .then(Affine::rotation(degreesToRadians(float(i * 23 % 360))))
                      .then(Affine::translation(cx, cy));
        } else {
            d.m = Affine::translation(std::floor(cx) - 64, std::floor(cy) - 64);
        }
        v.push_back(d);
    }
    return v;
}

void BM_Sprites(benchmark::State& state) {
    const Image spr = benchSprite();
    const auto set = spriteSet(int(state.range(0)));
    // The frame is not restored between iterations: each pass blends over the result of the one
    // before.
    Image frame = benchBackground(false);
    for (auto _ : state) {
        for (const SpriteDraw& d : set) raster::drawImage(frame, spr, {0, 0, 128, 128}, d.m, d.paint);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // Destination pixels covered by the quads.
    double area = 0;
    // The determinant is the area scale: 1 for a moved sprite, so 16384 px, and s * s for a turned
    // one. The 20 moved sprites make 327,680 px. Nothing is taken off for corners outside the
    // frame.
    for (const SpriteDraw& d : set) area += std::fabs(d.m.determinant()) * 128 * 128;
    state.counters["dst_px_per_s"] = benchmark::Counter(area * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sprites"] = double(set.size());
}
// 0: the 40 (20 moved at whole pixels, 20 turned and scaled); 1: moved only; 2: turned only.
BENCHMARK(BM_Sprites)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same on the SSE2 path (what a machine without AVX2 runs), for comparison.
void BM_SpritesSse2(benchmark::State& state) {
    // The choice of routines outlasts this call, so the name in use is noted before the switch and
    // put back afterwards; otherwise the benchmarks that follow would run on SSE2 too.
    const char* saved = raster::detail::rowRoutines().name;
    raster::detail::useRowRoutines("sse2");
    BM_Sprites(state);
    raster::detail::useRowRoutines(saved);
}
BENCHMARK(BM_SpritesSse2)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SpriteAxisScaled(benchmark::State& state) {
    const Image spr = benchSprite();
    Image frame = benchBackground(false);
    raster::Paint paint;
    paint.tint = {0.8f, 0.9f, 1, 1};
    // The sprite becomes 192 x 192, from (300.3, 200.6) to (492.3, 392.6). The fractional offsets
    // keep its edges off whole pixels.
    const Affine m = Affine::scale(1.5f, 1.5f).then(Affine::translation(300.3f, 200.6f));
    for (auto _ : state) {
        raster::drawImage(frame, spr, {0, 0, 128, 128}, m, paint);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["dst_px_per_s"] = benchmark::Counter(192.0 * 192 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteAxisScaled)->Unit(benchmark::kMicrosecond);

// The same on the SSE2 path, for comparison.
void BM_SpriteAxisScaledSse2(benchmark::State& state) {
    const char* saved = raster::detail::rowRoutines().name;
    raster::detail::useRowRoutines("sse2");
    BM_SpriteAxisScaled(state);
    raster::detail::useRowRoutines(saved);
}
BENCHMARK(BM_SpriteAxisScaledSse2)->Unit(benchmark::kMicrosecond);

// A lesson's line picture as the lesson list shows it: a 360 x 380 outline
// (a ring and a stroke across, 6 px wide, black) on a transparent ground,
// shrunk to 0.4 and tinted. Arg 1: with the row extents a decoded picture
// keeps; 0: without (every row read and blended whole).
void BM_LinePictureShrunk(benchmark::State& state) {
    Image line(360, 380);
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 360; ++x) {
            const float d = std::hypot(x + 0.5f - 180, y + 0.5f - 200);
            // Coverage is 3 minus the distance from the line's middle, clamped: full up to 2 px
            // away, none from 3 px, which makes the 6 px width with soft edges. At d = 122.4 it is
            // 0.6, stored as alpha 153. The larger of ring and upright stroke wins, so their
            // crossing is not counted twice.
            const float a = std::max(std::clamp(3 - std::fabs(d - 120), 0.0f, 1.0f),
                                     y > 60 && y < 340 ? std::clamp(3 - std::fabs(x + 0.5f - 180), 0.0f, 1.0f) : 0.0f);
            line.row(y)[4 * x + 3] = uint8_t(a * 255 + 0.5f);
        }
    // This comes after the drawing loop because the extents describe the finished pixels.
    if (state.range(0)) line.noteRowExtents();
    Image frame = benchBackground(false);
    raster::Paint paint;
    paint.tint = {0, 0, 0, 1};
    const Affine m = Affine::scale(0.4f, 0.4f).then(Affine::translation(400.3f, 200.6f));
    for (auto _ : state) {
        raster::drawImage(frame, line, {0, 0, 360, 380}, m, paint);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_LinePictureShrunk)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

uint32_t lcg(uint32_t& s) {
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after short
    // periods, so the lowest eight are dropped. The caller's s carries the state, and a fixed seed
    // repeats the same sequence in every run.
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void BM_AddCapsule(benchmark::State& state) {
    CapsuleLayer layer;
    uint32_t s = 1;
    // Points over the canvas, a capsule of radius 10 and length 8 each time.
    std::vector<Vec2> pts(4096);
    // Braces evaluate left to right, so x takes the first number and y the second. With seed 1 the
    // first is 3967065; modulo 1096 that is 641, so x = 661.37. The margins keep the start points
    // at least 20 px inside the canvas.
    for (auto& p : pts) p = {float(lcg(s) % (kW - 40) + 20) + 0.37f, float(lcg(s) % (kH - 40) + 20) + 0.61f};
    size_t i = 0;
    for (auto _ : state) {
        // The mask works as a modulo because 4096 is a power of two and equals the number of
        // points. The layer is not cleared, so capsules pile up over the whole run.
        const Vec2 a = pts[i++ & 4095];
        layer.addCapsule(a, a + Vec2{6.4f, 4.8f}, 10, {0.9f, 0.3f, 0.2f, 1});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddCapsule);

// Kind 0 has radius 10 and kind 1 radius 1.5; other values would index past the arrays. Each layer
// is filled on first use and then shared by the benchmarks that ask for it, which do so before
// their timed loops.
CapsuleLayer& layer20k(int radiusKind) {
    static CapsuleLayer layers[2];
    static bool made[2] = {false, false};
    CapsuleLayer& layer = layers[radiusKind];
    if (!made[radiusKind]) {
        uint32_t s = 7 + radiusKind;
        for (int i = 0; i < 20000; ++i) {
            Vec2 a{float(lcg(s) % kW), float(lcg(s) % kH)};
            // The remainder is made int before 10 is subtracted, since unsigned 3 - 10 would wrap
            // to a huge number. Each axis moves by -10..10.
            Vec2 b = a + Vec2{float(int(lcg(s) % 21) - 10), float(int(lcg(s) % 21) - 10)};
            const float r = radiusKind == 0 ? 10.0f : 1.5f;
            layer.addCapsule(a, b, r, {float(lcg(s) % 256) / 255, 0.5f, float(i % 7) / 7, 1});
        }
        made[radiusKind] = true;
    }
    return layer;
}

// A frame as the drawing scenes make it: paper, then the strokes.
void BM_Frame(benchmark::State& state) {
    const Image bg = benchBackground(true);
    Image frame(kW, kH);
    const int what = int(state.range(0));  // 0 without layer, 1 thick strokes, 2 thin strokes, 3 thick scaled 1.25
    CapsuleLayer* layer = what ? &layer20k(what == 2 ? 1 : 0) : nullptr;
    // Layer y points up and frame y down, so y is negated and shifted: y = 40 lands on row 600.
    // The scaled form maps the canvas to x -100..1320 and y -100..700, past the frame on all four
    // sides.
    const Affine toDst = what == 3 ? Affine{1.25f, 0, 0, -1.25f, -100, kH + 60.0f} : Affine{1, 0, 0, -1, 0, float(kH)};
    for (auto _ : state) {
        raster::drawImage(frame, bg, {0, 0, kW, kH}, Affine::identity(), {});
        if (layer) layer->composite(frame, toDst, {});
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_LayerToMask(benchmark::State& state) {
    CapsuleLayer& layer = layer20k(1);
    Mask mask(kW, kH);
    for (auto _ : state) {
        layer.compositeToMask(mask, Affine{1, 0, 0, -1, 0, float(kH)}, 1.0f, nullptr);
        benchmark::DoNotOptimize(mask.coverage.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_LayerToMask)->Unit(benchmark::kMicrosecond);

void BM_PictureToMask(benchmark::State& state) {
    const Image spr = benchSprite();
    Mask mask(kW, kH);
    // Scaled, the sprite covers x 280..856 and y 20..596, still inside the mask; moved, it covers
    // 128 x 128 px from (500, 300).
    const Affine m = state.range(0) ? Affine::scale(4.5f, 4.5f).then(Affine::translation(280, 20))
                                    : Affine::translation(500, 300);
    for (auto _ : state) {
        raster::drawImageToMask(mask, spr, {0, 0, 128, 128}, m, 1.0f, 0.05f, nullptr);
        benchmark::DoNotOptimize(mask.coverage.data());
    }
    state.counters["dst_px_per_s"] = benchmark::Counter(std::fabs(m.determinant()) * 128 * 128 * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
// 0: moved; 1: scaled to about 576 x 576.
BENCHMARK(BM_PictureToMask)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Particles(benchmark::State& state) {
    Image frame = benchBackground(false);
    std::vector<Vec2> tris;
    uint32_t s = 3;
    for (int i = 0; i < 200; ++i) {  // 200 quads of about 12 x 12 px, turned
        Vec2 c{float(lcg(s) % kW), float(lcg(s) % kH)};
        float ang = float(lcg(s) % 628) / 100, h = 6;
        // v is u turned by a right angle and equally long, so c ± u ± v are the corners of a
        // square with side 12. At angle 0 they lie 6 px from c on each axis.
        Vec2 u{std::cos(ang) * h, std::sin(ang) * h}, v{-u.y, u.x};
        Vec2 q[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
        // The square is cut along the diagonal q[0]-q[2] into two triangles, six points a quad and
        // 1200 in total.
        tris.insert(tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    for (auto _ : state) {
        raster::fillTriangles(frame, tris.data(), tris.size(), {1, 0.8f, 0.2f, 0.6f}, {});
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["quads"] = 200;
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond);

// A motion streak as the colouring trail draws it: a ribbon of 60 quads,
// 20 px wide, fading along its length, textured and vertex-coloured.
void BM_Streak(benchmark::State& state) {
    Image frame = benchBackground(false);
    Image tex(16, 16);
    // i runs over bytes: every fourth is alpha and stays 255, and i / 64 is the row of 16 pixels.
    // Even rows are 200 grey and odd rows white.
    for (size_t i = 0; i < tex.pixels.size(); ++i) tex.pixels[i] = (i % 4 == 3 || (i / 64) % 2) ? 255 : 200;
    std::vector<Vec2> pts, uvs;
    std::vector<Color4F> cols;
    for (int i = 0; i < 60; ++i) {
        auto at = [](int k, float side) {
            const float t = float(k) / 60, x = 100 + 900 * t, y = 320 + 200 * std::sin(t * 6.0f);
            // (dx, dy) is the curve's slope in t, and (-dy, dx) / n its unit normal. For k = 0
            // they are (900, 1200) and n = 1500, so the sides lie at (108, 314) and (92, 326), 20
            // px apart.
            const float dx = 900, dy = 200 * 6.0f * std::cos(t * 6.0f), n = std::hypot(dx, dy);
            return Vec2{x - dy / n * 10 * side, y + dx / n * 10 * side};
        };
        // c and d are the next quad's a and b, so neighbouring quads share an edge and the ribbon
        // has no gaps.
        const Vec2 a = at(i, -1), b = at(i, 1), c = at(i + 1, -1), d = at(i + 1, 1);
        const float u0 = 16.0f * i / 60, u1 = 16.0f * (i + 1) / 60;
        const Color4F c0{1, 1, 1, float(i) / 60}, c1{1, 1, 1, float(i + 1) / 60};
        // Points, texture coordinates and colours are matched by index, so all three lists must
        // keep the order a, b, c, c, b, d.
        pts.insert(pts.end(), {a, b, c, c, b, d});
        uvs.insert(uvs.end(), {{u0, 0}, {u0, 16}, {u1, 0}, {u1, 0}, {u0, 16}, {u1, 16}});
        cols.insert(cols.end(), {c0, c0, c1, c1, c0, c1});
    }
    for (auto _ : state) {
        raster::drawTexturedTriangles(frame, tex, pts.data(), uvs.data(), cols.data(), pts.size(), {});
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_Streak)->Unit(benchmark::kMicrosecond);

}  // namespace
