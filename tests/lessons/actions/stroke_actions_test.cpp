// The three stroke actions: where they move the pen and what they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/base/log.h"
#include "lessons/actions/move_curve.h"
#include "lessons/actions/move_oval.h"
#include "lessons/actions/move_straight_line.h"
#include "tests/engine/actions/action_fixture.h"

using eng::Color4F;
using eng::DrawNode;
using eng::Node;
using eng::RefPtr;
using eng::Size;
using eng::Vec2;
using eng::test::kFrame;

namespace {

const Color4F kGreen{0, 1, 0, 1};

// Gives each test a running scene with a recording DrawNode and a pen node for the action to move.
// Actions are handed the DrawNode as a raw pointer, while the RefPtr member holds it for the whole
// test.
class StrokeActions : public eng::test::RunningScene {
protected:
    void SetUp() override {
        RunningScene::SetUp();
        draw = DrawNode::create();
        draw->setRecordSegments(true);
        scene->addChild(draw);
        pen = addNode();
    }
    // Runs frames, recording the pen's position after each.
    std::vector<Vec2> run(int frames) {
        // The first tick applies t = 0, so an action of n frames takes n + 1 ticks: for one
        // second, path[0] is the start, path[30] is t = 0.5 and path[60] is the end.
        std::vector<Vec2> path;
        for (int i = 0; i < frames; ++i) {
            tick();
            path.push_back(pen->getPosition());
        }
        return path;
    }
    const std::vector<DrawNode::Segment>& segments() const { return draw->getRecordedSegments(); }

    RefPtr<DrawNode> draw;
    RefPtr<Node> pen;
};

void expectNear(Vec2 got, Vec2 want, float eps, const char* what) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
}

// --- the ellipse point ---

TEST(OvalPoint, WorkedExample) {
    OvalConfig c{{500, 300}, 100, 50, true};
    auto oval = MoveOval::create(1, c);
    const struct {
        float t;
        Vec2 at;
    } cases[] = {{0, {500, 350}}, {0.25f, {600, 300}}, {0.5f, {500, 250}}, {1, {500, 350}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.t);
        // The angle is u turns. At t = 0, u is 0.25, so cos is 0 and sin is 1, giving (500, 300 +
        // 50); at t = 0.25, u is 0, giving (500 + 100, 300). Growing t lowers the angle, so the
        // point goes from top to right to bottom.
        float u = 0.25f - k.t;
        Vec2 p = c.center + Vec2(oval->getPositionXAtOval(u), oval->getPositionYAtOval(u));
        EXPECT_NEAR(p.x, k.at.x, 1e-4f);
        EXPECT_NEAR(p.y, k.at.y, 1e-4f);
    }
}

TEST(OvalPoint, ConstantsAndPrecision) {
    // Large semi-axes turn the last digits into visible differences: each case
    // tells the exact constant and where the float rounding happens.
    const double tx = 6.2831853, ty = 6.2831852;
    // Near a zero of cos or sin the result is about the size of the angle's error, so a factor of
    // 1e8 lifts errors near 1e-8 to readable numbers.
    const float big = 1e8f;
    auto acw = MoveOval::create(1, {{0, 0}, big, big, true});
    auto cw = MoveOval::create(1, {{0, 0}, big, big, false});

    // x uses 6.2831853: cos(pi/2-ish) differs by a factor 15 between the two constants.
    float want = float(double(big) * std::cos(0.25 * tx));
    // With this constant x comes to about 0.18; with the other it would be about 2.68.
    EXPECT_EQ(acw->getPositionXAtOval(0.25f), want);
    EXPECT_NE(want, float(double(big) * std::cos(0.25 * ty)));
    // y uses 6.2831852.
    want = float(double(big) * std::sin(1.0 * ty));
    // y is about -10.7 here and would be about -0.72 with the other constant.
    EXPECT_EQ(acw->getPositionYAtOval(1.0f), want);
    EXPECT_NE(want, float(double(big) * std::sin(1.0 * tx)));
    // Clockwise form: u - 1 in float (1e-8 - 1 rounds to -1), then widened.
    want = float(double(big) * std::sin(1.0 * ty));
    // Rounding u - 1 to exactly -1 gives about -10.7; subtracting in double would keep the 1e-8
    // and give about -17.
    EXPECT_EQ(cw->getPositionYAtOval(1e-8f), want);
    EXPECT_NE(want, float(double(big) * std::sin(-(double(1e-8f) - 1.0) * ty)));
    // And its x: cos of -(u - 1) turns, same rounding.
    EXPECT_EQ(cw->getPositionXAtOval(0.75f), float(double(big) * std::cos(double(-(0.75f - 1.0f)) * tx)));
}

