// The demonstration's order and timing, frame by frame at 1/60 s: the layer
// is built before frame 1, so a drawing item of D seconds begins on frame 1
// (its t = 0 step) and ends on frame 1 + 60 D, where the next one begins.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/actions/actions.h"
#include "engine/scene/clipping_node.h"
#include "tests/lessons/demo_fixture.h"

using namespace demotest;
using eng::Node;

namespace {

::testing::AssertionResult near(Vec2 got, Vec2 want, float tol = 0.01f) {
    if (got.distance(want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << "), expected (" << want.x << ", "
                                         << want.y << ")";
}

// Clockwise angle on screen (y up) of p around c, in degrees 0..360.
float clockwiseDegrees(Vec2 p, Vec2 c) {
    float a = std::atan2(-(p.y - c.y), p.x - c.x) * 180.0f / std::numbers::pi_v<float>;
    return a < 0 ? a + 360 : a;
}

// Total turn, in degrees, of a run of points around c (each step the shorter way).
float sweptDegrees(const std::vector<Vec2>& run, Vec2 c) {
    float total = 0;
    for (size_t i = 1; i < run.size(); ++i) {
        float d = clockwiseDegrees(run[i], c) - clockwiseDegrees(run[i - 1], c);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        total += d;
    }
    return total;
}

Stroke line(Vec2 from, Vec2 to, float time = 1) { return Stroke{2, {from, to}, from, time}; }

std::vector<eng::ClippingNode*> clippers(const DemonstrationLayer* l) {
    std::vector<eng::ClippingNode*> out;
    for (auto& c : l->getChildren())
        if (auto* clip = dynamic_cast<eng::ClippingNode*>(c.get())) out.push_back(clip);
    return out;
}

}  // namespace

using Demonstration = DemoTest;

TEST_F(Demonstration, TwoStepsShowTheirPicturesInTurnAndEndWithTheWavingPen) {
    writeLesson({{{line({100, 100}, {300, 100})}, linePicture(60, 30, nullptr)},
                 {{line({400, 100}, {500, 100}, 0.5f)}, linePicture(90, 40, nullptr)}});
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);

    // Built: the pen, the guide of step 1 and one clipping node, in that order.
    ASSERT_EQ(l->getChildrenCount(), 3u);
    EXPECT_EQ(l->getChildren()[0].get(), l->pen.get());
    EXPECT_EQ(l->pen->getAnchorPoint(), Vec2(0.07f, 0.03f));
    EXPECT_EQ(l->pen->getGlobalZOrder(), 100);
    auto* guide = dynamic_cast<eng::Sprite*>(l->getChildren()[1].get());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->getName(), "templateImg");
    EXPECT_EQ(guide->getColor(), (eng::Color3B{112, 220, 255}));
    EXPECT_EQ(guide->getPosition(), Vec2(568, 260));
    EXPECT_EQ(guide->getContentSize(), eng::Size(60, 30));
    auto clips = clippers(l);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_FALSE(clips[0]->isInverted());
    EXPECT_EQ(clips[0]->getAlphaThreshold(), 1.0f);
    ASSERT_EQ(clips[0]->getChildrenCount(), 1u);
    auto* black = dynamic_cast<eng::Sprite*>(clips[0]->getChildren()[0].get());
    ASSERT_TRUE(black);
    EXPECT_EQ(black->getColor(), eng::Color3B::black());
    EXPECT_EQ(black->getPosition(), Vec2(568, 260));
    Node* stencil = clips[0]->getStencil();
    ASSERT_TRUE(stencil);
    EXPECT_EQ(stencil->getPosition(), Vec2(0, 0));
    ASSERT_EQ(l->drawNodes.size(), 1u);
    ASSERT_EQ(stencil->getChildrenCount(), 1u);
    EXPECT_EQ(stencil->getChildren()[0].get(), l->drawNodes[0].get());
    EXPECT_EQ(l->drawNodes[0]->getLineWidth(), 2);
    EXPECT_EQ(l->stepNumber, 1);

    ticks(36);
    EXPECT_EQ(l->stepNumber, 1) << "step 1's stroke is still drawing on frame 36";

