// The colouring scene of a real lesson after a long time of colouring: one
// frame with N finished strokes spread over its regions while the finger
// paints on (trail and sparkle running), and the cost of one touch move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

// Under valgrind --tool=callgrind --instr-atstart=no only the measured frames
// are counted (load-independent figures); elsewhere these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
#include <string>
#include <vector>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/audio/audio_engine.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"
#include "engine/ui/slider.h"

using namespace eng;

namespace {

// The lesson with the most regions (24): the worst case for per-region costs.
constexpr const char* kLesson = "iearnDrawing/6/4";
constexpr int kSegmentsPerStroke = 120;
constexpr float kFrame = 1.0f / 60.0f;

// Bytes the painted content holds under a node: the strokes' rasters and
// segments, the clipping nodes' kept masks and pictures.
size_t paintedBytes(const Node* n) {
    size_t bytes = 0;
    if (auto* d = dynamic_cast<const DrawNode*>(n)) bytes += d->getRasterBytes() + d->getSegmentBytes();
    if (auto* c = dynamic_cast<const ClippingNode*>(n)) bytes += c->getCacheBytes();
    for (const auto& child : n->getChildren()) bytes += paintedBytes(child.get());
    return bytes;
}

// A running colouring scene and a finger to paint with.
struct Colouring {
    ColourAndFreeDrawingScene* layer = nullptr;
    RefPtr<Touch> touch = makeRef<Touch>();
    std::vector<Vec2> regionPoints;  // one world point inside each region

    Colouring() {
        Director::reset();
        TextureCache::reset();
        AudioEngine::reset();
        FileUtils::reset();
        FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
        RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene("ColourScene", kLesson);
        if (!scene) return;
        layer = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->tick(kFrame);
        for (const auto& region : layer->regionSprites) regionPoints.push_back(inside(region.get()));
    }
    ~Colouring() {
        Director::reset();
        TextureCache::reset();
        AudioEngine::reset();
    }

    // The middle of the region's opaque pixels, nudged to an opaque one.
    static Vec2 inside(Sprite* region) {
        const Image& img = region->getTexture()->getImage();
        const IntRect& r = region->getTextureRect();
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                if (img.at(r.x + x, r.y + y).a == 255) sx += x, sy += y, n += 1;
        int cx = int(sx / n), cy = int(sy / n);
        for (int d = 0; d < r.w && img.at(r.x + cx, r.y + cy).a != 255; ++d)
            for (int y = std::max(0, cy - d); y <= std::min(r.h - 1, cy + d); ++y)
                for (int x = std::max(0, cx - d); x <= std::min(r.w - 1, cx + d); ++x)
                    if (img.at(r.x + x, r.y + y).a == 255) {
                        cx = x, cy = y;
                        y = r.h;
                        break;
                    }
        return region->convertToWorldSpace({float(cx) + 0.5f, float(r.h - cy) - 0.5f});
    }

    bool begin(Vec2 at) {
        touch->previous_ = touch->start_ = touch->location_ = at;
        return layer->onTouchBegan(touch.get());
    }
    void move(Vec2 to) {
        touch->previous_ = touch->location_;
        touch->location_ = to;
        layer->onTouchMoved(touch.get());
    }
    void end() { layer->onTouchEnded(touch.get()); }

