#pragma once
// The engine's reset sequence, in one place. Every singleton goes back to a
// fresh state in an order that keeps each step safe: the scene driver first
// (its scene holds textures, sounds, listeners and timers), the player, then
// the caches, the settings, and file lookup last (the others resolve names
// through it).
//
//   IoTest      files, pictures, sprite frames and settings only (io tests)
//   EngineTest  everything; runScene() starts an empty running scene, and a
//               failed test leaves its last frame as a PNG (frame_dump.h)
#include <gtest/gtest.h>

#include "engine/audio/audio_engine.h"
#include "engine/io/file_utils.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/support/frame_dump.h"
#include "tests/support/log_guard.h"

namespace testsupport {

inline void resetIo() {
    eng::SpriteFrameCache::reset();
    eng::TextureCache::reset();
    eng::UserDefault::reset();
    eng::FileUtils::reset();
}

inline void resetEngine() {
    eng::Director::reset();
    eng::AudioEngine::reset();
    resetIo();
}

class IoTest : public ::testing::Test {
protected:
    void SetUp() override { resetIo(); }
    void TearDown() override { resetIo(); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override {
        if (HasFailure()) saveFrame();
        scene.reset();
        resetEngine();
    }
    // A new empty scene, running.
    void runScene() {
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
    }
    eng::RefPtr<eng::Scene> scene;
};

}  // namespace testsupport
