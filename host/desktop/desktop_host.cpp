#include "host/desktop/desktop_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio_engine.h"
#include "engine/audio/sdl_audio.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"
#include "host/common/host_bridge.h"
#include "host/common/launch.h"
#include "host/common/scene_info.h"

namespace host {

namespace {
constexpr const char* kTitle = "Drawing School";
// A longer stall (a debugger, a suspended laptop) must not fast-forward the game.
constexpr float kMaxFrameSeconds = 0.1f;
}  // namespace

DesktopHost::DesktopHost() : activity_(languageFromEnvironment(std::getenv), openInBrowser) {}

DesktopHost::~DesktopHost() {
    // Background decoding must not outlive the process's orderly end.
    if (app_) eng::TextureCache::getInstance()->waitForBackgroundLoads();
    if (bridgeInstalled_) eng::setNativeBridge(nullptr);
    if (sceneLines_) eng::Director::getInstance()->setSceneChangedCallback(nullptr);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool DesktopHost::open(const DesktopSettings& settings) {
    quitAfterFirstFrame_ = settings.quitAfterFirstFrame;
    // The game is loaded and asked for its surface attributes before the surface exists.
    eng::Application* app = loadGame();
    if (!app) return false;
    // The engine draws the whole frame on the CPU; SDL only copies it to the
    // window, stretched. Its software renderer does that without a GL context:
    // on a machine without a GPU, starting one (a software GL that compiles its
    // shaders at start) took most of the start-up. SDL_RENDER_DRIVER and
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::logError("host", "cannot start SDL video: %s", SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    // When no display answers (DISPLAY names no server), SDL falls back to a
    // driver that shows nothing: the game would run unseen at full speed for
    // ever. Only a driver asked for through SDL_VIDEODRIVER may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && !(asked && *asked) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const char* display = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        eng::logError("host",
                      "no display could be opened (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\"), so no window can show; "
                      "without one run: drawing-school --headless --script FILE --out DIR",
                      display ? display : "", wayland ? wayland : "");
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.windowWidth,
                               settings.windowHeight, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        eng::logError("host", "cannot open a window: %s", SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        eng::logError("host", "cannot draw into the window: %s", SDL_GetError());
        return false;
    }

    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    eng::RefPtr<eng::View> view =
        eng::View::createWithRect(kTitle, eng::Rect(0, 0, float(settings.windowWidth), float(settings.windowHeight)));
    view->setFrameSize(float(w), float(h));

    // Without a sound device the game still runs, silently (the headless player).
    eng::AudioEngine::getInstance()->setBackend(eng::createSdlAudioBackend());

    // The game's host calls (store page, developer page) land on this host's activity.
    eng::setNativeBridge(std::make_unique<HostBridge>(activity_));
    bridgeInstalled_ = true;

    // The same scene lines as the headless runner's, for whoever drives the
    // window from outside (the window tests wait for them).
    eng::Director::getInstance()->setSceneChangedCallback([](eng::Scene* scene) {
        std::printf("scene: %s\n", sceneClassName(scene).c_str());
        std::fflush(stdout);
    });
    sceneLines_ = true;

    LaunchSettings launch;
    launch.dataDir = settings.dataDir;
    launch.view = view;
    app_ = finishLaunch(app, launch);
    return app_ != nullptr;
}

void DesktopHost::enterBackground() {
    if (background_ || !app_) return;
    background_ = true;
    if (auto t = touch_.cancel()) {
        eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(t->phase, t->design, 0);
    }
    app_->applicationDidEnterBackground();
}

void DesktopHost::enterForeground() {
    if (!background_ || !app_) return;
    background_ = false;
    app_->applicationWillEnterForeground();
}

void DesktopHost::handleWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (eng::View* view = eng::Director::getInstance()->getView(); view && w.data1 > 0 && w.data2 > 0)
                view->setFrameSize(float(w.data1), float(w.data2));
            break;
        // Only minimising counts: a window merely hidden or shown (mapping at
        // start, a workspace switch) has not left the player.
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            enterForeground();
            break;
        default:
            break;
    }
}

void DesktopHost::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            return;
        case SDL_WINDOWEVENT:
            if (e.window.windowID == SDL_GetWindowID(window_)) handleWindowEvent(e.window);
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            return;
        default:
            break;
    }
    if (background_) return;
    eng::Director* director = eng::Director::getInstance();
    eng::View* view = director->getView();
    if (!view) return;
    if (auto t = touch_.map(e, *view)) director->getEventDispatcher()->dispatchTouch(t->phase, t->design, 0);
}

bool DesktopHost::present() {
    const eng::Image& frame = eng::Director::getInstance()->getFrame();
    if (frame.empty()) return false;
    if (!texture_ || textureW_ != frame.width || textureH_ != frame.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        // RGBA32 is the byte order R, G, B, A in memory, as the frame stores it.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                     frame.height);
        if (!texture_) {
            eng::logError("host", "cannot make the frame texture: %s", SDL_GetError());
            return false;
        }
        // The frame is premultiplied: copied over black it already is the final colour.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureW_ = frame.width;
        textureH_ = frame.height;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Exact fit: the whole frame over the whole window, each axis scaled on its own.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return true;
}

bool DesktopHost::step(float dtSeconds) {
    SDL_Event e;
    while (!quit_ && SDL_PollEvent(&e)) handle(e);
    if (quit_) return false;
    eng::Director* director = eng::Director::getInstance();
    if (!background_ && director->isAnimating()) {
        director->tick(dtSeconds);
        const bool shown = present();
        // Shown: the pictures read ahead get the time until the next frame.
        eng::TextureCache::getInstance()->startReadAheads();
        if (shown && quitAfterFirstFrame_) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("first frame shown at %lld\n",
                        (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
            std::fflush(stdout);
            quit_ = true;
        }
    }
    eng::AudioEngine::getInstance()->update(dtSeconds);
    return true;
}

void DesktopHost::run() {
    eng::Director* director = eng::Director::getInstance();
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    Uint64 next = last;
    for (;;) {
        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = std::min(float(double(now - last) / double(freq)), kMaxFrameSeconds);
        last = now;
        if (!step(dt)) return;
        if (background_ || !director->isAnimating()) {
            // Nothing to draw: sleep until something happens.
            SDL_WaitEventTimeout(nullptr, 100);
            next = SDL_GetPerformanceCounter();
            continue;
        }
        // Timed pacing on top of vsync, so a faster display still gets 60 frames a second.
        const Uint64 interval = Uint64(director->getAnimationInterval() * double(freq));
        next += interval;
        const Uint64 after = SDL_GetPerformanceCounter();
        if (after < next) {
            SDL_Delay(Uint32((next - after) * 1000 / freq));
        } else if (after - next > interval) {
            next = after;  // fell behind: do not try to catch up
        }
    }
}

int runDesktop(const DesktopSettings& settings) {
    DesktopHost host;
    if (!host.open(settings)) return 1;
    host.run();
    return 0;
}

}  // namespace host
