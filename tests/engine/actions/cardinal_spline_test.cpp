// The spline point formula and the action that follows it.
#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "tests/engine/actions/action_fixture.h"

namespace eng::test {
namespace {

// Checks the spline formula on its own, then the action that moves a node along the curve. The
// first tests compare cardinalSplineAt with values worked out by hand; the later ones run
// CardinalSplineTo on a scene node and step frames with tick and ticks. The first tick after
// runAction shows t = 0, so a one-second action needs 61 ticks to reach its end. In this test both
// ends of the span must match exactly, whatever the tension.
TEST(CardinalSplineAt, SpansRunFromP1ToP2) {
    const Vec2 p0{-30, 10}, p1{0, 0}, p2{100, 40}, p3{120, 200};
    for (float tension : {0.0f, 0.5f, 1.0f, -0.5f}) {
        SCOPED_TRACE(tension);
        EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, tension, 0), p1);
        EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, tension, 1), p2);
    }
}

TEST(CardinalSplineAt, CatmullRomValues) {
    // Tension 0 at v = 0.5: (-P0 + 9 P1 + 9 P2 - P3) / 16.
    Vec2 p = cardinalSplineAt({0, 0}, {10, 0}, {20, 10}, {30, 40}, 0, 0.5f);
    // x comes to 240 / 16 = 15, and y below to 50 / 16 = 3.125.
    EXPECT_FLOAT_EQ(p.x, (0 + 90 + 180 - 30) / 16.0f);
    EXPECT_FLOAT_EQ(p.y, (0 + 0 + 90 - 40) / 16.0f);
    // Evenly spaced points on a line stay on the line, evenly.
    Vec2 q = cardinalSplineAt({0, 0}, {10, 0}, {20, 0}, {30, 0}, 0, 0.25f);
    EXPECT_FLOAT_EQ(q.x, 12.5f);
    EXPECT_FLOAT_EQ(q.y, 0);
}

using SplineAction = RunningScene;

// Time is shared by the number of spans, not by their length: three points give two spans of half
// a second.
TEST_F(SplineAction, PassesThroughEveryPointOnEqualShares) {
    auto node = addNode();
    node->runAction(CardinalSplineTo::create(1, {{0, 0}, {100, 0}, {100, 100}}, 0));
    tick();
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    ticks(30);  // t = 0.5: the middle point, though the spans differ in shape
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 0, 1e-3f);
    ticks(30);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(SplineAction, TwoPointsMakeAStraightLine) {
    auto node = addNode();
    node->runAction(CardinalSplineTo::create(1, {{10, 20}, {110, 70}}, 0));
    // Lies below the first x of 10, so the first frame passes the forward check.
    float lastX = -1;
    for (int i = 0; i < 61; ++i) {
        tick();
        Vec2 p = node->getPosition();
        // On the line y = 20 + (x - 10) / 2, moving forwards.
        ASSERT_NEAR(p.y, 20 + (p.x - 10) / 2, 1e-3f) << "frame " << frame;
        ASSERT_GE(p.x, lastX);
        lastX = p.x;
    }
    EXPECT_EQ(node->getPosition(), Vec2(110, 70));
}

TEST_F(SplineAction, AnOutsideMoveShiftsTheRestOfTheCurve) {
    auto plain = addNode();
    auto moved = addNode();
    const std::vector<Vec2> pts{{0, 0}, {100, 0}, {100, 100}};
    plain->runAction(CardinalSplineTo::create(1, pts, 0));
    moved->runAction(CardinalSplineTo::create(1, pts, 0));
    ticks(20);
    // Tick 20 is t = 19/60. The other 41 ticks must carry the offset to the end, so the action has
    // to add its change to the current position; writing curve points outright would wipe out the
    // shift.
    moved->setPosition(moved->getPosition() + Vec2(5, 0));
    for (int i = 0; i < 41; ++i) {
        tick();
        ASSERT_NEAR(moved->getPositionX(), plain->getPositionX() + 5, 1e-3f) << "frame " << frame;
        ASSERT_NEAR(moved->getPositionY(), plain->getPositionY(), 1e-3f) << "frame " << frame;
    }
    EXPECT_NEAR(moved->getPositionX(), 105, 1e-3f);
}

TEST_F(SplineAction, FewerThanTwoPointsLeaveTheNodeWhereItIs) {
    // One error line for the empty list and one for the single point.
    testsupport::expectErrorLine("control point(s), no curve; the node stays where it is", 2);
    for (const auto& pts : {std::vector<Vec2>{}, std::vector<Vec2>{{300, 300}}}) {
        SCOPED_TRACE(pts.size());
        auto node = addNode({7, 8});
        node->runAction(CardinalSplineTo::create(0.5f, pts, 0));
        // Half a second ends on tick 31; the rest is slack.
        ticks(40);
        EXPECT_EQ(node->getPosition(), Vec2(7, 8));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "it still ends after its duration";
    }
}

TEST_F(SplineAction, ReverseFollowsThePointsBackwards) {
    auto spline = CardinalSplineTo::create(1, {{0, 0}, {50, 0}, {50, 50}}, 0.5f);
    auto back = refCast<CardinalSplineTo>(spline->reverse());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPoints(), (std::vector<Vec2>{{50, 50}, {50, 0}, {0, 0}}));
    EXPECT_EQ(back->getTension(), 0.5f);
    EXPECT_EQ(back->getDuration(), 1.0f);
}

}  // namespace
}  // namespace eng::test
