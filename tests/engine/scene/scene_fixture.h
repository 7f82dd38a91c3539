#pragma once
// Shared fixture of the scene tests: a fresh engine and a running scene per
// test, pictures made in memory, and pixel checks on the rendered frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/image_codec.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "tests/support/engine_fixture.h"

namespace scenetest {

using namespace eng;

// Premultiplied solid picture.
inline RefPtr<Texture2D> solidTexture(int w, int h, Color4B premul) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.row(y) + x * 4;
            p[0] = premul.r; p[1] = premul.g; p[2] = premul.b; p[3] = premul.a;
        }
    return makeRef<Texture2D>(std::move(img));
}

// Four opaque quadrants: top-left red, top-right green, bottom-left blue,
// bottom-right white (rows run down), to tell mirrors and turns apart.
inline RefPtr<Texture2D> quadrantTexture(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool right = x >= w / 2, bottom = y >= h / 2;
            Color4B c = !bottom ? (right ? Color4B{0, 255, 0, 255} : Color4B{255, 0, 0, 255})
                                : (right ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 255, 255});
            uint8_t* p = img.row(y) + x * 4;
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
        }
    return makeRef<Texture2D>(std::move(img));
}

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

inline std::string str(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

class SceneTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        runScene();
    }

    const Image& render() {
        Director::getInstance()->drawScene();
        return Director::getInstance()->getFrame();
    }

    // The frame pixel whose centre is nearest to design point (x, y).
    Color4B pixelAt(float x, float y) const {
        const Image& f = Director::getInstance()->getFrame();
        int px = int(std::floor(x)), py = int(std::floor(float(f.height) - y));
        if (px < 0 || py < 0 || px >= f.width || py >= f.height) return {};
        return f.at(px, py);
    }

    ::testing::AssertionResult pixelNear(float x, float y, Color4B want, int tolerance = 1) const {
        Color4B got = pixelAt(x, y);
        auto d = [](int a, int b) { return a > b ? a - b : b - a; };
        if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance &&
            d(got.a, want.a) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel at design (" << x << ", " << y << ") is " << str(got)
                                             << ", expected " << str(want) << " +-" << tolerance;
    }
};

}  // namespace scenetest