// --- MoveOval ---

TEST_F(StrokeActions, OvalWorkedExampleOnThePen) {
    auto oval = MoveOval::create(1, {{500, 300}, 100, 50, true});
    // The offset of 0.25 turns moves the start from the rightmost point to the top, matching u =
    // 0.25 - t in the worked example above.
    oval->angleConversion(0.25f);
    oval->setDraw(draw.get());
    oval->setS_Size(4);
    pen->runAction(oval);
    auto path = run(61);
    expectNear(path[0], {500, 350}, 1e-3f, "t = 0");
    expectNear(path[15], {600, 300}, 1e-3f, "t = 0.25");
    expectNear(path[30], {500, 250}, 1e-3f, "t = 0.5");
    expectNear(path[60], {500, 350}, 1e-3f, "t = 1");
    EXPECT_EQ(segments().size(), 61u) << "one segment per frame";
}

TEST_F(StrokeActions, OvalCircleStartsRightAndGoesDown) {
    auto oval = MoveOval::create(1, {{300, 300}, 80, 80, true});
    oval->setDraw(draw.get());
    pen->runAction(oval);
    auto path = run(61);
    expectNear(path[0], {380, 300}, 1e-3f, "rightmost point");
    EXPECT_LT(path[1].y, 300) << "first downwards";
    for (Vec2 p : path) ASSERT_NEAR(p.distance({300, 300}), 80, 1e-3f);
}

TEST_F(StrokeActions, OvalOtherWayStartsAtMinusTheOffsetAndGoesUp) {
    auto oval = MoveOval::create(1, {{300, 300}, 80, 80, false});
    // This form takes the angle as 1 - u turns. At the start u is 0.25, so the pen stands at 0.75
    // of a turn, the bottom: 300 - 80 = 220. As u falls the angle grows, so x rises first.
    oval->angleConversion(0.25f);
    oval->setDraw(draw.get());
    pen->runAction(oval);
    auto path = run(61);
    expectNear(path[0], {300, 220}, 1e-3f, "polar angle -pi/2");
    EXPECT_GT(path[1].x, 300) << "anticlockwise on screen from the bottom";
}

TEST_F(StrokeActions, OvalWithNoAxesStaysOnTheCentreAndDrawsDots) {
    auto oval = MoveOval::create(0.5f, {{200, 100}, 0, 0, true});
    oval->setDraw(draw.get());
    oval->setS_Size(3);
    pen->runAction(oval);
    // Half a second is 30 frames plus the first step, hence 31 segments. The 9 ticks beyond that
    // must draw nothing more.
    run(40);
    EXPECT_EQ(pen->getPosition(), Vec2(200, 100));
    ASSERT_EQ(segments().size(), 31u);
    for (const auto& s : segments()) {
        EXPECT_EQ(s.a, Vec2(200, 100));
        EXPECT_EQ(s.b, Vec2(200, 100));
    }
}

TEST_F(StrokeActions, OvalCopyAndReverse) {
    OvalConfig c{{10, 20}, 30, 40, true};
    auto oval = MoveOval::create(2, c);
    oval->setDraw(draw.get());
    oval->angleConversion(0.5f);
    auto copy = eng::refCast<MoveOval>(oval->clone());
    auto back = eng::refCast<MoveOval>(oval->reverse());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(back);
    EXPECT_EQ(copy->getDuration(), 2);
    EXPECT_EQ(copy->getDraw(), nullptr) << "drawing properties are not copied";
    // The copy turns the same way from offset 0, the reverse the other way.
    EXPECT_EQ(copy->getPositionYAtOval(0.1f), oval->getPositionYAtOval(0.1f));
    // The reverse computes sin at 0.9 of a turn, which is minus sin at 0.1, while cos is the same
    // at both.
    EXPECT_NEAR(back->getPositionYAtOval(0.1f), -oval->getPositionYAtOval(0.1f), 1e-3f);
    EXPECT_NEAR(back->getPositionXAtOval(0.1f), oval->getPositionXAtOval(0.1f), 1e-3f);

    // On a node: both start from offset 0 (the rightmost point, not the
    // original's leftmost), a quarter later the copy is below the centre and
    // the reverse above it; neither draws.
    const struct {
        const char* what;
        RefPtr<MoveOval> action;
        Vec2 quarter;
    } runs[] = {{"copy", copy, {10, -20}}, {"reverse", back, {10, 60}}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        pen->runAction(r.action);
        // The duration is 2 s, so path[30] is t = 30 / 120 = 0.25. The copy is then at y = 20 - 40
        // = -20 and the reverse at 20 + 40 = 60.
        auto path = run(31);
        expectNear(path[0], {40, 20}, 1e-3f, "t = 0");
        expectNear(path[30], r.quarter, 1e-3f, "t = 0.25");
        // Only a quarter of the action has run; left running, it would move the pen along with the
        // next one.
        pen->stopAllActions();
    }
    EXPECT_TRUE(segments().empty());
}

