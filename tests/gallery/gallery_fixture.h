#pragma once
// Fixture of the saving and gallery tests: the game's assets, a fresh
// writable folder per test (the picture store and the settings), a stand-in
// main menu that counts its builds, captured log lines, frames and taps.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/render_texture.h"
#include "gallery/main_menu_link.h"
#include "gallery/save_drawing.h"
#include "tests/support/frame_dump.h"

namespace gallerytest {

using namespace eng;
namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(DS_BINARY_DIR) / "test-tmp" / (std::string("gallery-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        useWritableFolder(dir.string());
        previousSink = setLogSink([this](LogLevel level, const std::string& tag, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(tag + ": " + line);
        });
        setMainMenuFactory([this]() -> RefPtr<Scene> {
            ++menuBuilds;
            onMenuBuilt();
            RefPtr<Scene> menu = Scene::create();
            menu->setName("stand-in main menu");
            return menu;
        });
    }
    void TearDown() override {
        if (HasFailure()) testsupport::saveFrame();
        RenderTexture::waitForPendingSaves();
        setMainMenuFactory({});
        resetWorld();
        setLogSink(previousSink);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void resetWorld() {
        Director::reset();
        TextureCache::reset();
        AudioEngine::reset();
        UserDefault::reset();
        FileUtils::reset();
    }

    static void useWritableFolder(const std::string& path) {
        FileUtils::getInstance()->setSearchPaths({std::string(DS_SOURCE_DIR) + "/res"});
        FileUtils::getInstance()->setWritablePath(path);
        UserDefault::reset();  // the settings live in that folder
    }

    // Runs (or replaces the running scene with) scene and draws its first frame.
    void show(const RefPtr<Scene>& scene) {
        ASSERT_TRUE(scene);
        Director* d = Director::getInstance();
        if (d->getRunningScene()) d->replaceScene(scene);
        else d->runWithScene(scene);
        tick();
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Director::getInstance()->tick(kFrame);
            AudioEngine::getInstance()->update(kFrame);
        }
    }
    void tap(Vec2 at) {
        Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, at, 0);
        tick();
        Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, at, 0);
        tick();
    }
    // The centre of a node's bounding box in the world.
    static Vec2 centreOf(Node* node) {
        Rect box = node->getParent()
                       ? node->getParent()->getNodeToWorldTransform().applyRect(node->getBoundingBox())
                       : node->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
    bool inMenu() const {
        Scene* s = Director::getInstance()->getRunningScene();
        return s && s->getName() == "stand-in main menu";
    }

    // Drawing n of the store, written as the game would (a picture of w x h).
    void storeDrawing(int n, const Image& picture) const {
        ASSERT_TRUE(codec::savePng(picture, (dir / (std::to_string(n) + ".png")).string()));
    }
    static Image solidPicture(int w, int h, Color4B c) {
        Image img(w, h);
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            img.pixels[i] = c.r;
            img.pixels[i + 1] = c.g;
            img.pixels[i + 2] = c.b;
            img.pixels[i + 3] = c.a;
        }
        return img;
    }
    void storeBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    // Names in the writable folder other than the settings file, sorted.
    std::vector<std::string> storedNames() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (n != "settings.plist") out.push_back(n);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static int counter() { return UserDefault::getInstance()->getIntegerForKey(kSaveCounterKey, 0); }
    static bool newMarker() { return UserDefault::getInstance()->getBoolForKey(kNewDrawingKey, false); }

    // Error lines containing part.
    size_t errorsWith(const std::string& part) const {
        return size_t(std::count_if(errors.begin(), errors.end(),
                                    [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::string allErrors() const { return ::testing::PrintToString(errors); }

    virtual void onMenuBuilt() {}

    fs::path dir;
    std::vector<std::string> errors;
    LogSink previousSink;
    int menuBuilds = 0;
};

}  // namespace gallerytest
