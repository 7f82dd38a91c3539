// Picture codec figures on a 1136 x 640 picture with gradients and shapes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "engine/io/image_codec.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace eng;

namespace {

constexpr int kW = 1136, kH = 640;

// Sky gradient, a sun with a soft rim, hills and a striped house: what the
// colouring scene saves and the game loads; optionally with grain.
Image makePicture(bool withGrain) {
    Image im(kW, kH);
    {
        uint32_t s = 12345;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                float r = 90 + 100.0f * y / kH, g = 150 + 80.0f * y / kH, b = 250 - 30.0f * x / kW;
                const float sun = std::hypot(x - 900.0f, y - 140.0f);
                const float k = std::clamp(90 - sun, 0.0f, 1.0f);
                r += (255 - r) * k; g += (220 - g) * k; b += (60 - b) * k;
                const float hill = 430 + 60 * std::sin(x / 130.0f) + 25 * std::sin(x / 37.0f);
                if (y > hill) { r = 60 + 0.05f * (y - hill); g = 160 - 0.1f * (y - hill); b = 70; }
                if (x > 200 && x < 420 && y > 300 && y < 520) {
                    const bool stripe = ((x - 200) / 18) % 2;
                    r = stripe ? 200 : 180; g = stripe ? 60 : 40; b = 50;
                }
                s = s * 1664525u + 1013904223u;
                const float grain = withGrain ? float(int(s >> 29) - 4) * 0.75f : 0.0f;
                uint8_t* p = im.row(y) + 4 * x;
                p[0] = uint8_t(std::clamp(r + grain, 0.0f, 255.0f));
                p[1] = uint8_t(std::clamp(g + grain, 0.0f, 255.0f));
                p[2] = uint8_t(std::clamp(b + grain, 0.0f, 255.0f));
                p[3] = 255;
            }
    }
    im.opaque = true;
    return im;
}

// 0: clean art (what the game's pictures and saved drawings are); 1: with a
// little grain, a harder case for the compressor.
const Image& picture(bool grain) {
    static const Image images[2] = {makePicture(false), makePicture(true)};
    return images[grain];
}

void collect(void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void BM_EncodePng(benchmark::State& state) {
    std::vector<uint8_t> png;
    for (auto _ : state) {
        codec::encodePng(picture(state.range(0) != 0), png);
        benchmark::DoNotOptimize(png.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_EncodePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
    std::vector<uint8_t> png;
    const Image& pic = picture(state.range(1) != 0);
    if (state.range(0) == 0) {
        codec::encodePng(pic, png);  // ours: Up filter
    } else {
        // Another writer's file: RGB, a filter chosen per row (mostly Paeth).
        std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
        for (size_t i = 0; i < size_t(kW) * kH; ++i)
            for (int c = 0; c < 3; ++c) rgb[3 * i + c] = pic.pixels[4 * i + c];
        stbi_write_png_to_func(collect, &png, kW, kH, 3, rgb.data(), kW * 3);
    }
    Image out;
    for (auto _ : state) {
        std::string error;
        if (!codec::decode(png.data(), png.size(), out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    state.counters["bytes"] = double(png.size());
}
// First: 0 a file from encodePng, 1 a file from stb_image_write (a filter
// chosen per row); second: grain.
BENCHMARK(BM_DecodePng)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state) {
    std::vector<uint8_t> jpg;
    stbi_write_jpg_to_func(collect, &jpg, kW, kH, 4, picture(false).pixels.data(), 90);
    Image out;
    for (auto _ : state) {
        std::string error;
        if (!codec::decode(jpg.data(), jpg.size(), out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