TEST_F(StrokeActions, OvalStoppedPartWayKeepsWhatItDrew) {
    auto oval = MoveOval::create(1, {{300, 300}, 50, 50, true});
    oval->setDraw(draw.get());
    pen->runAction(oval);
    run(20);
    pen->stopAllActions();
    Vec2 at = pen->getPosition();
    // Ten more frames must change nothing: stopping adds no closing segment and does not jump to
    // the end of the turn.
    run(10);
    EXPECT_EQ(segments().size(), 20u);
    EXPECT_EQ(pen->getPosition(), at);
}

// --- MoveCurve ---

TEST_F(StrokeActions, CurveThroughTheMiddlePoint) {
    auto curve = MoveCurve::create(1, {{0, 0}, {100, 0}, {100, 100}}, 0);
    curve->setDraw(draw.get());
    pen->runAction(curve);
    auto path = run(61);
    // Three points make two spans of equal time, so half the duration lands on the middle point.
    expectNear(path[30], {100, 0}, 1e-4f, "t = 0.5");
    EXPECT_EQ(path[60], Vec2(100, 100));
}

TEST_F(StrokeActions, CurveOfTwoPointsIsStraight) {
    auto curve = MoveCurve::create(1, {{100, 100}, {300, 200}}, 0);
    curve->setDraw(draw.get());
    pen->runAction(curve);
    run(61);
    ASSERT_EQ(segments().size(), 61u);
    for (const auto& s : segments()) {
        // The line rises 100 over 200, so at x = 200, for example, y must be 150.
        for (Vec2 p : {s.a, s.b}) ASSERT_NEAR(p.y, 100 + (p.x - 100) / 2, 1e-3f);
    }
    EXPECT_EQ(pen->getPosition(), Vec2(300, 200));
}

TEST_F(StrokeActions, CurveWithFewerThanTwoPointsDrawsOneDotWhereThePenIs) {
    testsupport::expectErrorLine("control point(s), no curve; the node stays where it is", 2);
    for (const auto& pts : {std::vector<Vec2>{}, std::vector<Vec2>{{500, 500}}}) {
        SCOPED_TRACE(pts.size());
        draw->clear();
        pen->setPosition({40, 60});
        auto curve = MoveCurve::create(0.5f, pts, 0);
        ASSERT_TRUE(curve);
        curve->setDraw(draw.get());
        curve->setS_Size(5);
        curve->setspriteSize({40, 20});
        pen->runAction(curve);
        run(40);
        // The lone point (500, 500) of the second case must not attract the pen.
        EXPECT_EQ(pen->getPosition(), Vec2(40, 60));
        EXPECT_EQ(pen->getNumberOfRunningActions(), 0u);
        // A curve that ran its half second would leave 31 segments; here there is a single dot.
        ASSERT_EQ(segments().size(), 1u);
        // Half the sprite size is taken off: (40 - 20, 60 - 10) = (20, 50).
        EXPECT_EQ(segments()[0].a, Vec2(20, 50));
        EXPECT_EQ(segments()[0].b, Vec2(20, 50));
    }
}

TEST_F(StrokeActions, CurveCopyAndReverseDrawNothing) {
    auto curve = MoveCurve::create(1, {{0, 0}, {50, 50}}, 0);
    curve->setDraw(draw.get());
    for (auto a : {curve->clone(), curve->reverse()}) {
        EXPECT_FALSE(eng::refCast<MoveCurve>(a));
        EXPECT_TRUE(eng::refCast<eng::CardinalSplineTo>(a));
    }
}

