#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/base/native_bridge.h"
#include "engine/io/background_writer.h"
#include "engine/io/texture_cache.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "host/common/host_bridge.h"
#include "host/common/launch.h"
#include "host/common/scene_info.h"
#include "host/web/web_audio.h"

// host/web/web_library.js
extern "C" {
int ds_web_attach();
void ds_web_present(const uint8_t* pixels, int width, int height);
void ds_web_language(char* buffer, int size);
void ds_web_open_url(const char* url);
void ds_audio_set_suspended(int suspended);
void ds_web_ask_after_frame();
}

namespace host {

namespace {
constexpr const char* kTitle = "Drawing School";
// A longer gap (a hidden tab, a debugger) must not fast-forward the game.
constexpr double kMaxFrameSeconds = 0.1;
// A frame's share of a 60 Hz display, from the start of its animation-frame
// callback. Work after the frame stops this much before the end, leaving the
// browser its own part (compositing, events) before the next frame.
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr double kBrowserShareMs = 2.0;
constexpr double kWriterPatienceMs = 250.0;
// Pointer phases as web_library.js sends them.
enum { kDown = 0, kMove = 1, kUp = 2, kCancel = 3 };

void openInNewTab(const std::string& url) {
    if (!isWebAddress(url)) {
        eng::logError("host", "not opening '%s': only http and https addresses are opened", url.c_str());
        return;
    }
    ds_web_open_url(url.c_str());
}
}  // namespace

std::string browserLanguage() {
    char buffer[64] = {0};
    ds_web_language(buffer, int(sizeof buffer));
    return buffer[0] ? std::string(buffer) : std::string("en");
}

WebHost::WebHost() : activity_(browserLanguage(), openInNewTab) {}

bool WebHost::open(const WebSettings& settings) {
    eng::Application* app = loadGame();
    if (!app) return false;
    view_ = eng::View::createWithRect(kTitle, eng::Rect(0, 0, 1136, 640));
    // Sets the view's frame size to the canvas's CSS size (through resize()).
    if (!ds_web_attach()) {
        eng::logError("host", "the page has no canvas (an element with id \"canvas\") to draw the game in");
        return false;
    }
    eng::AudioEngine::getInstance()->setBackend(createWebAudioBackend());
    // The game's host calls (language, store page, links) are answered by the page.
    eng::setNativeBridge(std::make_unique<HostBridge>(activity_));
    LaunchSettings launch;
    launch.dataDir = settings.dataDir;
    launch.view = view_;
    app_ = finishLaunch(app, launch);
    return app_ != nullptr;
}

void WebHost::resize(float cssWidth, float cssHeight) {
    if (view_ && cssWidth > 0 && cssHeight > 0) view_->setFrameSize(cssWidth, cssHeight);
}

void WebHost::pointer(int phase, int kind, int id, float x, float y) {
    if (!app_ || background_) return;
    const PointerKey key{kind, 0, id};
    std::optional<TouchEvent> t;
    switch (phase) {
        case kDown: t = touch_.down(key, {x, y}, *view_); break;
        case kMove: t = touch_.move(key, {x, y}, *view_); break;
        case kUp: t = touch_.up(key, {x, y}, *view_); break;
        case kCancel: t = touch_.cancel(key); break;
        default: return;
    }
    if (t) eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(t->phase, t->design, 0);
}

void WebHost::enterBackground() {
    if (background_ || !app_) return;
    background_ = true;
    // No frames come while hidden, and a hidden page may be discarded: what
    // is being written (a saved drawing) is written now.
    eng::BackgroundWriter::getInstance()->waitForIdle();
    if (auto t = touch_.cancel()) eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(t->phase, t->design, 0);
    // As a phone's host does: no sound from a page nobody sees. The game
    // itself pauses nothing on these calls.
    ds_audio_set_suspended(1);
    app_->applicationDidEnterBackground();
}

void WebHost::enterForeground() {
    if (!background_ || !app_) return;
    background_ = false;
    lastMs_ = -1;  // the time away is not game time
    ds_audio_set_suspended(0);
    app_->applicationWillEnterForeground();
}

void WebHost::setHidden(bool hidden) {
    if (hidden) enterBackground();
    else enterForeground();
}

int WebHost::sceneIndex() {
    const eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (scene != lastScene_ || sceneNames_.empty()) {
        lastScene_ = scene;
        sceneNames_.push_back(sceneClassName(scene));
        lastSceneIndex_ = int(sceneNames_.size()) - 1;
    }
    return lastSceneIndex_;
}

void WebHost::present() {
    const eng::Image& frame = eng::Director::getInstance()->getFrame();
    if (!frame.empty()) ds_web_present(frame.pixels.data(), frame.width, frame.height);
}

void WebHost::frame(double nowMs) {
    if (!app_) return;
    eng::Director* director = eng::Director::getInstance();
    const double dt = lastMs_ < 0 ? director->getAnimationInterval()
                                   : std::min((nowMs - lastMs_) / 1000.0, kMaxFrameSeconds);
    const bool follows = lastMs_ >= 0;
    lastMs_ = nowMs;
    frameStartMs_ = nowMs;
    eng::AudioEngine::getInstance()->update(float(dt));
    if (background_ || !director->isAnimating()) return;
    if (recording_ && follows && !times_.empty() && times_.back().intervalMs == 0)
        times_.back().intervalMs = nowMs - times_.back().startMs;
    WebFrameTime t;
    t.startMs = nowMs;
    const double t0 = emscripten_get_now();
    director->tick(float(dt));
    const double t1 = emscripten_get_now();
    present();
    const double t2 = emscripten_get_now();
    if (recording_) {
        t.scene = sceneIndex();
        t.tickMs = t1 - t0;
        t.presentMs = t2 - t1;
        times_.push_back(t);
    }
    // Read-aheads and file jobs: the browser gives no thread for them.
    if (eng::TextureCache::getInstance()->hasBackgroundLoads() || eng::BackgroundWriter::getInstance()->getPendingCount())
        ds_web_ask_after_frame();
}

void WebHost::afterFrame() {
    if (!app_ || background_) return;
    const double t0 = emscripten_get_now();
    const double leftMs = frameStartMs_ + kFrameBudgetMs - kBrowserShareMs - t0;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(int64_t(std::max(0.0, leftMs) * 1000.0));
    // Pictures first: a scene waits for them; a file is only on its way to the disk.
    eng::TextureCache::getInstance()->decodeReadAheads(until);
    eng::BackgroundWriter* writer = eng::BackgroundWriter::getInstance();
    const bool written = writer->runJobs(until);
    // Frames that never leave room (a slow machine) must not keep a saved
    // drawing from the disk for ever: after a while a job gets a slice anyway.
    if (written || leftMs > 0) {
        writerStarvedSinceMs_ = -1;
    } else if (writerStarvedSinceMs_ < 0) {
        writerStarvedSinceMs_ = t0;
    } else if (t0 - writerStarvedSinceMs_ > kWriterPatienceMs) {
        writer->runJobs(std::chrono::steady_clock::now() + std::chrono::milliseconds(4));
        writerStarvedSinceMs_ = -1;
    }
    if (recording_ && !times_.empty()) times_.back().afterMs += emscripten_get_now() - t0;
}

}  // namespace host
