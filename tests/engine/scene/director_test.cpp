// The scene driver: view scaling, the tick, replacing the running scene.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/actions/basic_actions.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/view.h"
#include "scene_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_guard.h"

using namespace eng;
using namespace scenetest;

namespace {

// Steps the director one tick at a time, usually by a sixtieth of a second, and checks what the
// tick leaves behind: the running scene, the pixels of the frame, the frame counter and the
// callbacks delivered. A scene given to replaceScene waits until the next tick, which runs posted
// work first, then actions, then makes the switch and draws the new scene. The director is shared
// state reached through d(), so the order of setView, runWithScene, replaceScene and tick within a
// test matters. Pixels are compared with known colours or with a reference rendered without the
// director.
class DirectorTest : public testsupport::EngineTest {
protected:
    Director* d() { return Director::getInstance(); }
};

// The two factors differ slightly, 1920 / 1136 = 1.690 across and 1080 / 640 = 1.6875 up, so a
// policy that used one factor for both axes would fail here.
TEST_F(DirectorTest, ExactFitScalesEachAxisOnItsOwn) {
    RefPtr<View> view = View::createWithRect("t", Rect(0, 0, 1920, 1080));
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::ExactFit);
    d()->setView(view);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1920.0f / 1136);
    EXPECT_FLOAT_EQ(view->getScaleY(), 1080.0f / 640);
    // Screen y counts down from the top while design y counts up from the bottom, so the top right
    // of the design area lands on screen y 0.
    Vec2 topRight = view->designToScreen({1136, 640});
    EXPECT_NEAR(topRight.x, 1920, 1e-3);
    EXPECT_NEAR(topRight.y, 0, 1e-3);
    Vec2 bottomLeft = view->screenToDesign({0, 1080});
    EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
    EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
    // Across, 960 * 1136 / 1920 = 568. Down, 270 * 640 / 1080 = 160 from the top, which is 640 -
    // 160 = 480 from the bottom.
    Vec2 mid = view->screenToDesign({960, 270});
    EXPECT_NEAR(mid.x, 568, 1e-3);
    EXPECT_NEAR(mid.y, 480, 1e-3);
    EXPECT_EQ(d()->getVisibleSize(), Size(1136, 640));

    // Applying the design size again to an existing view keeps the view.
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::ExactFit);
    EXPECT_EQ(d()->getView(), view.get());

    // The last argument scales the frame and not the rectangle's origin: 1136 * 0.5 = 568 and 640
    // * 0.5 = 320.
    RefPtr<View> zoomed = View::createWithRect("z", Rect(0, 0, 1136, 640), 0.5f);
    EXPECT_EQ(zoomed->getFrameSize(), Size(568, 320));
}

// Neither the layer nor the scene is given a size; they take it from the director, so the view has
// to be set before they are created.
TEST_F(DirectorTest, LayersAndScenesCoverTheVisibleSize) {
    d()->setView(View::createWithRect("t", Rect(0, 0, 1136, 640)));
    RefPtr<Layer> layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(1136, 640));
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 1136, 640));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(1136, 640));
}

// Makes the release of a scene observable. The counter belongs to the test and is written from the
// destructor, so it must outlive the scene.
struct CountedScene : Scene {
    explicit CountedScene(int* destroyed) : destroyed_(destroyed) {}
    ~CountedScene() override { ++*destroyed_; }
    int* destroyed_;
};

TEST_F(DirectorTest, ReplaceTakesEffectAfterTheTicksUpdatesAndReleasesTheOldScene) {
    int destroyed = 0;
    std::vector<Scene*> changes;
    // Set before the first scene runs, because that start is reported too: the list expected at
    // the end holds both scenes.
    d()->setSceneChangedCallback([&](Scene* s) { changes.push_back(s); });
    // The scene is passed as a temporary, so the test keeps no reference of its own and the
    // counter shows exactly when the director lets go.
    d()->runWithScene(RefPtr<Scene>(new CountedScene(&destroyed)));
    // A raw pointer that dangles once the tick has released the scene; after that it is only
    // compared as an address, never followed.
    Scene* first = d()->getRunningScene();
    RefPtr<Scene> second = Scene::create();

    d()->replaceScene(second);
    EXPECT_EQ(d()->getRunningScene(), first) << "replace is deferred to the tick";
    EXPECT_EQ(destroyed, 0);

    d()->tick(1.0f / 60);
    EXPECT_EQ(d()->getRunningScene(), second.get());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(destroyed, 1) << "the old scene is released at once";
    EXPECT_EQ(changes, (std::vector<Scene*>{first, second.get()}));
}

