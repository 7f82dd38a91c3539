// Saving a drawing and opening the gallery, with the game's own assets.
//
//   BM_SaveCapture            the press: hide, stamp, capture the layer, take the number, ask for the write
//   BM_SaveCaptureLayer       the capture alone (render texture made, layer drawn into it)
//   BM_SaveEncode             the PNG encoding alone (on the background writer)
//   BM_SaveEncodeAndWrite     what the background writer does with the picture (PNG + atomic write)
//   BM_SaveFrames             every frame from the press to the menu; max_frame_ms is the longest
//                             before the change, menu_frame_ms the one that builds the menu
//                             (pin to one core: the writer then shares it with the frames)
//   BM_GalleryOpen/N          N saved drawings: gallery built and its first frame drawn;
//                             peak_decoded is the most pictures held at once
//   BM_GalleryDecodeAll/N     the peer: decoding every drawing up front, as a gallery
//                             without on-demand decoding would
//   BM_GalleryPaging/N        turning through N pages, a press a second; max_frame_ms
// The frame loops run at 60 Hz (waitForNextFrame), as on a device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/io/background_writer.h"
#include "engine/scene/render_texture.h"
#include "gallery/photo_scene.h"
#include "gallery/save_drawing.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Frames come at 60 Hz, as the hosts give them: the rest of each 1/60 s is
// idle, when background work (the writer, picture decoding) gets the core.
void waitForNextFrame(Clock::time_point frameStart) {
    std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
}

