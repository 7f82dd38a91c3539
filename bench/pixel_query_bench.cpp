// The opaque-pixel hit test on a colouring region: the fast query on the
// decoded picture, and as its peer the same answer by an off-screen render
// and read-back of the picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "shell/pixel_hit.h"
#include "tests/support/rendered_pixel.h"

using namespace eng;

namespace {

// A 300 x 300 region (an opaque disc on a transparent ground) on a paper
// canvas, nested as in the colouring scene: scene > layer > root > canvas > region.
struct RegionScene {
    RefPtr<Scene> scene = Scene::create();
    Sprite* region = nullptr;
    std::vector<RefPtr<Touch>> touches;

    RegionScene() {
        Director::reset();
        Image disc(300, 300);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                const float dx = float(x) - 149.5f, dy = float(y) - 149.5f;
                if (dx * dx + dy * dy < 140.0f * 140.0f)
                    for (int c = 0; c < 4; ++c) disc.row(y)[x * 4 + c] = 255;
            }
        Image paper(780, 530);
        for (auto& b : paper.pixels) b = 255;
        RefPtr<Layer> layer = Layer::create();
        RefPtr<Node> root = Node::create();
        RefPtr<Sprite> canvas = Sprite::createWithTexture(makeRef<Texture2D>(std::move(paper)));
        canvas->setPosition(568, 338);
        RefPtr<Sprite> r = Sprite::createWithTexture(makeRef<Texture2D>(std::move(disc)));
        r->setPosition(390, 265);
        canvas->addChild(r);
        root->addChild(canvas);
        layer->addChild(root);
        scene->addChild(layer);
        Director::getInstance()->runWithScene(scene);
        region = r.get();
        // Points over the region's box, inside and outside the disc.
        for (int i = 0; i < 64; ++i) {
            RefPtr<Touch> t = makeRef<Touch>();
            t->location_ = {418.0f + float((i * 37) % 300), 188.0f + float((i * 91) % 300)};
            touches.push_back(t);
        }
    }
    ~RegionScene() { Director::reset(); }
};

void BM_PixelQuery(benchmark::State& state) {
    RegionScene s;
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += checkPixelTransparency(s.region, s.touches[i++ & 63].get());
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel("300 x 300 region, " + std::to_string(hits * 100 / std::max<size_t>(i, 1)) + "% hits");
}
BENCHMARK(BM_PixelQuery)->Unit(benchmark::kNanosecond);

// The peer: one off-screen render of the region and a read-back per query.
void BM_PixelQueryByRender(benchmark::State& state) {
    RegionScene s;
    size_t i = 0, hits = 0;
    for (auto _ : state) hits += testsupport::renderedPixelAnswer(s.region, s.touches[i++ & 63]->getLocation());
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PixelQueryByRender)->Unit(benchmark::kMicrosecond);

}  // namespace
