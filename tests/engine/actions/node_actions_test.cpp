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

// The camera of an orbit, worked out the long way: a look-at from the eye on
// the sphere to the anchor with the screen's up, its right and up vectors
// giving where a point of the node's plane lands in an orthographic frame.
struct Vec3 {
    double x, y, z;
};
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 unit(Vec3 v) {
    double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}
Vec2 seenFrom(double zDeg, double xDeg, Vec2 p) {
    const double z = zDeg * kPi / 180, x = xDeg * kPi / 180;
    const Vec3 eye{std::sin(z) * std::cos(x), std::sin(z) * std::sin(x), std::cos(z)};
    const Vec3 forward{-eye.x, -eye.y, -eye.z};
    const Vec3 right = unit(cross(forward, {0, 1, 0}));
    const Vec3 up = cross(right, forward);
    return {float(p.x * right.x + p.y * right.y), float(p.x * up.x + p.y * up.y)};
}

TEST_F(NodeActions, OrbitCameraShowsWhatALookAtCameraSees) {
    const struct {
        float z, x;
    } views[] = {{0, 0}, {0, 90}, {45, 90}, {89, 90}, {91, 90}, {135, 90}, {225, 90},
                 {60, 0}, {120, 0}, {60, 45}, {150, 30}, {30, 200}, {100, 300}};
    for (const auto& v : views) {
        SCOPED_TRACE("z " + std::to_string(v.z) + ", x " + std::to_string(v.x));
        const Affine m = OrbitCamera::viewFrom(v.z, v.x);
        for (Vec2 p : {Vec2(10, 0), Vec2(0, 10), Vec2(-7, 4)}) {
            const Vec2 want = seenFrom(v.z, v.x, p);
            EXPECT_NEAR(m.apply(p).x, want.x, 1e-4f);
            EXPECT_NEAR(m.apply(p).y, want.y, 1e-4f);
        }
    }
    // Straight along the up axis the plane is edge-on: a line across x.
    const Affine edge = OrbitCamera::viewFrom(90, 90);
    EXPECT_EQ(edge.apply({10, 10}), Vec2(10, 0));
}

TEST_F(NodeActions, OrbitCameraViewIsAboutTheAnchorAndUnderTheNodesOwnTransform) {
    auto node = addNode({100, 100});
    node->setContentSize({40, 20});
    node->setAnchorPoint({0.5f, 0.5f});
    node->runAction(OrbitCamera::create(0, 10, 0, 225, 0, 90, 0));
    tick();
    // Seen from behind, past the top: mirrored left-right, 0.707 as high.
    const float h = 10 * std::cos(kPi / 4);
    EXPECT_NEAR(node->convertToWorldSpace({0, 0}).x, 120, 1e-3f);
    EXPECT_NEAR(node->convertToWorldSpace({0, 0}).y, 100 - h, 1e-3f);
    EXPECT_NEAR(node->convertToWorldSpace({40, 20}).x, 80, 1e-3f);
    EXPECT_NEAR(node->convertToWorldSpace({40, 20}).y, 100 + h, 1e-3f);
    EXPECT_EQ(node->convertToWorldSpace({20, 10}), Vec2(100, 100)) << "the anchor stays put";
    // The node's own turn comes after: the flattened axis turns with it.
    node->setRotation(90);
    EXPECT_NEAR(node->convertToWorldSpace({20, 20}).x, 100 + h, 1e-3f);
    EXPECT_NEAR(node->convertToWorldSpace({20, 20}).y, 100, 1e-3f);
    EXPECT_EQ(node->getScaleX(), 1) << "the node's scale is its own";
    EXPECT_EQ(node->getScaleY(), 1);
}

TEST_F(NodeActions, OrbitCameraOfThePaperPiecesFlipsInHalfASecondAndStaysFlipped) {
    // From 45 degrees over the top to 225, at azimuth 90, in 0.5 s.
    auto node = addNode();
    node->runAction(OrbitCamera::create(0.5f, 10, 0, 45, 180, 90, 0));
    const float c45 = std::cos(kPi / 4);
    const struct {
        int frame;     // frames since the start (the first is t = 0)
        float mirror;  // the view's x factor
        float height;  // and its y factor
    } steps[] = {{1, 1, c45},
                 {8, 1, std::cos(87 * kPi / 180)},    // t = 7/30: 87 degrees, nearly edge-on
                 {9, -1, std::cos(87 * kPi / 180)},   // 93: over the top, seen from behind
                 {16, -1, c45},                       // t = 0.5: 135 degrees
                 {31, -1, c45},                       // the end: 225 degrees
                 {40, -1, c45}};                      // and there it stays
    int at = 0;
    for (const auto& s : steps) {
        ticks(s.frame - at);
        at = s.frame;
        SCOPED_TRACE(s.frame);
        const Affine v = node->getCameraView();
        EXPECT_NEAR(v.a, s.mirror, 1e-5f);
        EXPECT_NEAR(v.d, s.height, 1e-4f);
        EXPECT_NEAR(v.b, 0, 1e-6f);
        EXPECT_EQ(v.c, 0);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "done after 31 frames";

    // The reverse flies the same orbit backwards, from 225 degrees to 45.
    auto fresh = addNode();
    fresh->runAction(OrbitCamera::create(0.5f, 10, 0, 45, 180, 90, 0)->reverse());
    tick();
    EXPECT_NEAR(fresh->getCameraView().a, -1, 1e-5f);
    ticks(30);
    EXPECT_NEAR(fresh->getCameraView().a, 1, 1e-5f);
    EXPECT_NEAR(fresh->getCameraView().d, c45, 1e-5f);
}

}  // namespace
}  // namespace eng::test