// --- MoveStraightLine ---

TEST_F(StrokeActions, StraightLineGrowsBehindThePen) {
    pen->setPosition({100, 100});
    auto line = MoveStraightLine::create(0.5f, {400, 250}, draw.get());
    line->setS_Size(6);
    line->setC_color4f(kGreen);
    pen->runAction(line);
    auto path = run(31);
    EXPECT_EQ(path.back(), Vec2(400, 250));
    ASSERT_EQ(segments().size(), 31u);
    EXPECT_EQ(segments()[0].a, Vec2(100, 100));
    EXPECT_EQ(segments()[0].b, Vec2(100, 100)) << "the first step is a dot on the start";
    for (size_t i = 1; i < segments().size(); ++i) {
        EXPECT_EQ(segments()[i].a, path[i - 1]);
        EXPECT_EQ(segments()[i].b, path[i]);
        EXPECT_EQ(segments()[i].radius, 6);
        EXPECT_EQ(segments()[i].color, kGreen);
    }
}

TEST_F(StrokeActions, StraightLineToWhereThePenIsDrawsDots) {
    pen->setPosition({70, 80});
    pen->runAction(MoveStraightLine::create(0.2f, {70, 80}, draw.get()));
    run(20);
    // 0.2 s is 12 frames, plus the first step; a line of zero length still takes its full time.
    ASSERT_EQ(segments().size(), 13u);
    for (const auto& s : segments()) {
        EXPECT_EQ(s.a, Vec2(70, 80));
        EXPECT_EQ(s.b, Vec2(70, 80));
    }
}

TEST_F(StrokeActions, StraightLineCopyAndReverseArePlainMoves) {
    auto line = MoveStraightLine::create(1, {50, 0}, draw.get());
    for (auto a : {line->clone(), line->reverse()}) {
        EXPECT_FALSE(eng::refCast<MoveStraightLine>(a));
        ASSERT_TRUE(eng::refCast<eng::MoveTo>(a));
    }
    pen->runAction(line->clone());
    run(61);
    EXPECT_TRUE(segments().empty());
    EXPECT_NEAR(pen->getPositionX(), 50, 1e-3f);
}

// --- what the three have in common ---

struct StrokeCase {
    const char* name;
    // Matters for the straight line, which begins wherever the pen stands.
    Vec2 penStart;
    // A factory rather than a ready action, so that a test can run a case twice, each time with a
    // fresh action.
    std::function<RefPtr<eng::FiniteTimeAction>(DrawNode*, Size spriteSize)> make;
};

std::vector<StrokeCase> strokeCases() {
    return {
        {"MoveStraightLine", {100, 100},
         [](DrawNode* d, Size s) {
             auto a = MoveStraightLine::create(1, {400, 300}, d);
             a->setS_Size(5);
             a->setspriteSize(s);
             return RefPtr<eng::FiniteTimeAction>(a);
         }},
        {"MoveOval", {0, 0},
         [](DrawNode* d, Size s) {
             auto a = MoveOval::create(1, {{500, 300}, 100, 50, true});
             a->angleConversion(0.25f);
             a->setDraw(d);
             a->setS_Size(5);
             a->setspriteSize(s);
             return RefPtr<eng::FiniteTimeAction>(a);
         }},
        {"MoveCurve", {0, 0},
         [](DrawNode* d, Size s) {
             auto a = MoveCurve::create(1, {{100, 100}, {300, 400}, {600, 150}, {900, 400}}, 0);
             a->setDraw(d);
             a->setS_Size(5);
             a->setspriteSize(s);
             return RefPtr<eng::FiniteTimeAction>(a);
         }},
    };
}

TEST_F(StrokeActions, FirstStepIsADotThenSegmentsJoinThePath) {
    for (const auto& c : strokeCases()) {
        SCOPED_TRACE(c.name);
        // clear() also empties the record, which the count of 61 for each case relies on.
        draw->clear();
        pen->setPosition(c.penStart);
        pen->runAction(c.make(draw.get(), {0, 0}));
        auto path = run(61);
        ASSERT_EQ(segments().size(), 61u);
        EXPECT_EQ(segments()[0].a, path[0]);
        EXPECT_EQ(segments()[0].b, path[0]);
        for (size_t i = 1; i < path.size(); ++i) {
            // Exact equality: a segment must begin on the very point where the last one ended, so
            // the stroke has no gaps.
            ASSERT_EQ(segments()[i].a, path[i - 1]) << "segment " << i;
            ASSERT_EQ(segments()[i].b, path[i]) << "segment " << i;
        }
    }
}