// The callback belongs to an action on a node of the running scene. Were the switch made inside
// replaceScene, the scene could be destroyed while its own action is still executing.
TEST_F(DirectorTest, ActionCallbackMayReplaceTheSceneThatOwnsIt) {
    int destroyed = 0, calls = 0;
    RefPtr<Scene> next = Scene::create();
    RefPtr<Sprite> marker = Sprite::createWithTexture(solidTexture(20, 20, kGreen));
    marker->setPosition(50, 50);
    next->addChild(marker);
    {
        // This handle keeps the old scene alive until the inner block ends, which is why the
        // destroyed count is checked only after the block.
        RefPtr<Scene> old(new CountedScene(&destroyed));
        RefPtr<Node> button = Node::create();
        old->addChild(button);
        button->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([next, &calls] {
            ++calls;
            Director::getInstance()->replaceScene(next);
            // The owner is still alive after asking: the switch waits for the tick's end.
            EXPECT_NE(Director::getInstance()->getRunningScene(), next.get());
        })));
        d()->runWithScene(old);
        // The delay of 0.05 s is about three ticks of 1/60 s. The limit of ten ends the test with
        // a failure instead of an endless loop if the switch never comes, and stopping at the
        // switch leaves that very tick's frame to look at.
        for (int i = 0; i < 10 && d()->getRunningScene() != next.get(); ++i) d()->tick(1.0f / 60);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d()->getRunningScene(), next.get());
    EXPECT_EQ(destroyed, 1);
    // The new scene was drawn in the same tick as the switch.
    const Image& f = d()->getFrame();
    // Image rows count from the top, so the marker centred at design y 50 is found at row 590,
    // well inside its 20 x 20 square.
    EXPECT_EQ(f.at(50, 640 - 50), kGreen);
}

TEST_F(DirectorTest, LastReplaceInATickWins) {
    int destroyed = 0;
    d()->runWithScene(Scene::create());
    RefPtr<Scene> a(new CountedScene(&destroyed));
    RefPtr<Scene> b = Scene::create();
    d()->replaceScene(a);
    d()->replaceScene(b);
    // Drops the test's own reference. With it still held, the scene would survive the tick and the
    // count would stay 0 even if the director had let go.
    a.reset();
    d()->tick(1.0f / 60);
    EXPECT_EQ(d()->getRunningScene(), b.get());
    EXPECT_EQ(destroyed, 1) << "the overtaken scene is dropped, never entered";
}

TEST_F(DirectorTest, StoppedAnimationNeitherUpdatesNorDraws) {
    RefPtr<Scene> scene = Scene::create();
    d()->runWithScene(scene);
    RefPtr<Node> n = Node::create();
    scene->addChild(n);
    // The move lasts a full second, so after two ticks it is far from its end and a tick after the
    // restart must still push x further.
    n->runAction(MoveBy::create(1, {60, 0}));
    d()->tick(1.0f / 60);
    d()->tick(1.0f / 60);
    float x = n->getPositionX();
    uint64_t frames = d()->getTotalFrames();

    d()->stopAnimation();
    // A stopped tick returns false, and neither the position nor the frame counter may change from
    // the values sampled above.
    EXPECT_FALSE(d()->tick(1.0f / 60));
    EXPECT_FALSE(d()->tick(1.0f / 60));
    EXPECT_EQ(n->getPositionX(), x);
    EXPECT_EQ(d()->getTotalFrames(), frames);

    d()->startAnimation();
    EXPECT_TRUE(d()->tick(1.0f / 60));
    EXPECT_GT(n->getPositionX(), x);
    EXPECT_EQ(d()->getTotalFrames(), frames + 1);
    EXPECT_EQ(d()->getRunningScene(), scene.get()) << "the same scene after coming back";
}

