// Every lesson played by the game's own demonstration at 60 frames per
// second: what the pen draws into each step's stencil must uncover every
// line of that step's picture, so the child sees the whole picture appear.
#include <gtest/gtest.h>

#include "engine/actions/action_manager.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "lessons/demonstration_layer.h"
#include "tests/content/lesson_assets.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace content_test;
using eng::RefPtr;
using eng::Vec2;

struct LessonId {
    int category, lesson;
};

class DemonstrationReplay : public testsupport::EngineTest, public ::testing::WithParamInterface<LessonId> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Lets the demonstration resolve its relative "iearnDrawing/..." path under the same res
        // folder that loadNumbered reads directly.
        eng::FileUtils::getInstance()->setSearchPaths({resDir()});
        runScene();
        eng::Director::getInstance()->tick(1.0f / 60);
    }
};

TEST_P(DemonstrationReplay, UncoversEveryLineOfEveryStep) {
    const LessonId id = GetParam();
    const std::string cl = std::to_string(id.category) + "/" + std::to_string(id.lesson);
    const std::vector<Alpha> pictures = loadNumbered(resDir() + "/iearnDrawing/" + cl);
    ASSERT_FALSE(pictures.empty());

    RefPtr<DemonstrationLayer> demo = DemonstrationLayer::createScene("iearnDrawing/" + cl);
    ASSERT_TRUE(demo);
    scene->addChild(demo);
    ASSERT_TRUE(demo->dataManager);
    const int steps = demo->dataManager->stepCount;
    // The pixel loop indexes pictures by step, so a mismatch has to stop the test here.
    ASSERT_EQ(int(pictures.size()), steps);
    // Only the actions matter here; drawing every frame would just cost time.
    eng::ActionManager* actions = eng::Director::getInstance()->getActionManager();
    int frames = 0;
    // stepNumber counts from 1 and passes steps once the last step is done. The cap of 36000
    // frames, ten simulated minutes, turns a stuck demonstration into a failure instead of a hang.
    while (demo->stepNumber <= steps && frames < 60 * 600) {
        actions->update(1.0f / 60);
        ++frames;
    }
    ASSERT_GT(demo->stepNumber, steps) << "the demonstration never ends";
    ASSERT_EQ(int(demo->drawNodes.size()), steps);

    for (int s = 0; s < steps; ++s) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        const Alpha& pic = pictures[size_t(s)];
        const eng::CapsuleLayer& drawn = demo->drawNodes[size_t(s)]->getLayer();
        int hidden = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                // Any nonzero alpha counts as line, so faint edge pixels must be uncovered too.
                if (!pic.at(x, y)) continue;
                // Adding 0.5 samples the pixel's centre, and toDesign flips y: in a 100x100
                // picture, pixel (0, 0) maps to (518.5, 309.5).
                Vec2 d = toDesign(pic, float(x) + 0.5f, float(y) + 0.5f);
                // hidden grows only when the alpha is below 250, and it keeps growing after the
                // third message: five hidden pixels give three messages and a final count of 5.
                if (drawn.alphaAt(d) < 250 && hidden++ < 3)
                    ADD_FAILURE() << "line pixel at (" << d.x << ", " << d.y << ") stays hidden";
            }
        EXPECT_EQ(hidden, 0);
    }
}

std::vector<LessonId> allLessons() {
    std::vector<LessonId> v;
    for (int c = 1; c <= 6; ++c)
        for (int l = 1; l <= 6; ++l) v.push_back({c, l});
    return v;
}

INSTANTIATE_TEST_SUITE_P(AllLessons, DemonstrationReplay, ::testing::ValuesIn(allLessons()),
                         [](const ::testing::TestParamInfo<LessonId>& info) {
                             // gtest needs unique names without slashes, so category 2, lesson 5
                             // becomes C2L5 rather than 2/5.
                             return "C" + std::to_string(info.param.category) + "L" + std::to_string(info.param.lesson);
                         });

}  // namespace