TEST_F(StrokeActions, SpriteSizeShiftsEveryDrawnPoint) {
    for (const auto& c : strokeCases()) {
        SCOPED_TRACE(c.name);
        draw->clear();
        pen->setPosition(c.penStart);
        pen->runAction(c.make(draw.get(), {0, 0}));
        auto plain = run(61);

        draw->clear();
        pen->setPosition(c.penStart);
        pen->runAction(c.make(draw.get(), {40, 20}));
        auto path = run(61);
        EXPECT_EQ(path, plain) << "the pen itself keeps the unshifted path";
        ASSERT_EQ(segments().size(), 61u);
        const Vec2 shift(-20, -10);
        EXPECT_EQ(segments()[0].a, path[0] + shift) << "the first dot is shifted too";
        EXPECT_EQ(segments()[0].b, path[0] + shift);
        for (size_t i = 1; i < path.size(); ++i) {
            ASSERT_EQ(segments()[i].a, path[i - 1] + shift) << "segment " << i;
            ASSERT_EQ(segments()[i].b, path[i] + shift) << "segment " << i;
        }
    }
}

TEST_F(StrokeActions, OutsideMoveShiftsTheRestOfTheStroke) {
    // The straight line and the curve follow another action's move; the
    // ellipse is placed absolutely and does not.
    for (const auto& c : strokeCases()) {
        // Wrapped in std::string so that == compares characters; on plain char pointers it would
        // compare addresses.
        if (std::string(c.name) == "MoveOval") continue;
        SCOPED_TRACE(c.name);
        draw->clear();
        pen->setPosition(c.penStart);
        pen->runAction(c.make(draw.get(), {0, 0}));
        auto plain = run(61);

        draw->clear();
        pen->setPosition(c.penStart);
        pen->runAction(c.make(draw.get(), {0, 0}));
        auto path = run(20);
        Vec2 setLast = pen->getPosition();
        // The straight line stands at x = 195 after 20 ticks. Moved to 200, it must land on 205 at
        // the next one, where the undisturbed run has 200.
        pen->setPosition(setLast + Vec2(5, 0));
        // 20 + 41 ticks match the 61 of the undisturbed run, so rest[i] lines up with plain[20 +
        // i].
        auto rest = run(41);
        for (size_t i = 0; i < rest.size(); ++i) {
            ASSERT_NEAR(rest[i].x, plain[20 + i].x + 5, 1e-3f) << "frame " << 21 + i;
            ASSERT_NEAR(rest[i].y, plain[20 + i].y, 1e-3f) << "frame " << 21 + i;
        }
        // Segments 0 to 19 came before the move, so index 20 is the first drawn after it.
        const auto& next = segments()[20];
        ASSERT_EQ(next.b, rest[0]);
        // The straight line bridges the move, so its stroke stays joined; the curve leaves a gap
        // of 5.
        if (std::string(c.name) == "MoveStraightLine") {
            EXPECT_EQ(next.a, setLast) << "from the position the action set last";
        } else {
            EXPECT_EQ(next.a, setLast + Vec2(5, 0)) << "from where the pen was moved to";
        }
    }
}

TEST_F(StrokeActions, NoDrawNodeMovesWithoutDrawing) {
    // The count covers the straight line alone, which is handed a null draw node in create(); the
    // other two just never get setDraw().
    testsupport::expectErrorLine("MoveStraightLine: no draw node: the pen moves but draws nothing", 1);
    pen->runAction(MoveStraightLine::create(0.2f, {50, 50}, nullptr));
    pen->runAction(MoveOval::create(0.2f, {{0, 0}, 10, 10, true}));
    pen->runAction(MoveCurve::create(0.2f, {{0, 0}, {20, 20}}, 0));
    // All three run on the pen together and each needs 12 frames plus the first step, so 20 ticks
    // finish them.
    run(20);
    EXPECT_TRUE(segments().empty());
    EXPECT_EQ(pen->getNumberOfRunningActions(), 0u);
}

}  // namespace
