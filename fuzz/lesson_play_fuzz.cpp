// A fuzzed "data.plist" played as the lesson hub plays it: the demonstration
// runs in virtual time and the tracing takes a few touches (on the step's
// trace points, and far off the screen), over the real pictures of lesson 1/1.
// Nothing may crash, stall or grow without bound, whatever the strokes say
// (empty point lists by the thousand, absurd times, sizes and coordinates).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/actions/action_manager.h"
#include "engine/actions/scheduler.h"
#include "engine/input/event_dispatcher.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "fuzz_common.h"
#include "lessons/demonstration_layer.h"
#include "lessons/drawing_layer.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 180;  // 3 s of lesson
constexpr const char* kLesson = "iearnDrawing/1/1";

// Actions and timers only: drawing every frame would make each input slow,
// and the segments are rasterized when they are added, not when drawn.
void step(eng::Director* d) {
    d->getActionManager()->update(kFrame);
    d->getScheduler()->update(kFrame);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    static bool once = (eng::FileUtils::getInstance()->setSearchPaths(
                            {fuzz::Scratch::get().path(), std::string(DS_SOURCE_DIR) + "/res"}),
                        true);
    (void)once;
    fuzz::Scratch::get().write(std::string(kLesson) + "/data.plist", data, size);

    eng::Director::reset();
    eng::Director* d = eng::Director::getInstance();
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    d->runWithScene(scene);
    eng::RefPtr<eng::Node> root = eng::Node::create();
    scene->addChild(root);
    eng::RefPtr<DemonstrationLayer> demo = DemonstrationLayer::createScene(kLesson);
    eng::RefPtr<DrawingLayer> trace = DrawingLayer::createScene(kLesson, root.get());
    FUZZ_CHECK(demo && trace);
    root->addChild(demo);
    root->addChild(trace);  // on screen: it takes the touches
    const int32_t steps = demo->dataManager->stepCount;

    // The touches: each of the first points of the step being traced, and
    // moves far off the screen, which must cost nothing.
    const std::vector<eng::Vec2> far = {{1e6f, 1e6f}, {-3e7f, 2e7f}, {5e4f, -5e4f}};
    eng::EventDispatcher* touches = d->getEventDispatcher();
    for (int f = 0; f < kFrames; ++f) {
        if (f % 20 == 10) {
            std::vector<eng::Vec2> points = trace->remainingPoints;
            if (points.size() > 4) points.resize(4);
            points.push_back({568, 300});
            touches->dispatchTouch(eng::TouchPhase::Began, points.front(), 0);
            for (eng::Vec2 p : points) touches->dispatchTouch(eng::TouchPhase::Moved, p, 0);
            touches->dispatchTouch(eng::TouchPhase::Moved, far[size_t(f / 20) % far.size()], 0);
            touches->dispatchTouch(eng::TouchPhase::Ended, points.back(), 0);
        }
        step(d);
        // Step 1's pictures show even for a lesson without steps.
        FUZZ_CHECK(demo->stepNumber >= 1 && demo->stepNumber <= std::max(steps, 1) + 1);
        FUZZ_CHECK(trace->stepNumber >= 1 && trace->stepNumber <= trace->thumbnailCount + 1);
    }
    // One frame in full: a pending scene change (tracing's end) and the drawing.
    d->tick(kFrame);
    demo = nullptr;
    trace = nullptr;
    root = nullptr;
    scene = nullptr;
    eng::Director::reset();
    return 0;
}