    // Stroke i: in region i mod count, a wandering line of 120 segments,
    // tool and size changing from stroke to stroke.
    void paintStroke(int i) {
        Sprite* tools[3] = {layer->crayonTool, layer->brushTool, layer->eraserTool};
        layer->currentTool = tools[i % 3];
        if (auto* slider = dynamic_cast<Slider*>(layer->sizeBar->getChildByName("size"))) slider->setPercent((i * 37) % 101);
        const Vec2 centre = regionPoints[size_t(i) % regionPoints.size()];
        if (!begin(centre)) return;
        for (int k = 1; k <= kSegmentsPerStroke; ++k) {
            const float a = float(k) * 0.21f + float(i), rad = 4.0f + 18.0f * std::fabs(std::sin(float(k) * 0.05f + float(i)));
            move(centre + Vec2(std::cos(a) * rad, std::sin(a) * rad));
        }
        end();
    }
};

void BM_ColouringFrame(benchmark::State& state) {
    Colouring c;
    if (!c.layer || c.regionPoints.empty()) {
        state.SkipWithError("no colouring scene of the lesson");
        return;
    }
    std::srand(1);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) c.paintStroke(i);
    // One frame keeps the finished strokes in their clipping nodes' pictures.
    Director::getInstance()->tick(kFrame);
    // The finger paints on in the first region: a segment, the trail and the sparkle each frame.
    c.layer->currentTool = c.layer->brushTool;
    const Vec2 centre = c.regionPoints[0];
    c.begin(centre);
    int k = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        const float a = float(++k) * 0.21f;
        c.move(centre + Vec2(std::cos(a) * 12.0f, std::sin(a) * 12.0f));
        Director::getInstance()->tick(kFrame);
        AudioEngine::getInstance()->update(kFrame);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    c.end();
    state.counters["strokes"] = double(n);
    state.counters["painted_MiB"] = double(paintedBytes(c.layer->canvas)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ColouringFrame)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// The frame after an undo that reaches into the kept strokes (here: one of
// the first strokes hidden and shown in turn): its region's picture is made
// again from the strokes' segments.
void BM_ColouringRebuild(benchmark::State& state) {
    Colouring c;
    if (!c.layer || c.regionPoints.empty()) {
        state.SkipWithError("no colouring scene of the lesson");
        return;
    }
    std::srand(1);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) c.paintStroke(i);
    Director::getInstance()->tick(kFrame);
    DrawNode* early = c.layer->strokes.front().get();
    for (auto _ : state) {
        early->setVisible(!early->isVisible());
        Director::getInstance()->tick(kFrame);
    }
    state.counters["strokes_in_region"] = double((n + int(c.regionPoints.size()) - 1) / int(c.regionPoints.size()));
}
BENCHMARK(BM_ColouringRebuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A new paper colour after N strokes (a third of them the eraser's, in every
// region): the eraser strokes are drawn again in the new colour and the
// frame after it makes each region's picture again.
void BM_PaperColourChange(benchmark::State& state) {
    Colouring c;
    if (!c.layer || c.regionPoints.empty()) {
        state.SkipWithError("no colouring scene of the lesson");
        return;
    }
    std::srand(1);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) c.paintStroke(i);
    Director::getInstance()->tick(kFrame);
    int paper = 1;
    for (auto _ : state) {
        c.layer->paperColourNumber = paper % 8 + 1;
        ++paper;
        c.layer->changePaperColour();
        Director::getInstance()->tick(kFrame);
    }
    state.counters["eraser_strokes"] = double(c.layer->eraserStrokes.size());
}
BENCHMARK(BM_PaperColourChange)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// One touch move with the brush in a clipped region: the segment, the sound
// resumed, the trail and the sparkle moved.
void BM_PaintMove(benchmark::State& state) {
    Colouring c;
    if (!c.layer || c.regionPoints.empty()) {
        state.SkipWithError("no colouring scene of the lesson");
        return;
    }
    std::srand(1);
    c.layer->currentTool = c.layer->brushTool;
    if (auto* slider = dynamic_cast<Slider*>(c.layer->sizeBar->getChildByName("size"))) slider->setPercent(50);
    const Vec2 centre = c.regionPoints[0];
    c.begin(centre);
    int k = 0;
    for (auto _ : state) {
        const float a = float(++k) * 0.21f;
        c.move(centre + Vec2(std::cos(a) * 12.0f, std::sin(a) * 12.0f));
        // A new stroke now and then, as a child lifts the finger.
        if (k % 120 == 0) {
            state.PauseTiming();
            c.end();
            c.begin(centre);
            state.ResumeTiming();
        }
    }
    c.end();
}
BENCHMARK(BM_PaintMove)->Unit(benchmark::kMicrosecond);

}  // namespace
