// The frames that open a scene, with the pictures read ahead (as the scene
// leading there has them decoded): the lesson list -> the hub, the hub -> the
// colouring scene. One iteration is the whole frame: the button's factory
// builds the scene, the tick switches to it and draws it. Without the read
// ahead (Arg 0) every picture is decoded in that frame, as before.
#include <benchmark/benchmark.h>

#include <string>

#include "catalogue/select_scene_2.h"
#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "lessons/iearn_drawing_scene.h"

using namespace eng;

namespace {

constexpr const char* kLesson = "iearnDrawing/1/1";

void setUp() {
    Director::reset();
    TextureCache::reset();
    FileUtils::reset();
    FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
}

void readAhead(const std::vector<std::string>& pictures) {
    TextureCache::getInstance()->prefetch(pictures);
    TextureCache::getInstance()->waitForBackgroundLoads();
    TextureCache::getInstance()->processCompletions();
}

// Opens `next` from a running `from` scene: one frame.
template <class From, class Next>
void openFrom(benchmark::State& state, From from, Next next, const std::vector<std::string>& pictures) {
    setUp();
    Director* d = Director::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        d->replaceScene(from());
        // A few frames of the scene before: its own read-ahead starts and
        // ends (it would not compete with the opening frame in the game).
        for (int i = 0; i < 3; ++i) d->tick(1.0f / 60);
        TextureCache::getInstance()->waitForBackgroundLoads();
        d->tick(1.0f / 60);
        if (!state.range(0)) TextureCache::getInstance()->removeAllTextures();
        else readAhead(pictures);
        state.ResumeTiming();
        d->replaceScene(next());
        d->tick(1.0f / 60);
    }
    setUp();
}

void BM_OpenHubFromLessonList(benchmark::State& state) {
    openFrom(state, [] { return SelectScene_2::createScene(1); },
             [] { return IearnDrawingScene::createScene(1, kLesson); }, IearnDrawingScene::picturesToOpen(kLesson));
}
BENCHMARK(BM_OpenHubFromLessonList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OpenColouringFromHub(benchmark::State& state) {
    openFrom(state, [] { return IearnDrawingScene::createScene(1, kLesson); },
             [] { return ColourAndFreeDrawingScene::createScene("ColourScene", kLesson); },
             ColourAndFreeDrawingScene::picturesToOpen(kLesson));
}
BENCHMARK(BM_OpenColouringFromHub)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
