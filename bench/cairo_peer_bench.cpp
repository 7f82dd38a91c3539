// Our rasterizer side by side with Cairo (Debian's, linked into the
// benchmarks only) on the same draws at the design size, in the same run:
//   OpaqueBlit:   a full-frame opaque picture onto the frame (every scene's
//                 background);
//   SpritesMoved: 20 soft-edged 128 x 128 sprites at whole pixels, at 70-98 %
//                 opacity;
//   SpritesTurned: 20 of them turned and scaled 0.76-1.25, bilinear;
//   AxisScaled:   one scaled 1.5 x at part of a pixel, bilinear (the cloud,
//                 the pulsing buttons).
// Both draw premultiplied 8-bit pixels source-over with the same sprites and
// transforms; compare the Ours/ and Cairo/ lines of one run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_pictures.h"
#include "engine/render/rasterizer.h"

using namespace eng;

namespace {

// These must match the sizes written into benchBackground (1136 x 640) and benchSprite (128 x
// 128), which do not read these constants.
constexpr int kW = 1136, kH = 640, kS = 128;

struct Draw {
    Affine m;
    float opacity;
};

// Both rasterizers get the same list: even i give the 20 upright draws, odd i the 20 turned ones.
std::vector<Draw> draws(bool turned) {
    std::vector<Draw> v;
    for (int i = 0; i < 40; ++i) {
        if ((i % 2 == 1) != turned) continue;
        // Centres stay within x 80 to 1059 and y 70 to 569, so an upright sprite, 64 pixels to
        // each side, fits the frame: its right edge is at most 1123, its bottom 633.
        const float cx = 80 + float((i * 157) % 980), cy = 70 + float((i * 97) % 500);
        Draw d{Affine::translation(std::floor(cx) - 64, std::floor(cy) - 64), 0.7f + 0.007f * i};
        if (turned) {
            const float s = 0.75f + 0.5f * float(i) / 39;
            // The sprite's middle goes to the origin first, so that scaling and turning pivot on
            // it and not on the corner; the last step puts it at (cx, cy).
            d.m = Affine::translation(-64, -64)
                      .then(Affine::scale(s, s))
                      .then(Affine::rotation(degreesToRadians(float(i * 23 % 360))))
                      .then(Affine::translation(cx, cy));
        }
        v.push_back(d);
    }
    return v;
}

// ---- Cairo ----

// A Cairo surface holding the picture's pixels (premultiplied either way;
// the channel order does not change the work).
struct CairoPicture {
    // The surface works directly on this buffer, so it must not be resized or freed while the
    // surface lives. The destructor's body runs before members are destroyed, which keeps that
    // order.
    std::vector<uint8_t> bytes;
    cairo_surface_t* surface = nullptr;
    CairoPicture(const Image& img, cairo_format_t format) {
        const int stride = cairo_format_stride_for_width(format, img.width);
        bytes.resize(size_t(stride) * size_t(img.height));
        for (int y = 0; y < img.height; ++y) std::memcpy(&bytes[size_t(y) * size_t(stride)], img.row(y), size_t(img.width) * 4);
        surface = cairo_image_surface_create_for_data(bytes.data(), format, img.width, img.height, stride);
    }
    ~CairoPicture() { cairo_surface_destroy(surface); }
};

void cairoDraw(cairo_t* cr, cairo_surface_t* src, const Affine& m, float opacity) {
    cairo_save(cr);
    cairo_matrix_t mat;
    cairo_matrix_init(&mat, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_transform(cr, &mat);
    // A source is placed by the transform in force when it is set, so this must follow
    // cairo_transform; the filter belongs to the pattern made here and so comes after.
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // The box is in the sprite's own coordinates and turns and scales with it; without the clip
    // the paint would work on the whole frame.
    cairo_rectangle(cr, 0, 0, kS, kS);
    cairo_clip(cr);
    if (opacity < 1) cairo_paint_with_alpha(cr, opacity);
    else cairo_paint(cr);
    // Undoes the transform and the clip. Left in place, transforms would add up and each clip
    // would shrink the one before.
    cairo_restore(cr);
}

// ---- the pairs ----

void BM_OpaqueBlit_Ours(benchmark::State& state) {
    const Image bg = benchBackground(true);
    Image frame(kW, kH);
    for (auto _ : state) {
        raster::drawImage(frame, bg, {0, 0, kW, kH}, Affine::identity(), {});
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_OpaqueBlit_Ours)->Unit(benchmark::kMicrosecond);

void BM_OpaqueBlit_Cairo(benchmark::State& state) {
    // RGB24 has Cairo ignore the fourth byte and treat the picture as opaque, the counterpart of
    // the opaque flag on our side.
    CairoPicture bg(benchBackground(true), CAIRO_FORMAT_RGB24), frame(Image(kW, kH), CAIRO_FORMAT_ARGB32);
    cairo_t* cr = cairo_create(frame.surface);
    for (auto _ : state) {
        cairo_set_source_surface(cr, bg.surface, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(frame.surface);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    // The context holds a reference to the frame's surface, so it goes first; the surface then
    // ends before its bytes do.
    cairo_destroy(cr);
}
BENCHMARK(BM_OpaqueBlit_Cairo)->Unit(benchmark::kMicrosecond);

void oursSprites(benchmark::State& state, bool turned) {
    const Image spr = benchSprite();
    const auto set = draws(turned);
    // Made once, outside the timed loop, and not restored: each iteration blends over the result
    // of the last, as in cairoSprites.
    Image frame = benchBackground(true);
    for (auto _ : state) {
        for (const Draw& d : set) {
            raster::Paint paint;
            paint.opacity = d.opacity;
            raster::drawImage(frame, spr, {0, 0, kS, kS}, d.m, paint);
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

void cairoSprites(benchmark::State& state, bool turned) {
    // The temporary images may end here, since CairoPicture has copied their pixels.
    CairoPicture spr(benchSprite(), CAIRO_FORMAT_ARGB32), frame(benchBackground(true), CAIRO_FORMAT_ARGB32);
    const auto set = draws(turned);
    cairo_t* cr = cairo_create(frame.surface);
    for (auto _ : state) {
        for (const Draw& d : set) cairoDraw(cr, spr.surface, d.m, d.opacity);
        cairo_surface_flush(frame.surface);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    cairo_destroy(cr);
}

void BM_SpritesMoved_Ours(benchmark::State& state) { oursSprites(state, false); }
void BM_SpritesMoved_Cairo(benchmark::State& state) { cairoSprites(state, false); }
void BM_SpritesTurned_Ours(benchmark::State& state) { oursSprites(state, true); }
void BM_SpritesTurned_Cairo(benchmark::State& state) { cairoSprites(state, true); }
BENCHMARK(BM_SpritesMoved_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesMoved_Cairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesTurned_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesTurned_Cairo)->Unit(benchmark::kMicrosecond);

// The sprite covers 192 x 192 pixels from (300.3, 200.6). The centre of column 301 maps back to
// (301.5 - 300.3) / 1.5 = 0.8, between two source pixel centres, so neighbours have to be mixed.
const Affine kAxisScaled = Affine::scale(1.5f, 1.5f).then(Affine::translation(300.3f, 200.6f));

void BM_AxisScaled_Ours(benchmark::State& state) {
    const Image spr = benchSprite();
    Image frame = benchBackground(true);
    raster::Paint paint;
    paint.opacity = 0.9f;
    for (auto _ : state) {
        raster::drawImage(frame, spr, {0, 0, kS, kS}, kAxisScaled, paint);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_AxisScaled_Ours)->Unit(benchmark::kMicrosecond);

void BM_AxisScaled_Cairo(benchmark::State& state) {
    CairoPicture spr(benchSprite(), CAIRO_FORMAT_ARGB32), frame(benchBackground(true), CAIRO_FORMAT_ARGB32);
    cairo_t* cr = cairo_create(frame.surface);
    for (auto _ : state) {
        // The opacity must equal the one in BM_AxisScaled_Ours for the pair to compare.
        cairoDraw(cr, spr.surface, kAxisScaled, 0.9f);
        cairo_surface_flush(frame.surface);
        benchmark::DoNotOptimize(frame.bytes.data());
    }
    cairo_destroy(cr);
}
BENCHMARK(BM_AxisScaled_Cairo)->Unit(benchmark::kMicrosecond);

}  // namespace