    tick();  // frame 37: step 1's stroke ends and step 2 begins
    const size_t step1Segments = l->drawNodes[0]->getSegmentCount();
    EXPECT_EQ(l->stepNumber, 2);
    ASSERT_EQ(l->drawNodes.size(), 2u);
    EXPECT_EQ(clippers(l).size(), 2u);
    EXPECT_EQ(l->getChildByName("templateImg"), guide) << "the guide is reused, not added again";
    EXPECT_EQ(guide->getContentSize(), eng::Size(90, 40)) << "the guide shows step 2's picture";
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(clippers(l)[1]->getChildren()[0].get())->getContentSize(), eng::Size(90, 40));
    EXPECT_TRUE(near(l->pen->getPosition(), {400, 100}));

    ticks(17);  // to frame 54
    EXPECT_EQ(l->drawNodes[0]->getSegmentCount(), step1Segments) << "earlier steps are left as they are";
    EXPECT_GT(l->drawNodes[1]->getSegmentCount(), 17u);
    EXPECT_EQ(l->stepNumber, 2);
    tick();  // frame 55: step 2's 0.3 s stroke ends
    EXPECT_EQ(l->stepNumber, 3);
    EXPECT_EQ(l->drawNodes.size(), 2u);
    const size_t finalSegments = l->drawNodes[1]->getSegmentCount();

    // The wave: up 50 in 1 s, a turn of 60 degrees anticlockwise in 1 s,
    // then both undone together in 1 s, again and again.
    EXPECT_TRUE(near(l->pen->getPosition(), {880, 100}));
    struct At {
        int frames;
        Vec2 pos;
        float rotation;
    };
    const At wave[] = {{30, {880, 125}, 0}, {60, {880, 150}, 0},  {90, {880, 150}, -30},
                       {120, {880, 150}, -60}, {150, {880, 125}, -30}, {180, {880, 100}, 0},
                       {240, {880, 150}, 0}};
    int done = 0;
    for (const At& a : wave) {
        ticks(a.frames - done);
        done = a.frames;
        EXPECT_TRUE(near(l->pen->getPosition(), a.pos, 0.05f)) << a.frames << " frames after the end";
        EXPECT_NEAR(l->pen->getRotation(), a.rotation, 0.05f) << a.frames << " frames after the end";
    }
    EXPECT_EQ(l->stepNumber, 3);
    EXPECT_EQ(l->drawNodes[1]->getSegmentCount(), finalSegments) << "the waving pen draws nothing";
}

TEST_F(Demonstration, EllipseStrokeDrawsOneWholeTurnPerPointAroundTheStartPoint) {
    // Circle of radius 80, then an ellipse 80 wide and 40 high; 1.2 s each.
    Stroke s{1, {{80, 80}, {40, 20}}, {500, 300}, 2, 0, 0.25f, 6};
    writeLesson({{{s}}});
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    l->drawNodes[0]->setRecordSegments(true);

    const Vec2 c(500, 300);
    tick();
    EXPECT_TRUE(near(l->pen->getPosition(), {500, 380})) << "angle 0.25 starts at the top";
    ticks(18);  // frame 19, a quarter: clockwise on screen, so now on the right
    EXPECT_TRUE(near(l->pen->getPosition(), {580, 300}));
    for (int f = 20; f <= 72; ++f) {
        tick();
        EXPECT_NEAR(l->pen->getPosition().distance(c), 80, 0.01f) << "frame " << f;
    }
    tick();  // frame 73: the circle is closed and the ellipse begins at its top
    EXPECT_TRUE(near(l->pen->getPosition(), {500, 320}));
    for (int f = 74; f <= 144; ++f) {
        tick();
        Vec2 d = l->pen->getPosition() - c;
        EXPECT_NEAR(d.x * d.x / 1600 + d.y * d.y / 400, 1, 1e-3f) << "frame " << f;
        if (f == 91) {
            EXPECT_TRUE(near(l->pen->getPosition(), {540, 300}));
        }
    }
    EXPECT_FALSE(ended());
    tick();
    EXPECT_TRUE(ended()) << "the stroke is over after 2 x 1.2 s";

    // Everything drawn lies on the two curves, with the stroke's size and colour.
    const auto& segs = l->drawNodes[0]->getRecordedSegments();
    ASSERT_GT(segs.size(), 140u);
    for (const auto& seg : segs) {
        EXPECT_EQ(seg.radius, 6);
        EXPECT_EQ(seg.color, (eng::Color4F{0, 1, 0, 1}));
        Vec2 d = seg.b - c;
        float onCircle = std::fabs(d.length() - 80), onEllipse = std::fabs(d.x * d.x / 1600 + d.y * d.y / 400 - 1);
        EXPECT_TRUE(onCircle < 0.01f || onEllipse < 1e-3f) << seg.b.x << ", " << seg.b.y;
    }
}

