// A steady frame (the tree only animates, nothing new is built) allocates
// nothing: the draw queue, the sort and the walk keep their memory between
// frames. Counted with a replaced global operator new.
#include <gtest/gtest.h>

#include "engine/actions/basic_actions.h"
#include "engine/actions/transform_actions.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "scene_fixture.h"
#include "tests/support/counting_new.h"
#include "tests/support/engine_fixture.h"

using namespace eng;
using namespace scenetest;

namespace {

class SteadyFrameTest : public testsupport::EngineTest {
protected:
    // A full-screen picture known to be opaque, as every scene starts with.
    void addOpaqueBackground() {
        Image ground = solidTexture(1136, 640, {30, 60, 90, 255})->getImage();
        ground.opaque = true;
        RefPtr<Sprite> background = Sprite::createWithTexture(makeRef<Texture2D>(std::move(ground)));
        background->setPosition(568, 320);
        scene->addChild(background, -2);
    }
};

TEST_F(SteadyFrameTest, AFrameThatBuildsNothingAllocatesNothing) {
    runScene();
    addOpaqueBackground();
    // Sprites on every path: moved by whole pixels, scaled, turned; one above
    // the rest in global z, so the queue needs its sort.
    RefPtr<Texture2D> tex = solidTexture(40, 30, {200, 100, 0, 200});
    RefPtr<Node> layer = Node::create();
    scene->addChild(layer);
    for (int i = 0; i < 12; ++i) {
        RefPtr<Sprite> s = Sprite::createWithTexture(tex);
        s->setPosition(float(60 + 80 * i), float(100 + 30 * (i % 5)));
        if (i % 3 == 1) s->setScale(1.5f);
        if (i % 3 == 2) s->setRotation(float(10 * i));
        if (i == 5) s->setGlobalZOrder(10);
        layer->addChild(s, i % 4 - 1);
        s->runAction(RepeatForever::create(RotateBy::create(2, 360)));
    }
    RefPtr<DrawNode> lines = DrawNode::create();
    for (int i = 0; i < 40; ++i) lines->drawSegment({float(100 + 20 * i), 400}, {float(120 + 20 * i), 450}, 6, Color4F::white());
    scene->addChild(lines);
    layer->runAction(RepeatForever::create(Sequence::create(MoveBy::create(1, {30, 0}), MoveBy::create(1, {-30, 0}))));
    layer->schedule([](float) {}, 0.1f, "tick");

    Director* d = Director::getInstance();
    for (int i = 0; i < 5; ++i) d->tick(1.0f / 60);  // the first frames size the queues
    for (int i = 0; i < 30; ++i) {
        testsupport::AllocationCount count;
        d->tick(1.0f / 60);
        ASSERT_EQ(count.allocations(), 0u) << "frame " << i;
    }
    EXPECT_FALSE(d->wasFrameCleared()) << "the background covers the frame";
}

TEST_F(SteadyFrameTest, AFrameDrawnInPartsAllocatesNothing) {
    // Nothing here makes the frame be drawn whole: the kept frame's records
    // and rectangles keep their memory too.
    runScene();
    addOpaqueBackground();
    RefPtr<Texture2D> tex = solidTexture(40, 30, {200, 100, 0, 200});
    for (int i = 0; i < 12; ++i) {
        RefPtr<Sprite> s = Sprite::createWithTexture(tex);
        s->setPosition(float(60 + 80 * i), float(100 + 30 * (i % 5)));
        scene->addChild(s);
        if (i % 4 == 0) s->runAction(RepeatForever::create(RotateBy::create(2, 360)));
    }
    Director* d = Director::getInstance();
    for (int i = 0; i < 5; ++i) d->tick(1.0f / 60);
    for (int i = 0; i < 30; ++i) {
        testsupport::AllocationCount count;
        d->tick(1.0f / 60);
        ASSERT_EQ(count.allocations(), 0u) << "frame " << i;
        ASSERT_FALSE(d->getFrameHistory().lastDrewWhole()) << "frame " << i;
        ASSERT_FALSE(d->getFrameHistory().lastDamage().empty()) << "frame " << i;
    }
}

}  // namespace
