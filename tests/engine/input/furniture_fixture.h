#pragma once
// Fixture shared by the input, widget, studio, audio and furniture tests: a
// fresh scene driver and running scene, a temporary asset folder on the search
// path with pictures made on the spot, touches, frames and captured log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace furniture_test {

using namespace eng;

class AssetDir {
public:
    AssetDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ds-furniture-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        path_ = made ? made : "";
    }
    ~AssetDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string full(const std::string& rel) const { return path_ + "/" + rel; }

    // A solid opaque picture of w x h pixels.
    void picture(const std::string& rel, int w, int h, Color4B c = {255, 255, 255, 255}) const {
        Image img(w, h);
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            img.pixels[i] = c.r;
            img.pixels[i + 1] = c.g;
            img.pixels[i + 2] = c.b;
            img.pixels[i + 3] = c.a;
        }
        makeParent(rel);
        ASSERT_TRUE(codec::savePng(img, full(rel))) << rel;
    }
    void text(const std::string& rel, const std::string& content) const {
        makeParent(rel);
        std::ofstream(full(rel), std::ios::binary) << content;
    }
    void bytes(const std::string& rel, const std::vector<uint8_t>& data) const {
        makeParent(rel);
        std::ofstream out(full(rel), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

private:
    void makeParent(const std::string& rel) const {
        std::filesystem::create_directories(std::filesystem::path(full(rel)).parent_path());
    }
    std::string path_;
};

// 16-bit stereo PCM WAV: `seconds` of a square wave (non-silent samples).
inline std::vector<uint8_t> makeWav(double seconds, int rate = 22050) {
    uint32_t frames = uint32_t(seconds * rate);
    uint32_t dataBytes = frames * 4;
    std::vector<uint8_t> d;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { d.push_back(uint8_t(v)); d.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { d.insert(d.end(), t, t + 4); };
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

class FurnitureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        FileUtils::reset();
        TextureCache::reset();
        SpriteFrameCache::reset();
        AudioEngine::reset();
        FileUtils::getInstance()->addSearchPath(assets.path());
        previousSink = setLogSink([this](LogLevel level, const std::string& tag, const std::string& line) {
            logLines.push_back(tag + ": " + line);
        });
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        scene.reset();
        Director::reset();
        AudioEngine::reset();
        TextureCache::reset();
        SpriteFrameCache::reset();
        FileUtils::reset();
        setLogSink(previousSink);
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
    // Log lines containing every one of the given parts.
    size_t logged(std::initializer_list<std::string> parts) const {
        size_t n = 0;
        for (const auto& l : logLines) {
            bool all = true;
            for (const auto& p : parts) all = all && l.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }
    std::string allLog() const {
        std::string s;
        for (const auto& l : logLines) s += l + "\n";
        return s;
    }

    AssetDir assets;
    RefPtr<Scene> scene;
    std::vector<std::string> logLines;
    LogSink previousSink;
};

}  // namespace furniture_test