// A fresh engine over the game's assets and a scratch writable folder.
struct World {
    explicit World(const std::string& name) {
        setLogThreshold(LogLevel::Error);
        folder = fs::temp_directory_path() / ("ds-bench-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        reset();
        FileUtils::getInstance()->setSearchPaths({(fs::path(__FILE__).parent_path().parent_path() / "res").string()});
        FileUtils::getInstance()->setWritablePath(folder.string());
    }
    ~World() {
        BackgroundWriter::getInstance()->waitForIdle();
        reset();
        fs::remove_all(folder);
    }
    static void reset() {
        Director::reset();
        AudioEngine::reset();
        TextureCache::reset();
        UserDefault::reset();
        FileUtils::reset();
    }
    void tick() {
        Director::getInstance()->tick(kFrame);
        AudioEngine::getInstance()->update(kFrame);
    }
    fs::path folder;
};

// The free-drawing scene, running, with its first frame drawn.
ColourAndFreeDrawingScene* openFreeDrawing(World& w) {
    RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene("FreeDrawingScene", "freeDrawing");
    if (!scene) return nullptr;
    auto* layer = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
    Director* d = Director::getInstance();
    if (d->getRunningScene()) d->replaceScene(scene);
    else d->runWithScene(scene);
    w.tick();
    return layer;
}

void BM_SaveCapture(benchmark::State& state) {
    World w("capture");
    for (auto _ : state) {
        state.PauseTiming();
        ColourAndFreeDrawingScene* layer = openFreeDrawing(w);
        state.ResumeTiming();
        saveDrawing(layer);
        state.PauseTiming();
        layer->stopAllActions();  // no scene change: the next round builds its own scene
        BackgroundWriter::getInstance()->waitForIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveCapture)->Unit(benchmark::kMillisecond);

// The capture alone: a render texture of the screen, the layer drawn into it.
void BM_SaveCaptureLayer(benchmark::State& state) {
    World w("capture-layer");
    ColourAndFreeDrawingScene* layer = openFreeDrawing(w);
    for (auto _ : state) {
        RefPtr<RenderTexture> rt = RenderTexture::create(1136, 640);
        rt->begin();
        rt->drawNode(layer);
        rt->end();
        benchmark::DoNotOptimize(rt->getImage().pixels.data());
    }
}
BENCHMARK(BM_SaveCaptureLayer)->Unit(benchmark::kMillisecond);

void BM_SaveEncode(benchmark::State& state) {
    World w("encode-only");
    ColourAndFreeDrawingScene* layer = openFreeDrawing(w);
    RefPtr<RenderTexture> rt = RenderTexture::create(1136, 640);
    rt->begin();
    rt->drawNode(layer);
    rt->end();
    std::vector<uint8_t> png;
    for (auto _ : state) codec::encodePng(rt->getImage(), png, codec::PngChannels::Rgba);
    state.counters["file_kB"] = double(png.size()) / 1024;
}
BENCHMARK(BM_SaveEncode)->Unit(benchmark::kMillisecond);

void BM_SaveEncodeAndWrite(benchmark::State& state) {
    World w("encode");
    ColourAndFreeDrawingScene* layer = openFreeDrawing(w);
    RefPtr<RenderTexture> rt = RenderTexture::create(1136, 640);
    rt->begin();
    rt->drawNode(layer);
    rt->end();
    const std::string path = (w.folder / "1.png").string();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> png;
        codec::encodePng(rt->getImage(), png, codec::PngChannels::Rgba);
        FileUtils::writeFileAtomically(path, png.data(), png.size());
        bytes = png.size();
    }
    state.counters["file_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_SaveEncodeAndWrite)->Unit(benchmark::kMillisecond);

void BM_SaveFrames(benchmark::State& state) {
    World w("frames");
    double worst = 0, menuFrame = 0, frames = 0, rounds = 0;
    for (auto _ : state) {
        ColourAndFreeDrawingScene* layer = openFreeDrawing(w);
        Scene* saving = Director::getInstance()->getRunningScene();
        // The press arrives between two frames; it counts into the frame after it.
        Clock::time_point start = Clock::now();
        saveDrawing(layer);
        w.tick();
        worst = std::max(worst, msSince(start));
        ++frames;
        while (Director::getInstance()->getRunningScene() == saving) {
            waitForNextFrame(start);
            start = Clock::now();
            w.tick();
            // The last frame builds and shows the menu: counted on its own.
            const double ms = msSince(start);
            if (Director::getInstance()->getRunningScene() == saving) worst = std::max(worst, ms);
            else menuFrame = std::max(menuFrame, ms);
            ++frames;
        }
        ++rounds;
    }
    state.counters["max_frame_ms"] = worst;
    state.counters["menu_frame_ms"] = menuFrame;
    state.counters["frames_per_save"] = frames / std::max(1.0, rounds);
}
BENCHMARK(BM_SaveFrames)->Unit(benchmark::kMillisecond)->Iterations(20);

// n saved drawings of the colouring scene's picture, as the game writes them.
void fillStore(World& w, int n) {
    ColourAndFreeDrawingScene* layer = openFreeDrawing(w);
    RefPtr<RenderTexture> rt = RenderTexture::create(1136, 640);
    rt->begin();
    rt->drawNode(layer);
    rt->end();
    std::vector<uint8_t> png;
    codec::encodePng(rt->getImage(), png, codec::PngChannels::Rgba);
    for (int i = 1; i <= n; ++i)
        FileUtils::writeFileAtomically(savedDrawingPath(i), png.data(), png.size());
    UserDefault::getInstance()->setIntegerForKey(kSaveCounterKey, n);
    Director::reset();
    TextureCache::reset();
}

void BM_GalleryOpen(benchmark::State& state) {
    World w("open");
    fillStore(w, int(state.range(0)));
    int peak = 0;
    for (auto _ : state) {
        RefPtr<Scene> scene = PhotoScene::createScene();
        auto* gallery = dynamic_cast<PhotoScene*>(scene->getChildren().front().get());
        Director::getInstance()->runWithScene(scene);
        w.tick();
        state.PauseTiming();
        peak = std::max(peak, gallery->getDecodedPeak());
        scene.reset();
        Director::reset();
        TextureCache::reset();
        state.ResumeTiming();
    }
    state.counters["peak_decoded"] = peak;
}
BENCHMARK(BM_GalleryOpen)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_GalleryDecodeAll(benchmark::State& state) {
    World w("decode-all");
    fillStore(w, int(state.range(0)));
    for (auto _ : state) {
        for (int i = 1; i <= state.range(0); ++i) TextureCache::getInstance()->addImage(savedDrawingPath(i));
        state.PauseTiming();
        TextureCache::reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GalleryDecodeAll)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GalleryPaging(benchmark::State& state) {
    World w("paging");
    const int pages = int(state.range(0));
    fillStore(w, pages);
    double worst = 0;
    int peak = 0;
    for (auto _ : state) {
        RefPtr<Scene> scene = PhotoScene::createScene();
        auto* gallery = dynamic_cast<PhotoScene*>(scene->getChildren().front().get());
        Director::getInstance()->runWithScene(scene);
        w.tick();
        Node* next = gallery->getChildByName("next");
        const Vec2 at = next->getPosition();
        for (int f = 0; f < pages * 60; ++f) {
            const Clock::time_point start = Clock::now();
            if (f % 60 == 0) {
                Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, at, 0);
                Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, at, 0);
            }
            w.tick();
            worst = std::max(worst, msSince(start));
            waitForNextFrame(start);
        }
        peak = std::max(peak, gallery->getDecodedPeak());
        scene.reset();
        Director::reset();
        TextureCache::reset();
    }
    state.counters["max_frame_ms"] = worst;
    state.counters["peak_decoded"] = peak;
}
BENCHMARK(BM_GalleryPaging)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