struct CutCase {
    float time, endTime;
    float turns;  // of each arc
    int framesPerArc;
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << "time " << c.time << ", end time " << c.endTime << " (arcs of " << c.turns << " turn)";
}

class PartialEllipse : public DemoTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(PartialEllipse, EachArcIsCutAfterItsEndTime) {
    const CutCase cc = GetParam();
    const Vec2 c(500, 300);
    Stroke arcs{4, {{100, 100}, {60, 60}}, c, cc.time, cc.endTime, 0, 5};
    writeLesson({{{arcs, line({50, 50}, {60, 50})}}});
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    l->drawNodes[0]->setRecordSegments(true);

    const int nextStroke = 1 + 2 * cc.framesPerArc;  // the frame the line begins on
    ticks(nextStroke - 1);
    EXPECT_FALSE(near(l->pen->getPosition(), {50, 50})) << "the arcs are not over before frame " << nextStroke;
    tick();
    EXPECT_TRUE(near(l->pen->getPosition(), {50, 50})) << "the next stroke begins on frame " << nextStroke;

    std::vector<Vec2> big, small;
    for (const auto& seg : l->drawNodes[0]->getRecordedSegments()) {
        float r = seg.b.distance(c);
        if (std::fabs(r - 100) < 0.01f) big.push_back(seg.b);
        else if (std::fabs(r - 60) < 0.01f) small.push_back(seg.b);
    }
    ASSERT_FALSE(big.empty());
    ASSERT_FALSE(small.empty());
    EXPECT_NEAR(sweptDegrees(big, c), cc.turns * 360, 0.5f);
    EXPECT_NEAR(sweptDegrees(small, c), cc.turns * 360, 0.5f);

    // The line takes 0.6 s and then the lesson ends, once: a cut-off left
    // over from the last arc must not fire into the ending.
    ticks(36);
    EXPECT_EQ(l->stepNumber, 2);
    ticks(300);
    EXPECT_EQ(l->stepNumber, 2);
    EXPECT_TRUE(near(l->pen->getPosition(), {880, 100}, 60));
}

INSTANTIATE_TEST_SUITE_P(Cuts, PartialEllipse,
                         ::testing::Values(CutCase{2, 1, 0.5f, 36}, CutCase{2, 0.5f, 0.25f, 18},
                                           CutCase{1, 1, 1, 36}, CutCase{1, 2, 1, 36}));

TEST_F(Demonstration, LineStrokeStartsOnTheStartPointAndSkipsItsFirstPoint) {
    const Vec2 p0(900, 500), p1(200, 100), p2(200, 300);
    writeLesson({{{Stroke{2, {p0, p1, p2}, {100, 100}, 1}}}});
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    l->drawNodes[0]->setRecordSegments(true);
    EXPECT_TRUE(near(l->pen->getPosition(), {100, 100})) << "the pen is put on the start point at once";

    std::vector<Vec2> path;
    for (int f = 1; f <= 73; ++f) {
        tick();
        path.push_back(l->pen->getPosition());
        if (f == 19) {
            EXPECT_TRUE(near(path.back(), {150, 100}));
        } else if (f == 37) {
            EXPECT_TRUE(near(path.back(), p1));
        } else if (f == 55) {
            EXPECT_TRUE(near(path.back(), {200, 200}));
        }
    }
    EXPECT_TRUE(ended()) << "two segments of 0.6 s";
    path.pop_back();  // the ending has put the pen in its corner
    for (Vec2 p : path) EXPECT_GT(p.distance(p0), 500) << "p0 is never visited";
    const auto& segs = l->drawNodes[0]->getRecordedSegments();
    ASSERT_FALSE(segs.empty());
    EXPECT_TRUE(near(segs.front().a, {100, 100}));
    EXPECT_TRUE(near(segs.back().b, p2));
    for (const auto& seg : segs) {
        EXPECT_LE(seg.b.x, 200.001f);
        EXPECT_LE(seg.b.y, 300.001f);
    }
}

