#pragma once
// Fixture of the saving and gallery tests: the engine fresh per test, the
// game's assets, a fresh writable folder (the picture store and the settings),
// frames and taps, and a record of every scene change to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/io/background_writer.h"
#include "engine/scene/render_texture.h"
#include "gallery/save_drawing.h"
#include "shell/hello_world.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_guard.h"

namespace gallerytest {

using namespace eng;
namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;

class GalleryTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        testsupport::EngineTest::SetUp();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(DS_BINARY_DIR) / "test-tmp" / (std::string("gallery-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        useWritableFolder(dir.string());
        watchSceneChanges();
    }
    void TearDown() override {
        BackgroundWriter::getInstance()->waitForIdle();
        testsupport::EngineTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void useWritableFolder(const std::string& path) {
        FileUtils::getInstance()->setSearchPaths({std::string(DS_SOURCE_DIR) + "/res"});
        FileUtils::getInstance()->setWritablePath(path);
        UserDefault::reset();  // the settings live in that folder
    }
    // A fresh engine (and scene driver) over the same folders.
    void restartEngine() {
        BackgroundWriter::getInstance()->waitForIdle();
        Director::reset();
        AudioEngine::reset();
        TextureCache::reset();
        watchSceneChanges();
    }
    void watchSceneChanges() {
        Director::getInstance()->setSceneChangedCallback([this](Scene* s) {
            if (isMenu(s)) {
                ++menuShown;
                if (onMenuShown) onMenuShown();
            }
        });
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
    static bool isMenu(Scene* s) {
        return s && s->getChildrenCount() > 0 && dynamic_cast<HelloWorld*>(s->getChildren().front().get());
    }
    bool inMenu() const { return isMenu(Director::getInstance()->getRunningScene()); }

    // Drawing n of the store, written as the game would.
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
    void storeBytes(const std::string& name, const std::string& bytes) const { testsupport::writeFile(dir / name, bytes); }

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

    fs::path dir;
    int menuShown = 0;
    std::function<void()> onMenuShown;
};

}  // namespace gallerytest
