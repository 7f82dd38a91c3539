#pragma once
// Fixture of the menu and splash tests: a fresh scene driver per test with the
// game's own assets on the search path, a scratch writable folder for the
// stored settings, the headless audio player (it records what plays), and a
// native-call bridge that records the host calls. Time goes by Director ticks
// of 1/60 s, touches through the event dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/headless_audio.h"
#include "engine/base/native_bridge.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/studio/scene_file.h"
#include "platform/platform_system.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace shelltest {

using eng::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

// The host activity's three methods, answered here; every call is kept as
// "METHOD" or "METHOD ARGUMENT".
class RecordingBridge : public eng::NativeBridge {
public:
    explicit RecordingBridge(std::vector<std::string>* calls) : calls_(calls) {}
    const char* name() const override { return "recording"; }
    std::unique_ptr<eng::NativeMethod> findStaticMethod(const std::string& className, const std::string& method,
                                                        const std::string& signature) override {
        if (className != AppActivityClassName) return nullptr;
        const bool known = (method == kGetLanguageMethod && signature == kGetLanguageSignature) ||
                           (method == kOpenStoreMethod && signature == kOpenStoreSignature) ||
                           (method == kOpenUrlMethod && signature == kOpenUrlSignature);
        return known ? std::make_unique<Method>(calls_, method) : nullptr;
    }

private:
    struct Method : eng::NativeMethod {
        Method(std::vector<std::string>* calls, std::string name) : calls(calls), name(std::move(name)) {}
        std::string call(const std::vector<std::string>& args) override {
            calls->push_back(args.empty() ? name : name + " " + args.front());
            return name == kGetLanguageMethod ? "en" : "";
        }
        std::vector<std::string>* calls;
        std::string name;
    };
    std::vector<std::string>* calls_;
};

class ShellTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlatformSystem::reset();
        eng::FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
        eng::FileUtils::getInstance()->setWritablePath(tmp.path() + "/");
        eng::setNativeBridge(std::make_unique<RecordingBridge>(&hostCalls));
        std::srand(20240601u);
    }
    void TearDown() override {
        eng::setNativeBridge(nullptr);
        PlatformSystem::reset();
        eng::TextureCache::getInstance()->waitForBackgroundLoads();
        EngineTest::TearDown();
    }

    eng::Director* director() const { return eng::Director::getInstance(); }
    eng::Scene* running() const { return director()->getRunningScene(); }
    eng::HeadlessAudioBackend* audio() const {
        return dynamic_cast<eng::HeadlessAudioBackend*>(eng::AudioEngine::getInstance()->getBackend());
    }
    // Sound effects of this path started so far.
    std::vector<eng::HeadlessAudioBackend::Effect> played(const std::string& suffix) const {
        std::vector<eng::HeadlessAudioBackend::Effect> out;
        for (const auto& e : audio()->effects())
            if (e.path.size() >= suffix.size() && e.path.compare(e.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(e);
        return out;
    }
    size_t clicks() const { return played("sounds/btn.mp3").size(); }

    void tick() {
        director()->tick(kFrame);
        eng::AudioEngine::getInstance()->update(kFrame);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    void touch(eng::TouchPhase phase, Vec2 at) { director()->getEventDispatcher()->dispatchTouch(phase, at, 0); }
    void tap(Vec2 at) {
        touch(eng::TouchPhase::Began, at);
        touch(eng::TouchPhase::Ended, at);
    }
    static Vec2 centreOf(const eng::Node* node) {
        const eng::Size& s = node->getContentSize();
        const eng::Rect box = node->getNodeToWorldTransform().applyRect(eng::Rect(0, 0, s.width, s.height));
        return {box.getMidX(), box.getMidY()};
    }
    void tapNode(const eng::Node* node) {
        ASSERT_TRUE(node);
        tap(centreOf(node));
    }
    // The first node of this name in the running scene, at any depth.
    eng::Node* find(const std::string& name) const { return eng::findNodeByName(running(), name); }
    // The layer the running scene was made for.
    template <class T>
    T* runningLayer() const {
        eng::Scene* s = running();
        return s && !s->getChildren().empty() ? dynamic_cast<T*>(s->getChildren().front().get()) : nullptr;
    }
    testsupport::TempDir tmp;
    testsupport::LogCapture logs;
    std::vector<std::string> hostCalls;
};

}  // namespace shelltest
