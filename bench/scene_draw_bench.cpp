// Cost of drawing one frame of typical scenes through the scene driver.
#include <benchmark/benchmark.h>

#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace eng;

namespace {

RefPtr<Texture2D> solid(int w, int h) {
    Image img(w, h);
    for (auto& b : img.pixels) b = 255;
    return makeRef<Texture2D>(std::move(img));
}

// A revealed picture: a clipping node whose draw-node stencil holds n segments
// along a zig-zag (as the demonstration and tracing layers build up).
void BM_DrawRevealedPicture(benchmark::State& state) {
    Director::reset();
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> stencil = Node::create();
    RefPtr<ClippingNode> clip = ClippingNode::create(stencil);
    RefPtr<DrawNode> dn = DrawNode::create();
    stencil->addChild(dn);
    RefPtr<Sprite> picture = Sprite::createWithTexture(solid(600, 400));
    picture->setPosition(568, 320);
    clip->addChild(picture);
    scene->addChild(clip);
    Director::getInstance()->runWithScene(scene);
    const int n = int(state.range(0));
    Vec2 p(300, 150);
    for (int i = 0; i < n; ++i) {
        Vec2 q(300 + float((i * 7) % 500), 150 + float((i * 13) % 300));
        dn->drawSegment(p, q, 10, Color4F::white());
        p = q;
    }
    for (auto _ : state) Director::getInstance()->drawScene();
    state.SetLabel(std::to_string(n) + " segments");
    Director::reset();
}
BENCHMARK(BM_DrawRevealedPicture)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Many sprites, no clipping: the cost of the walk and the blits.
void BM_DrawSprites(benchmark::State& state) {
    Director::reset();
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Texture2D> tex = solid(64, 64);
    for (int i = 0; i < state.range(0); ++i) {
        RefPtr<Sprite> s = Sprite::createWithTexture(tex);
        s->setPosition(float(40 + (i * 37) % 1060), float(40 + (i * 53) % 560));
        s->setRotation(float(i % 90));
        scene->addChild(s);
    }
    Director::getInstance()->runWithScene(scene);
    for (auto _ : state) Director::getInstance()->drawScene();
    Director::reset();
}
BENCHMARK(BM_DrawSprites)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