// A hub built in a button handler is drawn once before its actions take
// their first step: the pen must already stand where its first item begins,
// not at the bottom-left corner.
TEST_F(Demonstration, ThePenStandsWhereTheFirstStrokeBeginsBeforeTheFirstFrame) {
    struct Case {
        const char* name;
        std::vector<Stroke> strokes;
        Vec2 first;
    } cases[] = {
        {"ellipse", {Stroke{1, {{80, 40}}, {500, 300}, 2, 0, 0.25f}}, {500, 340}},
        {"partial ellipse", {Stroke{4, {{80, 40}}, {500, 300}, 2, 1, 0}}, {580, 300}},
        {"line", {Stroke{2, {{0, 0}, {300, 100}}, {100, 100}, 1}}, {100, 100}},
        {"curve", {Stroke{3, {{120, 130}, {300, 200}, {400, 100}}, {0, 0}, 1}}, {120, 130}},
        {"after strokes with nothing to draw", {Stroke{1, {}, {9, 9}, 1}, Stroke{3, {{220, 230}, {300, 200}}, {0, 0}, 1}},
         {220, 230}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        writeLesson({{c.strokes}});
        DemonstrationLayer* l = start();
        ASSERT_TRUE(l);
        EXPECT_TRUE(near(l->pen->getPosition(), c.first)) << "before any frame";
        tick();
        EXPECT_TRUE(near(l->pen->getPosition(), c.first)) << "the first step is at t = 0";
    }
}

TEST_F(Demonstration, CurveStrokeIsOneCurveThroughAllItsPoints) {
    const std::vector<Vec2> pts{{100, 100}, {200, 200}, {300, 100}, {400, 200}, {500, 100}};
    writeLesson({{{Stroke{3, pts, {0, 0}, 3}}}});
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    l->drawNodes[0]->setRecordSegments(true);
    // 1.8 s for the whole curve: 27 frames for each of the four spans.
    for (int f = 1; f <= 108; ++f) {
        tick();
        if ((f - 1) % 27 == 0) {
            EXPECT_TRUE(near(l->pen->getPosition(), pts[size_t(f - 1) / 27])) << "frame " << f;
        }
    }
    EXPECT_FALSE(ended());
    tick();
    EXPECT_TRUE(ended());
    const auto& segs = l->drawNodes[0]->getRecordedSegments();
    ASSERT_EQ(segs.size(), 109u) << "one curve, one segment a frame";
    EXPECT_TRUE(near(segs.back().b, pts.back()));
}

TEST_F(Demonstration, StrokesWithNothingToDrawGoStraightToTheNext) {
    const Stroke nothing[] = {
        {1, {}, {300, 300}, 1}, {3, {}, {300, 300}, 1}, {4, {}, {300, 300}, 1, 0.5f},
        {2, {{700, 700}}, {300, 300}, 1},  // its only point is the one dropped
        {2, {}, {300, 300}, 1},            // not even that
    };
    std::vector<Stroke> strokes(std::begin(nothing), std::end(nothing));
    strokes.push_back(line({50, 50}, {150, 50}));
    strokes.insert(strokes.end(), std::begin(nothing), std::end(nothing));
    writeLesson({{strokes}});
    // Nothing to draw is no error: the loader mentions it once, as a debug line.
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    EXPECT_TRUE(near(l->pen->getPosition(), {50, 50})) << "the line is already under way";
    EXPECT_EQ(l->drawNodes[0]->getSegmentCount(), 0u);
    tick();
    EXPECT_EQ(l->drawNodes[0]->getSegmentCount(), 1u);
    ticks(35);
    EXPECT_FALSE(ended());
    tick();  // frame 37: the line is done; the empty strokes after it pass at once
    EXPECT_TRUE(ended());
}

// Thousands of strokes with nothing to draw in a row are passed over in a
// loop: the stack does not grow with their number (the sanitizer build, which
// keeps every call, overflowed at 5,000 when they called each other).
TEST_F(Demonstration, ThousandsOfStrokesWithNothingToDrawPassInOneFrame) {
    std::vector<Stroke> strokes(5000, Stroke{1, {}, {300, 300}, 1});
    for (size_t i = 0; i < strokes.size(); i += 2) strokes[i] = Stroke{2, {}, {300, 300}, 1};
    strokes.push_back(line({50, 50}, {150, 50}));
    writeLesson({{strokes}});
    testsupport::LogCapture log;
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    EXPECT_TRUE(near(l->pen->getPosition(), {50, 50})) << "the line is under way at once";
    EXPECT_TRUE(log.errors().empty()) << log.dump();
    EXPECT_NE(log.dump().find("no points to draw; it draws nothing (and 4999 more like it)"), std::string::npos);

    // Far more, put straight into the loader after a first line.
    MyData empty;
    empty.type = int32_t(StrokeType::Ellipse);
    l->dataManager->steps.front().insert(l->dataManager->steps.front().end(), 20000, empty);
    ticks(36);
    EXPECT_FALSE(ended());
    tick();
    EXPECT_TRUE(ended()) << "all of them passed when the line ended";
}

// An absurd time would hold the pen for ever, silently: it is taken as 0
// (drawn at once) with one line, and the lesson goes on.
TEST_F(Demonstration, AnAbsurdStrokeTimeIsDrawnAtOnceAndTheLessonGoesOn) {
    Stroke slow = line({100, 100}, {200, 100});
    slow.time = 1e30f;
    writeLesson({{{slow, line({300, 100}, {400, 100})}}});
    testsupport::LogCapture log;
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    ASSERT_EQ(log.errors().size(), 1u) << log.dump();
    EXPECT_NE(log.errors()[0].text.find("lessonFixture/1/data.plist"), std::string::npos) << log.dump();
    EXPECT_NE(log.errors()[0].text.find("\"time\" 1e+30"), std::string::npos) << log.dump();
    tick();
    EXPECT_TRUE(near(l->pen->getPosition(), {300, 100})) << "the slow line is drawn at once, the next begins";
    EXPECT_EQ(tickUntil([&] { return ended(); }), 37);
    EXPECT_EQ(log.errors().size(), 1u) << log.dump();
}

struct PulseCase {
    const char* name;
    float layerX;  // where the hub has put the layer when the demonstration ends
    bool pulses;
};
void PrintTo(const PulseCase& c, std::ostream* os) { *os << c.name; }

class DrawingButton : public DemoTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(DrawingButton, PulsesOnlyWhenTheLayerIsOnScreen) {
    const PulseCase pc = GetParam();
    writeLesson({{{line({100, 100}, {200, 100}, 0.5f)}}});
    auto root = Node::create();
    scene->addChild(root);
    auto drawing = Node::create();
    drawing->setName("drawing");
    root->addChild(drawing);
    drawing->runAction(eng::RotateBy::create(100, 6000));  // some earlier action of the button
    DemonstrationLayer* l = start(root.get());
    ASSERT_TRUE(l);

    ticks(5);
    l->setPositionX(pc.layerX);
    ASSERT_EQ(tickUntil([&] { return ended(); }), 19);
    const float turned = drawing->getRotation();
    // The pulse may take its first step on this frame or the next (the
    // button's actions may already have been stepped in it): allow one frame.
    ticks(49);  // 0.8 s: the end of the first growth
    if (pc.pulses) {
        EXPECT_EQ(drawing->getRotation(), turned) << "its earlier actions are stopped";
        EXPECT_NEAR(drawing->getScale(), 1.2f, 0.005f);
        ticks(48);
        EXPECT_NEAR(drawing->getScale(), 1.0f, 0.005f);
        ticks(24);
        EXPECT_NEAR(drawing->getScale(), 1.1f, 0.005f) << "and again";
    } else {
        EXPECT_GT(drawing->getRotation(), turned) << "left alone";
        EXPECT_EQ(drawing->getScale(), 1.0f);
        ticks(96);
        EXPECT_EQ(drawing->getScale(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Hub, DrawingButton,
                         ::testing::Values(PulseCase{"OnScreen", 0, true}, PulseCase{"OffScreen", 1136, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Demonstration, EndsWithoutAHubAround) {
    writeLesson({{{line({100, 100}, {200, 100}, 0.5f)}}});
    testsupport::LogCapture log;
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    EXPECT_EQ(tickUntil([&] { return ended(); }), 19);
    EXPECT_NE(log.dump().find("no \"drawing\" button"), std::string::npos) << log.dump();
}

struct EmptyStepsCase {
    const char* name;
    std::vector<bool> hasStroke;  // per step
    int endFrame;                 // the frame the ending comes on
    std::vector<int> stepOnFrame;  // stepNumber after frames 0 (built), 36, 37
};
void PrintTo(const EmptyStepsCase& c, std::ostream* os) { *os << c.name; }

class EmptySteps : public DemoTest, public ::testing::WithParamInterface<EmptyStepsCase> {};

// A step without strokes shows its pictures, counts, and the demonstration
// goes on with the next step instead of standing still.
TEST_P(EmptySteps, ArePassedOver) {
    const EmptyStepsCase ec = GetParam();
    std::vector<Step> steps;
    for (size_t i = 0; i < ec.hasStroke.size(); ++i) {
        Step s;
        if (ec.hasStroke[i]) s.strokes.push_back(line({100, 100}, {200, 100}));
        s.picture = linePicture(40 + 10 * int(i), 20, nullptr);
        steps.push_back(std::move(s));
    }
    writeLesson(steps);
    testsupport::LogCapture log;
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    const int n = int(ec.hasStroke.size());

    EXPECT_EQ(l->stepNumber, ec.stepOnFrame[0]) << "built";
    ticks(36);
    EXPECT_EQ(l->stepNumber, ec.stepOnFrame[1]) << "frame 36";
    tick();
    EXPECT_EQ(l->stepNumber, ec.stepOnFrame[2]) << "frame 37";
    if (frame < ec.endFrame) {
        EXPECT_EQ(tickUntil([&] { return ended(); }), ec.endFrame);
    }
    EXPECT_TRUE(ended());
    EXPECT_EQ(l->stepNumber, n + 1);
    EXPECT_EQ(int(l->drawNodes.size()), n) << "every step got its clipping node";
    EXPECT_EQ(int(clippers(l).size()), n);
    EXPECT_EQ(l->getChildByName("templateImg")->getContentSize().width, float(40 + 10 * (n - 1)))
        << "the guide shows the last step's picture";
    ticks(200);
    EXPECT_EQ(l->stepNumber, n + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, EmptySteps,
    ::testing::Values(EmptyStepsCase{"Middle", {true, false, true}, 73, {1, 1, 3}},
                      EmptyStepsCase{"TwoInARow", {true, false, false, true}, 73, {1, 1, 4}},
                      EmptyStepsCase{"First", {false, true}, 37, {2, 2, 3}},
                      EmptyStepsCase{"Last", {true, false}, 37, {1, 1, 3}},
                      EmptyStepsCase{"FirstTwo", {false, false, true}, 37, {3, 3, 4}},
                      EmptyStepsCase{"All", {false, false}, 0, {3, 3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Demonstration, UnknownStrokeTypeIsSkippedWithALogLine) {
    writeLesson({{{line({100, 100}, {200, 100}), line({600, 100}, {700, 100})}}});
    testsupport::LogCapture log;
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    // The loader passes over such codes in files (below); data made some
    // other way may still hold one.
    MyData odd;
    odd.type = 7;
    odd.time = 1;
    odd.pointVector = {{900, 600}, {950, 600}};
    odd.startPoint = {900, 600};
    l->dataManager->steps.front().push_front(odd);

    ticks(37);
    EXPECT_TRUE(near(l->pen->getPosition(), {600, 100})) << "the stroke after it begins at once";
    EXPECT_NE(log.dump().find("stroke type 7"), std::string::npos) << log.dump();
    EXPECT_EQ(tickUntil([&] { return ended(); }), 73);
}

TEST_F(Demonstration, UnknownStrokeTypeInTheFileIsPassedOverAndTheLessonGoesOn) {
    const Stroke odd{7, {{900, 600}, {950, 600}}, {900, 600}, 1};
    writeLesson({{{line({100, 100}, {200, 100}), odd, line({600, 100}, {700, 100})}},
                 {{line({300, 300}, {400, 300})}}});
    testsupport::LogCapture log;
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->dataManager->stepCount, 2);
    EXPECT_NE(log.dump().find("not a stroke type"), std::string::npos) << log.dump();
    ticks(37);
    EXPECT_TRUE(near(l->pen->getPosition(), {600, 100})) << "the stroke after it begins at once";
    ticks(36);
    EXPECT_EQ(l->stepNumber, 2) << "step 2 follows";
    EXPECT_EQ(tickUntil([&] { return ended(); }), 109);
    EXPECT_EQ(l->stepNumber, 3);
}

TEST_F(Demonstration, RemovedLayerLeavesNothingRunning) {
    writeLesson({{{line({100, 100}, {200, 100}), line({600, 100}, {700, 100})}}});
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    ticks(10);
    eng::RefPtr<eng::Sprite> pen = l->pen;  // outlives the layer on purpose
    l->removeFromParent();
    layer.reset();
    EXPECT_EQ(pen->getNumberOfRunningActions(), 0u);
    ticks(120);
    EXPECT_EQ(pen->getNumberOfRunningActions(), 0u);
}
