// Heap allocations in steady frames of the real game: a frame that only
// animates what is already built (the drifting cloud, a pulsing button, the
// sound timer) allocates nothing. Frames that build (the pen or a finger
// drawing) do: new tiles and segments, the stroke actions of each item.
// Counted with a replaced global operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "lessons/iearn_drawing_scene.h"
#include "tests/support/counting_new.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr const char* kLesson = "iearnDrawing/1/1";

class SteadyFramesTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
    }
    static void tick(int n = 1) {
        for (int i = 0; i < n; ++i) eng::Director::getInstance()->tick(1.0f / 60);
    }
    // After a second and a half that size what is kept (a blink shows its picture
    // once a second): the most any of n frames allocated.
    static size_t mostPerFrame(int n) {
        tick(90);
        size_t most = 0;
        for (int i = 0; i < n; ++i) {
            testsupport::AllocationCount count;
            tick();
            most = std::max(most, count.allocations());
        }
        return most;
    }
};

// One lesson's road, at the places where nothing is being drawn.
TEST_F(SteadyFramesTest, FramesThatOnlyAnimateAllocateNothing) {
    eng::Director* d = eng::Director::getInstance();
    d->runWithScene(IearnDrawingScene::createScene(1, kLesson));
    auto* hub = dynamic_cast<IearnDrawingScene*>(d->getRunningScene()->getChildren().front().get());
    ASSERT_TRUE(hub && hub->demonstration);
    tick(60);  // the pen draws part of the first step
    hub->demonstration->pen->stopAllActions();  // and stops there
    EXPECT_EQ(mostPerFrame(60), 0u) << "the hub, the demonstration standing still";
    EXPECT_FALSE(d->wasFrameCleared()) << "the background picture covers the frame";

    hub->btnCallback(hub->rootNode->getChildByName("drawing"), eng::TouchEventType::Ended);
    EXPECT_EQ(mostPerFrame(60), 0u) << "tracing, waiting for a finger";

    d->replaceScene(ColourAndFreeDrawingScene::createScene("ColourScene", kLesson));
    EXPECT_EQ(mostPerFrame(60), 0u) << "the colouring scene, waiting for a finger";
    EXPECT_FALSE(d->wasFrameCleared()) << "the background picture covers the frame";
}

}  // namespace