TEST_F(DirectorTest, PostedWorkRunsOnTheNextTickBeforeActions) {
    RefPtr<Scene> scene = Scene::create();
    d()->runWithScene(scene);
    std::vector<std::string> order;
    // Queued before the posted work, yet expected to run after it, so the order cannot come from
    // which was asked for first.
    scene->runAction(CallFunc::create([&] { order.push_back("action"); }));
    std::thread worker([&] { d()->postToMainThread([&] { order.push_back("posted"); }); });
    // Joining makes sure the post has happened before the tick. The list still being empty
    // afterwards shows that the worker thread only queued the work and did not run it.
    worker.join();
    EXPECT_TRUE(order.empty());
    d()->tick(1.0f / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "action"}));
    d()->tick(1.0f / 60);
    EXPECT_EQ(order.size(), 2u) << "posted work runs once";
}

TEST_F(DirectorTest, FrameIsClearedToOpaqueBlack) {
    d()->runWithScene(Scene::create());
    d()->tick(1.0f / 60);
    const Image& f = d()->getFrame();
    // The size is asserted before the corners are read, since the last pixel (1135, 639) exists
    // only in a frame of this size.
    ASSERT_EQ(f.width, 1136);
    ASSERT_EQ(f.height, 640);
    EXPECT_EQ(f.at(0, 0), kBlack);
    EXPECT_EQ(f.at(1135, 639), kBlack);
}

TEST_F(DirectorTest, ResetTearsDownTheRunningScene) {
    int destroyed = 0;
    d()->runWithScene(RefPtr<Scene>(new CountedScene(&destroyed)));
    Director::reset();
    // The director held the only reference to the scene, so a count of 1 means the reset let it
    // go.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
}

// Nothing in the game delivers background loads itself: the tick must, on
// the main thread, also for a picture that cannot be loaded.
TEST_F(DirectorTest, TickDeliversBackgroundLoadsOnTheMainThread) {
    testsupport::TempDir tmp;
    FileUtils::getInstance()->addSearchPath(tmp.path());
    // Announced before the load is requested, because the missing picture logs this error on its
    // way.
    testsupport::expectErrorLine("cannot load picture 'missing.png'");
    ASSERT_TRUE(codec::savePng(solidTexture(3, 5, kGreen)->getImage(), tmp / "a.png"));
    struct Arrival {
        std::string name;
        RefPtr<Texture2D> texture;
        std::thread::id thread;
    };
    std::vector<Arrival> arrived;
    for (std::string name : {"a.png", "missing.png"}) {
        // The name is captured by value, since the callback runs in a later tick when the loop
        // variable is gone. The texture pointer is wrapped in a RefPtr to keep the texture beyond
        // the callback; it is null for the picture that failed.
        TextureCache::getInstance()->addImageAsync(name, [&arrived, name](Texture2D* t) {
            arrived.push_back({name, RefPtr<Texture2D>(t), std::this_thread::get_id()});
        });
    }
    // Waits for the decoding but delivers nothing, so the list stays empty here and a single tick
    // is enough to bring both results.
    TextureCache::getInstance()->waitForBackgroundLoads();
    EXPECT_TRUE(arrived.empty());
    d()->runWithScene(Scene::create());
    d()->tick(1.0f / 60);
    ASSERT_EQ(arrived.size(), 2u) << "both arrive in the first tick after decoding";
    for (const Arrival& a : arrived) {
        EXPECT_EQ(a.thread, std::this_thread::get_id()) << a.name;
        EXPECT_EQ(bool(a.texture), a.name == "a.png") << a.name;
    }
}

