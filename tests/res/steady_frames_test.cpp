// Heap allocations in steady frames of the real game: a frame that only
// animates what is already built allocates nothing. Counted with a replaced
// global operator new.
#include <gtest/gtest.h>

#include <string>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "tests/support/counting_new.h"
#include "tests/support/engine_fixture.h"

namespace {

class SteadyFramesTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
    }
    // The most any of n frames allocated.
    static size_t mostPerFrame(int n) {
        size_t most = 0;
        for (int i = 0; i < n; ++i) {
            testsupport::AllocationCount count;
            eng::Director::getInstance()->tick(1.0f / 60);
            most = std::max(most, count.allocations());
        }
        return most;
    }
};

// The colouring scene waiting for a finger: the cloud drifts, the tool pulses,
// the sound timer ticks.
TEST_F(SteadyFramesTest, TheColouringSceneAllocatesNothing) {
    eng::Director::getInstance()->runWithScene(ColourAndFreeDrawingScene::createScene("ColourScene", "iearnDrawing/1/1"));
    for (int i = 0; i < 10; ++i) eng::Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(mostPerFrame(60), 0u);
    EXPECT_FALSE(eng::Director::getInstance()->wasFrameCleared()) << "the background picture covers the frame";
}

}  // namespace
