#pragma once
// Fixture of the colouring-scene tests: a fresh engine per test (error lines
// fail a test unless it declares them), a temporary asset folder in front of res/, the scene built and running, touches given
// to its handlers or through the dispatcher, and the rendered frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/headless_audio.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/actions/action_manager.h"
#include "engine/actions/scheduler.h"
#include "engine/scene/director.h"
#include "engine/ui/slider.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_guard.h"

namespace colourtest {

using namespace eng;

constexpr float kFrame = 1.0f / 60.0f;

class ColourSceneTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileUtils::getInstance()->addSearchPath(dir.path());
        FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
    }
    void TearDown() override {
        layer = nullptr;
        EngineTest::TearDown();
    }

    // A picture of w x h under the temporary asset folder: opaque white, or
    // only inside `opaque` (picture pixels, rows down) and clear elsewhere.
    void picture(const std::string& rel, int w, int h, IntRect opaque = {0, 0, -1, -1}) {
        Image img(w, h);
        if (opaque.w < 0) opaque = {0, 0, w, h};
        for (int y = opaque.y; y < opaque.y + opaque.h; ++y)
            for (int x = opaque.x; x < opaque.x + opaque.w; ++x)
                for (int c = 0; c < 4; ++c) img.row(y)[4 * x + c] = 255;
        std::filesystem::create_directories(std::filesystem::path(dir / rel).parent_path());
        ASSERT_TRUE(codec::savePng(img, dir / rel));
    }

    // Builds the scene and makes it the running one.
    ColourAndFreeDrawingScene* run(const std::string& mode, const std::string& lesson) {
        RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene(mode, lesson);
        if (!scene) return nullptr;
        EXPECT_EQ(scene->getChildrenCount(), 1u) << "the layer is the scene's only child";
        layer = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
        Director::getInstance()->runWithScene(scene);
        return layer;
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Director::getInstance()->tick(kFrame);
            AudioEngine::getInstance()->update(kFrame);
        }
    }

    HeadlessAudioBackend* audio() const {
        return dynamic_cast<HeadlessAudioBackend*>(AudioEngine::getInstance()->getBackend());
    }

    RefPtr<Touch> touchAt(Vec2 where, Vec2 previous) {
        RefPtr<Touch> t = makeRef<Touch>();
        t->location_ = where;
        t->previous_ = previous;
        t->start_ = previous;
        return t;
    }

    // Touch phases through the dispatcher, as the host delivers them.
    void down(Vec2 at) { Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, at); }
    void moveTo(Vec2 at) { Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Moved, at); }
    void up(Vec2 at) { Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, at); }
    void cancel(Vec2 at) { Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Cancelled, at); }
    // Frames whose pictures nobody looks at: actions, timers and sounds move
    // on as in a tick, nothing is drawn (a scene replace waits for a tick).
    void advance(int frames = 1) {
        Director* d = Director::getInstance();
        for (int i = 0; i < frames; ++i) {
            d->getActionManager()->update(kFrame);
            d->getScheduler()->update(kFrame);
            AudioEngine::getInstance()->update(kFrame);
        }
    }
    // Down, a frame, up, a frame (undrawn).
    void tap(Vec2 at) {
        down(at);
        advance();
        up(at);
        advance();
    }
    // Virtual time, frame by frame (rounded up to whole frames), undrawn.
    void wait(float seconds) { advance(int(seconds / kFrame + 0.999f)); }
    // The world point at the middle of a node's box.
    static Vec2 centreOf(const Node* n) {
        const Rect box = n->getBoundingBox();
        const Vec2 mid(box.getMidX(), box.getMidY());
        return n->getParent() ? n->getParent()->convertToWorldSpace(mid) : mid;
    }

    // A finger stroke from a to b in `steps` moves, with an (undrawn) frame after each phase.
    void stroke(Vec2 a, Vec2 b, int steps = 8) {
        down(a);
        advance();
        for (int i = 1; i <= steps; ++i) {
            moveTo(a + (b - a) * (float(i) / float(steps)));
            advance();
        }
        up(b);
        advance();
    }

    // A world point deep inside a region: its picture is opaque all around it
    // (radius `margin` pixels) and no earlier region is opaque there.
    Vec2 pointInRegion(size_t index, int margin = 6) const {
        Sprite* region = layer->regionSprites[index].get();
        const Image& img = region->getTexture()->getImage();
        const IntRect& r = region->getTextureRect();
        auto opaqueAround = [&](int x, int y) {
            for (int dy = -margin; dy <= margin; ++dy)
                for (int dx = -margin; dx <= margin; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px < 0 || py < 0 || px >= r.w || py >= r.h) return false;
                    if (img.at(r.x + px, r.y + py).a != 255) return false;
                }
            return true;
        };
        for (int y = margin; y < r.h - margin; y += 2)
            for (int x = margin; x < r.w - margin; x += 2) {
                if (!opaqueAround(x, y)) continue;
                const Vec2 world = region->convertToWorldSpace({float(x) + 0.5f, float(r.h - y) - 0.5f});
                bool earlier = false;
                for (size_t j = 0; j < index; ++j) {
                    Sprite* o = layer->regionSprites[j].get();
                    const Vec2 local = o->convertToNodeSpace(world);
                    const int ox = int(local.x), oy = int(float(o->getTextureRect().h) - local.y);
                    if (ox >= 0 && oy >= 0 && ox < o->getTextureRect().w && oy < o->getTextureRect().h &&
                        o->getTexture()->getImage().at(o->getTextureRect().x + ox, o->getTextureRect().y + oy).a)
                        earlier = true;
                }
                if (!earlier) return world;
            }
        ADD_FAILURE() << "region " << index + 1 << " has no inner point";
        return {};
    }
    // Alpha of the region picture under a world point (0 outside it).
    uint8_t regionAlpha(size_t index, Vec2 world) const {
        Sprite* region = layer->regionSprites[index].get();
        const IntRect& r = region->getTextureRect();
        const Vec2 local = region->convertToNodeSpace(world);
        const float fy = float(r.h) - local.y;
        if (local.x < 0 || fy < 0 || local.x >= float(r.w) || fy >= float(r.h)) return 0;
        return region->getTexture()->getImage().at(r.x + int(local.x), r.y + int(fy)).a;
    }

    Slider* sizeSlider() const { return dynamic_cast<Slider*>(layer->sizeBar->getChildByName("size")); }

    // Pictures made by a test, found before res/.
    testsupport::TempDir dir;
    ColourAndFreeDrawingScene* layer = nullptr;
};

// Renders one frame; with DS_FRAME_DIR set it is also written there as a PNG.
inline const Image& renderFrame(const std::string& name) {
    Director::getInstance()->drawScene();
    const Image& frame = Director::getInstance()->getFrame();
    if (const char* out = std::getenv("DS_FRAME_DIR")) {
        std::string path = std::string(out) + "/" + name + ".png";
        if (codec::savePng(frame, path)) std::fprintf(stderr, "frame written to %s\n", path.c_str());
    }
    return frame;
}

inline Color4B pixelAt(const Image& f, float x, float y) { return f.at(int(x), int(float(f.height) - y)); }


}  // namespace colourtest