// The frame is cleared to black unless a picture covers it all with opaque
// pixels at full opacity: then the clear is left out, and the frame must
// come out as if it had been cleared. Each case follows a frame of
// white, so a clear wrongly left out shows as white.
TEST_F(DirectorTest, TheClearIsLeftOutOnlyWhenAPictureCoversTheFrame) {
    struct Case {
        const char* name;
        int w, h;           // the first picture, opaque grey unless holed
        float x, y;         // its centre
        float scale = 1;
        uint8_t opacity = 255;
        bool holed = false;  // one transparent pixel: the picture is not opaque
        bool tinted = false;
        bool clipped = false;  // inside a clipping node
        bool behindAnother = false;  // a small picture comes first in global z (hidden by it)
        bool clearExpected = true;
    };
    // Rows that stop early expect the clear, which is the default. A centre of 569 covers x 1 to
    // 1137 and leaves column 0 bare; 568.5 covers column 0 only by half. The doubled picture does
    // cover the frame, as 568 * 2 = 1136, but the clear is still expected for it.
    const Case cases[] = {
        {"the frame exactly", 1136, 640, 568, 320, 1, 255, false, false, false, false, false},
        {"larger than the frame", 1200, 700, 568, 320, 1, 255, false, false, false, false, false},
        {"tinted", 1136, 640, 568, 320, 1, 255, false, true, false, false, false},
        {"one pixel short on the left", 1136, 640, 569, 320},
        {"half a pixel off", 1136, 640, 568.5f, 320},
        {"not quite opaque", 1136, 640, 568, 320, 1, 254},
        {"a transparent pixel", 1136, 640, 568, 320, 1, 255, true},
        {"clipped", 1136, 640, 568, 320, 1, 255, false, false, true},
        {"scaled up to cover", 568, 320, 568, 320, 2},
        {"not first in global z", 1136, 640, 568, 320, 1, 255, false, false, false, true, false},
    };
    RefPtr<Scene> white = Scene::create();
    RefPtr<Sprite> whiteAll = Sprite::createWithTexture(solidTexture(1136, 640, {255, 255, 255, 255}));
    whiteAll->setPosition(568, 320);
    white->addChild(whiteAll);
    d()->runWithScene(white);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d()->replaceScene(white);
        d()->tick(1.0f / 60);
        ASSERT_EQ(d()->getFrame().at(0, 0), (Color4B{255, 255, 255, 255}));

        Image grey(c.w, c.h);
        for (size_t i = 0; i < grey.pixels.size(); i += 4) grey.pixels[i] = grey.pixels[i + 1] = grey.pixels[i + 2] = 90, grey.pixels[i + 3] = 255;
        // Zeroes the four bytes of the first pixel, making a hole in one corner of the picture.
        if (c.holed) std::fill(grey.pixels.begin(), grey.pixels.begin() + 4, uint8_t(0));
        // The pixels were written directly, so the flag is set by hand and has to agree with them.
        grey.opaque = !c.holed;
        RefPtr<Sprite> first = Sprite::createWithTexture(makeRef<Texture2D>(std::move(grey)));
        first->setPosition(c.x, c.y);
        first->setScale(c.scale);
        first->setOpacity(c.opacity);
        if (c.tinted) first->setColor({255, 0, 0});
        // Something half transparent on top, so the frame is not the picture alone.
        RefPtr<Sprite> veil = Sprite::createWithTexture(solidTexture(300, 200, {0, 0, 100, 128}));
        veil->setPosition(300, 300);
        RefPtr<Scene> scene = Scene::create();
        if (c.clipped) {
            // The stencil covers the whole frame, so clipping takes nothing away from the picture;
            // the clear is expected all the same.
            RefPtr<Sprite> shape = Sprite::createWithTexture(solidTexture(1136, 640, {255, 255, 255, 255}));
            shape->setPosition(568, 320);
            RefPtr<ClippingNode> clip = ClippingNode::create(shape);
            clip->addChild(first);
            scene->addChild(clip);
        } else {
            scene->addChild(first);
        }
        scene->addChild(veil);
        if (c.behindAnother) {
            RefPtr<Sprite> early = Sprite::createWithTexture(solidTexture(10, 10, {0, 200, 0, 255}));
            early->setPosition(100, 100);
            // Added last but drawn first because of its lower global z. The large picture then
            // hides it, so the clear may still be left out.
            early->setGlobalZOrder(-1);
            scene->addChild(early);
        }
        d()->replaceScene(scene);
        d()->tick(1.0f / 60);
        // Checked apart from the pixels, since a needless clear gives the right picture and would
        // pass the comparison below.
        EXPECT_EQ(d()->wasFrameCleared(), c.clearExpected);

        Image reference(1136, 640);
        raster::clear(reference, {0, 0, 0, 255});
        renderTree(scene.get(), reference);
        EXPECT_TRUE(d()->getFrame().pixels == reference.pixels) << "the frame differs from a cleared one";
    }
}

}  // namespace
