#pragma once
// Fixture shared by the input, widget, studio, audio and furniture tests: a
// fresh engine and running scene, a temporary asset folder on the search
// path with pictures made on the spot, touches, frames and captured log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace furniture_test {

using namespace eng;

// The test's asset folder (on the search path) with solid pictures made on the spot.
class AssetDir : public testsupport::TempDir {
public:
    // A solid opaque picture of w x h pixels.
    void picture(const std::string& rel, int w, int h, Color4B c = {255, 255, 255, 255}) const {
        Image img(w, h);
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            img.pixels[i] = c.r;
            img.pixels[i + 1] = c.g;
            img.pixels[i + 2] = c.b;
            img.pixels[i + 3] = c.a;
        }
        std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
        ASSERT_TRUE(codec::savePng(img, *this / rel)) << rel;
    }
};

// 16-bit stereo PCM WAV: `seconds` of a square wave (non-silent samples).
inline std::vector<uint8_t> makeWav(double seconds, int rate = 22050) {
    uint32_t frames = uint32_t(seconds * rate);
    uint32_t dataBytes = frames * 4;
    std::vector<uint8_t> d;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { d.push_back(uint8_t(v)); d.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) d.push_back(uint8_t(t[i])); };
    tag("RIFF"); u32(36 + dataBytes); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(2); u32(uint32_t(rate)); u32(uint32_t(rate) * 4); u16(4); u16(16);
    tag("data"); u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t s = ((i / 25) % 2) ? 12000 : -12000;
        u16(uint16_t(s)); u16(uint16_t(s));
    }
    return d;
}

// n frames of MPEG-1 layer III, 128 kbit/s, 44.1 kHz (417 bytes each, no
// padding), after an ID3v2 tag; 1152 samples per frame.
inline std::vector<uint8_t> makeMp3(int frames) {
    std::vector<uint8_t> d = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    d.resize(d.size() + 20, 0);
    for (int i = 0; i < frames; ++i) {
        size_t at = d.size();
        d.resize(at + 417, 0);
        d[at] = 0xff;
        d[at + 1] = 0xfb;  // MPEG-1, layer III, no CRC
        d[at + 2] = 0x90;  // 128 kbit/s, 44.1 kHz, no padding
        d[at + 3] = 0x64;
    }
    return d;
}

class FurnitureTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileUtils::getInstance()->addSearchPath(assets.path());
        runScene();
    }

    void touch(TouchPhase phase, float x, float y, int id = 0) {
        Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, Vec2(x, y), id);
    }
    void tap(float x, float y) {
        touch(TouchPhase::Began, x, y);
        touch(TouchPhase::Ended, x, y);
    }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Director::getInstance()->tick(dt);
    }
    AssetDir assets;
    testsupport::LogCapture logs;  // every line, checked by the tests that provoke them
};

}  // namespace furniture_test
