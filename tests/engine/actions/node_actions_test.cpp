// What each single action does to its node along the way.
#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "tests/engine/actions/action_fixture.h"

namespace eng::test {
namespace {

using NodeActions = RunningScene;

TEST_F(NodeActions, MovesOnTheSameNodeAddUp) {
    auto node = addNode({10, 10});
    node->runAction(MoveBy::create(1, {60, 0}));
    node->runAction(MoveTo::create(1, {10, 70}));
    ticks(31);
    EXPECT_NEAR(node->getPositionX(), 40, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 40, 1e-3f);
    ticks(30);
    EXPECT_NEAR(node->getPositionX(), 70, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 70, 1e-3f);
}

TEST_F(NodeActions, MoveToKeepsItsDeltaAndFollowsAnOutsideMove) {
    auto node = addNode();
    node->runAction(MoveTo::create(1, {60, 0}));
    ticks(31);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3f);
    node->setPosition(node->getPosition() + Vec2(5, 0));
    tick();
    EXPECT_NEAR(node->getPositionX(), 36, 1e-3f);
    ticks(29);
    EXPECT_NEAR(node->getPositionX(), 65, 1e-3f) << "the delta was fixed at the start";
}

TEST_F(NodeActions, RotateToTurnsTheWholeDifference) {
    auto node = addNode();
    node->setRotation(20);
    node->runAction(RotateTo::create(1.5f, 1500));
    ticks(46);  // t = 0.5
    EXPECT_NEAR(node->getRotation(), 760, 1e-2f);
    ticks(45);
    EXPECT_EQ(node->getRotation(), 1500);
}

TEST_F(NodeActions, ScaleByMultipliesTheStartingScale) {
    auto node = addNode();
    node->setScale(2);
    node->runAction(ScaleBy::create(1, 1.5f));
    ticks(61);
    EXPECT_NEAR(node->getScaleX(), 3, 1e-5f);
    EXPECT_NEAR(node->getScaleY(), 3, 1e-5f);
}

TEST_F(NodeActions, ScaleByZeroReversesToNothing) {
    testsupport::expectErrorLine("ScaleBy: a factor of 0 has no reverse; using 1 for it", 1);
    auto back = refCast<ScaleBy>(ScaleBy::create(1, 0)->reverse());
    ASSERT_TRUE(back);
    auto node = addNode();
    node->setScale(2);
    node->runAction(back);
    ticks(61);
    EXPECT_EQ(node->getScaleX(), 2);
}

TEST_F(NodeActions, JumpHopsAndLands) {
    auto node = addNode({0, 0});
    node->runAction(JumpBy::create(1, {100, 0}, 50, 2));
    ticks(16);  // t = 0.25: top of the first hop
    EXPECT_NEAR(node->getPositionX(), 25, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3f);
    ticks(15);  // t = 0.5: between the hops
    EXPECT_NEAR(node->getPositionY(), 0, 1e-3f);
    ticks(30);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));

    auto other = addNode({0, 0});
    other->runAction(JumpTo::create(1, {0, -40}, 30, 1));
    ticks(31);
    EXPECT_NEAR(other->getPositionY(), 30 - 20, 1e-3f);
    ticks(30);
    EXPECT_NEAR(other->getPositionY(), -40, 1e-4f);
}

TEST_F(NodeActions, FadeAndTintGoThroughTheMiddle) {
    auto node = addNode();
    node->runAction(FadeTo::create(1, 0));
    node->runAction(TintTo::create(1, 0, 100, 255));
    ticks(31);
    EXPECT_EQ(node->getOpacity(), 128);
    EXPECT_EQ(node->getColor(), (Color3B{128, 178, 255}));
    ticks(30);
    EXPECT_EQ(node->getOpacity(), 0);
    node->runAction(FadeIn::create(0.5f));
    ticks(31);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(NodeActions, BlinkTogglesAndRestoresVisibility) {
    auto node = addNode();
    node->runAction(Blink::create(1, 2));  // hidden 0-0.25, shown 0.25-0.5, hidden 0.5-0.75, shown 0.75-1
    std::vector<bool> seen;
    for (int i = 0; i < 61; ++i) {
        tick();
        seen.push_back(node->isVisible());
    }
    EXPECT_FALSE(seen[0 + 6]);   // t = 0.1
    EXPECT_TRUE(seen[0 + 24]);   // t = 0.4
    EXPECT_FALSE(seen[0 + 36]);  // t = 0.6
    EXPECT_TRUE(seen[0 + 54]);   // t = 0.9
    EXPECT_TRUE(node->isVisible()) << "visible again at the end";

    // Stopped while hidden: back to how it was.
    node->runAction(Blink::create(1, 1));
    ticks(10);
    EXPECT_FALSE(node->isVisible());
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible());

    // A hidden node blinks and ends hidden.
    node->setVisible(false);
    node->runAction(Blink::create(0.5f, 1));
    ticks(25);
    EXPECT_TRUE(node->isVisible());
    ticks(10);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(NodeActions, OrbitCameraFlipsAboutTheHorizontalAxis) {
    // The paper pieces' orbit: from 45 degrees over the top to 225, azimuth 90.
    auto node = addNode();
    node->setScale(0.5f);
    node->runAction(OrbitCamera::create(1, 10, 0, 45, 180, 90, 0));
    const struct {
        int frames;
        float scaleY;
    } steps[] = {{1, 0.5f * std::cos(kPi / 4)}, {15, 0}, {15, -0.5f * std::cos(kPi / 4)}, {15, -0.5f},
                 {15, -0.5f * std::cos(kPi / 4)}};
    for (const auto& s : steps) {
        ticks(s.frames);
        SCOPED_TRACE(frame);
        EXPECT_NEAR(node->getScaleY(), s.scaleY, 1e-5f);
        EXPECT_NEAR(node->getScaleX(), 0.5f, 1e-5f) << "the other axis is untouched";
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // The reverse flies the same orbit backwards, from 225 degrees to 45.
    auto back = OrbitCamera::create(1, 10, 0, 45, 180, 90, 0)->reverse();
    auto fresh = addNode();
    fresh->runAction(back);
    tick();
    EXPECT_NEAR(fresh->getScaleY(), -std::cos(kPi / 4), 1e-5f);
    ticks(60);
    EXPECT_NEAR(fresh->getScaleY(), std::cos(kPi / 4), 1e-5f);
}

}  // namespace
}  // namespace eng::test
