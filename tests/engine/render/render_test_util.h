/*
 * Builds test pictures from a per-pixel function and compares rendered ones with them channel by
 * channel. The fillers all go through makeImage; the comparisons measure with channelDiff and
 * return an AssertionResult, so the caller chooses between EXPECT and ASSERT. When pixels differ,
 * the pictures are saved as PNGs in a folder under the build directory, named after the running
 * test, so a failing comparison needs a test to be in progress.
 */
#pragma once
// Pictures made in memory, pixel comparison with a tolerance, and PNGs of
// both sides written when a comparison fails so a person can look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/io/image_codec.h"
#include "engine/render/image.h"

namespace rendertest {

using namespace eng;

// Calls f row by row from left to right, once per pixel. noise() relies on this order, because its
// generator carries state from one call to the next.
inline Image makeImage(int w, int h, const std::function<Color4B(int, int)>& f) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = f(x, y);
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
        }
    return img;
}

inline Image solid(int w, int h, Color4B c) {
    return makeImage(w, h, [&](int, int) { return c; });
}

// Deterministic premultiplied noise (rgb <= a), opaque when asked.
inline Image noise(int w, int h, uint32_t seed, bool opaque) {
    // The + 1 gives seed 0 a non-zero state; from zero the xorshift below would return zero for
    // ever.
    uint32_t s = seed * 2654435761u + 1;
    auto next = [&] { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; };
    return makeImage(w, h, [&](int, int) {
        uint32_t v = next();
        uint8_t a = opaque ? 255 : uint8_t(v >> 24);
        // The division truncates, so the result never exceeds alpha: 200 at alpha 128 gives 100.
        auto ch = [&](int shift) { return uint8_t(((v >> shift) & 255) * a / 255); };
        return Color4B{ch(0), ch(8), ch(16), a};
    });
}

inline std::string str(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

inline std::string framesDir() {
    std::filesystem::path dir = std::filesystem::path(DS_BINARY_DIR) / "test-frames";
    std::error_code ec;
    // With an error code the call does not throw; if the folder is missing, saving the picture
    // fails later.
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

inline std::string testName() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would be read as folders.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

inline void saveForHumans(const Image& img, const std::string& suffix) {
    std::string path = framesDir() + "/" + testName() + "." + suffix + ".png";
    if (codec::savePng(img, path)) std::fprintf(stderr, "picture written to %s\n", path.c_str());
}

inline int channelDiff(Color4B a, Color4B b) {
    auto d = [](int x, int y) { return std::abs(x - y); };
    return std::max(std::max(d(a.r, b.r), d(a.g, b.g)), std::max(d(a.b, b.b), d(a.a, b.a)));
}

// Same size, every channel within tolerance; on failure names the first bad
// pixel and writes both pictures.
inline ::testing::AssertionResult imagesNear(const Image& got, const Image& want, int tolerance, const std::string& what) {
    // Must come first: the loops below use got's size to read want. No pictures are written in
    // this case.
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << what << ": size " << got.width << "x" << got.height << " vs "
                                             << want.width << "x" << want.height;
    int bad = 0, fx = -1, fy = -1;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (channelDiff(got.at(x, y), want.at(x, y)) > tolerance) {
                if (bad++ == 0) { fx = x; fy = y; }
            }
    if (!bad) return ::testing::AssertionSuccess();
    // The text in what becomes part of the file name, and slashes in it are not replaced.
    saveForHumans(got, what + ".got");
    saveForHumans(want, what + ".want");
    return ::testing::AssertionFailure() << what << ": " << bad << " pixels differ by more than " << tolerance
                                         << "; first at (" << fx << "," << fy << ") got " << str(got.at(fx, fy))
                                         << " want " << str(want.at(fx, fy));
}

inline ::testing::AssertionResult pixelNear(const Image& img, int x, int y, Color4B want, int tolerance = 0) {
    Color4B got = img.at(x, y);
    if (channelDiff(got, want) <= tolerance) return ::testing::AssertionSuccess();
    saveForHumans(img, "frame");
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << str(got) << ", expected "
                                         << str(want) << " +-" << tolerance;
}

}  // namespace rendertest
