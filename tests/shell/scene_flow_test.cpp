// Moving between scenes: a request while another replace is pending in the
// same frame is ignored before its scene is built.
#include <gtest/gtest.h>

#include "engine/scene/director.h"
#include "shell/scene_flow.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace {

using eng::Director;
using eng::RefPtr;
using eng::Scene;

class SceneFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        Director::getInstance()->runWithScene(first);
    }
    void TearDown() override { Director::reset(); }

    // A factory that counts its runs and yields `scene`.
    SceneFactory counting(int& runs, RefPtr<Scene> scene) {
        return [&runs, scene] {
            ++runs;
            return scene;
        };
    }

    RefPtr<Scene> first = Scene::create();
    testsupport::LogCapture logs;
};

TEST_F(SceneFlowTest, ASecondRequestInTheSameFrameIsIgnoredUnbuilt) {
    RefPtr<Scene> a = Scene::create(), b = Scene::create();
    int aRuns = 0, bRuns = 0;
    EXPECT_TRUE(replaceSceneWith("scene a", counting(aRuns, a)));
    EXPECT_TRUE(Director::getInstance()->isReplacePending());
    EXPECT_FALSE(replaceSceneWith("scene b", counting(bRuns, b)));
    EXPECT_EQ(aRuns, 1);
    EXPECT_EQ(bRuns, 0) << "the second factory is not even run";
    EXPECT_NE(logs.dump().find("scene b: another scene change is already pending"), std::string::npos)
        << logs.dump();

    Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), a.get());
    EXPECT_FALSE(Director::getInstance()->isReplacePending());

    // Once the first change has happened, the next frame's request goes through.
    EXPECT_TRUE(replaceSceneWith("scene b", counting(bRuns, b)));
    Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), b.get());
    EXPECT_EQ(bRuns, 1);
}

TEST_F(SceneFlowTest, AFactoryThatBuildsNothingLeavesTheRunningSceneAndNothingPending) {
    int runs = 0;
    EXPECT_FALSE(replaceSceneWith("the broken scene", counting(runs, nullptr)));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(Director::getInstance()->isReplacePending());
    EXPECT_NE(logs.dump().find("the broken scene cannot be built; staying"), std::string::npos) << logs.dump();
    Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), first.get());

    // ...and does not block the next request.
    RefPtr<Scene> next = Scene::create();
    EXPECT_TRUE(replaceSceneWith("next", counting(runs, next)));
    Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), next.get());
}

}  // namespace
